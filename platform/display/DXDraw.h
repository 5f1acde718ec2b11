#pragma once

#include "platform/gfx/Surface.h"

#include <functional>
#include <vector>

namespace platform {

class FullScreenForm;
class TDXImageList;

// The full-screen display control. It covers its window's client area,
// takes the screen in an exclusive full-screen mode when its window is first
// shown, draws into a small drawing surface of its own, and presents that
// surface stretched over the whole screen.
class TDXDraw {
public:
    explicit TDXDraw(FullScreenForm& owner);
    ~TDXDraw();
    TDXDraw(const TDXDraw&) = delete;
    TDXDraw& operator=(const TDXDraw&) = delete;

    // The display mode asked for, and the size of the drawing surface.
    void setDisplay(int width, int height, int bitCount);
    void setSurfaceSize(int width, int height);

    std::function<void()> OnInitialize;
    std::function<void()> OnFinalize;
    // The pointer moved over the control; positions are in its client
    // coordinates, which are screen pixels while the display is up.
    std::function<void(int x, int y)> OnMouseMove;

    bool Initialized() const { return m_initialized; }

    // The drawing surface. Empty until the display has been initialised.
    Surface16& Surface() { return m_surface; }

    // Takes the screen, chooses the display mode, makes the surfaces and
    // the picture lists' surfaces, then raises OnInitialize. Failures raise
    // Exception with the text the user sees; the display is then left as it
    // was and the control stays uninitialised.
    void Initialize();

    // Raises OnFinalize, releases the surfaces and gives the screen back in
    // its previous mode. Does nothing when the display is not initialised.
    void Finalize();

    // Presents the drawing surface. Lost surfaces are restored first: the
    // drawing surface is cleared and the pictures rebuilt, so that frame
    // shows black. Does nothing while the display is not initialised.
    void Flip();

    // Whether a Flip now would send its frame: false while the frame before
    // is still on its way to the screen. The application's frame timer
    // asks it, while the display is initialised, before each tick.
    bool frameMayGo();

private:
    friend class FullScreenForm;
    friend class TDXImageList;

    void mouseMoved(int x, int y);
    void addImageList(TDXImageList* list);
    void removeImageList(TDXImageList* list);

    FullScreenForm& m_owner;
    std::vector<TDXImageList*> m_imageLists;
    Surface16 m_surface;
    int m_displayWidth = 640;
    int m_displayHeight = 480;
    int m_displayBitCount = 16;
    int m_surfaceWidth = 640;
    int m_surfaceHeight = 480;
    bool m_initialized = false;
    bool m_lost = false;
};

} // namespace platform
