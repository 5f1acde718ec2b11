#pragma once
// Placeholder until the saver window lands.
#include "platform/Form.h"
class TForm1 : public platform::TForm {
public:
    platform::EventSource* eventSource() override { return nullptr; }
protected:
    void showWindow() override { }
    void hideWindow() override { }
};
extern TForm1* Form1;
