#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class DialogForm;
class TLabel;
class TButton;
class TSpinEdit;

enum class FontStyle {
    Regular,
    Bold,
};

struct TFont {
    std::string name;
    FontStyle style = FontStyle::Regular;
    // Character height in pixels; 0 keeps the toolkit's default size.
    int height = 0;
};

struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// What a control needs from the widget the toolkit made for it.
class ControlPeer {
public:
    virtual ~ControlPeer() = default;
    virtual void setText(const std::string& text) = 0;
};

// Makes the toolkit's widgets for the controls, inside the dialog window it
// belongs to.
class PeerFactory {
public:
    virtual ~PeerFactory() = default;
    virtual std::unique_ptr<ControlPeer> makeLabel(TLabel& label) = 0;
    virtual std::unique_ptr<ControlPeer> makeButton(TButton& button) = 0;
    virtual std::unique_ptr<ControlPeer> makeSpinEdit(TSpinEdit& spinEdit) = 0;
};

// A control of a dialog. It holds its properties by itself, so a dialog can
// be set up and read before any toolkit exists; its widget is made from them
// when the dialog is first shown. From then on texts and values set on the
// control reach the widget; position, size, font and tab order are meant to
// be set before the first showing.
class TControl {
public:
    virtual ~TControl();
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const Bounds& bounds() const { return m_bounds; }
    void setBounds(int left, int top, int width, int height);

    const TFont& font() const { return m_font; }
    void setFont(TFont font) { m_font = std::move(font); }

    // The control's place in the dialog's keyboard order. A control without
    // one never takes the focus.
    std::optional<int> tabOrder() const { return m_tabOrder; }
    void setTabOrder(int order) { m_tabOrder = order; }

    // Makes the control's widget through the dialog window's factory. The
    // window calls it once, when it is made at the dialog's first showing.
    virtual void createPeer(PeerFactory& factory) = 0;

    // The control's widget; null until the dialog has been shown.
    ControlPeer* peer() const { return m_peer.get(); }

protected:
    explicit TControl(DialogForm& owner);

    void setPeer(std::unique_ptr<ControlPeer> peer) { m_peer = std::move(peer); }

private:
    friend class DialogForm;

    DialogForm& m_owner;
    Bounds m_bounds;
    TFont m_font;
    std::optional<int> m_tabOrder;
    // Destroying the peer destroys the widget, so no widget outlives the
    // control it reports to.
    std::unique_ptr<ControlPeer> m_peer;
};

// A static text.
class TLabel : public TControl {
public:
    explicit TLabel(DialogForm& owner)
        : TControl(owner)
    {
    }

    const std::string& caption() const { return m_caption; }
    void setCaption(std::string caption);

    void createPeer(PeerFactory& factory) override { setPeer(factory.makeLabel(*this)); }

private:
    std::string m_caption;
};

// A push button. It is never a default or cancel button: only a click, or
// Enter or Space while it has the focus, presses it.
class TButton : public TControl {
public:
    explicit TButton(DialogForm& owner)
        : TControl(owner)
    {
    }

    const std::string& caption() const { return m_caption; }
    void setCaption(std::string caption);

    // Presses the button: runs OnClick through the application's dispatch,
    // so a failure is reported and an ending of the program takes effect.
    void Click();

    std::function<void()> OnClick;

    void createPeer(PeerFactory& factory) override { setPeer(factory.makeButton(*this)); }

private:
    std::string m_caption;
};

// An integer spin box whose field cannot be typed into. What it shows is
// text; the value is read from that text each time, so a number left out of
// range by deleting digits reads as it stands until the focus leaves.
class TSpinEdit : public TControl {
public:
    explicit TSpinEdit(DialogForm& owner);

    int minValue() const { return m_minValue; }
    int maxValue() const { return m_maxValue; }
    int increment() const { return m_increment; }
    void setMinValue(int value) { m_minValue = value; }
    void setMaxValue(int value) { m_maxValue = value; }
    void setIncrement(int value) { m_increment = value; }

    // The number shown, not clamped; an empty field or text that is not a
    // decimal number reads as the minimum.
    int value() const;
    // Shows the value clamped to the range.
    void setValue(long long value);

    const std::string& text() const { return m_text; }
    void setText(std::string text);

    // The spin buttons and the Up and Down keys: one step each, clamped.
    void stepBy(int steps);
    bool canStepUp() const { return value() < m_maxValue; }
    bool canStepDown() const { return value() > m_minValue; }

    // When the focus leaves, a number shown outside the range is put back
    // within it. An empty or non-numeric field stays as it is.
    void focusLost();

    void createPeer(PeerFactory& factory) override { setPeer(factory.makeSpinEdit(*this)); }

private:
    int clamped(long long value) const;

    int m_minValue = 0;
    int m_maxValue = 100;
    int m_increment = 1;
    std::string m_text = "0";
};

} // namespace platform
