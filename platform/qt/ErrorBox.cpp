#include "platform/app/Exception.h"
#include "platform/app/ToolkitModule.h"
#include "platform/qt/ErrorMessageBox.h"
#include "platform/qt/QtStart.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>
#include <type_traits>

namespace {

// The error box of a run without a dialog: the saver's. Qt starts for the
// first box and stays for the rest of the run, since a second start of it
// in one process is not something Qt promises to survive; the application
// object is Qt's own to keep (QCoreApplication::instance).
int showErrorBox(const char* message, int interruptFd)
{
    using platform::ErrorBoxEnd;
    try {
        platform::startQt();
    } catch (const platform::Exception& error) {
        std::fprintf(stderr, "vantaline: the error box cannot be shown: %s\n", error.what());
        return static_cast<int>(ErrorBoxEnd::Unavailable);
    }
    platform::ErrorMessageBox box(QString::fromUtf8(message));
    bool interrupted = false;
    std::unique_ptr<QSocketNotifier> interrupt;
    if (interruptFd >= 0) {
        interrupt = std::make_unique<QSocketNotifier>(interruptFd, QSocketNotifier::Read);
        QObject::connect(interrupt.get(), &QSocketNotifier::activated, &box, [&] {
            // The notice stays unread for the caller, so it must not wake
            // this loop again.
            interrupt->setEnabled(false);
            interrupted = true;
            box.done(QMessageBox::Cancel);
        });
    }
    box.exec();
    return static_cast<int>(interrupted ? ErrorBoxEnd::Interrupted : ErrorBoxEnd::Dismissed);
}

} // namespace

// The module's error box, for a run that shows no dialog.
extern "C" __attribute__((visibility("default"))) int vantaline_error_box(const char* message, int interruptFd)
{
    return showErrorBox(message, interruptFd);
}
static_assert(std::is_same_v<decltype(&vantaline_error_box), VantalineErrorBoxFunction>);
