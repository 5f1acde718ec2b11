#pragma once

#include "platform/gfx/DrawTurned.h"
#include "platform/gfx/Surface.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class TDXDraw;
class TDXImageList;

// One picture of a picture list. Its surface exists while the list's
// display is initialised, in the display's pixel format.
class TPictureCollectionItem {
public:
    // The picture, as the bytes of a BMP file. The bytes must outlive the
    // item; they are decoded whenever the surface is built.
    void loadFromBmp(const unsigned char* data, std::size_t size);

    // Pixels of the transparent colour (a device colour) are not drawn.
    bool Transparent = true;
    std::uint16_t TransparentColor = 0;

    // Draws the whole picture as pattern 0, scaled to width x height and
    // turned by angle about its point (width * centerX, height * centerY),
    // which lands on (x, y) of dest. Does nothing until the surface exists.
    void DrawRotate(Surface16& dest, int x, int y, int width, int height, int patternIndex, double centerX,
                    double centerY, std::uint8_t angle) const;

    // The built surface; empty while the display is not initialised.
    const Surface16& surface() const { return m_surface; }

private:
    friend class TDXImageList;
    void build();
    void release();

    const unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
    Surface16 m_surface;

    // The key's reach round the last pivot drawn about, worked out once
    // for the frames that follow.
    struct Reach {
        double centerX = 0.0;
        double centerY = 0.0;
        std::uint16_t key = 0;
        KeyReach reach;
    };
    mutable std::optional<Reach> m_reach;
};

class TPictureCollection {
public:
    TPictureCollectionItem& add();
    TPictureCollectionItem& operator[](int index) { return *m_items.at(static_cast<std::size_t>(index)); }
    int count() const { return static_cast<int>(m_items.size()); }

private:
    friend class TDXImageList;
    std::vector<std::unique_ptr<TPictureCollectionItem>> m_items;
};

// A list of pictures bound to a display control: their surfaces are built
// when the display is initialised and rebuilt when it restores lost
// surfaces.
class TDXImageList {
public:
    explicit TDXImageList(TDXDraw& draw);
    ~TDXImageList();
    TDXImageList(const TDXImageList&) = delete;
    TDXImageList& operator=(const TDXImageList&) = delete;

    TPictureCollection Items;

private:
    friend class TDXDraw;
    // Raises Exception("Surface cannot be made") if a picture cannot be read.
    void build();
    void release();

    TDXDraw& m_draw;
};

} // namespace platform
