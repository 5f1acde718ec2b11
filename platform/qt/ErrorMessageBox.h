#pragma once

#include "platform/qt/HideBetweenFrames.h"

#include <QMessageBox>
#include <QString>

namespace platform {

// The program's error box: the message, an error's icon and OK. However it
// ends, it is hidden between frames.
class ErrorMessageBox final : public QMessageBox {
public:
    explicit ErrorMessageBox(const QString& message)
        : QMessageBox(QMessageBox::Critical, QStringLiteral("Vantaline"), message, QMessageBox::Ok)
    {
    }

    void done(int result) override
    {
        hideBetweenFrames(*this, [this, result] { QMessageBox::done(result); });
    }
};

} // namespace platform
