#pragma once

#include "platform/display/DXDraw.h"
#include "platform/display/DXImageList.h"
#include "platform/app/FrameTimer.h"
#include "platform/display/FullScreenForm.h"

#include <cstdint>

// The saver window: it takes the screen, turns the built-in picture about
// the centre on every tick of its frame timer, and closes when the user is
// back (a key, or a clear movement of the mouse).
class TForm1 : public platform::FullScreenForm {
public:
    TForm1();

    // DXTimer1 is declared first so that it outlives DXDraw1, whose
    // finalisation at the window's destruction stops it.
    platform::TDXTimer DXTimer1;
    platform::TDXDraw DXDraw1;
    platform::TDXImageList DXImageList1;

    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    void FormKeyDown(platform::VirtualKey Key) override;
    void DXDraw1Initialize();
    void DXDraw1Finalize();
    void DXDraw1MouseMove(int X, int Y);
    void DXTimer1Timer(int LagCount);

    void LoadSettings();
};

extern TForm1* Form1;

// The saver's state, kept for the whole run.
extern std::uint8_t Angle; // orientation of the next frame, 256 units to a turn
extern std::uint8_t Speed; // subtracted from Angle after each frame
extern std::uint8_t FrameShown; // 1 once a tick has run since the window was shown
extern std::int32_t MouseRefX; // where the mouse was first seen after the first
extern std::int32_t MouseRefY; // frame; 0 means that axis is not taken yet
