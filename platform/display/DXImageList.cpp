/*
 * Picture lists: each item keeps only a pointer to its BMP bytes and decodes them into a surface
 * when its list is built, which TDXDraw does on initialising and after restoring lost surfaces.
 * DrawRotate keeps the colour key's reach for the last pivot and key, so a picture drawn the same
 * way every frame works it out only once.
 */
#include "platform/display/DXImageList.h"

#include "platform/display/DXDraw.h"
#include "platform/gfx/Bmp.h"
#include "platform/gfx/DrawTurned.h"
#include "platform/app/Exception.h"

namespace platform {

void TPictureCollectionItem::loadFromBmp(const unsigned char* data, std::size_t size)
{
    m_data = data;
    m_size = size;
}

void TPictureCollectionItem::build()
{
    // Emptied first, so a failed decode leaves no old picture; an item with no bytes stays empty
    // and draws nothing.
    m_surface = Surface16();
    if (!m_data)
        return;
    std::string why;
    std::optional<Surface16> picture = decodeBmp(m_data, m_size, &why);
    if (!picture) {
        reportCause(why);
        throw Exception("Surface cannot be made");
    }
    m_surface = std::move(*picture);
    m_reach.reset();
}

void TPictureCollectionItem::release()
{
    m_surface = Surface16();
    m_reach.reset();
}

void TPictureCollectionItem::DrawRotate(Surface16& dest, int x, int y, int width, int height, int patternIndex,
                                        double centerX, double centerY, std::uint8_t angle) const
{
    // The whole picture is its one pattern.
    if (m_surface.empty() || patternIndex != 0)
        return;
    const KeyReach* reach = nullptr;
    if (Transparent) {
        // Recomputed only when the pivot or key differs from the last draw: drawn every frame
        // about 0.5, 0.5 with the same key, it is worked out on the first frame only.
        if (!m_reach || m_reach->centerX != centerX || m_reach->centerY != centerY || m_reach->key != TransparentColor)
            m_reach
                = Reach { centerX, centerY, TransparentColor, keyReach(m_surface, centerX, centerY, TransparentColor) };
        reach = &m_reach->reach;
    }
    drawTurned(dest, m_surface, x, y, width, height, centerX, centerY, angle, TransparentColor,
               Transparent ? ColourKeyMode::On : ColourKeyMode::Off, reach);
}

TPictureCollectionItem& TPictureCollection::add()
{
    // Held by pointer, so the returned reference survives later adds.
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
