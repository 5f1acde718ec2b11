#pragma once

#include "platform/gfx/Surface.h"

#include <cstdint>
#include <vector>

namespace platform {

// A part of a destination image, in pixels: columns left..right-1, rows
// top..bottom-1. Empty when nothing is in it.
struct StretchArea {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    // The smallest area holding both.
    StretchArea united(const StretchArea& other) const;
};

// Which tiles of a source frame changed, one bit a tile of
// NearestStretch::kTile pixels square, or everything. The changes of
// several frames unite as cheaply as their bounding rectangles do, and
// unlike those leave out what changed in none of them: the still middle of
// a picture that turns, say.
class StretchTiles {
public:
    static StretchTiles everything();
    bool empty() const;
    void unite(const StretchTiles& other);
    void clear();

private:
    friend class NearestStretch;
    bool test(int column, int row) const;
    void set(int column, int row);

    bool m_all = false;
    int m_columns = 0, m_rows = 0, m_words = 0;
    std::vector<std::uint64_t> m_bits;
};

// The nearest-neighbour stretch of a small drawing surface to the screen,
// frame after frame. Destination pixel (x, y) takes the source pixel under
// its centre, each axis on its own. The destination has bytesPerPixel (2, 3
// or 4) bytes a pixel, rows pitchBytes apart, in the machine's byte order;
// each RGB565 value goes through palette (65536 entries, already in the
// destination's format) or, without one, is copied as it is.
//
// Everything that depends only on the sizes (which source pixel each column
// and row takes, the shuffle tables) is worked out once and kept, so a frame
// allocates nothing. Each source row is widened once and the destination
// rows that repeat it are copied. The stretcher also keeps the last frame it
// was given: copyChanged() redoes only the part of the destination under
// the source pixels that changed, and says which part that is, so that only
// it needs to reach the screen.
class NearestStretch {
public:
    // The whole destination.
    void copy(const Surface16& source, std::uint8_t* dest, int width, int height, int pitchBytes, int bytesPerPixel,
              const std::vector<std::uint32_t>* palette = nullptr);

    // Only what differs from the source of the previous call (of either
    // kind) with the same sizes; the whole destination the first time, after
    // a change of size, palette or destination, or after forget(). Returns
    // the area written, which covers every destination pixel that changed.
    StretchArea copyChanged(const Surface16& source, std::uint8_t* dest, int width, int height, int pitchBytes,
                            int bytesPerPixel, const std::vector<std::uint32_t>* palette = nullptr);

    // The next copyChanged() does the whole destination (its contents
    // were lost, say).
    void forget() { m_havePrevious = false; }

    // For destinations that take turns (the buffers of a swap chain), each
    // of which missed the frames that went to the others: changedTiles()
    // keeps the source as the previous frame and says which tiles of it
    // differ from the previous frame's, without writing anything (every
    // tile the first time, after a change of size or palette, or after
    // forget()); areasOf() gives the destination under some tiles, as
    // rectangles widened to whole blocks (the whole destination for
    // everything), and copyArea() writes one such part of a destination
    // from the source and returns the part written. A destination is up to
    // date once every tile said since it was last written has been written
    // into it. Tile rows whose runs are alike come as one rectangle.
    static constexpr int kTile = 8;
    StretchTiles changedTiles(const Surface16& source, int width, int height, int bytesPerPixel,
                              const std::vector<std::uint32_t>* palette = nullptr);
    std::vector<StretchArea> areasOf(const StretchTiles& tiles);
    StretchArea copyArea(const Surface16& source, std::uint8_t* dest, int width, int height, int pitchBytes,
                         int bytesPerPixel, const std::vector<std::uint32_t>* palette, StretchArea area);

private:
    void prepare(int sourceWidth, int sourceHeight, int width, int height, int bytesPerPixel, bool palette);
    void stretchArea(const Surface16& source, std::uint8_t* dest, int pitchBytes, const std::uint32_t* palette,
                     int sourceLeft, int sourceRight, int top, int bottom, int left, int right);
    void keep(const Surface16& source, int top, int bottom);
    bool findChanges(const Surface16& source, int& left, int& top, int& right, int& bottom) const;
    StretchArea changedArea(const Surface16& source, int width);
    StretchArea wholeBlocks(StretchArea area, int width) const;

    int m_sourceWidth = 0, m_sourceHeight = 0, m_width = 0, m_height = 0, m_bytes = 0;
    bool m_palette = false;
    // The source column of each destination column; the source row of each
    // destination row.
    std::vector<int> m_columns, m_rows;
    // Widened pixels come in blocks of 16 bytes, each block shuffled out of
    // 16 bytes of the widened source row from a given pixel on: m_blockFrom
    // holds that pixel, m_shuffle the byte picked for each byte of the
    // block. Empty when blocks do not fit (shrinking, 3-byte pixels, or no
    // shuffle instruction on this processor).
    int m_blockPixels = 0;
    std::vector<int> m_blockFrom;
    std::vector<std::uint8_t> m_shuffle;
    // The destination column and row where each tile column and row
    // begins, one more for the end; a tile row's runs, kept for their room.
    std::vector<int> m_tileLeft, m_tileTop;
    std::vector<StretchArea> m_runs;
    // One source row in the destination's format, with room to read a whole
    // block past its end.
    std::vector<std::uint8_t> m_row;

    // The previous source frame, to find what changed.
    std::vector<std::uint16_t> m_previous;
    bool m_havePrevious = false;
    const std::uint8_t* m_previousDest = nullptr;
    const std::uint32_t* m_previousPalette = nullptr;
    int m_previousPitch = 0;
};

} // namespace platform
