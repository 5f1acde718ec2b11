#pragma once

#include "platform/app/Application.h"
#include "platform/app/Form.h"
#include "platform/app/FrameTimer.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// A clock the test moves by hand.
class FakeClock : public platform::MillisecondClock {
public:
    std::uint32_t now() override { return time; }
    std::uint32_t time = 1000;
};

// A toolkit's event queue, filled by the test. Waiting for events moves the
// fake clock on by the timeout; waiting with nothing queued and no timeout
// would block forever, which is recorded and ends the loop.
class FakeEvents : public platform::EventSource {
public:
    bool dispatchPending() override
    {
        if (queue.empty())
            return false;
        while (!queue.empty()) {
            auto event = std::move(queue.front());
            queue.pop_front();
            platform::Application->dispatch(event);
        }
        return true;
    }
    void waitForEvents(std::optional<int> timeoutMs) override
    {
        waits.push_back(timeoutMs);
        if (!queue.empty())
            return;
        if (!timeoutMs) {
            blockedForever = true;
            platform::Application->Terminate();
            return;
        }
        if (clock)
            clock->time += static_cast<std::uint32_t>(*timeoutMs);
        if (onWait)
            onWait();
    }
    bool showError(const std::string& message) override
    {
        errors.push_back(message);
        return boxShown;
    }

    std::deque<std::function<void()>> queue;
    std::vector<std::optional<int>> waits;
    std::vector<std::string> errors;
    bool boxShown = true; // false: as where the box cannot be shown
    FakeClock* clock = nullptr;
    std::function<void()> onWait;
    bool blockedForever = false;
};
