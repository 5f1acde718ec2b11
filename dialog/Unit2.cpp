/*
 * Builds the speed dialog's controls and wires its two buttons. The spin edit is the one piece of
 * shared state: FormCreate fills it from the stored speed, and SaveSpeed writes it back. OK saves
 * the shown speed and then ends the program. Close ends the program without saving.
 */
#include "dialog/Unit2.h"

#include "platform/app/Application.h"
#include "settings/Settings.h"

TForm2* Form2 = nullptr;

TForm2::TForm2()
{
    using platform::FontStyle;
    setCaption(" Vantaline");
    setClientSize(266, 127);
    setPosition(platform::FormPosition::ScreenCenter);

    Label1.setBounds(16, 16, 66, 22);
    Label1.setCaption("Speed:");
    Label1.setFont({ "Arial", FontStyle::Bold, 19 });

    SpinEdit1.setBounds(88, 16, 41, 29);
    SpinEdit1.setFont({ "Arial", FontStyle::Bold, 16 });
    // The speeds offered run from 1 to 66, in steps of 1.
    SpinEdit1.setMinValue(1);
    SpinEdit1.setMaxValue(66);
    SpinEdit1.setIncrement(1);
    SpinEdit1.setTabOrder(1);

    Button1.setBounds(176, 16, 75, 29);
    Button1.setCaption("OK");
    Button1.setFont({ "Arial", FontStyle::Bold, 19 });
    // The tab order puts OK first (0), then the speed (1), then Close (2).
    Button1.setTabOrder(0);
    Button1.OnClick = [this] { Button1Click(); };

    Button2.setBounds(176, 56, 75, 29);
    Button2.setCaption("Close");
    Button2.setFont({ "Arial", FontStyle::Bold, 19 });
    Button2.setTabOrder(2);
    Button2.OnClick = [this] { Button2Click(); };

    Label2.setBounds(104, 104, 152, 16);
    Label2.setCaption("powered by TAVISKEL");
    Label2.setFont({ "Arial", FontStyle::Bold, 13 });
}

void TForm2::FormCreate()
{
    LoadSpeed();
}

void TForm2::Button1Click()
{
    SaveSpeed();
    // Halt comes after SaveSpeed, so the shown speed is written before the program ends.
    platform::Application->Halt();
}

void TForm2::Button2Click()
{
    platform::Application->Halt();
}

void TForm2::LoadSpeed()
{
    SpinEdit1.setValue(settings::ReadSpeed());
}

void TForm2::SaveSpeed()
{
    settings::WriteSpeed(SpinEdit1.value());
}
