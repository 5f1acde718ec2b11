#include "platform/app/Application.h"

#include "platform/app/EndSignals.h"
#include "platform/app/Exception.h"
#include "platform/app/Form.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <poll.h>

namespace platform {

TApplication* Application = nullptr;
int ExitCode = 0;

TApplication::TApplication()
{
    Application = this;
}

TApplication::~TApplication()
{
    destroyForms();
    if (Application == this)
        Application = nullptr;
}

void TApplication::adopt(std::unique_ptr<TForm> form)
{
    TForm* created = form.get();
    m_forms.push_back(std::move(form));
    created->FormCreate();
    if (!m_mainForm)
        m_mainForm = created;
}

void TApplication::Run()
{
    if (!m_mainForm)
        return;
    dispatch([this] { m_mainForm->Show(); });
    if (!m_terminated && !eventSource()) {
        // Its toolkit could not start: nothing can ever arrive for it, and
        // ending quietly with success would hide the failure.
        ExitCode = EXIT_FAILURE;
        return;
    }
    while (!m_terminated) {
        if (m_closeWanted) {
            m_closeWanted = false;
            closeMainForm();
            continue;
        }
        EventSource* events = eventSource();
        // Idle work runs only when no event is waiting, so whatever a window
        // reports while it is being set up is handled before the first tick.
        if (events && events->dispatchPending())
            continue;
        std::optional<int> timeout = runIdle();
        if (m_terminated)
            break;
        if (!events)
            break;
        if (m_watched.empty())
            events->waitForEvents(timeout);
        else
            waitWatched(timeout);
    }
}

void TApplication::waitWatched(std::optional<int> timeoutMs)
{
    std::vector<pollfd> entries(m_watched.size() + 1);
    bool block = true;
    for (std::size_t i = 0; i < m_watched.size(); ++i) {
        entries[i] = { -1, 0, 0 };
        if (!m_watched[i]->prepareWait(entries[i], timeoutMs))
            block = false;
    }
    pollfd& endSignal = entries.back();
    endSignal = { endSignalDescriptor(), POLLIN, 0 };
    const int timeout = block ? timeoutMs.value_or(-1) : 0;
    if (::poll(entries.data(), entries.size(), timeout) < 0 && errno != EINTR) {
        for (pollfd& entry : entries)
            entry.revents = 0;
    }
    // Every descriptor that was prepared is told, whatever poll() found:
    // a toolkit may have a read to end.
    const std::vector<WatchedDescriptor*> watched = m_watched;
    for (std::size_t i = 0; i < watched.size(); ++i)
        watched[i]->waited(entries[i].revents);
    if (endSignal.fd >= 0 && (endSignal.revents & POLLIN) && takeEndSignal())
        closeMainForm();
}

void TApplication::closeMainForm()
{
    dispatch([this] {
        if (m_mainForm)
            m_mainForm->Close();
        else
            Terminate();
    });
}

std::optional<int> TApplication::runIdle()
{
    std::optional<int> soonest;
    // A client may remove itself while being polled; poll a copy.
    const std::vector<IdleClient*> clients = m_idleClients;
    for (IdleClient* client : clients) {
        if (std::find(m_idleClients.begin(), m_idleClients.end(), client) == m_idleClients.end())
            continue;
        int wanted = -1; // no wish
        dispatch([&] { wanted = client->idle().value_or(-1); });
        if (wanted >= 0 && (!soonest || wanted < *soonest))
            soonest = wanted;
        if (m_terminated)
            break;
    }
    return soonest;
}

EventSource* TApplication::eventSource() const
{
    return m_mainForm ? m_mainForm->eventSource() : nullptr;
}

void TApplication::Terminate()
{
    m_terminated = true;
}

void TApplication::Halt()
{
    m_terminated = true;
    throw Halted {};
}

void TApplication::RunFailed(const std::string& cause)
{
    if (!cause.empty())
        reportCause(cause);
    ExitCode = EXIT_FAILURE;
    // Closed by the loop, once whatever handler found the failure has
    // returned: the window's close must not pull its display away under it.
    m_closeWanted = true;
}

void TApplication::HaltFailed(const std::string& cause)
{
    reportCause(cause);
    ExitCode = EXIT_FAILURE;
    Halt();
}

void TApplication::HandleException(const std::exception& error)
{
    // Whatever the program does after a failure, it did not do all it was
    // asked: a launcher that reads the status must not take the run for a
    // good one.
    ExitCode = EXIT_FAILURE;
    std::fprintf(stderr, "vantaline: %s\n", error.what());
    std::fflush(stderr);
    for (auto& form : m_forms) {
        if (EventSource* events = form->eventSource()) {
            // A failure nobody can read would leave a screen that explains
            // nothing and a program that seems to run on: the line on
            // standard error is then its only report, and the run ends.
            if (!events->showError(error.what()))
                Terminate();
            return;
        }
    }
}

void TApplication::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    const std::vector<IdleClient*> clients = m_idleClients;
    for (IdleClient* client : clients)
        client->applicationActivated(active);
}

void TApplication::addIdleClient(IdleClient* client)
{
    if (std::find(m_idleClients.begin(), m_idleClients.end(), client) == m_idleClients.end())
        m_idleClients.push_back(client);
}

void TApplication::removeIdleClient(IdleClient* client)
{
    std::erase(m_idleClients, client);
}

void TApplication::addWatched(WatchedDescriptor* watched)
{
    if (std::find(m_watched.begin(), m_watched.end(), watched) == m_watched.end())
        m_watched.push_back(watched);
}

void TApplication::removeWatched(WatchedDescriptor* watched)
{
    std::erase(m_watched, watched);
}

void TApplication::destroyForms()
{
    m_mainForm = nullptr;
    while (!m_forms.empty()) {
        // Keep the entry while the form is destroyed, so that anything it
        // does on the way out still finds the application consistent.
        std::unique_ptr<TForm> last = std::move(m_forms.back());
        m_forms.pop_back();
        last.reset();
    }
}

void haltIfEndSignalled()
{
    if (Application && endSignalWaiting())
        Application->Halt();
}

int runProgram(int (*entry)(int, char**), int argc, char** argv)
{
    try {
        int status = entry(argc, argv);
        return status != 0 ? status : ExitCode;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vantaline: %s\n", error.what());
    }
    return EXIT_FAILURE;
}

void reportCause(const std::string& cause)
{
    std::fprintf(stderr, "vantaline: %s\n", cause.c_str());
}

} // namespace platform
