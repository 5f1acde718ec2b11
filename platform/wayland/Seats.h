#pragma once

#include "platform/display/Keys.h"
#include "platform/wayland/Globals.h"
#include "platform/wayland/KeyboardMap.h"

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::wayland {

class Outputs;
class Seats;
struct Window;

struct Seat {
    Seats* owner = nullptr;
    std::uint32_t name = 0;
    std::uint32_t version = 0;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    std::unique_ptr<KeyboardMap> keys;
    Window* pointerOver = nullptr;
    std::uint32_t pointerSerial = 0;
};

// What the seats tell the rest of the screen.
class SeatEvents {
public:
    virtual ~SeatEvents() = default;
    // The pointer moved to x, y of the compositor's logical space.
    virtual void pointerMoved(double x, double y) = 0;
    virtual void keyPressed(VirtualKey key) = 0;
};

// The seats, as the registry announces them, and what comes from their
// keyboards and pointers over the saver's windows. A seat may have no
// keyboard or pointer at all, and gain or lose them at any time (a virtual
// device, say): the saver takes whichever there are.
class Seats {
public:
    Seats(const Globals& globals, const Outputs& outputs, SeatEvents& events)
        : m_globals(globals)
        , m_outputs(outputs)
        , m_events(events)
    {
    }
    Seats(const Seats&) = delete;
    Seats& operator=(const Seats&) = delete;

    void add(std::uint32_t name, std::uint32_t version);
    // True if name was a seat's.
    bool removeNamed(std::uint32_t name);
    void removeAll();

    // The compositor's shortcuts held back for the window on every seat;
    // for every window of the saver, once the compositor offers it.
    void inhibitShortcuts(Window& window);
    void inhibitShortcutsEverywhere();
    // The window is about to go: no seat points at it or holds its
    // shortcuts any more.
    void forget(Window& window);

    void setCursorVisible(bool visible);
    // The compositor may have shown its own cursor again: hidden anew,
    // unless it should show.
    void hideCursorAgain();

    // What the listeners report.
    void capabilities(Seat& seat, std::uint32_t capabilities);
    void pointerEntered(Seat& seat, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y);
    void pointerLeft(Seat& seat);
    void pointerMoved(Seat& seat, wl_fixed_t x, wl_fixed_t y);
    void keyPressed(Seat& seat, std::uint32_t key);

private:
    void remove(Seat& seat);
    void inhibitShortcuts(Window& window, Seat& seat);
    void releaseShortcuts(Window& window, const Seat* seat);
    void hideCursor(Seat& seat);

    const Globals& m_globals;
    const Outputs& m_outputs;
    SeatEvents& m_events;
    std::vector<std::unique_ptr<Seat>> m_seats;
    bool m_cursorVisible = true;
};

} // namespace platform::wayland
