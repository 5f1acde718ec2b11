#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class TForm;

// What the loop needs from a windowing toolkit once one of its windows has
// been shown. Each toolkit starts only when its first window is shown, so a
// run that never shows a window of a toolkit never starts it.
class EventSource {
public:
    virtual ~EventSource() = default;

    // Dispatches every event already waiting. Returns false if none was.
    virtual bool dispatchPending() = 0;

    // Blocks until an event arrives or timeoutMs have passed (without a
    // timeout, until an event arrives). It may dispatch what arrived.
    virtual void waitForEvents(std::optional<int> timeoutMs) = 0;

    // Shows an error message box. Returns false where no display is available.
    virtual bool showError(const std::string& message) = 0;
};

// Work polled from the loop's idle time, such as a frame timer.
class IdleClient {
public:
    virtual ~IdleClient() = default;

    // Runs whatever is due. Returns the milliseconds (zero or more) until the
    // client next wants to be polled, or nothing if it has no wish until
    // some event.
    virtual std::optional<int> idle() = 0;

    // The program has become (or stopped being) the active application.
    virtual void applicationActivated(bool active) = 0;
};

// The application object: it owns the windows from creation to the end of
// the run, chooses the main window, runs the one message loop on the UI
// thread, and is the one place that reports failures.
class TApplication {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Constructs a window, stores it in reference, and runs its FormCreate at
    // once. The first window created becomes the main window. Creating a
    // window does not show it. An exception from FormCreate propagates.
    template <class T>
    void CreateForm(T*& reference)
    {
        auto form = std::make_unique<T>();
        reference = form.get();
        adopt(std::move(form));
    }

    // Shows the main window, then dispatches events until the main window
    // has closed or the program is told to end. If the main window cannot
    // be shown at all, the failure is reported and Run returns at once.
    void Run();

    // Ends the loop once the current handler returns.
    void Terminate();

    // Ends the program at once: the calling handler does not continue, no
    // close handlers run and the loop is not returned to. The windows are
    // still destroyed in the normal shutdown.
    [[noreturn]] void Halt();

    // The default exception display: a message box where a display is
    // available, and always a line on standard error. The program then ends
    // with a failure status, however the rest of the run goes; where a
    // window is up but the box cannot be shown, it ends once the current
    // handler returns.
    void HandleException(const std::exception& error);

    // Runs one handler as the loop does: failures go to HandleException and
    // Halt ends the loop. Toolkits call every handler through it.
    template <class F>
    void dispatch(F&& handler) noexcept
    {
        // Once the program is ending, nothing more of it runs: a second
        // event in the same batch must not close a closed window again.
        if (m_terminated)
            return;
        try {
            std::forward<F>(handler)();
        } catch (const Halted&) {
            m_terminated = true;
        } catch (const std::exception& error) {
            HandleException(error);
        }
    }

    TForm* MainForm() const { return m_mainForm; }
    bool Terminated() const { return m_terminated; }
    bool Active() const { return m_active; }

    // Activation of the program as a whole; idle clients such as timers
    // pause while another application is active.
    void setActive(bool active);

    void addIdleClient(IdleClient* client);
    void removeIdleClient(IdleClient* client);

    // Destroys the windows, last created first. Runs at the end of the
    // program; the destructor calls it too.
    void destroyForms();

private:
    struct Halted { };

    void adopt(std::unique_ptr<TForm> form);
    std::optional<int> runIdle();
    EventSource* eventSource() const;

    std::vector<std::unique_ptr<TForm>> m_forms;
    std::vector<IdleClient*> m_idleClients;
    TForm* m_mainForm = nullptr;
    bool m_terminated = false;
    bool m_active = true;
};

// The application object of the program, set while one exists.
extern TApplication* Application;

// Ends the program at once, as Halt does, if an end signal has come and
// waits: for the steps of a start that must not begin once the program has
// been told to end (a mode change, a wait for a server).
void haltIfEndSignalled();

// The exit status the program ends with when its entry returns 0: set to a
// failure when the main window could not be shown at all (no display), and
// whenever a failure has been reported.
extern int ExitCode;

// Runs the program's entry. A failure that escapes it (one raised while a
// window was being created) is reported on standard error and ends the
// program with a failure status, after the windows have been destroyed.
int runProgram(int (*entry)(int, char**), int argc, char** argv);

} // namespace platform
