#include "platform/wayland/Outputs.h"

#include "platform/app/Exception.h"

#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <climits>

namespace platform::wayland {

namespace {

// Listeners. libwayland calls a listener for every event of the version
// bound, so each lists them all, even those that matter nothing here.

Output* describedOutput(wl_output* output)
{
    return output ? static_cast<Output*>(wl_output_get_user_data(output)) : nullptr;
}

const wl_output_listener OutputListener = {
    .geometry = [](void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t,
                   const char*, const char*, std::int32_t transform) {
        auto* output = static_cast<Output*>(data);
        output->x = x;
        output->y = y;
        output->transform = transform;
        // The first version has no done event: each part stands alone.
        if (output->version < WL_OUTPUT_DONE_SINCE_VERSION)
            output->described = true;
    },
    .mode = [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t refresh) {
        auto* output = static_cast<Output*>(data);
        if (!(flags & WL_OUTPUT_MODE_CURRENT))
            return;
        output->modeWidth = width;
        output->modeHeight = height;
        output->refreshMilliHz = refresh;
    },
    .done = [](void* data, wl_output*) {
        auto* output = static_cast<Output*>(data);
        output->described = true;
    },
    .scale = [](void* data, wl_output*, std::int32_t factor) { static_cast<Output*>(data)->scale = factor; },
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
};

const zxdg_output_v1_listener XdgOutputListener = {
    .logical_position = [](void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
        auto* output = static_cast<Output*>(data);
        output->logicalX = x;
        output->logicalY = y;
        output->haveLogical = true;
    },
    .logical_size = [](void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
        auto* output = static_cast<Output*>(data);
        output->logicalWidth = width;
        output->logicalHeight = height;
        output->haveLogical = true;
    },
    .done = [](void* data, zxdg_output_v1*) {
        auto* output = static_cast<Output*>(data);
        output->xdgDescribed = true;
    },
    .name = [](void*, zxdg_output_v1*, const char*) {},
    .description = [](void*, zxdg_output_v1*, const char*) {},
};

const wl_surface_listener SurfaceListener = {
    .enter = [](void* data, wl_surface*, wl_output* output) {
        auto* window = static_cast<Window*>(data);
        Output* described = describedOutput(output);
        if (described && std::find(window->entered.begin(), window->entered.end(), described) == window->entered.end())
            window->entered.push_back(described);
    },
    .leave = [](void* data, wl_surface*, wl_output* output) {
        std::erase(static_cast<Window*>(data)->entered, describedOutput(output));
    },
};

const xdg_surface_listener XdgSurfaceListener = {
    .configure = [](void* data, xdg_surface* surface, std::uint32_t serial) {
        auto* window = static_cast<Window*>(data);
        xdg_surface_ack_configure(surface, serial);
        window->owner->windowConfigured(*window);
    },
};

const xdg_toplevel_listener ToplevelListener = {
    .configure = [](void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array* states) {
        auto* window = static_cast<Window*>(data);
        window->pendingWidth = width;
        window->pendingHeight = height;
        window->pendingFullScreen = false;
        window->pendingActivated = false;
        const auto* state = static_cast<const std::uint32_t*>(states->data);
        for (std::size_t i = 0; i < states->size / sizeof *state; ++i) {
            if (state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN)
                window->pendingFullScreen = true;
            else if (state[i] == XDG_TOPLEVEL_STATE_ACTIVATED)
                window->pendingActivated = true;
        }
    },
    .close = [](void* data, xdg_toplevel*) { static_cast<Window*>(data)->owner->closeRequested(); },
    .configure_bounds = [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
};

} // namespace

void Outputs::setWindowLook(const std::string& caption, int width, int height)
{
    m_caption = caption;
    m_clientWidth = width;
    m_clientHeight = height;
}

void Outputs::add(std::uint32_t name, std::uint32_t version)
{
    auto output = std::make_unique<Output>();
    output->name = name;
    output->version = version;
    output->output = static_cast<wl_output*>(wl_registry_bind(m_globals.registry, name, &wl_output_interface, version));
    wl_output_add_listener(output->output, &OutputListener, output.get());
    describeLogically(*output);
    m_outputs.push_back(std::move(output));
    m_events.cursorMayShow();
}

bool Outputs::removeNamed(std::uint32_t name)
{
    for (auto& output : m_outputs) {
        if (output->name == name) {
            remove(*output);
            return true;
        }
    }
    return false;
}

void Outputs::removeAll()
{
    while (!m_outputs.empty())
        remove(*m_outputs.back());
}

void Outputs::describeLogically()
{
    for (auto& output : m_outputs)
        describeLogically(*output);
}

void Outputs::describeLogically(Output& output)
{
    if (!m_globals.outputManager || output.xdgOutput)
        return;
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(m_globals.outputManager, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &XdgOutputListener, &output);
}

// When an output goes, the compositor moves what it showed to the outputs
// left, and may show that instead of what they showed (sway shows the
// focused workspace of the output gone): the windows are made anew, each
// on what its output shows now, the picture's on another output if its own
// went. The old ones go once the new ones are up.
void Outputs::remove(Output& output)
{
    std::vector<Window*> gone;
    for (auto& window : m_windows) {
        std::erase(window->entered, &output);
        if (window->target == &output) {
            window->target = nullptr;
            window->retiring = true;
            if (window.get() != m_picture)
                gone.push_back(window.get());
        }
    }
    for (Window* window : gone)
        destroyWindow(window);
    if (m_pictureOutput == &output)
        m_pictureOutput = nullptr;
    m_renew = true;
    m_events.cursorMayShow();
    if (output.xdgOutput)
        zxdg_output_v1_destroy(output.xdgOutput);
    if (output.version >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(output.output);
    else
        wl_output_destroy(output.output);
    std::erase_if(m_outputs, [&](const auto& held) { return held.get() == &output; });
}

Window* Outputs::windowOf(const wl_surface* surface) const
{
    for (auto& window : m_windows) {
        if (surface && window->surface == surface)
            return window.get();
    }
    return nullptr;
}

Output* Outputs::outputOf(const Window& window) const
{
    if (window.target)
        return window.target;
    if (!window.entered.empty())
        return window.entered.front();
    return &window == m_picture ? m_pictureOutput : nullptr;
}

Window* Outputs::makeWindow(Output* target, bool fullScreen)
{
    auto window = std::make_unique<Window>();
    window->owner = this;
    window->target = target;
    window->fullScreenAsked = fullScreen;
    window->surface = wl_compositor_create_surface(m_globals.compositor);
    wl_surface_add_listener(window->surface, &SurfaceListener, window.get());
    window->viewport = wp_viewporter_get_viewport(m_globals.viewporter, window->surface);
    window->xdgSurface = xdg_wm_base_get_xdg_surface(m_globals.wmBase, window->surface);
    xdg_surface_add_listener(window->xdgSurface, &XdgSurfaceListener, window.get());
    window->toplevel = xdg_surface_get_toplevel(window->xdgSurface);
    xdg_toplevel_add_listener(window->toplevel, &ToplevelListener, window.get());
    xdg_toplevel_set_title(window->toplevel, m_caption.c_str());
    xdg_toplevel_set_app_id(window->toplevel, "vantaline");
    if (fullScreen)
        xdg_toplevel_set_fullscreen(window->toplevel, target ? target->output : nullptr);
    m_events.windowMade(*window);
    // The first commit, without a buffer, asks for the first configure.
    wl_surface_commit(window->surface);
    m_windows.push_back(std::move(window));
    return m_windows.back().get();
}

void Outputs::destroyWindow(Window* window)
{
    m_events.windowGoing(*window);
    if (window == m_picture) {
        m_picture = nullptr;
        m_events.pictureLeft();
    }
    wp_viewport_destroy(window->viewport);
    xdg_toplevel_destroy(window->toplevel);
    xdg_surface_destroy(window->xdgSurface);
    wl_surface_destroy(window->surface);
    std::erase_if(m_windows, [&](const auto& held) { return held.get() == window; });
    updateActivation();
}

// The picture's window goes where the compositor puts a full-screen window
// that names no output (the focused output, as a rule); the covers follow
// once it is known which one that is.
Window* Outputs::makePicture(bool fullScreen)
{
    m_picture = makeWindow(nullptr, fullScreen);
    return m_picture;
}

void Outputs::notePictureOutput()
{
    if (!m_picture)
        return;
    if (!m_picture->entered.empty()) {
        m_pictureOutput = m_picture->entered.front();
        return;
    }
    for (auto& output : m_outputs) {
        const LogicalRect area = output->logical();
        if (output->ready() && (!m_pictureOutput || (area.width == m_picture->width && area.height == m_picture->height)))
            m_pictureOutput = output.get();
    }
}

void Outputs::destroyWindows()
{
    while (!m_windows.empty())
        destroyWindow(m_windows.back().get());
    m_pictureOutput = nullptr;
}

void Outputs::destroyCovers()
{
    std::vector<Window*> covers;
    for (auto& window : m_windows) {
        if (window.get() != m_picture)
            covers.push_back(window.get());
    }
    for (Window* cover : covers)
        destroyWindow(cover);
}

void Outputs::pictureToOwnSize()
{
    if (!m_picture)
        return;
    if (m_picture->fullScreenAsked) {
        m_picture->fullScreenAsked = false;
        xdg_toplevel_unset_fullscreen(m_picture->toplevel);
    }
    attachBlack(*m_picture);
    wl_surface_commit(m_picture->surface);
}

void Outputs::attachBlack(Window& window)
{
    if (!m_black) {
        std::string failure;
        m_black = ShmBuffer::make(m_globals.shm, 1, 1, failure);
        if (!m_black) {
            reportCause("no black buffer: " + failure);
            return;
        }
    }
    // One buffer for every black window: it never changes, so it can be
    // shown by all of them at once.
    wl_surface_attach(window.surface, m_black->buffer(), 0, 0);
    wl_surface_damage(window.surface, 0, 0, INT32_MAX, INT32_MAX);
    window.showsFrames = false;
    window.mapped = true;
}

void Outputs::windowConfigured(Window& window)
{
    window.configured = true;
    window.fullScreen = window.pendingFullScreen;
    window.activated = window.pendingActivated;
    int width = window.pendingWidth;
    int height = window.pendingHeight;
    // A size of 0 leaves the choice to the window: the output's size for a
    // full-screen one, the window's own otherwise.
    if (width <= 0 || height <= 0) {
        const Output* output = outputOf(window);
        if (window.fullScreenAsked && output) {
            const LogicalRect area = output->logical();
            width = static_cast<int>(area.width);
            height = static_cast<int>(area.height);
        } else {
            width = m_clientWidth;
            height = m_clientHeight;
        }
    }
    window.width = std::max(width, 1);
    window.height = std::max(height, 1);
    wp_viewport_set_destination(window.viewport, window.width, window.height);
    if (!window.showsFrames)
        attachBlack(window);
    wl_surface_commit(window.surface);
    // sway shows its own cursor again when outputs change.
    m_events.cursorMayShow();
    updateActivation();
}

void Outputs::updateActivation()
{
    bool any = false;
    for (auto& window : m_windows)
        any = any || window->activated;
    m_everActivated = m_everActivated || any;
    // A compositor that never activates windows (one with no keyboard, say)
    // is no reason to stand still; only losing the activation pauses.
    const bool active = !m_everActivated || any;
    if (active != m_active) {
        m_active = active;
        m_events.activationChanged(active);
    }
}

// After an output went, every window is made anew (see remove), the
// picture's on its own output if that is still there, or else on the
// output nextPictureOutput chooses.
void Outputs::renewIfOutputWent()
{
    if (!m_renew)
        return;
    m_renew = false;
    Output* next = m_pictureOutput;
    if (!next) {
        std::vector<Output*> ready;
        std::vector<PictureCandidate> candidates;
        for (auto& output : m_outputs) {
            if (!output->ready())
                continue;
            const bool activated = std::any_of(m_windows.begin(), m_windows.end(), [&](const auto& window) {
                return window->activated && outputOf(*window) == output.get();
            });
            ready.push_back(output.get());
            candidates.push_back({ output->logical(), activated });
        }
        const std::optional<std::size_t> chosen = nextPictureOutput(candidates);
        if (!chosen)
            return;
        next = ready[*chosen];
    }
    for (auto& window : m_windows)
        window->retiring = true;
    m_events.pictureLeft();
    m_picture = makeWindow(next, true);
    m_pictureOutput = next;
}

// The picture's output is the one it was asked to fill, or else the one
// the compositor says it is on.
void Outputs::followPicture()
{
    if (!m_picture)
        return;
    if (m_picture->target)
        m_pictureOutput = m_picture->target;
    else if (!m_picture->entered.empty())
        m_pictureOutput = m_picture->entered.front();
}

void Outputs::dropCoversUnderPicture()
{
    std::vector<Window*> misplaced;
    for (auto& window : m_windows) {
        if (window.get() != m_picture && !window->retiring && window->target == m_pictureOutput)
            misplaced.push_back(window.get());
    }
    for (Window* cover : misplaced)
        destroyWindow(cover);
}

// A ready output with neither the picture nor a cover gets a cover.
void Outputs::coverBareOutputs()
{
    for (auto& output : m_outputs) {
        if (!output->ready() || output.get() == m_pictureOutput)
            continue;
        const bool covered = std::any_of(m_windows.begin(), m_windows.end(), [&](const auto& window) {
            return window.get() != m_picture && !window->retiring && window->target == output.get();
        });
        if (!covered)
            makeWindow(output.get(), true);
    }
}

// The windows replaced go once all that replace them are shown, so that
// the desktop never shows between them.
void Outputs::retireReplacedOnceShown()
{
    const bool allShown = std::all_of(m_windows.begin(), m_windows.end(),
                                      [](const auto& window) { return window->retiring || window->mapped; });
    if (!allShown)
        return;
    std::vector<Window*> retired;
    for (auto& window : m_windows) {
        if (window->retiring)
            retired.push_back(window.get());
    }
    for (Window* window : retired)
        destroyWindow(window);
}

} // namespace platform::wayland
