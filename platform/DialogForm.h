#pragma once

#include "platform/Form.h"

#include <memory>
#include <vector>

namespace platform {

class TControl;

enum class FormPosition {
    Default, // where the window manager puts it
    ScreenCenter, // centred on the desktop
};

// A fixed-size dialog window: a frame with a caption bar that holds only a
// close box, the system's button-face colour behind its controls. The GUI
// toolkit starts when the first dialog is first shown, so a run that never
// shows one never starts it. The caption's close box, and a termination
// signal while the toolkit runs, close the window through the application
// like any close request.
class DialogForm : public TForm {
public:
    ~DialogForm() override;

    EventSource* eventSource() override;

    int clientWidth() const { return m_clientWidth; }
    int clientHeight() const { return m_clientHeight; }
    void setClientSize(int width, int height);

    FormPosition position() const { return m_position; }
    void setPosition(FormPosition position) { m_position = position; }

protected:
    DialogForm();

    void showWindow() override;
    void hideWindow() override;

private:
    friend class TControl;
    void addControl(TControl* control);
    void removeControl(TControl* control);
    void createWindow();

    struct Window;
    std::unique_ptr<Window> m_window;
    std::vector<TControl*> m_controls;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    FormPosition m_position = FormPosition::Default;
};

} // namespace platform
