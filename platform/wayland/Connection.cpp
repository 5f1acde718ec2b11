/*
 * Keeps one libwayland display going: requests are flushed as far as the socket accepts them,
 * events are read without blocking and then dispatched, and any failure ends the connection
 * through lose. There are two ways to wait. waitFor blocks inside waitUntil and flushes before
 * each wait. prepareWait and waited surround the caller's own poll: prepareWait takes libwayland's
 * read preparation, and waited must always end it with a read or a cancel. Once m_gone is set, no
 * method talks to the compositor again. m_flushBlocked carries a refused flush over to the next
 * prepareWait.
 */
#include "platform/wayland/Connection.h"
#include "platform/wayland/RoundTrip.h"

#include "platform/app/Application.h"
#include "platform/app/EndSignals.h"
#include "platform/app/Exception.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <string>

namespace platform::wayland {

Connection::~Connection()
{
    // Leftover requests are flushed only while the connection stands; the display is disconnected
    // in both cases.
    if (!m_gone)
        wl_display_flush(m_display);
    wl_display_disconnect(m_display);
}

void Connection::flush()
{
    if (m_gone)
        return;
    // A full socket fails with EAGAIN; the requests not sent stay queued in libwayland for a later
    // flush.
    if (wl_display_flush(m_display) >= 0) {
        m_flushBlocked = false;
    } else if (errno == EAGAIN) {
        // The rest goes once the socket takes it again.
        m_flushBlocked = true;
    } else {
        lose();
    }
}

void Connection::readWithoutWaiting()
{
    // A nonzero return means events already read still wait to be dispatched, so nothing is read
    // now; each successful prepare is followed by exactly one read or cancel.
    if (m_gone || wl_display_prepare_read(m_display) != 0)
        return;
    pollfd fd { wl_display_get_fd(m_display), POLLIN, 0 };
    // A timeout of 0 makes poll only look, so this never blocks.
    if (::poll(&fd, 1, 0) > 0 && fd.revents) {
        if (wl_display_read_events(m_display) < 0)
            lose();
    } else {
        wl_display_cancel_read(m_display);
    }
}

bool Connection::dispatch()
{
    readWithoutWaiting();
    if (m_gone)
        return false;
    const int dispatched = wl_display_dispatch_pending(m_display);
    if (dispatched < 0)
        lose();
    return dispatched > 0;
}

void Connection::lose()
{
    if (m_gone)
        return;
    m_gone = true;
    const int error = wl_display_get_error(m_display);
    // A loss with no error recorded is reported as a broken pipe.
    std::string cause = std::strerror(error ? error : EPIPE);
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t id = 0;
        const std::uint32_t code = wl_display_get_protocol_error(m_display, &interface, &id);
        cause = "protocol error " + std::to_string(code) + " on " + (interface ? interface->name : "an object");
    }
    reportCause("the connection to the Wayland compositor was lost: " + cause);
    // m_gone was set first, so a callback that reaches back into this connection finds it lost and
    // cannot report the loss twice.
    m_lost();
}

bool Connection::waitFor(const std::function<bool()>& done, int timeoutMs)
{
    if (m_gone)
        return done();
    // The wait also stops once the connection is lost; the second callback flushes before each
    // wait and tells it whether to go on.
    const Answer answer = waitUntil(
        m_display, [&] { return done() || m_gone; }, timeoutMs,
        [this] {
            flush();
            return !m_gone;
        });
    // A saver told to end while it waits for the compositor ends now.
    if (answer == Answer::Ended)
        haltIfEndSignalled();
    // Errors libwayland recorded during the wait become a loss here; lose does nothing if the loss
    // was already handled.
    if (wl_display_get_error(m_display))
        lose();
    return done();
}

bool Connection::prepareWait(pollfd& entry)
{
    flush();
    if (m_gone)
        return true;
    // Events already read are dispatched first, by dispatch.
    if (wl_display_prepare_read(m_display) != 0)
        return false;
    // This records that the read preparation is held, so that waited reads or cancels it exactly
    // once.
    m_reading = true;
    // POLLOUT is asked for only after a refused flush, so the poll wakes when the socket can take
    // the rest.
    entry = { wl_display_get_fd(m_display), static_cast<short>(POLLIN | (m_flushBlocked ? POLLOUT : 0)), 0 };
    return true;
}

void Connection::waited(short revents)
{
    if (!m_reading)
        return;
    m_reading = false;
    // Any bit but POLLOUT, error or hang-up included, leads to a read, so a broken socket shows up
    // as a failed read and a loss.
    if (revents & ~POLLOUT) {
        if (wl_display_read_events(m_display) < 0)
            lose();
    } else {
        wl_display_cancel_read(m_display);
    }
    if (revents & POLLOUT)
        flush();
}

} // namespace platform::wayland
