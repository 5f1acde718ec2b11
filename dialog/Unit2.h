#pragma once
// Placeholder until the settings dialog lands.
#include "platform/Form.h"
class TForm2 : public platform::TForm {
public:
    platform::EventSource* eventSource() override { return nullptr; }
protected:
    void showWindow() override { }
    void hideWindow() override { }
};
extern TForm2* Form2;
