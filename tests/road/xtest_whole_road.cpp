// The whole road of a new user, walked on the real built programs under an X
// server: the editor captures this test's own window while a click changes
// it, abstracts the capture, names the demo and packages it; the wrapped Mac
// file, run as the recipient runs it, builds the presenter's bundle; the
// presenter from that bundle shows the first frame, takes a click in its red
// box and shows the window's changed state. A person's mouse and keys are
// played by xdotool. Every wait polls files, titles or screen pixels against
// a deadline; every program's exit status and alert log are checked, and any
// program still running when the test ends is killed.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "engine/demo_model.h"
#include "engine/recording.h"
#include "support/demo_writer.h"
#include "support/xhelpers.h"

namespace fs = std::filesystem;

namespace {

// The application being captured: one window that turns part of itself
// another colour when it is clicked.
const int kWinX = 100, kWinY = 100, kWinW = 520, kWinH = 320;
const unsigned long kColourA = 0x3366CC, kColourB = 0xCC3311;
const int kPaintX = 20, kPaintY = 20, kPaintW = 300, kPaintH = 150;   // window pixels
const int kClickX = 420, kClickY = 240;                               // window pixels
// A part of the window the click never changes.
const int kStillX = 360, kStillY = 20, kStillW = 140, kStillH = 100;

const char kDemoName[] = "Road Walk";
const char kHomeTitle[] = "Vantorile (v162)";
const int kStepMs = kXDeadlineMs;   // any one step; a slow machine under sanitizers

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool sameFile(const std::string& a, const std::string& b) {
    return fs::exists(a) && fs::exists(b) && fileText(a) == fileText(b);
}

// The record headers of a recording that are whole so far.
std::vector<CaptureRecord> recordHeaders(const std::string& path) {
    std::vector<CaptureRecord> out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    int64_t size = recFileSize(f);
    char line[REC_LINE_MAX + 1];
    CaptureRecord h;
    while (size > 0 && recReadHeader(f, &h, line) == REC_OK && recSkipPixels(f, &h, size) == REC_OK)
        out.push_back(h);
    fclose(f);
    return out;
}

bool bright(long rgb) { return rgb >= 0 && ((rgb >> 16) & 0xFF) > 0xA0 && ((rgb >> 8) & 0xFF) > 0xA0; }

class WholeRoad : public ::testing::Test {
protected:
    std::string dir, work;
    Display* dpy = nullptr;
    Window own = 0;
    GC gc = nullptr;
    bool changed = false;        // the test window shows its clicked state
    std::vector<pid_t> running;  // children not yet waited for

    void SetUp() override {
        if (!xDisplayAvailable()) GTEST_SKIP() << "no X display";
        if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
        const char* built = getenv("VT_WORKDIR");
        ASSERT_NE(built, nullptr) << "VT_WORKDIR names the built editor's folder";
        const std::string sys = std::string(built) + "/zVantorileSystemFiles";
        for (const char* need : {"/Vantorile", "/zVantorileSystemFiles/BHY", "/zVantorileSystemFiles/KRY",
                                 "/zVantorileSystemFiles/KRV", "/zVantorileSystemFiles/JDT"})
            ASSERT_TRUE(fs::exists(std::string(built) + need)) << built << need;
        if (!fs::exists(sys + "/KRX") || !fs::exists(sys + "/BHX"))
            GTEST_SKIP() << "packaging needs the Windows programs KRX and BHX (target vt_windows)";

        // A working folder of the test's own: the build's folder is never written.
        dir = demoTestDir("whole_road");
        work = dir + "/work";
        fs::create_directories(work + "/Demos");
        fs::copy_file(std::string(built) + "/Vantorile", work + "/Vantorile");
        fs::copy(sys, work + "/zVantorileSystemFiles", fs::copy_options::recursive);

        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
        // Windows of other clients come and go between two requests.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }

    void TearDown() override {
        for (pid_t p : running) {
            kill(p, SIGKILL);
            waitpid(p, nullptr, 0);
        }
        running.clear();
        if (!dpy) return;
        xdo("mouseup 1");
        closeOwnWindow();
        XCloseDisplay(dpy);
        dpy = nullptr;
    }

    // ------------------------------------------------------------ the captured application

    void openOwnWindow() {
        own = xOpenPlacedWindow(dpy, kWinX, kWinY, kWinW, kWinH, kColourA, "Road Target",
                                ButtonPressMask | ButtonReleaseMask | ExposureMask, &gc);
    }
    void closeOwnWindow() {
        if (!dpy) return;
        if (gc) XFreeGC(dpy, gc);
        if (own) XDestroyWindow(dpy, own);
        gc = nullptr;
        own = 0;
        XSync(dpy, False);
    }
    void paintOwn() {
        if (!changed) return;
        XSetForeground(dpy, gc, kColourB);
        XFillRectangle(dpy, own, gc, kPaintX, kPaintY, kPaintW, kPaintH);
        XSync(dpy, False);
    }
    // The window's event loop, run from the waits: a released button
    // changes the window, as a button of an application acts on release.
    void pumpOwn() {
        while (own && XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.xany.window != own) continue;
            if (e.type == ButtonRelease) changed = true;
            if (e.type == ButtonRelease || (e.type == Expose && e.xexpose.count == 0)) paintOwn();
        }
    }

    // ------------------------------------------------------------ screen and windows

    bool waitFor(const std::function<bool()>& cond, int ms = kStepMs) {
        return xWaitUntil([&] {
            pumpOwn();
            return cond();
        }, ms);
    }

    // 0xRRGGBB of the screen at a root point, -1 when it cannot be read.
    long screenPixel(int x, int y) {
        XImage* im = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!im) return -1;
        long p = (long)(XGetPixel(im, 0, 0) & 0xFFFFFF);
        XDestroyImage(im);
        return p;
    }
    long windowPixel(unsigned long win, int x, int y) {
        XWinGeometry g;
        if (!xWindowGeometry(win, &g)) return -1;
        return screenPixel(g.x + x, g.y + y);
    }
    // Pixels of the w x h area at (x, y) of the window that are not rgb.
    long offColour(unsigned long win, int x, int y, int w, int h, unsigned long rgb) {
        XWinGeometry g;
        if (!xWindowGeometry(win, &g)) return -1;
        XImage* im = XGetImage(dpy, DefaultRootWindow(dpy), g.x + x, g.y + y, w, h, AllPlanes, ZPixmap);
        if (!im) return -1;
        long off = 0;
        for (int j = 0; j < h; j++)
            for (int i = 0; i < w; i++) off += (XGetPixel(im, i, j) & 0xFFFFFF) != rgb;
        XDestroyImage(im);
        return off;
    }
    std::string title(unsigned long win) {
        char* name = nullptr;
        std::string t;
        if (XFetchName(dpy, win, &name) && name) {
            t = name;
            XFree(name);
        }
        return t;
    }
    // A viewable window of that title and, when asked, that size.
    unsigned long waitWindow(const std::string& name, int w = 0, int h = 0) {
        unsigned long found = 0;
        waitFor([&] {
            found = xWaitForWindowNamed(name.c_str(), 0);
            XWinGeometry g;
            return found && (w == 0 || (xWindowGeometry(found, &g) && g.width == w && g.height == h));
        });
        return found;
    }
    void clickIn(unsigned long win, int x, int y) {
        XWinGeometry g;
        ASSERT_TRUE(xWindowGeometry(win, &g));
        xdo("mousemove --sync " + std::to_string(g.x + x) + " " + std::to_string(g.y + y) + " click 1");
    }
    // A press the capture must see: the button is held until the editor's
    // title counts the click, then let go.
    bool heldClickAt(int x, int y, unsigned long editor, const std::string& counted) {
        xdo("mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
        xdo("mousedown 1");
        bool seen = waitFor([&] { return title(editor) == counted; });
        xdo("mouseup 1");
        return seen;
    }

    // ------------------------------------------------------------ programs

    pid_t start(const std::string& exe, const std::string& name, const char* arg0) {
        std::vector<std::string> env;
        bool asan = false;
        for (char** e = environ; *e; e++) {
            if (strncmp(*e, "VT_ALERT_LOG=", 13) == 0) continue;
            asan = asan || strncmp(*e, "ASAN_OPTIONS=", 13) == 0;
            env.push_back(*e);
        }
        env.push_back("VT_ALERT_LOG=" + dir + "/" + name + ".alerts");
        if (!asan) env.push_back("ASAN_OPTIONS=detect_leaks=0");
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(&e[0]);
        envp.push_back(nullptr);
        const std::string log = dir + "/" + name + ".log";
        char* argv[] = {const_cast<char*>(arg0), nullptr};
        pid_t parent = getpid();
        pid_t child = fork();
        if (child == 0) {
            // Only calls that are safe between fork and exec.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(126);
            if (chdir("/") != 0) _exit(126);
            int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || dup2(out, 1) < 0) _exit(126);
            execve(exe.c_str(), argv, envp.data());
            _exit(127);
        }
        if (child > 0) running.push_back(child);
        return child;
    }
    // The program's exit code once it ended (128 + signal when killed), -1 after ms.
    int waitExit(pid_t child, int ms = kStepMs) {
        int status = 0;
        if (!waitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, ms)) return -1;
        for (size_t i = 0; i < running.size(); i++)
            if (running[i] == child) running.erase(running.begin() + i);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string log(const std::string& name) { return fileText(dir + "/" + name + ".log"); }
    std::string alerts(const std::string& name) { return fileText(dir + "/" + name + ".alerts"); }
    std::string why(const std::string& name) {
        return "\n" + name + " alerts: " + alerts(name) + "\n" + name + " log: " + log(name);
    }
};

TEST_F(WholeRoad, CaptureAbstractPackageUnwrapPresent) {
    openOwnWindow();
    ASSERT_TRUE(waitFor([&] { return screenPixel(kWinX + 5, kWinY + 5) == (long)kColourA; }))
        << "the test window is not on screen";

    // ---------------------------------------------------------------- capture
    pid_t editor = start(work + "/Vantorile", "editor", "Vantorile");
    unsigned long home = waitWindow(kHomeTitle, 900, 600);
    ASSERT_NE(home, 0u) << "home screen" << why("editor");
    ASSERT_TRUE(waitFor([&] { return bright(windowPixel(home, 160, 340)); })) << "\"New Demo...\" drawn";
    clickIn(home, 150 + 70, 336 + 11);   // "New Demo..."

    unsigned long prompt = waitWindow("Ready to Capture - Vantorile", 400, 120);
    ASSERT_NE(prompt, 0u) << "capture prompt" << why("editor");
    ASSERT_TRUE(waitFor([&] { return bright(windowPixel(prompt, 150, 95)); })) << "\"Start Capture\" drawn";
    // The author brings the application to the front before starting.
    XRaiseWindow(dpy, own);
    XSync(dpy, False);
    clickIn(prompt, 140 + 60, 90 + 12);  // "Start Capture"

    const std::string rec = work + "/TempCapture.DMR";
    ASSERT_TRUE(waitFor([&] { return !recordHeaders(rec).empty(); })) << "no first record" << why("editor");
    // Without a window manager the editor's window becomes a small bar in a corner.
    ASSERT_TRUE(waitFor([&] {
        XWindowAttributes a;
        return XGetWindowAttributes(dpy, prompt, &a) &&
               (a.map_state != IsViewable || (a.width < 400 && a.height < 120));
    })) << "the editor's window stays in the way of the capture";

    // The click the demo is about: the window changes once the button is let go.
    ASSERT_TRUE(heldClickAt(kWinX + kClickX, kWinY + kClickY, prompt, "1 Step Captured - Vantorile"))
        << "the capture did not count the click; title \"" << title(prompt) << "\"" << why("editor");
    ASSERT_TRUE(waitFor([&] { return changed; })) << "the test window never saw the click";
    const PalRect painted = {kWinX + kPaintX, kWinY + kPaintY, kPaintW, kPaintH};
    ASSERT_TRUE(waitFor([&] {
        bool afterClick = false;
        for (const CaptureRecord& r : recordHeaders(rec)) {
            if (r.click) afterClick = true;
            else if (afterClick && r.x <= painted.x && r.y <= painted.y &&
                     r.x + r.w >= painted.x + painted.w && r.y + r.h >= painted.y + painted.h)
                return true;
        }
        return false;
    })) << "the change after the click was not recorded";

    // Back to the editor as an author does: a click on the capture bar
    // beside the application brings the editor's window up, "Pause Capture".
    XWinGeometry bar;
    ASSERT_TRUE(xWindowGeometry(prompt, &bar));
    ASSERT_TRUE(heldClickAt(bar.x + bar.width / 2, bar.y + bar.height / 2, prompt,
                            "2 Steps Captured - Vantorile")) << why("editor");
    ASSERT_TRUE(waitFor([&] {
        XWindowAttributes a;
        return XGetWindowAttributes(dpy, prompt, &a) && a.map_state == IsViewable && a.width == 400;
    })) << "the capture bar did not bring the editor back";
    ASSERT_TRUE(waitFor([&] { return bright(windowPixel(prompt, 150, 95)); })) << "\"Pause Capture\" drawn";
    clickIn(prompt, 140 + 60, 90 + 12);  // "Pause Capture"
    ASSERT_TRUE(waitFor([&] { return bright(windowPixel(prompt, 300, 95)); }))
        << "the paused screen with \"Capture More\" did not show" << why("editor");
    // The application is done with; what the presenter shows later can only
    // come from the demo.
    closeOwnWindow();

    // ---------------------------------------------------------------- abstraction and name
    clickIn(prompt, 130 + 70, 90 + 12);  // "Abstract Demo..."
    unsigned long abstractWin = waitWindow("Ready to Abstract - Vantorile", 900, 600);
    ASSERT_NE(abstractWin, 0u) << "abstraction screen" << why("editor");
    ASSERT_TRUE(waitFor([&] { return bright(windowPixel(abstractWin, 300, 572)); }))
        << "the crop preview with \"The Crop is Correct\" did not show" << why("editor");
    clickIn(abstractWin, 280 + 80, 569 + 13);   // "The Crop is Correct"

    ASSERT_TRUE(waitFor([&] { return title(abstractWin) == "Abstracting New Demo - Vantorile"; }))
        << "naming screen; title \"" << title(abstractWin) << "\"" << why("editor");
    ASSERT_TRUE(waitFor([&] { return windowPixel(abstractWin, 500, 250) == 0xFFFFFF; })) << "name field drawn";
    clickIn(abstractWin, 330, 250);      // the "New Demo Name:" field
    xdo("windowfocus --sync " + std::to_string(abstractWin));
    xdo(std::string("type --delay 30 '") + kDemoName + "'");
    clickIn(abstractWin, 685 + 20, 238 + 12);   // "OK"

    // The demo start screen: its title and the black key-help panel.
    const std::string demoTitle = std::string(kDemoName) + " - Vantorile";
    ASSERT_TRUE(waitFor([&] {
        return title(abstractWin) == demoTitle && windowPixel(abstractWin, 200, 150) == 0;
    })) << "demo start screen; title \"" << title(abstractWin) << "\"" << why("editor");

    // What the abstraction made: the demo's files, a crop around the test
    // window, a click instruction at the click.
    const std::string demoDir = work + "/Demos/" + kDemoName + "/";
    for (const char* ext : {".DMD", ".DMR", ".DMW"})
        EXPECT_TRUE(fs::exists(demoDir + kDemoName + ext)) << ext;
    EXPECT_FALSE(fs::exists(rec)) << "the capture was moved into the demo";
    ASSERT_EQ(demoLoadDataFile((demoDir + kDemoName + ".DMD").c_str()), 1);
    char cropText[DEMO_TEXT_BYTES] = "";
    ASSERT_EQ(demoGetTextValue(gHeaderData[0], cropText), 0);
    const int cx = (int)getLinePosValue(cropText, 0), cy = (int)getLinePosValue(cropText, 1),
              cw = (int)getLinePosValue(cropText, 2), ch = (int)getLinePosValue(cropText, 3);
    EXPECT_TRUE(cx <= kWinX && cy <= kWinY && cx >= kWinX - 2 && cy >= kWinY - 2 &&
                cx + cw >= kWinX + kWinW && cx + cw <= kWinX + kWinW + 2 && cy + ch >= kWinY + kWinH &&
                cy + ch <= kWinY + kWinH + 2)
        << "crop " << cropText;
    ASSERT_GE(gFrameCount, 2);
    int clicks = 0;
    for (int k = 0; k < gInstrCount; k++) {
        const InstrRecord& in = gInstrData[k];
        if (in.type != 'L') continue;
        clicks++;
        EXPECT_TRUE(in.left <= kWinX + kClickX && kWinX + kClickX <= in.right && in.top <= kWinY + kClickY &&
                    kWinY + kClickY <= in.bottom)
            << "box " << in.left << "," << in.top << "," << in.right << "," << in.bottom;
    }
    EXPECT_EQ(clicks, 1) << "one click: the one on the application";
    ASSERT_GT(cw, kStillX + kStillW);
    ASSERT_GT(ch, kPaintY + kPaintH);

    // ---------------------------------------------------------------- package
    clickIn(abstractWin, 900 - 130 + 60, 600 - 88 + 11);   // "Simulation"
    const std::string packTitle = std::string("Vantorile Halvorn - Packaging '") + kDemoName + "'";
    ASSERT_TRUE(waitFor([&] { return title(abstractWin) == packTitle; }))
        << "packaging screen; title \"" << title(abstractWin) << "\"" << why("editor");
    clickIn(abstractWin, 420 + 30, 450 + 12);   // "OK": the name as offered
    const std::string pkgDir = work + "/Demo_Packages/" + kDemoName + "/";
    const std::string mac = pkgDir + kDemoName + " MacOSX";
    ASSERT_TRUE(waitFor([&] {
        return fs::exists(mac) && fs::exists(pkgDir + kDemoName + " Windows.exe") &&
               bright(windowPixel(abstractWin, 450, 303));
    })) << "the packages were not written" << why("editor");
    clickIn(abstractWin, 430 + 20, 300 + 12);   // "OK"
    ASSERT_TRUE(waitFor([&] { return title(abstractWin) == kHomeTitle; })) << "back home" << why("editor");
    xSendDeleteWindow(abstractWin);
    EXPECT_EQ(waitExit(editor), 0) << why("editor");
    EXPECT_EQ(alerts("editor"), "");

    // ---------------------------------------------------------------- unwrap
    pid_t unwrap = start(mac, "unwrapper", mac.c_str());
    unsigned long building = waitWindow(std::string("Building '") + kDemoName + "' - Vantorile", 700, 250);
    ASSERT_NE(building, 0u) << "unwrapper window" << why("unwrapper");
    ASSERT_TRUE(waitFor([&] { return bright(windowPixel(building, 350, 232)); }))
        << "the unwrapper's final screen never came" << why("unwrapper");
    const std::string app = pkgDir + kDemoName + ".app/Contents/";
    EXPECT_TRUE(fs::exists(app + "package.VTP"));
    EXPECT_TRUE(fs::exists(app + "Info.plist"));
    EXPECT_TRUE(sameFile(app + "MacOS/KRY", work + "/zVantorileSystemFiles/KRY"));
    clickIn(building, 320 + 30, 220 + 12);   // "OK"
    EXPECT_EQ(waitExit(unwrap), 0) << why("unwrapper");
    EXPECT_NE(log("unwrapper").find(std::string("'") + kDemoName + "' is ready to present"), std::string::npos)
        << log("unwrapper");
    EXPECT_EQ(alerts("unwrapper"), "");

    // ---------------------------------------------------------------- present
    pid_t kry = start(app + "MacOS/KRY", "presenter", "KRY");
    const std::string showTitle = std::string(kDemoName) + " - Vantorile Presenter";
    unsigned long splash = waitWindow(showTitle, 900, 600);
    ASSERT_NE(splash, 0u) << "splash" << why("presenter");
    ASSERT_TRUE(waitFor([&] { return bright(windowPixel(splash, 374, 366)); }))
        << "\"Present Demo\" never appeared" << why("presenter");
    clickIn(splash, 370 + 80, 360 + 14);     // "Present Demo"
    unsigned long show = waitWindow(showTitle, cw, ch);
    ASSERT_NE(show, 0u) << "presenting window" << why("presenter");
    xdo("mousemove 0 0");

    // The test window's pixels in the presenting window.
    const int paintX = kWinX + kPaintX - cx + 4, paintY = kWinY + kPaintY - cy + 4;
    const int stillX = kWinX + kStillX - cx, stillY = kWinY + kStillY - cy;
    auto shows = [&](unsigned long paintColour) {
        return offColour(show, paintX, paintY, kPaintW - 8, kPaintH - 8, paintColour) == 0 &&
               offColour(show, stillX, stillY, kStillW, kStillH, kColourA) == 0;
    };
    // The click frame comes once the waits before it have passed: its red
    // box is where the presenter clicks.
    int boxL = cw, boxT = ch, boxR = -1, boxB = -1;
    auto findRedBox = [&] {
        XWinGeometry g;
        if (!xWindowGeometry(show, &g)) return false;
        XImage* im = XGetImage(dpy, DefaultRootWindow(dpy), g.x, g.y, cw, ch, AllPlanes, ZPixmap);
        if (!im) return false;
        long red = 0;
        boxL = cw, boxT = ch, boxR = -1, boxB = -1;
        for (int y = 0; y < ch; y++)
            for (int x = 0; x < cw; x++)
                if ((XGetPixel(im, x, y) & 0xFFFFFF) == 0xFF0000) {
                    red++;
                    boxL = std::min(boxL, x), boxT = std::min(boxT, y);
                    boxR = std::max(boxR, x), boxB = std::max(boxB, y);
                }
        XDestroyImage(im);
        return red >= 20;
    };
    ASSERT_TRUE(waitFor(findRedBox)) << "no red box on the presented demo" << why("presenter");
    EXPECT_TRUE(shows(kColourA)) << "the frame before the click shows the window unchanged; off: "
                                 << offColour(show, paintX, paintY, kPaintW - 8, kPaintH - 8, kColourA);
    clickIn(show, (boxL + boxR) / 2, (boxT + boxB) / 2);
    xdo("mousemove 0 0");
    EXPECT_TRUE(waitFor([&] { return shows(kColourB); }))
        << "the frame after the click does not show the window's changed state; off: "
        << offColour(show, paintX, paintY, kPaintW - 8, kPaintH - 8, kColourB) << " painted, "
        << offColour(show, stillX, stillY, kStillW, kStillH, kColourA) << " unchanged" << why("presenter");

    xdo("windowfocus --sync " + std::to_string(show));
    xdo("key Escape");
    EXPECT_EQ(waitExit(kry), 0) << "Escape ends the presenter" << why("presenter");
    EXPECT_EQ(alerts("presenter"), "");
}

}  // namespace
