#include "platform/app/Application.h"
#include "platform/app/EndSignals.h"
#include "platform/app/Exception.h"
#include "platform/controls/DialogControls.h"
#include "platform/controls/DialogForm.h"
#include "platform/controls/DialogModule.h"
#include "platform/qt/DialogWidgets.h"
#include "platform/qt/ErrorMessageBox.h"
#include "platform/qt/HideBetweenFrames.h"
#include "platform/qt/QtStart.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QDialog>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <type_traits>
#include <cstdlib>

namespace platform {

namespace {

// The dialog's top-level widget. A close request (the caption's close box)
// goes to the form's Close, so the close handler runs and closing the main
// window ends the program; the window is hidden there, not by Qt.
class DialogWidget : public QWidget {
public:
    explicit DialogWidget(DialogForm& form)
        : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
        , m_form(form)
    {
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        if (Application)
            Application->dispatch([this] { m_form.Close(); });
    }

private:
    DialogForm& m_form;
};

// The loop's view of Qt: events are dispatched from the application's own
// loop, so every handler returns to it rather than to a loop of Qt's.
class QtEventSource : public EventSource {
public:
    QtEventSource() { m_wake.setSingleShot(true); }

    bool dispatchPending() override { return m_loop.processEvents(QEventLoop::AllEvents); }

    void waitForEvents(std::optional<int> timeoutMs) override
    {
        // The timer's event alone is enough to end the wait.
        if (timeoutMs)
            m_wake.start(*timeoutMs);
        m_loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        m_wake.stop();
    }

    // The box has no parent window: as a transient of a Qt::Dialog window,
    // matchbox and Qt hand the focus back and forth between the two for as
    // long as the box is open, and no input reaches it. Being application
    // modal, it blocks the dialog all the same.
    bool showError(const std::string& message) override
    {
        ErrorMessageBox box(QString::fromStdString(message));
        box.exec();
        return true;
    }

private:
    QEventLoop m_loop;
    QTimer m_wake;
};

// SIGTERM, SIGINT and SIGHUP while the dialog runs ask the main window to
// close, as a close box would, also while an error box is open. The
// signals stay held from the program's start, so Qt's own threads never
// take one: the loop watches the program's one end-signal descriptor, as
// the saver's back-ends do, and takes the signal from there.
class TerminationSignals {
public:
    TerminationSignals()
    {
        const int descriptor = endSignalDescriptor();
        if (descriptor < 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [] {
            if (takeEndSignal())
                closeMainWindow();
        });
    }

private:
    static void closeMainWindow()
    {
        if (!Application)
            return;
        Application->closeMainForm();
        // An error box runs a loop of its own, which only its end returns
        // from; the program must not wait for the user to dismiss it.
        if (Application->Terminated()) {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QDialog*>(window); box && box->isVisible() && box->isModal())
                    box->done(QDialog::Rejected);
            }
        }
    }

    std::unique_ptr<QSocketNotifier> m_notifier;
};

// The dialog's window over Qt: the top-level widget with the controls'
// widgets in it, the loop's view of Qt and the signal watch. Declared in the
// order of construction; destroyed the other way round.
//
// Qt itself is started for the first window and stays until the process
// ends, reachable as QCoreApplication::instance(), as it does for the error
// box. Destroying it is not safe on Wayland: Qt 6.4's plugin stops its event
// threads there and can wait for one of them for ever, when the main thread
// has just prepared a read on its behalf (seen under load: the dialog never
// ended after OK or a close request).
class QtDialogWindow final : public DialogWindow {
public:
    explicit QtDialogWindow(DialogForm& form);

    void show() override { m_widget->show(); }
    void hide() override
    {
        hideBetweenFrames(*m_widget, [this] { m_widget->hide(); });
    }
    EventSource& eventSource() override { return *m_events; }

private:
    std::unique_ptr<DialogWidget> m_widget;
    std::unique_ptr<QtEventSource> m_events;
    std::unique_ptr<TerminationSignals> m_termination;
};

QtDialogWindow::QtDialogWindow(DialogForm& form)
{
    startQt();
    m_widget = std::make_unique<DialogWidget>(form);
    DialogWidget* widget = m_widget.get();
    widget->setWindowTitle(QString::fromStdString(form.Caption()));
    widget->setFixedSize(form.clientWidth(), form.clientHeight());
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);

    WidgetFactory peers(widget);
    for (TControl* control : form.controls())
        control->createPeer(peers);

    std::vector<TControl*> focusable;
    std::copy_if(form.controls().begin(), form.controls().end(), std::back_inserter(focusable), [](TControl* control) {
        return control->tabOrder().has_value();
    });
    std::stable_sort(focusable.begin(), focusable.end(), [](TControl* a, TControl* b) {
        return *a->tabOrder() < *b->tabOrder();
    });
    auto widgetOf = [](TControl* control) { return static_cast<WidgetPeer*>(control->peer())->widget(); };
    for (std::size_t i = 1; i < focusable.size(); ++i)
        QWidget::setTabOrder(widgetOf(focusable[i - 1]), widgetOf(focusable[i]));
    if (!focusable.empty())
        widgetOf(focusable.front())->setFocus();

    if (form.position() == FormPosition::ScreenCenter) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect desktop = screen->availableGeometry();
            widget->move(desktop.x() + (desktop.width() - form.clientWidth()) / 2,
                         desktop.y() + (desktop.height() - form.clientHeight()) / 2);
        }
    }

    m_events = std::make_unique<QtEventSource>();
    m_termination = std::make_unique<TerminationSignals>();
}

} // namespace

} // namespace platform

// The module's one entry: the dialog form's window, made with Qt. The
// executable loads the module when it first shows a dialog.
extern "C" __attribute__((visibility("default"))) platform::DialogWindow* vantaline_dialog_window(
    platform::DialogForm* form)
{
    return new platform::QtDialogWindow(*form);
}
static_assert(std::is_same_v<decltype(&vantaline_dialog_window), VantalineDialogWindowFunction>);
