#include "platform/wayland/Seats.h"

#include "platform/display/KeySyms.h"
#include "platform/wayland/Outputs.h"

#include "keyboard-shortcuts-inhibit-unstable-v1-client-protocol.h"

#include <algorithm>

namespace platform::wayland {

namespace {

// Listeners. libwayland calls a listener for every event of the version
// bound, so each lists them all, even those that matter nothing here.

const wl_seat_listener SeatListener = {
    .capabilities = [](void* data, wl_seat*, std::uint32_t capabilities) {
        auto* seat = static_cast<Seat*>(data);
        seat->owner->capabilities(*seat, capabilities);
    },
    .name = [](void*, wl_seat*, const char*) {},
};

const wl_pointer_listener PointerListener = {
    .enter = [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
        auto* seat = static_cast<Seat*>(data);
        seat->owner->pointerEntered(*seat, serial, surface, x, y);
    },
    .leave = [](void* data, wl_pointer*, std::uint32_t, wl_surface*) {
        auto* seat = static_cast<Seat*>(data);
        seat->owner->pointerLeft(*seat);
    },
    .motion = [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        auto* seat = static_cast<Seat*>(data);
        seat->owner->pointerMoved(*seat, x, y);
    },
    // Buttons and the wheel do not end the saver.
    .button = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    .axis = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, std::uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    .axis_value120 = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

const wl_keyboard_listener KeyboardListener = {
    .keymap = [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
        auto* seat = static_cast<Seat*>(data);
        seat->keys->setKeymap(format, fd, size);
    },
    // Keys already down when the focus comes are not pressed now.
    .enter = [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
    .leave = [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
    .key = [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
        auto* seat = static_cast<Seat*>(data);
        if (state == WL_KEYBOARD_KEY_STATE_PRESSED)
            seat->owner->keyPressed(*seat, key);
    },
    .modifiers = [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                    std::uint32_t locked, std::uint32_t group) {
        static_cast<Seat*>(data)->keys->setModifiers(depressed, latched, locked, group);
    },
    .repeat_info = [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

} // namespace

void Seats::add(std::uint32_t name, std::uint32_t version)
{
    auto seat = std::make_unique<Seat>();
    seat->owner = this;
    seat->name = name;
    seat->version = version;
    seat->seat = static_cast<wl_seat*>(wl_registry_bind(m_globals.registry, name, &wl_seat_interface, version));
    wl_seat_add_listener(seat->seat, &SeatListener, seat.get());
    for (auto& window : m_outputs.windows())
        inhibitShortcuts(*window, *seat);
    m_seats.push_back(std::move(seat));
}

bool Seats::removeNamed(std::uint32_t name)
{
    for (auto& seat : m_seats) {
        if (seat->name == name) {
            remove(*seat);
            return true;
        }
    }
    return false;
}

void Seats::removeAll()
{
    while (!m_seats.empty())
        remove(*m_seats.back());
}

void Seats::remove(Seat& seat)
{
    for (auto& window : m_outputs.windows())
        releaseShortcuts(*window, &seat);
    capabilities(seat, 0);
    if (seat.version >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release(seat.seat);
    else
        wl_seat_destroy(seat.seat);
    std::erase_if(m_seats, [&](const auto& held) { return held.get() == &seat; });
}

void Seats::capabilities(Seat& seat, std::uint32_t capabilities)
{
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (keyboard && !seat.keyboard) {
        seat.keys = std::make_unique<KeyboardMap>();
        seat.keyboard = wl_seat_get_keyboard(seat.seat);
        wl_keyboard_add_listener(seat.keyboard, &KeyboardListener, &seat);
    } else if (!keyboard && seat.keyboard) {
        if (seat.version >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
            wl_keyboard_release(seat.keyboard);
        else
            wl_keyboard_destroy(seat.keyboard);
        seat.keyboard = nullptr;
        seat.keys.reset();
    }
    if (pointer && !seat.pointer) {
        seat.pointer = wl_seat_get_pointer(seat.seat);
        wl_pointer_add_listener(seat.pointer, &PointerListener, &seat);
    } else if (!pointer && seat.pointer) {
        if (seat.version >= WL_POINTER_RELEASE_SINCE_VERSION)
            wl_pointer_release(seat.pointer);
        else
            wl_pointer_destroy(seat.pointer);
        seat.pointer = nullptr;
        seat.pointerOver = nullptr;
    }
}

void Seats::inhibitShortcuts(Window& window)
{
    for (auto& seat : m_seats)
        inhibitShortcuts(window, *seat);
}

void Seats::inhibitShortcutsEverywhere()
{
    for (auto& window : m_outputs.windows())
        inhibitShortcuts(*window);
}

// "Any key ends it" must hold for the keys the compositor binds too (a
// workspace switch would leave the desktop in view with the saver hidden
// on another workspace): the compositor is asked to hold its shortcuts
// back for every window of the saver, on every seat. It may refuse, or
// keep some for itself; the saver runs all the same.
void Seats::inhibitShortcuts(Window& window, Seat& seat)
{
    // GNOME Shell answers with a dialog that asks the user to allow it: it
    // would come over the saver and take the very keys meant to end it.
    // Windows are made only once every global of the start is known.
    if (!m_globals.shortcutsInhibitManager || m_globals.gnome)
        return;
    // A second inhibitor for the same surface and seat is a protocol error.
    const auto same = [&](const ShortcutsInhibit& held) { return held.seat == &seat; };
    if (std::any_of(window.inhibits.begin(), window.inhibits.end(), same))
        return;
    zwp_keyboard_shortcuts_inhibitor_v1* inhibitor = zwp_keyboard_shortcuts_inhibit_manager_v1_inhibit_shortcuts(
        m_globals.shortcutsInhibitManager, window.surface, seat.seat);
    window.inhibits.push_back({ &seat, inhibitor });
}

// Gives back the shortcuts held for the window on the seat, or on every
// seat where seat is null.
void Seats::releaseShortcuts(Window& window, const Seat* seat)
{
    std::erase_if(window.inhibits, [&](const ShortcutsInhibit& held) {
        if (seat && held.seat != seat)
            return false;
        zwp_keyboard_shortcuts_inhibitor_v1_destroy(held.inhibitor);
        return true;
    });
}

void Seats::forget(Window& window)
{
    for (auto& seat : m_seats) {
        if (seat->pointerOver == &window)
            seat->pointerOver = nullptr;
    }
    releaseShortcuts(window, nullptr);
}

void Seats::setCursorVisible(bool visible)
{
    m_cursorVisible = visible;
    hideCursorAgain();
}

void Seats::hideCursorAgain()
{
    if (m_cursorVisible)
        return;
    for (auto& seat : m_seats)
        hideCursor(*seat);
}

void Seats::hideCursor(Seat& seat)
{
    if (seat.pointer && seat.pointerOver)
        wl_pointer_set_cursor(seat.pointer, seat.pointerSerial, nullptr, 0, 0);
}

void Seats::pointerEntered(Seat& seat, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y)
{
    seat.pointerOver = m_outputs.windowOf(surface);
    seat.pointerSerial = serial;
    if (!m_cursorVisible)
        hideCursor(seat);
    // Coming onto a window is a movement as much as one inside it.
    pointerMoved(seat, x, y);
}

void Seats::pointerLeft(Seat& seat)
{
    seat.pointerOver = nullptr;
}

void Seats::pointerMoved(Seat& seat, wl_fixed_t x, wl_fixed_t y)
{
    if (!seat.pointerOver)
        return;
    // From the window's own coordinates to the layout's. A window whose
    // output is gone has nowhere to place the pointer.
    const Output* output = m_outputs.outputOf(*seat.pointerOver);
    if (!output)
        return;
    const LogicalRect area = output->logical();
    m_events.pointerMoved(area.x + wl_fixed_to_double(x), area.y + wl_fixed_to_double(y));
}

void Seats::keyPressed(Seat& seat, std::uint32_t key)
{
    const KeySym keysym = seat.keys ? seat.keys->keysym(key) : 0;
    m_events.keyPressed(virtualKeyFromKeySym(keysym));
}

} // namespace platform::wayland
