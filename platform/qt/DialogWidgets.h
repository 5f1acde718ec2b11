#pragma once

// The Qt side of the dialog controls, shared by the widgets and the dialog
// window.

#include "platform/controls/DialogControls.h"

#include <QFont>
#include <QWidget>

namespace platform {

// Every peer the Qt side makes is one of these, so the dialog can reach the
// widgets to order the keyboard focus.
class WidgetPeer : public ControlPeer {
public:
    virtual QWidget* widget() const = 0;
};

// Makes the controls' widgets inside one dialog window.
class WidgetFactory final : public PeerFactory {
public:
    explicit WidgetFactory(QWidget* parent)
        : m_parent(parent)
    {
    }

    std::unique_ptr<ControlPeer> makeLabel(TLabel& label) override;
    std::unique_ptr<ControlPeer> makeButton(TButton& button) override;
    std::unique_ptr<ControlPeer> makeSpinEdit(TSpinEdit& spinEdit) override;

private:
    QWidget* m_parent;
};

QFont qtFont(const TFont& font);

} // namespace platform
