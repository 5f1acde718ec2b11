/*
 * Picture items only keep a pointer to BMP bytes and their size until build decodes them into an
 * RGB565 surface. DrawRotate draws that surface turned, honouring the transparent colour. A
 * TDXImageList registers itself with its TDXDraw for its whole lifetime and builds or releases
 * every item of its collection in turn.
 */
#include "platform/DXImageList.h"

#include "platform/DXDraw.h"
#include "platform/DrawTurned.h"
#include "platform/Exception.h"

#include <SDL.h>

#include <array>

namespace platform {

void TPictureCollectionItem::loadFromBmp(const unsigned char* data, std::size_t size)
{
    // Only the pointer is kept, so the bytes must stay valid until every later build.
    m_data = data;
    m_size = size;
}

void TPictureCollectionItem::build()
{
    // Cleared first, so that missing data or a failed decode leaves an empty surface, which
    // DrawRotate skips.
    m_surface = Surface16();
    if (!m_data)
        return;
    SDL_RWops* stream = SDL_RWFromConstMem(m_data, static_cast<int>(m_size));
    // With freesrc set to 1, SDL closes the stream whether the load succeeds or not.
    SDL_Surface* picture = stream ? SDL_LoadBMP_RW(stream, 1) : nullptr;
    if (!picture)
        throw Exception("Surface cannot be made");
    // Pictures are palettised; the display's format is RGB565, reached by
    // truncating each palette entry, so black stays device colour 0.
    const SDL_Palette* palette = picture->format->palette;
    if (picture->format->BitsPerPixel != 8 || !palette) {
        SDL_FreeSurface(picture);
        throw Exception("Surface cannot be made");
    }
    // Entries past the palette's own colours stay zero, so such an index draws black.
    std::array<Rgb, 256> colours {};
    for (int i = 0; i < palette->ncolors && i < 256; ++i)
        colours[static_cast<std::size_t>(i)] = { palette->colors[i].r, palette->colors[i].g, palette->colors[i].b };
    SDL_LockSurface(picture);
    m_surface = surfaceFromIndexed(static_cast<const std::uint8_t*>(picture->pixels), picture->w, picture->h,
                                   picture->pitch, colours);
    SDL_UnlockSurface(picture);
    SDL_FreeSurface(picture);
}

void TPictureCollectionItem::DrawRotate(Surface16& dest, int x, int y, int width, int height, int patternIndex,
                                        double centerX, double centerY, std::uint8_t angle) const
{
    // The whole picture is its one pattern.
    if (m_surface.empty() || patternIndex != 0)
        return;
    drawTurned(dest, m_surface, x, y, width, height, centerX, centerY, angle, TransparentColor,
               Transparent ? ColourKeyMode::On : ColourKeyMode::Off);
}

TPictureCollectionItem& TPictureCollection::add()
{
    // Items are held through unique_ptr, so the reference returned stays valid when the vector
    // grows.
    m_items.push_back(std::make_unique<TPictureCollectionItem>());
    return *m_items.back();
}

TDXImageList::TDXImageList(TDXDraw& draw)
    : m_draw(draw)
{
    m_draw.addImageList(this);
}

TDXImageList::~TDXImageList()
{
    m_draw.removeImageList(this);
}

void TDXImageList::build()
{
    for (auto& item : Items.m_items)
        item->build();
}

void TDXImageList::release()
{
    for (auto& item : Items.m_items)
        item->release();
}

} // namespace platform
