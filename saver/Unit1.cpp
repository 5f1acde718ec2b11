#include "saver/Unit1.h"

#include "platform/app/Cursor.h"
#include "saver/Picture.h"
#include "settings/Settings.h"

TForm1* Form1 = nullptr;

std::uint8_t Angle = 0;
std::uint8_t Speed = 0;
std::uint8_t FrameShown = 0;
std::int32_t MouseRefX = 0;
std::int32_t MouseRefY = 0;

namespace {

// How far the mouse may stray from where it was first seen, on each axis,
// before the saver takes it for the user coming back.
constexpr std::int32_t MouseDeadZone = 30;

} // namespace

TForm1::TForm1()
    : DXDraw1(*this)
    , DXImageList1(DXDraw1)
{
    setCaption(" Vantaline");
    setClientSize(632, 453);

    DXDraw1.setDisplay(640, 480, 16);
    DXDraw1.setSurfaceSize(260, 210);
    DXDraw1.OnInitialize = [this] { DXDraw1Initialize(); };
    DXDraw1.OnFinalize = [this] { DXDraw1Finalize(); };
    DXDraw1.OnMouseMove = [this](int X, int Y) { DXDraw1MouseMove(X, Y); };

    platform::TPictureCollectionItem& picture = DXImageList1.Items.add();
    picture.loadFromBmp(saver::PictureBmp, saver::PictureBmpSize);
    picture.Transparent = true;
    picture.TransparentColor = 0;

    DXTimer1.setInterval(60);
    DXTimer1.setEnabled(false);
    DXTimer1.OnTimer = [this](int LagCount) { DXTimer1Timer(LagCount); };
}

void TForm1::LoadSettings()
{
    // Only the low 8 bits count: a stored -1 turns by 255 units, 300 by 44.
    Speed = static_cast<std::uint8_t>(settings::ReadSpeed());
}

void TForm1::FormCreate()
{
    LoadSettings();
    Angle = 0;
    FrameShown = 0;
    MouseRefX = 0;
    MouseRefY = 0;
}

void TForm1::FormShow()
{
    platform::ShowCursor(false);
    FrameShown = 0;
    DXTimer1.setEnabled(true);
}

void TForm1::DXDraw1Initialize()
{
    DXTimer1.setEnabled(true);
}

void TForm1::DXDraw1Finalize()
{
    DXTimer1.setEnabled(false);
}

void TForm1::DXTimer1Timer(int LagCount)
{
    (void)LagCount;
    FrameShown = 1;
    if (DXDraw1.Initialized()) {
        DXDraw1.Surface().fill(0);
        DXImageList1.Items[0].DrawRotate(DXDraw1.Surface(), 130, 105, 200, 200, 0, 0.5, 0.5, Angle);
        DXDraw1.Flip();
    }
    Angle = static_cast<std::uint8_t>(Angle - Speed);
}

void TForm1::FormClose()
{
    platform::ShowCursor(true);
    DXTimer1.setEnabled(false);
    FrameShown = 0;
}

void TForm1::FormKeyDown(platform::VirtualKey Key)
{
    // Any key at all, whether or not a frame has been shown yet.
    (void)Key;
    Close();
}

void TForm1::DXDraw1MouseMove(int X, int Y)
{
    // Positions reported while the window appears and the mode changes come
    // before the first frame and mean nothing.
    if (FrameShown != 1)
        return;
    if (MouseRefX == 0)
        MouseRefX = X;
    if (MouseRefY == 0)
        MouseRefY = Y;
    if (MouseRefX - MouseDeadZone <= X && X <= MouseRefX + MouseDeadZone && MouseRefY - MouseDeadZone <= Y
        && Y <= MouseRefY + MouseDeadZone)
        return;
    MouseRefX = 0;
    MouseRefY = 0;
    Close();
}
