#pragma once

#include "platform/app/Form.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class DialogForm;
class TControl;

enum class FormPosition {
    Default, // where the window manager puts it
    ScreenCenter, // centred on the desktop
};

// The toolkit's side of a dialog: its window, with the controls' widgets in
// it. Made at the dialog's first showing from the dialog's caption, size,
// position and controls; a close request of the window (the caption's close
// box, or a termination signal while the toolkit runs) goes to the form's
// Close through the application's dispatch.
class DialogWindow {
public:
    virtual ~DialogWindow() = default;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual EventSource& eventSource() = 0;
};

// A fixed-size dialog window: a frame with a caption bar that holds only a
// close box, the system's button-face colour behind its controls. The GUI
// toolkit starts when the first dialog is first shown, so a run that never
// shows one never starts it.
class DialogForm : public TForm {
public:
    ~DialogForm() override;

    EventSource* eventSource() override;

    int clientWidth() const { return m_clientWidth; }
    int clientHeight() const { return m_clientHeight; }
    void setClientSize(int width, int height);

    FormPosition position() const { return m_position; }
    void setPosition(FormPosition position) { m_position = position; }

    // The controls, in the order they were made.
    const std::vector<TControl*>& controls() const { return m_controls; }

    // Dialogs shown from now on get their window from factory: the GUI
    // back-end's, installed at start, or a test's. Without one, or when the
    // factory throws, the dialog cannot be shown.
    using WindowFactory = std::function<std::unique_ptr<DialogWindow>(DialogForm& form)>;
    static void setWindowFactory(WindowFactory factory);

protected:
    DialogForm();

    void showWindow() override;
    void hideWindow() override;

private:
    friend class TControl;
    void addControl(TControl* control);
    void removeControl(TControl* control);

    std::unique_ptr<DialogWindow> m_window;
    std::vector<TControl*> m_controls;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    FormPosition m_position = FormPosition::Default;
};

} // namespace platform
