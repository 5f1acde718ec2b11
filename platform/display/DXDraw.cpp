/*
 * Drives the full-screen display control. It ties itself to its form for its whole life.
 * Initialize takes a display mode and builds the surfaces and picture lists, undoing the earlier
 * steps if a later one fails, and Finalize gives them all back. Flip presents the drawing surface;
 * once a present fails, a later Flip restores the surfaces before drawing again. While
 * initialised, frameMayGo is the application's frame gate.
 */
#include "platform/display/DXDraw.h"

#include "platform/display/DXImageList.h"
#include "platform/display/DisplayMode.h"
#include "platform/app/Application.h"
#include "platform/app/Exception.h"
#include "platform/display/FullScreenForm.h"

#include <algorithm>
#include <string>

namespace platform {

TDXDraw::TDXDraw(FullScreenForm& owner)
    : m_owner(owner)
{
    m_owner.setDisplayControl(this);
}

TDXDraw::~TDXDraw()
{
    Finalize();
    m_owner.setDisplayControl(nullptr);
}

void TDXDraw::setDisplay(int width, int height, int bitCount)
{
    m_displayWidth = width;
    m_displayHeight = height;
    m_displayBitCount = bitCount;
}

void TDXDraw::setSurfaceSize(int width, int height)
{
    m_surfaceWidth = width;
    m_surfaceHeight = height;
}

void TDXDraw::Initialize()
{
    Screen* screen = m_owner.screen();
    // Nothing happens before the form has a screen, nor a second time.
    if (m_initialized || !screen)
        return;

    bool modeSet = false;
    // The candidates come best first, and the first one the screen enters is kept; an empty list
    // leaves modeSet false.
    for (const DisplayMode& mode : displayModeCandidates(screen->modes(), m_displayWidth, m_displayHeight)) {
        if (screen->enterFullScreen(mode)) {
            modeSet = true;
            break;
        }
    }
    if (!modeSet) {
        screen->releaseDisplay();
        throw Exception("Display mode cannot be changed (" + std::to_string(m_displayWidth) + "x"
                        + std::to_string(m_displayHeight) + " " + std::to_string(m_displayBitCount) + "bit)");
    }
    if (SurfaceStatus made = screen->makeSurfaces(m_surfaceWidth, m_surfaceHeight); made != SurfaceStatus::Made) {
        screen->releaseDisplay();
        throw Exception(std::string(made == SurfaceStatus::PrimaryFailed ? "Primary Surface" : "Surface") + " cannot be made");
    }
    m_surface = Surface16(m_surfaceWidth, m_surfaceHeight);
    m_surface.fill(0);
    // When a picture list throws, every list is released, built or not, and the display is given
    // back before the exception goes on.
    try {
        for (TDXImageList* list : m_imageLists)
            list->build();
    } catch (...) {
        for (TDXImageList* list : m_imageLists)
            list->release();
        m_surface = Surface16();
        screen->releaseDisplay();
        throw;
    }
    // Set only once every step has succeeded, so a throw above leaves the control uninitialised.
    m_initialized = true;
    m_lost = false;
    if (Application)
        Application->setFrameGate([this] { return frameMayGo(); }, screen->frameAskAgainMs());
    if (OnInitialize)
        OnInitialize();
}

void TDXDraw::Finalize()
{
    if (!m_initialized)
        return;
    // Raised before anything is released, so the handler can still use the surfaces.
    if (OnFinalize)
        OnFinalize();
    m_initialized = false;
    if (Application)
        Application->setFrameGate({}, std::nullopt);
    for (TDXImageList* list : m_imageLists)
        list->release();
    m_surface = Surface16();
    if (Screen* screen = m_owner.screen())
        screen->releaseDisplay();
}

void TDXDraw::Flip()
{
    Screen* screen = m_owner.screen();
    if (!m_initialized || !screen)
        return;
    if (m_lost) {
        // While restore fails, each Flip returns at once and stays lost, trying again next time.
        if (!screen->restore())
            return;
        m_lost = false;
        m_surface.fill(0);
        for (TDXImageList* list : m_imageLists)
            list->build();
    }
    if (!screen->present(m_surface))
        m_lost = true;
}

bool TDXDraw::frameMayGo()
{
    Screen* screen = m_owner.screen();
    // Lost surfaces are made again at the next present, which sends no
    // frame of the old ones.
    return !m_initialized || !screen || m_lost || screen->frameMayGo();
}

void TDXDraw::mouseMoved(int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(x, y);
}

void TDXDraw::addImageList(TDXImageList* list)
{
    if (std::find(m_imageLists.begin(), m_imageLists.end(), list) == m_imageLists.end())
        m_imageLists.push_back(list);
}

void TDXDraw::removeImageList(TDXImageList* list)
{
    std::erase(m_imageLists, list);
}

} // namespace platform
