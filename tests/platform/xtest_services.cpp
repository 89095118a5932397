// The X11 system services against a real server: the screen grab, the front
// window's bounds, the cursor, synthetic clicks, button state and the
// clipboard, each checked through another X client (this test's own
// connection, or xclip).
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/pal.h"
#include "support/xhelpers.h"

namespace {

using Clock = std::chrono::steady_clock;

class XServices : public ::testing::Test {
protected:
    Display* dpy = nullptr;
    std::vector<Window> windows;

    void SetUp() override
    {
        if (!getenv("DISPLAY") || !*getenv("DISPLAY"))
            GTEST_SKIP() << "DISPLAY is not set";
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
    }
    void TearDown() override
    {
        if (!dpy)
            return;
        for (Window w : windows)
            XDestroyWindow(dpy, w);
        XSync(dpy, False);
        XCloseDisplay(dpy);
    }

    Window makeWindow(int x, int y, int w, int h, unsigned long colour, bool overrideRedirect = false,
                      long events = 0)
    {
        XSetWindowAttributes attr;
        attr.background_pixel = colour;
        attr.override_redirect = overrideRedirect;
        attr.event_mask = events | ExposureMask | StructureNotifyMask;
        Window win = XCreateWindow(dpy, DefaultRootWindow(dpy), x, y, w, h, 0, CopyFromParent,
                                   InputOutput, CopyFromParent,
                                   CWBackPixel | CWOverrideRedirect | CWEventMask, &attr);
        windows.push_back(win);
        XMapRaised(dpy, win);
        XEvent ev;
        waitFor(win, Expose, &ev);
        XSync(dpy, False);
        return win;
    }

    void setPid(Window w, long pid)
    {
        Atom prop = XInternAtom(dpy, "_NET_WM_PID", False);
        XChangeProperty(dpy, w, prop, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);
        XSync(dpy, False);
    }

    bool waitFor(Window w, int type, XEvent* ev, int ms = kXDeadlineMs)
    {
        auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until) {
            if (XCheckTypedWindowEvent(dpy, w, type, ev))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    int screenW() const { return DisplayWidth(dpy, DefaultScreen(dpy)); }
    int screenH() const { return DisplayHeight(dpy, DefaultScreen(dpy)); }
};

std::string run(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// ---------------------------------------------------------------- screen grab

TEST_F(XServices, GrabReturnsWhatAnotherClientDrew)
{
    int size[2] = {screenW(), screenH()};
    if (size[0] % 4 != 0)
        GTEST_SKIP() << "screen width is not a multiple of 4";
    std::vector<unsigned char> bgr(static_cast<size_t>(size[0]) * size[1] * 3, 0xEE);
    auto pixel = [&](int x, int y) {
        const unsigned char* p = &bgr[(static_cast<size_t>(y) * size[0] + x) * 3];
        return (p[2] << 16) | (p[1] << 8) | p[0];
    };

    Window win = makeWindow(100, 60, 200, 150, 0x123456);
    ASSERT_EQ(pal_ScreenToBGRbuffer(bgr.data(), size), 1);
    EXPECT_EQ(pixel(100, 60), 0x123456);
    EXPECT_EQ(pixel(299, 209), 0x123456);
    EXPECT_EQ(pixel(180, 100), 0x123456);
    EXPECT_NE(pixel(99, 60), 0x123456);
    EXPECT_NE(pixel(300, 209), 0x123456);
    EXPECT_NE(pixel(100, 210), 0x123456);

    // The next grab sees the change: nothing stale is kept between calls.
    XSetWindowBackground(dpy, win, 0xA0B1C2);
    XClearWindow(dpy, win);
    XSync(dpy, False);
    ASSERT_EQ(pal_ScreenToBGRbuffer(bgr.data(), size), 1);
    EXPECT_EQ(pixel(180, 100), 0xA0B1C2);

    // Workers grab beside the window's thread.
    std::vector<std::thread> workers;
    std::atomic<int> good{0};
    for (int t = 0; t < 3; t++)
        workers.emplace_back([&] {
            std::vector<unsigned char> mine(bgr.size());
            for (int i = 0; i < 3; i++) {
                if (pal_ScreenToBGRbuffer(mine.data(), size) == 1) {
                    const unsigned char* p = &mine[(static_cast<size_t>(100) * size[0] + 180) * 3];
                    if (p[0] == 0xC2 && p[1] == 0xB1 && p[2] == 0xA0)
                        good++;
                }
            }
        });
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(good.load(), 9);
}

TEST_F(XServices, GrabRefusesAnotherSizeWithoutTouchingTheBuffer)
{
    std::vector<unsigned char> bgr(static_cast<size_t>(screenW() + 8) * screenH() * 3, 0x5A);
    int cases[][2] = {{screenW() - 4, screenH()}, {screenW(), screenH() + 1}, {1366, 768}, {0, 0}};
    for (auto& size : cases) {
        SCOPED_TRACE(size[0]);
        if (size[0] == screenW() && size[1] == screenH())
            continue;
        EXPECT_EQ(pal_ScreenToBGRbuffer(bgr.data(), size), -1);
    }
    for (unsigned char b : bgr)
        ASSERT_EQ(b, 0x5A);
}

// ---------------------------------------------------------------- front window

TEST_F(XServices, ForegroundRectWithoutAWindowManager)
{
    Window big = makeWindow(400, 300, 250, 120, 0x00FF00);
    PalBounds b;
    pal_GetForegroundWinRect(&b);
    EXPECT_EQ(b.left, 399);
    EXPECT_EQ(b.top, 299);
    EXPECT_EQ(b.right, 651);
    EXPECT_EQ(b.bottom, 421);

    // Menus and tooltips (override-redirect) and hidden windows are not application windows.
    makeWindow(10, 10, 50, 50, 0xFF0000, true);
    Window hidden = makeWindow(20, 20, 40, 40, 0x0000FF);
    XUnmapWindow(dpy, hidden);
    XSync(dpy, False);
    pal_GetForegroundWinRect(&b);
    EXPECT_EQ(b.left, 399);
    EXPECT_EQ(b.right, 651);

    // A small window of the same program in front: the larger one behind it counts.
    Window panel = makeWindow(450, 320, 60, 40, 0x333333);
    pal_GetForegroundWinRect(&b);
    EXPECT_EQ(b.left, 449);
    EXPECT_EQ(b.bottom, 361);
    setPid(panel, 4242);
    setPid(big, 4242);
    pal_GetForegroundWinRect(&b);
    EXPECT_EQ(b.left, 399);
    EXPECT_EQ(b.top, 299);
    EXPECT_EQ(b.right, 651);
    EXPECT_EQ(b.bottom, 421);
}

TEST_F(XServices, ForegroundRectFromAWindowManagersActiveWindow)
{
    // This test plays the window manager's part: the properties it publishes.
    Window root = DefaultRootWindow(dpy);
    auto setWindows = [&](Window on, const char* name, std::vector<unsigned long> values) {
        XChangeProperty(dpy, on, XInternAtom(dpy, name, False), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(values.data()),
                        static_cast<int>(values.size()));
    };
    Window check = XCreateSimpleWindow(dpy, root, 0, 0, 1, 1, 0, 0, 0);
    windows.push_back(check);
    Window main = makeWindow(100, 100, 300, 200, 0x101010);
    Window other = makeWindow(600, 100, 100, 100, 0x202020);
    unsigned long extents[4] = {2, 3, 25, 4};   // left, right, top, bottom
    XChangeProperty(dpy, main, XInternAtom(dpy, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(extents), 4);
    setWindows(root, "_NET_SUPPORTING_WM_CHECK", {check});
    setWindows(check, "_NET_SUPPORTING_WM_CHECK", {check});
    setWindows(root, "_NET_CLIENT_LIST_STACKING", {main, other});
    setWindows(root, "_NET_ACTIVE_WINDOW", {main});
    XSync(dpy, False);

    PalBounds b;
    pal_GetForegroundWinRect(&b);
    EXPECT_EQ(b.left, 97);
    EXPECT_EQ(b.top, 74);
    EXPECT_EQ(b.right, 404);
    EXPECT_EQ(b.bottom, 305);

    setWindows(root, "_NET_ACTIVE_WINDOW", {0});
    XSync(dpy, False);
    pal_GetForegroundWinRect(&b);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.right, 0);

    // A window manager that is gone leaves its root property behind: the
    // stacking of the root's children counts again.
    XDeleteProperty(dpy, check, XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False));
    XSync(dpy, False);
    pal_GetForegroundWinRect(&b);
    EXPECT_EQ(b.left, 599);
    EXPECT_EQ(b.bottom, 201);

    for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST_STACKING",
                             "_NET_ACTIVE_WINDOW"})
        XDeleteProperty(dpy, root, XInternAtom(dpy, name, False));
    XSync(dpy, False);
}

TEST_F(XServices, ForegroundRectSurvivesVanishingWindows)
{
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        Display* d = XOpenDisplay(nullptr);
        while (!stop) {
            Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 5, 5, 30, 30, 0, 0, 0);
            XMapRaised(d, w);
            XFlush(d);
            XDestroyWindow(d, w);
            XFlush(d);
        }
        XCloseDisplay(d);
    });
    PalBounds b;
    for (int i = 0; i < 300; i++)
        pal_GetForegroundWinRect(&b);
    stop = true;
    churn.join();
    // Still answering after the storm of foreign errors.
    makeWindow(700, 500, 100, 100, 0x777777);
    pal_GetForegroundWinRect(&b);
    EXPECT_EQ(b.left, 699);
    EXPECT_EQ(b.bottom, 601);
}

// ---------------------------------------------------------------- cursor and clicks

TEST_F(XServices, CursorMovesAndReadsBack)
{
    Window win = makeWindow(500, 500, 100, 100, 0x444444, false, PointerMotionMask);
    int p[2] = {321, 234};
    pal_GetOrSetCursorPos(83, p);
    int q[2] = {-1, -1};
    pal_GetOrSetCursorPos(0, q);
    EXPECT_EQ(q[0], 321);
    EXPECT_EQ(q[1], 234);

    // Another client sees the move as motion into its window.
    int in[2] = {540, 560};
    pal_GetOrSetCursorPos(83, in);
    XEvent ev;
    ASSERT_TRUE(waitFor(win, MotionNotify, &ev));
    EXPECT_EQ(ev.xmotion.x_root, 540);
    EXPECT_EQ(ev.xmotion.y_root, 560);
    EXPECT_EQ(p[0], 321);   // a move leaves the caller's point as it was
}

TEST_F(XServices, SyntheticClicksReachAnotherClient)
{
    Window win = makeWindow(800, 200, 120, 80, 0x888888, false, ButtonPressMask | ButtonReleaseMask);
    int at[2] = {830, 250};
    pal_GetOrSetCursorPos(83, at);

    auto started = Clock::now();
    pal_ClickMouse(1);
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(50));
    XEvent press, release;
    ASSERT_TRUE(waitFor(win, ButtonPress, &press));
    ASSERT_TRUE(waitFor(win, ButtonRelease, &release));
    EXPECT_EQ(press.xbutton.button, 1u);
    EXPECT_EQ(press.xbutton.x, 30);
    EXPECT_EQ(press.xbutton.y, 50);
    EXPECT_GE(release.xbutton.time - press.xbutton.time, 45u);

    // Press only, then release only; the button state follows.
    pal_ClickMouse(10);
    ASSERT_TRUE(waitFor(win, ButtonPress, &press));
    EXPECT_EQ(pal_GetMouseClickStatus(), 1);
    pal_ClickMouse(11);
    ASSERT_TRUE(waitFor(win, ButtonRelease, &release));
    EXPECT_EQ(pal_GetMouseClickStatus(), 0);

    // A double click is two presses and two releases, and no more.
    pal_ClickMouse(2);
    int presses = 0, releases = 0;
    while (presses < 2 && waitFor(win, ButtonPress, &press))
        presses++;
    while (releases < 2 && waitFor(win, ButtonRelease, &release))
        releases++;
    while (waitFor(win, ButtonPress, &press, 300))
        presses++;
    while (waitFor(win, ButtonRelease, &release, 300))
        releases++;
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(releases, 2);

    // Unknown types do nothing.
    pal_ClickMouse(7);
    EXPECT_FALSE(waitFor(win, ButtonPress, &press, 200));
}

TEST_F(XServices, MouseButtonStateOfLeftAndRight)
{
    struct Case {
        std::vector<unsigned> held;
        int status;
    } cases[] = {{{}, 0}, {{1}, 1}, {{3}, 2}, {{1, 3}, 3}, {{2}, 0}};
    for (const Case& c : cases) {
        for (unsigned b : c.held)
            XTestFakeButtonEvent(dpy, b, True, CurrentTime);
        XSync(dpy, False);
        EXPECT_EQ(pal_GetMouseClickStatus(), c.status) << c.held.size();
        for (unsigned b : c.held)
            XTestFakeButtonEvent(dpy, b, False, CurrentTime);
        XSync(dpy, False);
    }
}

// Each press and release of the left and right buttons comes once, in
// order, with the place and the time it happened, whoever's window it went
// to and however late it is read (the pointer has moved on by then); the
// middle button is no click.
TEST_F(XServices, ButtonChangesComeWithTheirPlaceAndTime)
{
    PalButtonChange c;
    if (pal_WaitForMouseButtonChange(0, &c) < 0)
        GTEST_SKIP() << "the server reports no button changes";
    while (pal_WaitForMouseButtonChange(0, &c) == 1) {
    }
    // The right press lands in another client's window that takes presses.
    makeWindow(250, 280, 120, 90, 0x226622, false, ButtonPressMask | ButtonReleaseMask);
    auto timeOfDayUs = [] {
        timeval now;
        gettimeofday(&now, nullptr);
        return (int64_t)now.tv_sec * 1000000 + now.tv_usec;
    };
    struct Want {
        int button, down, x, y;
    } const want[] = {{1, 1, 100, 120}, {1, 0, 100, 120}, {2, 1, 300, 320}, {2, 0, 300, 320}};
    for (bool late : {false, true}) {
        SCOPED_TRACE(late ? "read a second late" : "read at once");
        int64_t before = timeOfDayUs();
        XTestFakeMotionEvent(dpy, -1, 100, 120, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XTestFakeMotionEvent(dpy, -1, 300, 320, CurrentTime);
        XTestFakeButtonEvent(dpy, 2, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 2, False, CurrentTime);
        XTestFakeButtonEvent(dpy, 3, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 3, False, CurrentTime);
        XTestFakeMotionEvent(dpy, -1, 500, 500, CurrentTime);
        XSync(dpy, False);
        // Read two seconds late, a change must still carry its own time:
        // before the reading starts, however slowly the server's replies
        // came on a busy machine before then.
        if (late)
            std::this_thread::sleep_for(std::chrono::seconds(2));
        const int64_t readFrom = timeOfDayUs();
        int64_t last = 0;
        for (const Want& w : want) {
            // What the server took before this client's sync is there
            // without waiting.
            ASSERT_EQ(pal_WaitForMouseButtonChange(0, &c), 1);
            EXPECT_EQ(c.button, w.button);
            EXPECT_EQ(c.down, w.down);
            EXPECT_EQ(c.x, w.x);
            EXPECT_EQ(c.y, w.y);
            int64_t at = c.time[0] * 1000000 + c.time[1];
            // The server counts whole milliseconds, and may count them coarsely.
            EXPECT_GE(at, before - 20000);
            EXPECT_LE(at, timeOfDayUs()) << "a change later than its reading";
            if (late) {
                EXPECT_LT(at, readFrom) << "the time of the reading, not of the change";
            }
            EXPECT_GE(at, last);
            last = at;
        }
        EXPECT_EQ(pal_WaitForMouseButtonChange(0, &c), 0);
    }
}

// ---------------------------------------------------------------- clipboard

TEST_F(XServices, ClipboardRoundTripsWithAnotherClient)
{
    if (system("command -v xclip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xclip is not installed";
    pal_PutClipboardText("Hello from Vantorile 42");
    EXPECT_EQ(run("xclip -selection clipboard -o"), "Hello from Vantorile 42");
    EXPECT_EQ(run("xclip -selection clipboard -o -t STRING"), "Hello from Vantorile 42");
    std::string targets = run("xclip -selection clipboard -o -t TARGETS");
    EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;
    EXPECT_NE(targets.find("STRING"), std::string::npos) << targets;

    // Our own text comes back to us as well.
    char buf[64];
    pal_GetClipboardText(buf, 63);
    EXPECT_STREQ(buf, "Hello from Vantorile 42");

    // Text from another program: control bytes and non-ASCII become spaces,
    // line feeds stay, and the caller's size bounds the copy.
    struct Case {
        const char* given;   // printf format for the shell
        int size;
        const char* expected;
    } cases[] = {
        {"a\\tb\\n", 50, "a b\\n"},
        {"caf\\303\\251\\r\\n", 50, "caf   \\n"},
        {"abcdefghij", 4, "abcd"},
        {"xyz", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // A read of nothing may or may not ask the owner: xclip then serves
        // two requests, or leaves when the empty text below takes the
        // selection from it.
        std::string cmd = std::string("printf '") + c.given + "' | xclip -selection clipboard -loops " +
                          (c.size == 0 ? "2" : "1") + " -i";
        ASSERT_EQ(system(cmd.c_str()), 0);
        std::string expected = run(std::string("printf '") + c.expected + "'");
        char out[64];
        memset(out, '#', sizeof out);
        // xclip claims the selection in the background: ask until it is
        // there (for a read of nothing, with a read of everything first).
        auto until = Clock::now() + std::chrono::milliseconds(kXDeadlineMs);
        if (c.size == 0) {
            char all[64];
            do {
                pal_GetClipboardText(all, 50);
            } while (strcmp(all, "xyz") != 0 && Clock::now() < until);
            EXPECT_STREQ(all, "xyz");
        }
        do {
            pal_GetClipboardText(out, c.size);
        } while (c.size > 0 && expected != out && Clock::now() < until);
        EXPECT_EQ(std::string(out), expected);
        EXPECT_EQ(out[c.size + 1], '#');
    }
    pal_PutClipboardText("");
    pal_GetClipboardText(buf, 63);
    EXPECT_STREQ(buf, "");
}

TEST_F(XServices, ClipboardReadGivesUpOnAMuteOwner)
{
    // This test's own window takes the selection and never answers.
    Window mute = makeWindow(0, 0, 1, 1, 0);
    Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    XSetSelectionOwner(dpy, clipboard, mute, CurrentTime);
    XSync(dpy, False);
    ASSERT_EQ(XGetSelectionOwner(dpy, clipboard), mute);

    // The read waits out its patience with the owner (a second), then gives
    // up with nothing: it comes back however long the machine takes.
    char buf[32];
    strcpy(buf, "stale");
    std::atomic<int> back{0};
    auto started = Clock::now();
    std::thread reader([&] {
        pal_GetClipboardText(buf, 31);
        back = 1;
    });
    EXPECT_TRUE(xWaitUntil([&] { return back == 1; }, kXDeadlineMs)) << "the read did not give up";
    auto took = Clock::now() - started;
    reader.join();
    EXPECT_STREQ(buf, "");
    EXPECT_GE(took, std::chrono::milliseconds(900));

    // Taking the selection back works: the abandoned read holds nothing up
    // (a read still waiting on the mute owner would leave the caller with
    // nothing once its own wait ran out).
    pal_PutClipboardText("mine again");
    pal_GetClipboardText(buf, 31);
    EXPECT_STREQ(buf, "mine again");
}

} // namespace
