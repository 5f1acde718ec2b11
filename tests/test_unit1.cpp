/*
 * Checks the saver window (Form1) against a FakeScreen that writes every call into a ScreenRecord
 * owned by the fixture, so a test can read back the order of display set-up, each frame presented
 * and what closing did. SetUp installs a factory that builds FakeScreens over that record and puts
 * off values into the saver's globals, so creation has to reset them. TearDown destroys the
 * application, removes the factory and walks the cursor counter back to where it started. Tests
 * that loop over rows call SetUp and TearDown themselves for each row and replace the record
 * between rows. quarterTurnFrame works out the expected frame for multiples of 64 independently of
 * the drawing code.
 */
#include "FakePlatform.h"
#include "TempConfig.h"

#include "platform/app/Cursor.h"
#include "platform/gfx/Bmp.h"
#include "saver/Picture.h"
#include "saver/Unit1.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>
#include <utility>

namespace {

using platform::DisplayMode;

// What a test sees of the screen its saver window gets: the calls made, in
// order, and every frame presented. The window owns the screen; the test
// keeps this record.
struct ScreenRecord {
    // With 640x480 refused, the log shows 800x600 tried next, so the order of attempts comes from
    // the saver and not from this listing.
    std::vector<DisplayMode> modes = { { 1024, 768, 60 }, { 800, 600, 60 }, { 640, 480, 60 } };
    // Matched on width and height only; the refresh rate plays no part.
    std::set<std::pair<int, int>> refusedModes; // set without effect, as Xvfb does
    bool primaryFails = false;
    bool surfaceFails = false;
    int presentFailures = 0; // this many presents from now on lose the surfaces
    // While true, frameMayGo answers false, which is what the frame-wait test toggles.
    bool frameOnItsWay = false;
    std::vector<std::string> log;
    std::vector<platform::Surface16> presented;
    // Collects the errors passed to the default handler and drives the real loop's queue and waits
    // in the set-up events test.
    FakeEvents events;
    // Null until open is called, so move and the key and close requests are only usable after
    // show.
    platform::ScreenEvents* window = nullptr;
    // Set by the FakeScreen destructor, so a test can see that the screen is gone after the forms
    // are destroyed.
    bool destroyed = false;
};

// Holds the record by reference, so every row's record is replaced only after TearDown has
// destroyed the application and with it this screen.
class FakeScreen : public platform::Screen {
public:
    explicit FakeScreen(ScreenRecord& record)
        : m_record(record)
    {
    }
    ~FakeScreen() override
    {
        m_record.log.push_back("destroyed");
        m_record.destroyed = true;
    }
    void open(const std::string& caption, int width, int height, platform::ScreenEvents& events) override
    {
        m_record.window = &events;
        m_record.log.push_back("open '" + caption + "' " + std::to_string(width) + "x" + std::to_string(height));
    }
    void show() override { m_record.log.push_back("show"); }
    void hide() override { m_record.log.push_back("hide"); }
    platform::EventSource& eventSource() override { return m_record.events; }
    std::vector<DisplayMode> modes() override { return m_record.modes; }
    // Every attempt is logged, refused or not, so the log shows the order in which modes are
    // tried.
    bool enterFullScreen(const DisplayMode& mode) override
    {
        m_record.log.push_back("full screen " + std::to_string(mode.width) + "x" + std::to_string(mode.height));
        return !m_record.refusedModes.count({ mode.width, mode.height });
    }
    // The primary surface is logged before its failure is checked, so a failing primary leaves no
    // surface entry, while a failing drawing surface is still logged with its size.
    platform::SurfaceStatus makeSurfaces(int width, int height) override
    {
        m_record.log.push_back("primary");
        if (m_record.primaryFails)
            return platform::SurfaceStatus::PrimaryFailed;
        m_record.log.push_back("surface " + std::to_string(width) + "x" + std::to_string(height));
        return m_record.surfaceFails ? platform::SurfaceStatus::DrawingFailed : platform::SurfaceStatus::Made;
    }
    // A failed present records nothing and stands for lost surfaces: the saver answers with
    // restore on the next tick.
    bool present(const platform::Surface16& surface) override
    {
        if (m_record.presentFailures > 0) {
            --m_record.presentFailures;
            return false;
        }
        m_record.presented.push_back(surface);
        return true;
    }
    bool frameMayGo() override { return !m_record.frameOnItsWay; }
    std::optional<int> frameAskAgainMs() const override { return 4; }
    bool restore() override
    {
        m_record.log.push_back("restore");
        return true;
    }
    void releaseDisplay() override { m_record.log.push_back("release"); }

private:
    ScreenRecord& m_record;
};

// Reads the counter without changing it: the show call's result minus one is the value before the
// call, and the hide call undoes the show.
int cursorCount()
{
    int count = platform::ShowCursor(true);
    platform::ShowCursor(false);
    return count - 1;
}

// The frame a tick must present at a quarter turn, worked out from the
// picture's own pixels rather than by the drawing code: the 200x200 box at
// the centre (130, 105) of a black 260x210 surface, box pixel (ox, oy)
// taking picture pixel (ox * 180 / 200, oy * 180 / 200) and landing where
// the box point (ox - 100, oy - 100) lands once turned clockwise by the
// angle. A quarter turn moves every box pixel onto a surface pixel, so the
// whole frame is known; black picture pixels leave the surface black.
platform::Surface16 quarterTurnFrame(std::uint8_t angle)
{
    // Tests pass only multiples of 64, so quarter is 0 to 3; for example 192 gives 3, with cosine
    // 0 and sine -1.
    const int quarter = angle / 64;
    const int cosA[] = { 1, 0, -1, 0 }, sinA[] = { 0, 1, 0, -1 };
    // Decoded once for all calls; the decode result is dereferenced without a check.
    static const platform::Surface16 picture = *platform::decodeBmp(saver::PictureBmp, saver::PictureBmpSize);
    platform::Surface16 frame(260, 210);
    frame.fill(0);
    for (int oy = 0; oy < 200; ++oy)
        for (int ox = 0; ox < 200; ++ox) {
            // Centred box coordinates from -100 to 99.
            const int c = ox - 100, d = oy - 100;
            // 200 box pixels sample 180 picture pixels: box pixel 199 takes picture pixel 179.
            const std::uint16_t pixel = picture.pixel(ox * 180 / 200, oy * 180 / 200);
            // At quarter 1, box pixel (0, 0) has c = d = -100 and lands at (130 + 100, 105 - 100)
            // = (230, 5); every turned box pixel stays within x 30..230 and y 5..205.
            if (pixel != 0)
                frame.setPixel(130 + c * cosA[quarter] - d * sinA[quarter], 105 + c * sinA[quarter] + d * cosA[quarter], pixel);
        }
    return frame;
}

class SaverWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // screensMade counts every screen the form asks for, which lets the creation test prove
        // that no display was opened.
        platform::FullScreenForm::setScreenFactory([this] {
            ++screensMade;
            return std::make_unique<FakeScreen>(screen);
        });
        // Left-overs of an earlier run must not pass for this one's work.
        Angle = 99;
        Speed = 99;
        FrameShown = 1;
        MouseRefX = 7;
        MouseRefY = 7;
        // Taken before any window exists, as the level TearDown must restore.
        cursorAtStart = cursorCount();
    }
    void TearDown() override
    {
        // The application goes first so its window and FakeScreen die while the record still
        // exists; clearing the factory keeps later fixtures from building screens over this one's
        // record.
        app.reset();
        platform::FullScreenForm::setScreenFactory({});
        // Both directions are needed because a failing test may leave the cursor hidden or shown
        // too often.
        while (cursorCount() < cursorAtStart)
            platform::ShowCursor(true);
        while (cursorCount() > cursorAtStart)
            platform::ShowCursor(false);
    }

    // The settings file is written before the application and form exist, because creation is
    // where the speed is read.
    void create(const char* stored = nullptr)
    {
        if (stored)
            config.write(std::string("[Config]\nSpeed=") + stored + "\n");
        app = std::make_unique<platform::TApplication>();
        app->CreateForm(Form1);
    }
    // Shows the window as the loop does: failures go to the default handler.
    void show()
    {
        // The errors test reads the handler's messages from screen.events.errors.
        app->dispatch([] { Form1->Show(); });
    }
    void move(int x, int y) { screen.window->screenMouseMoved(x, y); }

    TempConfig config;
    ScreenRecord screen;
    int screensMade = 0;
    int cursorAtStart = 0;
    std::unique_ptr<platform::TApplication> app;
};

// The stored value keeps its low eight bits: 300 gives 300 - 256 = 44, -1 gives 255 and -3 gives
// 253, while "ten" and a missing file give 6.
TEST_F(SaverWindowTest, CreationKeepsTheLowEightBitsOfTheStoredSpeedAndTouchesNoDisplay)
{
    static const struct {
        const char* stored; // null: no settings file
        std::uint8_t speed;
    } cases[] = {
        { nullptr, 6 }, { "12", 12 }, { "0", 0 }, { "256", 0 }, { "300", 44 }, { "-1", 255 }, { "-3", 253 }, { "ten", 6 },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.stored ? row.stored : "no file");
        // Each row gets fresh globals and a fresh factory, and its file is removed after TearDown
        // so the next row without a file really has none.
        SetUp();
        create(row.stored);
        EXPECT_EQ(Speed, row.speed);
        EXPECT_EQ(Angle, 0);
        EXPECT_EQ(FrameShown, 0);
        EXPECT_EQ(MouseRefX, 0);
        EXPECT_EQ(MouseRefY, 0);
        EXPECT_FALSE(Form1->DXTimer1.Enabled());
        EXPECT_EQ(Form1->DXTimer1.Interval(), 60);
        EXPECT_EQ(Form1->Caption(), " Vantaline");
        TearDown();
        std::filesystem::remove(config.file());
    }
    // screensMade is not reset by SetUp, so this covers all rows.
    EXPECT_EQ(screensMade, 0) << "a window that is never shown never opens the display";
}

// The log shows the window opened at 632x453 first, the refused 640x480 tried, 800x600 taken, both
// surfaces made at 260x210 and show last; showing hides the cursor by one step, and FrameShown
// stays 0 until a tick.
TEST_F(SaverWindowTest, ShowingHidesTheCursorStartsTheTimerThenTakesTheDisplay)
{
    create();
    int before = cursorCount();
    screen.refusedModes = { { 640, 480 } }; // listed but not set: the next candidate is tried
    show();
    EXPECT_TRUE(screen.events.errors.empty());
    EXPECT_EQ(screen.log, (std::vector<std::string> { "open ' Vantaline' 632x453", "full screen 640x480",
                                                      "full screen 800x600", "primary", "surface 260x210", "show" }));
    EXPECT_EQ(cursorCount(), before - 1);
    EXPECT_EQ(FrameShown, 0);
    EXPECT_TRUE(Form1->DXTimer1.Enabled());
    ASSERT_TRUE(Form1->DXDraw1.Initialized());
    EXPECT_EQ(Form1->DXDraw1.Surface().width(), 260);
    EXPECT_EQ(Form1->DXDraw1.Surface().height(), 210);
    EXPECT_FALSE(Form1->DXImageList1.Items[0].surface().empty()) << "the picture is built with the display";
}

// With speed 64 the angle drawn goes 0, then 0 - 64 wrapping to 192, then 128, 64 and 0; after the
// fifth tick Angle has moved on to 192 again.
TEST_F(SaverWindowTest, EachTickDrawsThePictureAtAngleThenTurnsItBackBySpeed)
{
    create("64");
    show();
    // Dirty the drawing surface: the tick must clear it first.
    Form1->DXDraw1.Surface().fill(0xFFFF);
    const std::uint8_t expectedAngles[] = { 0, 192, 128, 64, 0 };
    for (std::uint8_t angle : expectedAngles) {
        SCOPED_TRACE(static_cast<int>(angle));
        Form1->DXTimer1Timer(1);
        EXPECT_EQ(FrameShown, 1);
        ASSERT_FALSE(screen.presented.empty());
        // Comparing the whole surface also proves that the white fill was cleared.
        EXPECT_TRUE(screen.presented.back() == quarterTurnFrame(angle));
    }
    EXPECT_EQ(Angle, 192);
    EXPECT_TRUE(screen.presented.front() == screen.presented.back()) << "a full turn returns to the first frame";
    EXPECT_FALSE(screen.presented[0] == screen.presented[1]) << "a quarter turn shows";
    const platform::Surface16& first = screen.presented.front();
    // Corners lie outside the turned box, so they are black only if clearing happened.
    EXPECT_EQ(first.pixel(0, 0), 0);
    EXPECT_EQ(first.pixel(259, 209), 0);
}

TEST_F(SaverWindowTest, SpeedZeroStandsStillUpright)
{
    // "256" keeps its low eight bits, 0, so the angle never moves and every frame is upright.
    create("256");
    show();
    for (int i = 0; i < 3; ++i)
        Form1->DXTimer1Timer(1 + i);
    EXPECT_EQ(Angle, 0);
    ASSERT_EQ(screen.presented.size(), 3u);
    EXPECT_TRUE(screen.presented[2] == quarterTurnFrame(0));
}

// With speed 64, the first tick draws angle 0 but the present fails and the angle goes to 192; the
// second restores and presents black while the angle goes to 128; the third presents the picture
// at 128.
TEST_F(SaverWindowTest, LostSurfacesAreRestoredAtTheNextPresentWhichShowsBlack)
{
    create("64");
    show();
    screen.presentFailures = 1;
    Form1->DXTimer1Timer(1); // lost here; nothing reaches the screen
    Form1->DXTimer1Timer(1); // restored, then presented black
    Form1->DXTimer1Timer(1);
    ASSERT_EQ(screen.presented.size(), 2u);
    EXPECT_EQ(std::count(screen.log.begin(), screen.log.end(), "restore"), 1);
    platform::Surface16 black(260, 210);
    black.fill(0);
    EXPECT_TRUE(screen.presented[0] == black);
    EXPECT_TRUE(screen.presented[1] == quarterTurnFrame(128)) << "the picture is back with the following tick";
}

// Each row makes one part of the set-up fail, and each must report exactly one message through the
// default handler.
TEST_F(SaverWindowTest, WithoutADisplayTheWindowStillShowsTicksAndCloses)
{
    static const struct {
        const char* name;
        std::vector<DisplayMode> modes;
        bool primaryFails;
        bool surfaceFails;
        const char* error;
    } cases[] = {
        { "no mode fits", { { 640, 400, 60 }, { 320, 240, 60 } }, false, false,
          "Display mode cannot be changed (640x480 16bit)" },
        { "no primary surface", { { 640, 480, 60 } }, true, false, "Primary Surface cannot be made" },
        { "no drawing surface", { { 640, 480, 60 } }, false, true, "Surface cannot be made" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        SetUp();
        screen.modes = row.modes;
        screen.primaryFails = row.primaryFails;
        screen.surfaceFails = row.surfaceFails;
        create("6");
        show();
        EXPECT_EQ(screen.events.errors, std::vector<std::string> { row.error });
        EXPECT_TRUE(Form1->Visible());
        EXPECT_EQ(screen.log.back(), "show") << "the window appears anyway";
        EXPECT_NE(std::find(screen.log.begin(), screen.log.end(), "release"), screen.log.end())
            << "the display is given back";
        EXPECT_FALSE(Form1->DXDraw1.Initialized());
        EXPECT_TRUE(Form1->DXTimer1.Enabled());
        Form1->DXTimer1Timer(1);
        Form1->DXTimer1Timer(1);
        // FrameShown becomes 1 even though no frame reaches a screen.
        EXPECT_EQ(FrameShown, 1);
        // Speed 6 over two ticks: 0 - 6 - 6 wraps to 244.
        EXPECT_EQ(Angle, 256 - 12);
        EXPECT_TRUE(screen.presented.empty());
        screen.window->screenKeyDown(0);
        EXPECT_TRUE(app->Terminated());
        TearDown();
        screen = ScreenRecord();
    }
}

// Each row asks to close in a different way and expects the same end state: program terminated,
// window hidden, cursor counter back, timer stopped, FrameShown and the mouse reference at zero.
TEST_F(SaverWindowTest, EveryWayOfClosingGivesTheCursorBackAndEndsTheProgram)
{
    static const struct {
        const char* name;
        int ticksFirst;
        void (*request)(platform::ScreenEvents&);
    } cases[] = {
        { "a key before the first frame", 0, [](platform::ScreenEvents& w) { w.screenKeyDown(0); } },
        { "a modifier alone after some frames", 3, [](platform::ScreenEvents& w) { w.screenKeyDown(platform::VK_SHIFT); } },
        { "the system's close request", 2, [](platform::ScreenEvents& w) { w.screenCloseRequested(); } },
        { "the mouse leaving the dead zone", 1,
          [](platform::ScreenEvents& w) {
              // The first move after a tick becomes the reference (300, 200); the second is 31
              // down, one more than the dead zone allows.
              w.screenMouseMoved(300, 200);
              w.screenMouseMoved(300, 231);
          } },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        SetUp();
        create();
        // Read before show, so the hiding that show does has to be undone by closing.
        int before = cursorCount();
        show();
        for (int i = 0; i < row.ticksFirst; ++i)
            Form1->DXTimer1Timer(1);
        row.request(*screen.window);
        EXPECT_TRUE(app->Terminated());
        EXPECT_FALSE(Form1->Visible());
        EXPECT_EQ(screen.log.back(), "hide");
        EXPECT_EQ(cursorCount(), before);
        EXPECT_FALSE(Form1->DXTimer1.Enabled());
        EXPECT_EQ(FrameShown, 0);
        EXPECT_EQ(MouseRefX, 0);
        EXPECT_EQ(MouseRefY, 0);
        TearDown();
        screen = ScreenRecord();
    }
}

// Each row is a sequence of ticks and moves; the saver must end exactly at endsAtStep. Moves are
// judged per axis against the reference, so the dead zone is a square of 30 each way; a 0
// coordinate leaves that axis to a later event, as in (0, 400) then (300, 410).
TEST_F(SaverWindowTest, TheMouseEndsTheSaverOnlyBeyondThirtyPixelsFromWhereItWasFirstSeen)
{
    struct Step {
        int x = 0;
        int y = 0;
        bool tick = false;
    };
    const Step tick { 0, 0, true };
    static const auto at = [](int x, int y) { return Step { x, y, false }; };
    const struct {
        const char* name;
        std::vector<Step> steps;
        int endsAtStep; // -1: never
        std::int32_t refX, refY; // the reference afterwards, if it did not end
    } cases[] = {
        { "the first event after the first tick takes the reference", { tick, at(500, 400) }, -1, 500, 400 },
        { "30 on one axis stays", { tick, at(500, 400), at(530, 400), at(470, 400), at(500, 370), at(500, 430) }, -1,
          500, 400 },
        { "31 to the right ends", { tick, at(500, 400), at(531, 400) }, 2, 0, 0 },
        { "31 upwards ends", { tick, at(500, 400), at(500, 369) }, 2, 0, 0 },
        { "30 on both axes at once stays: a square", { tick, at(500, 400), at(530, 430), at(470, 370) }, -1, 500,
          400 },
        { "a slow drift ends once 31 away",
          { tick, at(500, 400), at(510, 400), at(520, 400), at(530, 400), at(531, 400) }, 5, 0, 0 },
        { "back and forth inside never ends",
          { tick, at(500, 400), at(525, 420), tick, at(476, 381), at(529, 429), tick, at(500, 400) }, -1, 500, 400 },
        { "events before the first tick are ignored however far",
          { at(900, 700), at(1, 1), at(5000, 5000), tick, at(600, 300), at(625, 325) }, -1, 600, 300 },
        { "coordinate 0 leaves that axis untaken", { tick, at(0, 400), at(300, 410) }, -1, 300, 400 },
        { "a later tick keeps the reference", { tick, at(500, 400), tick, tick, at(470, 369) }, 4, 0, 0 },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        SetUp();
        create();
        show();
        int endedAt = -1;
        // Stops at the first termination so no step runs against a closed window.
        for (std::size_t i = 0; i < row.steps.size() && endedAt < 0; ++i) {
            if (row.steps[i].tick)
                Form1->DXTimer1Timer(1);
            else
                move(row.steps[i].x, row.steps[i].y);
            if (app->Terminated())
                endedAt = static_cast<int>(i);
        }
        EXPECT_EQ(endedAt, row.endsAtStep);
        // After ending, both reference coordinates are back at 0.
        EXPECT_EQ(MouseRefX, row.refX);
        EXPECT_EQ(MouseRefY, row.refY);
        TearDown();
        screen = ScreenRecord();
    }
}

// The timer is re-enabled after closing; destroying the application must still hide the window and
// release the display before the screen itself is destroyed, in that order.
TEST_F(SaverWindowTest, DestroyingTheWindowFinalisesTheDisplay)
{
    create();
    show();
    Form1->DXTimer1Timer(1);
    screen.window->screenKeyDown(0);
    Form1->DXTimer1.setEnabled(true); // finalisation must stop it again
    app.reset();
    EXPECT_EQ(std::vector<std::string>(screen.log.end() - 3, screen.log.end()),
              (std::vector<std::string> { "hide", "release", "destroyed" }));
}

// The frame timer's ticks wait for the screen's frame on its way only while
// the display is up: a window destroyed with a frame on its way leaves no
// question behind that would ask a screen that is gone.
TEST_F(SaverWindowTest, TicksWaitForTheFrameOnItsWayOnlyWhileTheDisplayIsUp)
{
    // Before show there is no screen, so the application lets frames go; after destroyForms the
    // screen is gone and the answer is again yes, even with frameOnItsWay still set.
    create();
    screen.frameOnItsWay = true;
    EXPECT_TRUE(app->frameMayGo()) << "before the display is up";
    show();
    EXPECT_FALSE(app->frameMayGo());
    EXPECT_EQ(app->frameAskAgainMs(), 4);
    screen.frameOnItsWay = false;
    EXPECT_TRUE(app->frameMayGo());
    screen.frameOnItsWay = true;
    screen.window->screenKeyDown(0);
    app->destroyForms();
    ASSERT_TRUE(screen.destroyed);
    EXPECT_TRUE(app->frameMayGo()) << "after the window was destroyed";
}

// The real loop: what the display's set-up reports is dispatched before the
// first tick, so a pointer position from that moment (a toolkit may report
// one in the window's coordinates before it went full screen) never becomes the
// reference that the next small real movement would then leave.
TEST_F(SaverWindowTest, SetUpEventsAreHandledBeforeTheFirstTick)
{
    // A move at (320, 240) is queued before the loop starts, so it arrives during set-up; if it
    // became the reference, the later move would be 197 across and end the saver at once.
    create();
    screen.events.queue.push_back([this] { move(320, 240); });
    bool moved = false;
    screen.events.onWait = [this, &moved] {
        // The timeout this wait asked for, as the last entry in waits; the sleep makes ticks fall
        // due.
        std::optional<int> timeout = screen.events.waits.back();
        std::this_thread::sleep_for(std::chrono::milliseconds(timeout.value_or(0)));
        // The flag makes sure the real move and the close request are queued once, after the first
        // frame was presented.
        if (!screen.presented.empty() && !moved) {
            moved = true;
            screen.events.queue.push_back([this] { move(517, 389); });
            screen.events.queue.push_back([this] { screen.window->screenCloseRequested(); });
        }
    };
    app->Run();
    EXPECT_TRUE(moved);
    EXPECT_FALSE(screen.events.blockedForever);
    EXPECT_EQ(MouseRefX, 517);
    EXPECT_EQ(MouseRefY, 389);
}

} // namespace
