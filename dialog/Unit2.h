#pragma once

#include "platform/controls/DialogControls.h"
#include "platform/controls/DialogForm.h"

// The settings dialog: the turning speed, the program's one setting. It is
// the main window of settings mode and a hidden window in saver mode.
class TForm2 : public platform::DialogForm {
public:
    TForm2();

    platform::TLabel Label1 { *this };
    platform::TSpinEdit SpinEdit1 { *this };
    platform::TButton Button1 { *this };
    platform::TButton Button2 { *this };
    platform::TLabel Label2 { *this };

    void FormCreate() override;
    // OK: stores the shown speed, then ends the program at once.
    void Button1Click();
    // Close: ends the program at once without storing.
    void Button2Click();

    void LoadSpeed();
    void SaveSpeed();
};

extern TForm2* Form2;
