/*
 * Runs the program's handlers before the window kind's show and hide, and ends the loop when the
 * main window closes.
 */
#include "platform/app/Form.h"

#include "platform/app/Application.h"

namespace platform {

void TForm::Show()
{
    if (m_visible)
        return;
    FormShow();
    m_visible = true;
    showWindow();
}

void TForm::Close()
{
    FormClose();
    if (m_visible) {
        m_visible = false;
        hideWindow();
    }
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}

} // namespace platform
