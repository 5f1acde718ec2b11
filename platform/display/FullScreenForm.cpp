/*
 * Runs the full-screen window. A process-wide factory makes the form's Screen on its first show,
 * and the first show also initialises the display control. The screen's key, pointer and close
 * events come back through the screen* methods to the form and its control. claimForSaver turns a
 * display claim's outcome into going on or stopping.
 */
#include "platform/display/FullScreenForm.h"

#include "platform/app/Application.h"
#include "platform/app/Exception.h"
#include "platform/app/RuntimeFolder.h"
#include "platform/display/DXDraw.h"

namespace platform {

namespace {

FullScreenForm::ScreenFactory& screenFactory()
{
    // One factory per process; setScreenFactory must fill it before the first showWindow.
    static FullScreenForm::ScreenFactory factory;
    return factory;
}

} // namespace

void claimForSaver(DisplayClaim& claim, const std::string& key, const std::string& name)
{
    std::string why;
    // Only a claim held by another saver stops this one; an unavailable record is reported and the
    // saver goes on.
    switch (claim.take(key, &why)) {
    case DisplayClaim::Outcome::Taken:
        break;
    case DisplayClaim::Outcome::HeldByAnother:
        throw DisplayTaken("another saver runs on the display " + name + ": this one leaves it to that one");
    case DisplayClaim::Outcome::Unavailable:
        sayWhyNoRecord(why);
        break;
    }
}

FullScreenForm::FullScreenForm() = default;

FullScreenForm::~FullScreenForm() = default;

void FullScreenForm::setScreenFactory(ScreenFactory factory)
{
    screenFactory() = std::move(factory);
}

EventSource* FullScreenForm::eventSource()
{
    return m_screen ? &m_screen->eventSource() : nullptr;
}

void FullScreenForm::setClientSize(int width, int height)
{
    m_clientWidth = width;
    m_clientHeight = height;
}

void FullScreenForm::showWindow()
{
    // A saver told to end before it has shown anything ends without
    // showing or changing anything.
    haltIfEndSignalled();
    // The screen is made once and kept for later shows.
    if (!m_screen) {
        auto& factory = screenFactory();
        if (!factory)
            throw Exception("The display cannot be opened: no display back-end is installed");
        std::unique_ptr<Screen> screen = factory();
        try {
            screen->open(Caption(), m_clientWidth, m_clientHeight, *this);
        } catch (const DisplayTaken& taken) {
            reportCause(taken.what());
            Application->Halt();
        }
        m_screen = std::move(screen);
    }
    bool first = !m_shownBefore;
    m_shownBefore = true;
    // Only the first show initialises the display; later shows just show the window again.
    if (first && m_displayControl) {
        try {
            m_displayControl->Initialize();
        } catch (const Exception&) {
            // Without a display the window still appears, at its own size,
            // and still closes as usual.
            m_screen->show();
            throw;
        }
    }
    m_screen->show();
}

void FullScreenForm::hideWindow()
{
    if (m_screen)
        m_screen->hide();
}

void FullScreenForm::screenKeyDown(VirtualKey key)
{
    FormKeyDown(key);
}

void FullScreenForm::screenMouseMoved(int x, int y)
{
    if (m_displayControl)
        m_displayControl->mouseMoved(x, y);
}

void FullScreenForm::screenCloseRequested()
{
    Close();
}

} // namespace platform
