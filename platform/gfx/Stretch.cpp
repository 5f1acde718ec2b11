/*
 * Stretches a 16-bit source frame to a larger or smaller destination by nearest neighbour, and
 * tracks what changed between frames. prepare() turns the sizes into per-column and per-row source
 * tables, tile edges and, where the processor and pixel format allow, 16-byte shuffle blocks.
 * stretchArea() writes any rectangle from those tables. copy(), copyChanged(), copyArea() and
 * changedTiles() each call prepare() first. keep() stores the source so that findChanges() or
 * changedTiles() can compare the next frame against it, and areasOf() turns changed tiles back
 * into destination rectangles.
 */
#include "platform/gfx/Stretch.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VANTALINE_SHUFFLE 1
#endif

namespace platform {

namespace {

// One shuffle block is the width of an SSE register: 8 RGB565 pixels or 4 32-bit pixels.
constexpr int kBlockBytes = 16;

#ifdef VANTALINE_SHUFFLE
bool haveShuffle()
{
    // The processor check runs on the first call only; the static keeps its answer for every later
    // frame.
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}

// Blocks first..last-1 of a destination row, each one 16-byte shuffle of the
// widened source row.
__attribute__((target("ssse3"))) void shuffleBlocks(std::uint8_t* to, const std::uint8_t* row, const int* from,
                                                    const std::uint8_t* shuffle, int elementBytes, int first,
                                                    int last)
{
    // Block b covers destination pixels from b * perBlock on and reads 16 bytes of the widened row
    // from its first source pixel. The read may run past the pixels the block uses, which the
    // spare block at the end of m_row allows.
    for (int b = first; b < last; ++b) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + from[b] * elementBytes));
        // The pick gives, for each of the 16 output bytes, which loaded byte goes there, so
        // repeated source pixels are copied in one instruction.
        const __m128i pick = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffle + b * kBlockBytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + b * kBlockBytes), _mm_shuffle_epi8(pixels, pick));
    }
}
#else
// Without the shuffle path prepare() never builds blocks, so the empty shuffleBlocks() below is
// never given work.
bool haveShuffle()
{
    return false;
}

void shuffleBlocks(std::uint8_t*, const std::uint8_t*, const int*, const std::uint8_t*, int, int, int) {}
#endif

// The source index (column or row) under the centre of each of count
// destination pixels.
void nearest(std::vector<int>& table, int sourceCount, int count)
{
    table.resize(static_cast<std::size_t>(count));
    // (2i + 1) / 2 is the centre of destination pixel i; scaled by sourceCount / count and
    // truncated, it gives the source index. For 320 to 640, i = 0, 1, 2 give 0, 0, 1. The 64-bit
    // product keeps large sizes from overflowing, and the table never decreases.
    for (int i = 0; i < count; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<int>((2LL * i + 1) * sourceCount / (2LL * count));
}

// The first destination index whose source index is at least value.
int firstAtLeast(const std::vector<int>& table, int value)
{
    // lower_bound works because the table never decreases; a value above every entry gives count,
    // one past the last destination index.
    return static_cast<int>(std::lower_bound(table.begin(), table.end(), value) - table.begin());
}

} // namespace

void NearestStretch::prepare(int sourceWidth, int sourceHeight, int width, int height, int bytesPerPixel, bool palette)
{
    // With the same sizes and format as last time every table still holds, and the kept frame
    // stays valid for comparing.
    if (sourceWidth == m_sourceWidth && sourceHeight == m_sourceHeight && width == m_width && height == m_height
        && bytesPerPixel == m_bytes && palette == m_palette)
        return;
    m_sourceWidth = sourceWidth;
    m_sourceHeight = sourceHeight;
    m_width = width;
    m_height = height;
    m_bytes = bytesPerPixel;
    m_palette = palette;
    // A new size or format makes the kept frame useless for comparing, so the next copyChanged()
    // redoes everything.
    m_havePrevious = false;
    nearest(m_columns, sourceWidth, width);
    nearest(m_rows, sourceHeight, height);
    // Where each tile column and row begins on the destination, and where
    // the last ends.
    m_tileLeft.clear();
    // There is one entry per tile column plus one for the end; min(from, sourceWidth) makes the
    // last land on width. For sourceWidth 20, from takes 0, 8, 16 and 24, giving the starts of
    // three tile columns and then the destination's end.
    for (int from = 0; from < sourceWidth + kTile; from += kTile)
        m_tileLeft.push_back(firstAtLeast(m_columns, std::min(from, sourceWidth)));
    m_tileTop.clear();
    for (int from = 0; from < sourceHeight + kTile; from += kTile)
        m_tileTop.push_back(firstAtLeast(m_rows, std::min(from, sourceHeight)));

    // The widened row holds source pixels in the destination's format where
    // that is one whole machine word: RGB565 as it is, or a 32-bit pixel
    // through the palette.
    const int element = (!palette && bytesPerPixel == 2) || (palette && bytesPerPixel == 4) ? bytesPerPixel : 0;
    // m_row is sized for 4-byte pixels whatever the element, plus one block so that a load at the
    // last pixel stays inside.
    m_row.assign(static_cast<std::size_t>(sourceWidth) * 4 + kBlockBytes, 0);
    m_blockPixels = 0;
    m_blockFrom.clear();
    m_shuffle.clear();
    // When the pixels are not one whole word, or there is no shuffle instruction, m_blockPixels
    // stays 0 and stretchArea() uses no blocks.
    if (!element || !haveShuffle())
        return;
    const int perBlock = kBlockBytes / element;
    // Only whole blocks are made; destination columns past the last block go pixel by pixel. With
    // 2-byte pixels there are 8 to a block, so a width of 100 gives 12 blocks and 4 leftover
    // columns.
    const int blocks = width / perBlock;
    m_blockFrom.resize(static_cast<std::size_t>(blocks));
    m_shuffle.resize(static_cast<std::size_t>(blocks) * kBlockBytes);
    for (int b = 0; b < blocks; ++b) {
        // Each block loads from the source column of its first pixel, and the rest of its pixels
        // are picked by their distance from it.
        const int from = m_columns[static_cast<std::size_t>(b * perBlock)];
        m_blockFrom[static_cast<std::size_t>(b)] = from;
        for (int j = 0; j < perBlock; ++j) {
            const int offset = m_columns[static_cast<std::size_t>(b * perBlock + j)] - from;
            // A block that spans more source pixels than it holds: the
            // destination is narrower than the source, so blocks don't fit.
            if (offset >= perBlock) {
                m_blockFrom.clear();
                m_shuffle.clear();
                return;
            }
            // Each byte of a pixel picks the matching byte of the source pixel offset places on.
            // Doubling 2-byte pixels, columns 0, 0, 1, 1 give picks 0, 1, 0, 1, 2, 3, 2, 3.
            for (int k = 0; k < element; ++k)
                m_shuffle[static_cast<std::size_t>(b * kBlockBytes + j * element + k)] =
                    static_cast<std::uint8_t>(offset * element + k);
        }
    }
    // This is set only once every block fits, so a nonzero m_blockPixels means both tables are
    // complete.
    m_blockPixels = perBlock;
}

void NearestStretch::stretchArea(const Surface16& source, std::uint8_t* dest, int pitchBytes, const std::uint32_t* palette,
                            int sourceLeft, int sourceRight, int top, int bottom, int left, int right)
{
    const int bytes = m_bytes;
    // spanBytes is the width of the area, copied whole when a row repeats.
    const std::size_t spanBytes = static_cast<std::size_t>(right - left) * static_cast<std::size_t>(bytes);
    const bool words = (!palette && bytes == 2) || (palette && bytes == 4);
    for (int y = top; y < bottom; ++y) {
        std::uint8_t* row = dest + static_cast<std::ptrdiff_t>(y) * pitchBytes;
        const int sourceRow = m_rows[static_cast<std::size_t>(y)];
        // Rows that come from the same source row are equal: copy the last.
        if (y > top && sourceRow == m_rows[static_cast<std::size_t>(y - 1)]) {
            // Rows are copied only from y > top, since the row above was then written in this call
            // from the same source row; rows above top may hold an older frame.
            std::memcpy(row + static_cast<std::ptrdiff_t>(left) * bytes,
                        row - pitchBytes + static_cast<std::ptrdiff_t>(left) * bytes, spanBytes);
            continue;
        }
        const std::uint16_t* from = source.scanline(sourceRow);
        if (!words) {
            // For formats that are not whole words, each pixel is converted on its own, and memcpy
            // takes the first bytes bytes of value as it lies in memory.
            for (int x = left; x < right; ++x) {
                std::uint32_t value = from[m_columns[static_cast<std::size_t>(x)]];
                if (palette)
                    value = palette[value];
                std::memcpy(row + static_cast<std::ptrdiff_t>(x) * bytes, &value, static_cast<std::size_t>(bytes));
            }
            continue;
        }
        // Widen the source pixels this area takes, once for the row.
        if (palette) {
            auto* widened = reinterpret_cast<std::uint32_t*>(m_row.data());
            // Widened pixels sit at their source column's index, so the blocks and loops below
            // index m_row by source column directly; only the area's columns are refreshed.
            for (int x = sourceLeft; x <= sourceRight; ++x)
                widened[x] = palette[from[x]];
        } else {
            std::memcpy(m_row.data() + static_cast<std::ptrdiff_t>(sourceLeft) * 2, from + sourceLeft,
                        static_cast<std::size_t>(sourceRight - sourceLeft + 1) * 2);
        }
        int x = left;
        if (m_blockPixels) {
            // first rounds left down to its block, and last is the number of whole blocks before
            // right, capped at the blocks prepared. With 8 pixels a block, left 16 and right 61
            // give blocks 2 to 6, and x then continues from 56.
            const int first = left / m_blockPixels;
            const int last = std::min(right / m_blockPixels, static_cast<int>(m_blockFrom.size()));
            if (first < last) {
                shuffleBlocks(row, m_row.data(), m_blockFrom.data(), m_shuffle.data(), bytes, first, last);
                x = last * m_blockPixels;
            }
        }
        // Whatever the blocks left, up to right: the pixel-by-pixel tail, or the whole span when
        // there are no blocks.
        if (bytes == 2) {
            const auto* widened = reinterpret_cast<const std::uint16_t*>(m_row.data());
            auto* to = reinterpret_cast<std::uint16_t*>(row);
            for (; x < right; ++x)
                to[x] = widened[m_columns[static_cast<std::size_t>(x)]];
        } else {
            const auto* widened = reinterpret_cast<const std::uint32_t*>(m_row.data());
            auto* to = reinterpret_cast<std::uint32_t*>(row);
            for (; x < right; ++x)
                to[x] = widened[m_columns[static_cast<std::size_t>(x)]];
        }
    }
}

// m_previous always holds the whole source size. Only rows top..bottom-1 are refreshed and the
// others keep what earlier calls stored, so callers pass a range holding every changed row, or the
// whole source.
void NearestStretch::keep(const Surface16& source, int top, int bottom)
{
    const std::size_t width = static_cast<std::size_t>(source.width());
    m_previous.resize(width * static_cast<std::size_t>(source.height()));
    for (int y = top; y < bottom; ++y)
        std::memcpy(m_previous.data() + static_cast<std::size_t>(y) * width, source.scanline(y), width * 2);
    m_havePrevious = true;
}

namespace {

// Four pixels at once.
std::uint64_t four(const std::uint16_t* pixels)
{
    // memcpy lets four pixels be read as one 64-bit word wherever they lie in memory.
    std::uint64_t value;
    std::memcpy(&value, pixels, sizeof value);
    return value;
}

} // namespace

// Gives the inclusive source bounds of every pixel that differs from m_previous, or false with top
// -1 when none does. It needs a kept frame of the same size.
bool NearestStretch::findChanges(const Surface16& source, int& left, int& top, int& right, int& bottom) const
{
    const int width = source.width();
    left = width;
    right = -1;
    top = -1;
    bottom = -1;
    for (int y = 0; y < source.height(); ++y) {
        const std::uint16_t* now = source.scanline(y);
        const std::uint16_t* before = m_previous.data() + static_cast<std::ptrdiff_t>(y) * width;
        if (std::memcmp(now, before, static_cast<std::size_t>(width) * 2) == 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        // The row differs somewhere, so both scans stop inside it.
        int first = 0;
        // Compares four pixels at a time while a full group of four remains, then one at a time up
        // to the first difference.
        while (first + 4 <= width && four(now + first) == four(before + first))
            first += 4;
        while (now[first] == before[first])
            ++first;
        int last = width - 1;
        // From the right, it takes groups of four ending at last. For width 10 it checks pixels
        // 6..9, then 2..5, then goes singly once last (1) is below 3.
        while (last >= 3 && four(now + last - 3) == four(before + last - 3))
            last -= 4;
        while (now[last] == before[last])
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    return top >= 0;
}

void NearestStretch::copy(const Surface16& source, std::uint8_t* dest, int width, int height, int pitchBytes,
                          int bytesPerPixel, const std::vector<std::uint32_t>* paletteTable)
{
    const std::uint32_t* palette = paletteTable ? paletteTable->data() : nullptr;
    // An empty source or destination does nothing, and nothing is kept, so the previous frame
    // stays as it was.
    if (source.empty() || width <= 0 || height <= 0)
        return;
    prepare(source.width(), source.height(), width, height, bytesPerPixel, palette != nullptr);
    stretchArea(source, dest, pitchBytes, palette, 0, source.width() - 1, 0, height, 0, width);
    keep(source, 0, source.height());
    // The destination, palette and pitch are remembered: copyChanged() redoes everything when any
    // of them differs, since only this buffer holds the kept frame's pixels.
    m_previousDest = dest;
    m_previousPalette = palette;
    m_previousPitch = pitchBytes;
}

StretchArea NearestStretch::wholeBlocks(StretchArea area, int width) const
{
    // The pixels a block adds round the edges are written with the values
    // the source gives them.
    if (m_blockPixels) {
        // With 8 pixels a block, left 13 becomes 8 and right 21 becomes 24, or width if that is
        // less.
        area.left = area.left / m_blockPixels * m_blockPixels;
        area.right = std::min(width, (area.right + m_blockPixels - 1) / m_blockPixels * m_blockPixels);
    }
    return area;
}

// The destination area under the source pixels that differ from the kept
// frame, which then takes the source's changed rows. Sizes prepared, a
// frame kept.
StretchArea NearestStretch::changedArea(const Surface16& source, int width)
{
    int sourceLeft, sourceTop, sourceRight, sourceBottom;
    if (!findChanges(source, sourceLeft, sourceTop, sourceRight, sourceBottom))
        return {};
    // Maps source bounds to the destination: from the first destination column taking sourceLeft
    // or beyond, up to the first taking beyond sourceRight. When shrinking, changed columns that
    // no destination column takes can make this empty.
    StretchArea area { firstAtLeast(m_columns, sourceLeft), firstAtLeast(m_rows, sourceTop),
                       firstAtLeast(m_columns, sourceRight + 1), firstAtLeast(m_rows, sourceBottom + 1) };
    // The kept frame takes the changed rows even when the area is empty, so the same change is not
    // found again.
    keep(source, sourceTop, sourceBottom + 1);
    area = wholeBlocks(area, width);
    return area.empty() ? StretchArea {} : area;
}

StretchArea NearestStretch::copyChanged(const Surface16& source, std::uint8_t* dest, int width, int height,
                                        int pitchBytes, int bytesPerPixel, const std::vector<std::uint32_t>* paletteTable)
{
    const std::uint32_t* palette = paletteTable ? paletteTable->data() : nullptr;
    if (source.empty() || width <= 0 || height <= 0)
        return {};
    // prepare() clears m_havePrevious on any change of size or format, so the check below then
    // falls back to copy().
    prepare(source.width(), source.height(), width, height, bytesPerPixel, palette != nullptr);
    // changedTiles() sets m_previousDest to null, so after it this call also takes the full copy.
    if (!m_havePrevious || dest != m_previousDest || palette != m_previousPalette || pitchBytes != m_previousPitch) {
        copy(source, dest, width, height, pitchBytes, bytesPerPixel, paletteTable);
        return { 0, 0, width, height };
    }
    const StretchArea area = changedArea(source, width);
    // The source columns to widen are those of the area's first and last destination columns.
    if (!area.empty())
        stretchArea(source, dest, pitchBytes, palette, m_columns[static_cast<std::size_t>(area.left)],
                    m_columns[static_cast<std::size_t>(area.right - 1)], area.top, area.bottom, area.left,
                    area.right);
    return area;
}

StretchArea NearestStretch::copyArea(const Surface16& source, std::uint8_t* dest, int width, int height,
                                     int pitchBytes, int bytesPerPixel, const std::vector<std::uint32_t>* paletteTable,
                                     StretchArea area)
{
    const std::uint32_t* palette = paletteTable ? paletteTable->data() : nullptr;
    if (source.empty() || width <= 0 || height <= 0)
        return {};
    prepare(source.width(), source.height(), width, height, bytesPerPixel, palette != nullptr);
    // The area is clamped to the destination and widened to blocks before use. Nothing is kept or
    // compared, so this can write a buffer that missed frames.
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    area.right = std::min(area.right, width);
    area.bottom = std::min(area.bottom, height);
    area = wholeBlocks(area, width);
    if (area.empty())
        return {};
    stretchArea(source, dest, pitchBytes, palette, m_columns[static_cast<std::size_t>(area.left)],
                m_columns[static_cast<std::size_t>(area.right - 1)], area.top, area.bottom, area.left, area.right);
    return area;
}

StretchTiles NearestStretch::changedTiles(const Surface16& source, int width, int height, int bytesPerPixel,
                                          const std::vector<std::uint32_t>* palette)
{
    if (source.empty() || width <= 0 || height <= 0)
        return {};
    prepare(source.width(), source.height(), width, height, bytesPerPixel, palette != nullptr);
    // Tiles are compared against a frame that no copyChanged() destination holds, so the next
    // copyChanged() must redo everything.
    m_previousDest = nullptr;
    // The first time, or after prepare() has reset, the whole source is kept and every tile is
    // reported.
    if (!m_havePrevious) {
        keep(source, 0, source.height());
        return StretchTiles::everything();
    }
    const int sourceWidth = source.width();
    StretchTiles tiles;
    // A source of 100 x 60 pixels gives 13 x 8 tiles, with each tile row in one 64-bit word.
    tiles.m_columns = (sourceWidth + kTile - 1) / kTile;
    tiles.m_rows = (source.height() + kTile - 1) / kTile;
    tiles.m_words = (tiles.m_columns + 63) / 64;
    tiles.m_bits.assign(static_cast<std::size_t>(tiles.m_words) * static_cast<std::size_t>(tiles.m_rows), 0);
    int top = -1, bottom = -1;
    for (int y = 0; y < source.height(); ++y) {
        const std::uint16_t* now = source.scanline(y);
        const std::uint16_t* before = m_previous.data() + static_cast<std::ptrdiff_t>(y) * sourceWidth;
        if (std::memcmp(now, before, static_cast<std::size_t>(sourceWidth) * 2) == 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        // Whole tiles as two words each, the narrower last one pixel by
        // pixel: a call to memcmp a tile would cost more than the compare.
        const int whole = sourceWidth / kTile;
        for (int column = 0; column < tiles.m_columns; ++column) {
            // A tile already set by an earlier pixel row of its tile row needs no more comparing.
            if (tiles.test(column, y / kTile))
                continue;
            const int from = column * kTile;
            bool differs = false;
            // A source 100 wide has 12 whole tiles; the thirteenth, columns 96..99, is compared
            // pixel by pixel.
            if (column < whole) {
                static_assert(kTile == 8, "a tile row is two 64-bit words");
                differs = four(now + from) != four(before + from) || four(now + from + 4) != four(before + from + 4);
            } else {
                for (int x = from; x < sourceWidth && !differs; ++x)
                    differs = now[x] != before[x];
            }
            if (differs)
                tiles.set(column, y / kTile);
        }
    }
    // Only the rows from the first differing row to the last are kept.
    if (top >= 0)
        keep(source, top, bottom + 1);
    return tiles;
}

std::vector<StretchArea> NearestStretch::areasOf(const StretchTiles& tiles)
{
    std::vector<StretchArea> areas;
    // Everything stands for the whole destination at the current sizes.
    if (tiles.m_all) {
        if (m_width > 0 && m_height > 0)
            areas.push_back({ 0, 0, m_width, m_height });
        return areas;
    }
    // Tiles of another size of source say nothing of this one's.
    if (tiles.m_columns != (m_sourceWidth + kTile - 1) / kTile || tiles.m_rows != (m_sourceHeight + kTile - 1) / kTile)
        return tiles.empty() ? areas : std::vector<StretchArea> { { 0, 0, m_width, m_height } };
    // The rectangles of the tile row before, to be made taller where this
    // row's runs are the same.
    std::size_t previousFirst = 0;
    // m_runs keeps its capacity between calls.
    std::vector<StretchArea>& runs = m_runs;
    for (int row = 0; row < tiles.m_rows; ++row) {
        const int top = m_tileTop[static_cast<std::size_t>(row)];
        const int bottom = m_tileTop[static_cast<std::size_t>(row + 1)];
        // When shrinking, a tile row may take no destination row. It is skipped, and the group
        // above stays open for the next tile row, whose top is that group's bottom.
        if (top >= bottom)
            continue;
        runs.clear();
        for (int column = 0; column < tiles.m_columns;) {
            if (!tiles.test(column, row)) {
                ++column;
                continue;
            }
            int end = column;
            while (end < tiles.m_columns && tiles.test(end, row))
                ++end;
            // A run of set tiles from column to end-1 covers destination columns
            // m_tileLeft[column] up to m_tileLeft[end].
            StretchArea run { m_tileLeft[static_cast<std::size_t>(column)], top, m_tileLeft[static_cast<std::size_t>(end)],
                              bottom };
            run = wholeBlocks(run, m_width);
            if (!run.empty())
                runs.push_back(run);
            column = end;
        }
        const std::size_t previousCount = areas.size() - previousFirst;
        // Rows count as the same only when the runs match the group above one for one, in left and
        // right, and touch its bottom. Two tile rows that each have one run over tile columns 2..4
        // then make one rectangle.
        bool same = !runs.empty() && runs.size() == previousCount;
        for (std::size_t i = 0; same && i < runs.size(); ++i) {
            const StretchArea& above = areas[previousFirst + i];
            same = above.left == runs[i].left && above.right == runs[i].right && above.bottom == top;
        }
        if (same) {
            for (std::size_t i = 0; i < runs.size(); ++i)
                areas[previousFirst + i].bottom = bottom;
        } else {
            // Otherwise the runs start a new group. A row with no runs leaves an empty group, so
            // the next row never joins across it.
            previousFirst = areas.size();
            areas.insert(areas.end(), runs.begin(), runs.end());
        }
    }
    return areas;
}

StretchTiles StretchTiles::everything()
{
    StretchTiles tiles;
    tiles.m_all = true;
    return tiles;
}

// A default-made set has no bits and is therefore empty.
bool StretchTiles::empty() const
{
    return !m_all && std::all_of(m_bits.begin(), m_bits.end(), [](std::uint64_t word) { return word == 0; });
}

void StretchTiles::unite(const StretchTiles& other)
{
    // There is nothing to add when this set already covers everything or other has no tile set.
    if (m_all || other.empty())
        return;
    // Grids of different sizes cannot be ORed together, so the union becomes everything.
    if (other.m_all || (m_columns && (other.m_columns != m_columns || other.m_rows != m_rows))) {
        *this = everything();
        return;
    }
    // A set without a grid (default-made, or everything after clear()) takes other's grid and
    // bits.
    if (!m_columns) {
        *this = other;
        return;
    }
    for (std::size_t i = 0; i < m_bits.size(); ++i)
        m_bits[i] |= other.m_bits[i];
}

void StretchTiles::clear()
{
    // The grid is kept, so later unites with the same size OR into it.
    m_all = false;
    std::fill(m_bits.begin(), m_bits.end(), 0);
}

bool StretchTiles::test(int column, int row) const
{
    // Each tile row has m_words words, and tile column c is bit c % 64 of word c / 64. With 2
    // words a row, column 70 of row 2 is bit 6 of word 5.
    return (m_bits[static_cast<std::size_t>(row * m_words + column / 64)] >> (column % 64)) & 1;
}

void StretchTiles::set(int column, int row)
{
    m_bits[static_cast<std::size_t>(row * m_words + column / 64)] |= std::uint64_t { 1 } << (column % 64);
}

StretchArea StretchArea::united(const StretchArea& other) const
{
    // An empty side is ignored, so an empty area at the origin does not stretch the result out to
    // (0, 0).
    if (empty())
        return other;
    if (other.empty())
        return *this;
    return { std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
             std::max(bottom, other.bottom) };
}

} // namespace platform
