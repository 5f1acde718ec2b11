#include "platform/controls/DialogForm.h"

#include "platform/app/Exception.h"
#include "platform/controls/DialogControls.h"

#include <algorithm>

namespace platform {

namespace {

DialogForm::WindowFactory& windowFactory()
{
    static DialogForm::WindowFactory factory;
    return factory;
}

} // namespace

DialogForm::DialogForm() = default;

// The controls, members of the derived window class, are gone by now and
// took their widgets with them while the toolkit still existed.
DialogForm::~DialogForm() = default;

void DialogForm::setWindowFactory(WindowFactory factory)
{
    windowFactory() = std::move(factory);
}

EventSource* DialogForm::eventSource()
{
    return m_window ? &m_window->eventSource() : nullptr;
}

void DialogForm::setClientSize(int width, int height)
{
    m_clientWidth = width;
    m_clientHeight = height;
}

void DialogForm::addControl(TControl* control)
{
    m_controls.push_back(control);
}

void DialogForm::removeControl(TControl* control)
{
    std::erase(m_controls, control);
}

void DialogForm::showWindow()
{
    if (!m_window) {
        const WindowFactory& factory = windowFactory();
        if (!factory)
            throw Exception("The dialog cannot be shown: no dialog back-end is installed");
        m_window = factory(*this);
    }
    m_window->show();
}

void DialogForm::hideWindow()
{
    if (m_window)
        m_window->hide();
}

} // namespace platform
