#include "platform/qt/HideBetweenFrames.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

// The longest wait for the update requests. A compositor that shows the
// window no more sends no frame callback, and then nothing is outstanding
// either: Qt itself gives a frame up after 100 ms.
constexpr int LongestWaitMs = 250;

// Watches the window's update requests and keeps the widget from painting
// meanwhile. The plugin may deliver a request queued when an earlier frame
// was answered, after a paint has asked for the next: the first request
// proves nothing. The second, asked for once the first came and with no
// paint since, comes only when no frame is outstanding.
class UpdateRequestWatch final : public QObject {
public:
    UpdateRequestWatch(QWidget& widget, QWindow& window, const std::function<void()>& onSettled, QEventLoop& loop)
        : m_widget(widget)
        , m_window(window)
        , m_onSettled(onSettled)
        , m_loop(loop)
    {
    }

    bool settled() const { return m_requests >= 2; }
    bool paintWithheld() const { return m_paintWithheld; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest || settled())
            return QObject::eventFilter(watched, event);
        if (watched == &m_widget) {
            m_paintWithheld = true;
            return true;
        }
        if (++m_requests == 1) {
            m_window.requestUpdate();
            return true;
        }
        m_onSettled();
        m_loop.quit();
        return true;
    }

private:
    QWidget& m_widget;
    QWindow& m_window;
    const std::function<void()>& m_onSettled;
    QEventLoop& m_loop;
    int m_requests = 0;
    bool m_paintWithheld = false;
};

} // namespace

void hideBetweenFrames(QWidget& widget, const std::function<void()>& hide)
{
    // A hide asked for while another waits (a signal's close under a
    // closing box) is done at once rather than waiting inside the wait.
    static bool waiting = false;
    QWindow* window = widget.windowHandle();
    if (waiting || !window || !widget.isVisible() || QGuiApplication::platformName() != QLatin1String("wayland")) {
        hide();
        return;
    }
    waiting = true;
    QEventLoop loop;
    UpdateRequestWatch watch(widget, *window, hide, loop);
    window->installEventFilter(&watch);
    widget.installEventFilter(&watch);
    QTimer::singleShot(LongestWaitMs, &loop, &QEventLoop::quit);
    window->requestUpdate();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    widget.removeEventFilter(&watch);
    window->removeEventFilter(&watch);
    waiting = false;
    if (!watch.settled())
        hide();
    // The paint held back is the widget's to have whenever it shows again.
    if (watch.paintWithheld())
        QCoreApplication::postEvent(&widget, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

} // namespace platform
