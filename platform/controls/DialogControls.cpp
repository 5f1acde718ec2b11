/*
 * Implements the dialog controls. Each control registers with its owning form when constructed and
 * unregisters when destroyed. A control keeps its properties itself and passes text changes to its
 * widget only once a peer exists. TSpinEdit treats its text as the source of truth: it parses the
 * text on every read and clamps only when a value is set.
 */
#include "platform/controls/DialogControls.h"

#include "platform/app/Application.h"
#include "platform/controls/DialogForm.h"

#include <charconv>

namespace platform {

TControl::TControl(DialogForm& owner)
    : m_owner(owner)
{
    m_owner.addControl(this);
}

TControl::~TControl()
{
    // The widget is destroyed before the form drops the control from its list.
    m_peer.reset();
    m_owner.removeControl(this);
}

void TControl::setBounds(int left, int top, int width, int height)
{
    m_bounds = { left, top, width, height };
}

void TLabel::setCaption(std::string caption)
{
    m_caption = std::move(caption);
    if (peer())
        peer()->setText(m_caption);
}

void TButton::setCaption(std::string caption)
{
    m_caption = std::move(caption);
    if (peer())
        peer()->setText(m_caption);
}

void TButton::Click()
{
    if (!OnClick)
        return;
    // With no Application the handler runs directly, outside any dispatch.
    if (Application)
        Application->dispatch(OnClick);
    else
        OnClick();
}

TSpinEdit::TSpinEdit(DialogForm& owner)
    : TControl(owner)
{
}

int TSpinEdit::value() const
{
    int result = 0;
    const char* begin = m_text.data();
    const char* end = begin + m_text.size();
    // from_chars takes a leading minus but no plus sign or spaces. For example "12a" stops early
    // and an overflowing number sets error, so both read as the minimum. "150" in 0..100 reads
    // 150.
    auto [stop, error] = std::from_chars(begin, end, result);
    if (m_text.empty() || error != std::errc() || stop != end)
        return m_minValue;
    return result;
}

// Takes long long so that value plus steps times increment cannot overflow int before it is
// clamped.
int TSpinEdit::clamped(long long value) const
{
    if (value < m_minValue)
        return m_minValue;
    if (value > m_maxValue)
        return m_maxValue;
    return static_cast<int>(value);
}

void TSpinEdit::setValue(long long value)
{
    setText(std::to_string(clamped(value)));
}

void TSpinEdit::setText(std::string text)
{
    // Unchanged text is not sent to the widget again.
    if (text == m_text)
        return;
    m_text = std::move(text);
    if (peer())
        peer()->setText(m_text);
}

void TSpinEdit::stepBy(int steps)
{
    // Example: value 98, increment 5, one step gives 103, which is clamped to 100 and shown as
    // "100".
    setValue(static_cast<long long>(value()) + static_cast<long long>(steps) * m_increment);
}

void TSpinEdit::focusLost()
{
    const int shown = value();
    // Example: "150" in 0..100 becomes "100". Non-numeric text reads as the minimum, which clamps
    // to itself, so it stays as it is.
    if (shown != clamped(shown))
        setValue(shown);
}

} // namespace platform
