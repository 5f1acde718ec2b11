#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct pollfd;

namespace platform {

class TForm;

// A descriptor the loop watches for a windowing toolkit while it waits,
// and what reads it. The loop waits for every watched descriptor and the
// program's end signals in one poll(); what the toolkit read is dispatched
// afterwards, by its EventSource.
class WatchedDescriptor {
public:
    virtual ~WatchedDescriptor() = default;

    // Before each wait: fills in the descriptor and the events to wait for,
    // and may shorten the wait to the toolkit's own next deadline. False
    // where something has come already, so that the loop must not block.
    virtual bool prepareWait(pollfd& entry, std::optional<int>& timeoutMs) = 0;

    // After each wait, with what poll() found on the descriptor (0 where
    // nothing came): reads what came, without dispatching it.
    virtual void waited(short revents) = 0;
};

// What the loop needs from a windowing toolkit once one of its windows has
// been shown. Each toolkit starts only when its first window is shown, so a
// run that never shows a window of a toolkit never starts it.
class EventSource {
public:
    virtual ~EventSource() = default;

    // Dispatches every event already waiting. Returns false if none was.
    virtual bool dispatchPending() = 0;

    // For a toolkit with a loop of its own (Qt), which cannot hand its
    // descriptors over: blocks there until an event arrives or timeoutMs
    // have passed, and may dispatch what arrived. Toolkits that register a
    // WatchedDescriptor never wait themselves.
    virtual void waitForEvents(std::optional<int> /*timeoutMs*/) { }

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

    // Ends the run as failed: the cause (where there is one) goes to
    // standard error, the program ends with a failure status, and the main
    // window closes as a close request would close it, its close handler
    // run, once the current handler has returned. The one way a back-end
    // ends a run that went wrong.
    void RunFailed(const std::string& cause = {});

    // Ends the program at once as failed, as Halt does, after the cause
    // went to standard error: for a start that must go no further.
    [[noreturn]] void HaltFailed(const std::string& cause);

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

    // Whether a frame presented now would go out: false while the display
    // still has the one before on its way to the screen. The display sets
    // the question while it is initialised, with how soon it is worth
    // asking again while the answer is no (nothing where the word that the
    // frame is shown wakes the loop itself); without one, frames may always
    // go.
    void setFrameGate(std::function<bool()> frameMayGo, std::optional<int> askAgainMs)
    {
        m_frameGate = std::move(frameMayGo);
        m_frameAskAgainMs = askAgainMs;
    }
    bool frameMayGo() const { return !m_frameGate || m_frameGate(); }
    std::optional<int> frameAskAgainMs() const { return m_frameAskAgainMs; }

    // A toolkit's descriptor for the loop to wait on, from its connection
    // until it ends. The end signals' descriptor the loop watches itself:
    // an end signal closes the main window, as a close request would.
    void addWatched(WatchedDescriptor* watched);
    void removeWatched(WatchedDescriptor* watched);

    // What an end signal does: closes the main window as a close request
    // would, or ends the loop where there is none. A toolkit with a loop of
    // its own, which watches the end signals itself, calls it too.
    void closeMainForm();

    // Destroys the windows, last created first. Runs at the end of the
    // program; the destructor calls it too.
    void destroyForms();

private:
    struct Halted { };

    void adopt(std::unique_ptr<TForm> form);
    std::optional<int> runIdle();
    EventSource* eventSource() const;
    void waitWatched(std::optional<int> timeoutMs);

    std::vector<std::unique_ptr<TForm>> m_forms;
    std::vector<IdleClient*> m_idleClients;
    std::vector<WatchedDescriptor*> m_watched;
    std::function<bool()> m_frameGate;
    std::optional<int> m_frameAskAgainMs;
    TForm* m_mainForm = nullptr;
    bool m_terminated = false;
    bool m_active = true;
    // A run that failed closes its main window at the loop's next turn.
    bool m_closeWanted = false;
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
