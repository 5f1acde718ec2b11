#pragma once

#include "platform/app/Form.h"
#include "platform/display/Screen.h"

#include <functional>
#include <memory>

namespace platform {

class TDXDraw;

// The kind of window the saver is: borderless, black, and covered by a
// full-screen display control. Its windowing system starts at the window's
// first showing, so a run that never shows it never touches the display.
class FullScreenForm : public TForm, private ScreenEvents {
public:
    ~FullScreenForm() override;

    EventSource* eventSource() override;

    // The window's own screen, once it has been shown.
    Screen* screen() { return m_screen.get(); }

    // Windows shown from now on get their screen from factory: the
    // windowing back-end's, installed at start, or a test's. Without one a
    // window cannot be shown.
    using ScreenFactory = std::function<std::unique_ptr<Screen>()>;
    static void setScreenFactory(ScreenFactory factory);

protected:
    FullScreenForm();

    // The client size the window is designed with, used while no display
    // covers the screen.
    void setClientSize(int width, int height);

    // Every key-down the window receives, auto-repeats included.
    virtual void FormKeyDown(VirtualKey key) { (void)key; }

    void showWindow() override;
    void hideWindow() override;

private:
    friend class TDXDraw;
    void setDisplayControl(TDXDraw* control) { m_displayControl = control; }

    void screenKeyDown(VirtualKey key) override;
    void screenMouseMoved(int x, int y) override;
    void screenCloseRequested() override;

    std::unique_ptr<Screen> m_screen;
    TDXDraw* m_displayControl = nullptr;
    int m_clientWidth = 640;
    int m_clientHeight = 480;
    bool m_shownBefore = false;
};

} // namespace platform
