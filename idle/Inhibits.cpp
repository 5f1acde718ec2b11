/*
 * Keeps the applications' inhibits in the order they were added, each under a cookie taken from a
 * wrapping counter, and keeps the user's pause as a separate time. Release by cookie needs the
 * matching caller. The pause counts in held() just as an inhibit does, but no caller's release
 * touches it.
 */
#include "idle/Inhibits.h"

#include <algorithm>

namespace idle {

std::uint32_t Inhibits::add(std::string caller, std::string application, std::string reason, WallTime since)
{
    // This is a linear search of the held list, run for each candidate cookie until one is free.
    auto held = [this](std::uint32_t cookie) {
        return std::any_of(m_held.begin(), m_held.end(), [cookie](const Inhibit& i) { return i.cookie == cookie; });
    };
    // Unsigned, so the count wraps; a long session may get that far, and
    // cookies still held from before the wrap are passed over.
    do
        ++m_lastCookie;
    while (m_lastCookie == 0 || held(m_lastCookie));
    // Appending at the end keeps list() oldest first.
    m_held.push_back({ m_lastCookie, std::move(caller), std::move(application), std::move(reason), since });
    return m_lastCookie;
}

bool Inhibits::release(std::uint32_t cookie, std::string_view caller)
{
    // A cookie held by another caller is not found, so nothing is erased and the call returns
    // false.
    auto it = std::find_if(m_held.begin(), m_held.end(),
        [&](const Inhibit& i) { return i.cookie == cookie && i.caller == caller; });
    if (it == m_held.end())
        return false;
    m_held.erase(it);
    return true;
}

std::size_t Inhibits::releaseCaller(std::string_view caller)
{
    // erase_if returns the number removed, 0 for a caller with none, and Daemon::callerGone tests
    // that number.
    return std::erase_if(m_held, [&](const Inhibit& i) { return i.caller == caller; });
}

bool Inhibits::setReason(std::string_view caller, const std::string& reason)
{
    bool found = false;
    for (Inhibit& inhibit : m_held) {
        if (inhibit.caller == caller) {
            inhibit.reason = reason;
            found = true;
        }
    }
    return found;
}

bool Inhibits::pause(WallTime since)
{
    // A second pause keeps the first pause's time.
    if (m_pausedSince)
        return false;
    m_pausedSince = since;
    return true;
}

bool Inhibits::resume()
{
    if (!m_pausedSince)
        return false;
    m_pausedSince.reset();
    return true;
}

} // namespace idle
