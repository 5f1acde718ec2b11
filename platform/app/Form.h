#pragma once

#include <string>

namespace platform {

class EventSource;
class TApplication;

// A window of the program. The handlers are the program's; how the window
// appears on screen is up to the kind of window (full-screen or dialog),
// which also decides which toolkit serves it. A kind starts its toolkit
// only when its window is first shown.
class TForm {
public:
    virtual ~TForm() = default;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    // Runs FormShow, then makes the window visible. Showing a visible window
    // does nothing.
    void Show();

    // Runs FormClose and hides the window. Closing the main window ends the
    // program once the current handler returns.
    void Close();

    bool Visible() const { return m_visible; }
    const std::string& Caption() const { return m_caption; }
    void setCaption(std::string caption) { m_caption = std::move(caption); }

    // The event source of the window's toolkit; null until the window has
    // been shown.
    virtual EventSource* eventSource() = 0;

protected:
    TForm() = default;

    virtual void FormCreate() { }
    virtual void FormShow() { }
    virtual void FormClose() { }

    // The window kind's side of Show and Close.
    virtual void showWindow() = 0;
    virtual void hideWindow() = 0;

private:
    friend class TApplication;

    std::string m_caption;
    bool m_visible = false;
};

} // namespace platform
