// Shows and hides a small Qt window over and over on Wayland, each hide
// coming at a random moment of the frame its last paint asked for: the
// moment at which Qt 6.4's Wayland plugin can free the frame callback twice
// and abort. "plain" hides at once, as Qt's own hide() does; "between"
// hides through hideBetweenFrames, as the program's windows do. Prints the
// cycles done; a crash ends the process with libwayland's assertion.
#include "platform/qt/HideBetweenFrames.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

namespace {

class PaintedWidget final : public QWidget {
public:
    int paints() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_paints % 2 ? Qt::red : Qt::blue);
        ++m_paints;
    }

private:
    int m_paints = 0;
};

template <class Condition>
bool processUntil(QApplication& app, Condition condition)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.hasExpired(2000))
            return false;
        app.processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "plain") != 0 && std::strcmp(argv[1], "between") != 0)) {
        std::fprintf(stderr, "usage: qt_hide_race plain|between SECONDS\n");
        return 2;
    }
    const bool between = std::strcmp(argv[1], "between") == 0;
    const int seconds = std::atoi(argv[2]);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    PaintedWidget widget;
    widget.resize(200, 150);
    std::mt19937 random(1);
    QElapsedTimer run;
    run.start();
    int cycles = 0;
    while (!run.hasExpired(seconds * 1000LL)) {
        widget.show();
        if (!processUntil(app, [&] { return widget.windowHandle()->isExposed(); })) {
            std::fprintf(stderr, "qt_hide_race: the window was never exposed\n");
            return 1;
        }
        const int paints = widget.paints();
        widget.update();
        if (!processUntil(app, [&] { return widget.paints() != paints; })) {
            std::fprintf(stderr, "qt_hide_race: the window was never painted\n");
            return 1;
        }
        // Somewhere within the frame the paint asked for, without handling
        // events meanwhile: the plugin's thread answers it on its own.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        if (between)
            platform::hideBetweenFrames(widget, [&] { widget.hide(); });
        else
            widget.hide();
        ++cycles;
    }
    std::printf("%s: %d cycles\n", argv[1], cycles);
    return 0;
}
