#include "platform/qt/DialogWidgets.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>

namespace platform {

QFont qtFont(const TFont& font)
{
    QFont result(QString::fromStdString(font.name));
    result.setBold(font.style == FontStyle::Bold);
    if (font.height > 0)
        result.setPixelSize(font.height);
    return result;
}

namespace {

void place(QWidget* widget, const TControl& control)
{
    const Bounds& bounds = control.bounds();
    widget->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
    widget->setFont(qtFont(control.font()));
    widget->setFocusPolicy(control.tabOrder() ? Qt::StrongFocus : Qt::NoFocus);
}

// Owns a widget for a control. The widget has the dialog as its Qt parent,
// which may delete it first at the very end; the guard notices that.
template <class Widget>
class Peer : public WidgetPeer {
public:
    explicit Peer(Widget* widget)
        : m_widget(widget)
    {
    }
    ~Peer() override { delete m_widget.data(); }

    QWidget* widget() const override { return m_widget.data(); }
    void setText(const std::string& text) override
    {
        if (m_widget)
            m_widget->setText(QString::fromStdString(text));
    }

private:
    QPointer<Widget> m_widget;
};

// Enter presses a focused button just as Space does. Outside a QDialog a
// QPushButton would ignore Enter, and inside one it would make buttons
// default on their own, which this dialog must not have.
class PushButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->accept();
            if (!event->isAutoRepeat())
                click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

// A held spin button steps first after 400 ms, then every 100 ms.
class SpinRepeatStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override
    {
        if (hint == SH_SpinBox_ClickAutoRepeatThreshold)
            return 400;
        if (hint == SH_SpinBox_ClickAutoRepeatRate)
            return 100;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// The spin box's widget. QSpinBox is not used because it keeps a value of
// its own, blocks or reverts numbers out of range and fixes up text by its
// own rules; here the control decides everything and the widget only shows
// its text, steps it and reports edits and focus changes.
class SpinBox : public QAbstractSpinBox {
public:
    SpinBox(QWidget* parent, TSpinEdit& control)
        : QAbstractSpinBox(parent)
        , m_control(control)
    {
        auto* style = new SpinRepeatStyle(QApplication::style()->name());
        style->setParent(this);
        setStyle(style);
        setAcceptDrops(false);
        setAttribute(Qt::WA_InputMethodEnabled, false);
        lineEdit()->setAcceptDrops(false);
        lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
        lineEdit()->installEventFilter(this);
        lineEdit()->setText(QString::fromStdString(control.text()));
        connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
            m_control.setText(text.toStdString());
            update();
        });
    }

    void setText(const QString& text)
    {
        if (lineEdit()->text() != text)
            lineEdit()->setText(text);
        update();
    }

    void stepBy(int steps) override { m_control.stepBy(steps); }
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
    void fixup(QString&) const override { }

protected:
    StepEnabled stepEnabled() const override
    {
        StepEnabled enabled = StepNone;
        if (m_control.canStepUp())
            enabled |= StepUpEnabled;
        if (m_control.canStepDown())
            enabled |= StepDownEnabled;
        return enabled;
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            event->accept();
            return;
        case Qt::Key_Backspace:
            refuse(event);
            return;
        default:
            break;
        }
        if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) {
            event->accept();
            return;
        }
        if (!event->text().isEmpty() && event->text().front().isPrint()) {
            refuse(event);
            return;
        }
        QAbstractSpinBox::keyPressEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        m_control.focusLost();
        QAbstractSpinBox::focusOutEvent(event);
    }

    // The field's own menu would offer paste and cut.
    void contextMenuEvent(QContextMenuEvent* event) override { event->accept(); }

    // A middle click pastes the X selection into a line edit.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == lineEdit() && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton)
                return true;
        }
        return QAbstractSpinBox::eventFilter(watched, event);
    }

private:
    static void refuse(QKeyEvent* event)
    {
        event->accept();
        QApplication::beep();
    }

    TSpinEdit& m_control;
};

} // namespace

std::unique_ptr<ControlPeer> WidgetFactory::makeLabel(TLabel& control)
{
    auto* label = new QLabel(m_parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(QString::fromStdString(control.caption()));
    place(label, control);
    return std::make_unique<Peer<QLabel>>(label);
}

std::unique_ptr<ControlPeer> WidgetFactory::makeButton(TButton& control)
{
    auto* button = new PushButton(QString::fromStdString(control.caption()), m_parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    place(button, control);
    QObject::connect(button, &QPushButton::clicked, button, [&control] { control.Click(); });
    return std::make_unique<Peer<PushButton>>(button);
}

std::unique_ptr<ControlPeer> WidgetFactory::makeSpinEdit(TSpinEdit& control)
{
    auto* spinBox = new SpinBox(m_parent, control);
    place(spinBox, control);
    return std::make_unique<Peer<SpinBox>>(spinBox);
}

} // namespace platform
