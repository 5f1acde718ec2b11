#pragma once

// The Qt side of the dialog controls, shared by the controls and the dialog
// window. Only platform sources include it.

#include "platform/DialogControls.h"

#include <QFont>
#include <QWidget>

namespace platform {

// The window the controls' widgets are made in.
struct NativeParent {
    QWidget* widget = nullptr;
};

// Every peer the Qt side makes is one of these, so the dialog can reach the
// widgets to order the keyboard focus.
class WidgetPeer : public ControlPeer {
public:
    virtual QWidget* widget() const = 0;
};

QFont qtFont(const TFont& font);

} // namespace platform
