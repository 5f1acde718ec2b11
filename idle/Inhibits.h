#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace idle {

using WallTime = std::chrono::system_clock::time_point;

// One request not to start the saver, as an application made it.
struct Inhibit {
    std::uint32_t cookie = 0;
    // Who holds it: the caller's unique bus name, say. An inhibit is
    // released by its cookie only by its own caller, or all at once when
    // the caller goes.
    std::string caller;
    std::string application;
    std::string reason;
    WallTime since {};
};

// The inhibits held, and the daemon's own pause, which stands for the user
// and is released only by the user's resume.
class Inhibits {
public:
    // Cookies are counted on from lastCookie.
    explicit Inhibits(std::uint32_t lastCookie = 0)
        : m_lastCookie(lastCookie)
    {
    }

    // Records an inhibit and gives its cookie: never 0, which callers take
    // for a failure, and never one still held.
    std::uint32_t add(std::string caller, std::string application, std::string reason, WallTime since);
    // Releases the inhibit with this cookie if this caller holds it; false
    // otherwise, leaving everything as it was.
    bool release(std::uint32_t cookie, std::string_view caller);
    // Releases every inhibit of a caller that went; how many there were.
    std::size_t releaseCaller(std::string_view caller);
    // Gives every inhibit of the caller the new reason, keeping when it
    // began; false if the caller holds none.
    bool setReason(std::string_view caller, const std::string& reason);

    // False if the daemon was paused already (the first time stands).
    bool pause(WallTime since);
    // False if it was not paused.
    bool resume();
    std::optional<WallTime> pausedSince() const { return m_pausedSince; }

    // Whether anything holds the saver off.
    bool held() const { return m_pausedSince || !m_held.empty(); }
    // The applications' inhibits, oldest first.
    const std::vector<Inhibit>& list() const { return m_held; }

private:
    std::vector<Inhibit> m_held;
    std::uint32_t m_lastCookie;
    std::optional<WallTime> m_pausedSince;
};

} // namespace idle
