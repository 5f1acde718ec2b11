/*
 * Decodes a BMP held in memory through SDL into a Surface16, taking only 8-bit palettised
 * pictures. The palette is copied into a 256-entry table and the pixel rows, with their pitch, go
 * to surfaceFromIndexed. Every failure is reported with reportCause and gives std::nullopt.
 */
#include "platform/sdl/Sdl.h"

#include "platform/app/Exception.h"
#include "platform/gfx/DrawTurned.h"

#include <SDL.h>

#include <array>
#include <string>

namespace platform::sdl {

std::optional<Surface16> decodeBmp(const unsigned char* data, std::size_t size)
{
    SDL_RWops* stream = SDL_RWFromConstMem(data, static_cast<int>(size));
    // The 1 makes SDL close the stream whether the load succeeds or fails; a null stream skips the
    // load and is reported with SDL's error.
    SDL_Surface* picture = stream ? SDL_LoadBMP_RW(stream, 1) : nullptr;
    if (!picture) {
        reportCause(std::string("SDL_LoadBMP_RW: ") + SDL_GetError());
        return std::nullopt;
    }
    const SDL_Palette* palette = picture->format->palette;
    if (picture->format->BitsPerPixel != 8 || !palette) {
        reportCause("the picture is not an 8-bit palettised BMP");
        SDL_FreeSurface(picture);
        return std::nullopt;
    }
    // Entries past ncolors keep their value-initialised colour.
    std::array<Rgb, 256> colours {};
    for (int i = 0; i < palette->ncolors && i < 256; ++i)
        colours[static_cast<std::size_t>(i)] = { palette->colors[i].r, palette->colors[i].g, palette->colors[i].b };
    // The lock makes the pixels readable for the copy that follows.
    SDL_LockSurface(picture);
    Surface16 surface = surfaceFromIndexed(static_cast<const std::uint8_t*>(picture->pixels), picture->w, picture->h,
                                           picture->pitch, colours);
    SDL_UnlockSurface(picture);
    SDL_FreeSurface(picture);
    return surface;
}

} // namespace platform::sdl
