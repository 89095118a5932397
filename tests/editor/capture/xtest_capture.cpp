// A capture by the built editor on a real X server: from the home screen to
// the capture prompt, "Start Capture", then another client (this test, with
// a window of its own) paints while xdotool presses the mouse in it; the
// editor's window is brought back from its capture bar and the capture
// paused. The recording must hold those pixels: each painted rectangle as a change record of exactly
// that rectangle, a full click record showing the screen before the second
// painting, and the test window's bounds in the window-rectangle file.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/recording.h"
#include "support/demo_writer.h"
#include "support/editor_x.h"
#include "support/xhelpers.h"

namespace fs = std::filesystem;

namespace {

// The test's own window and the rectangles it paints, in screen pixels.
const int kWinX = 100, kWinY = 100, kWinW = 300, kWinH = 200;
const unsigned long kColourA = 0x3366CC, kColourB = 0xCC3311, kColourC = 0x22AA44;
const PalRect kRectB = {kWinX + 20, kWinY + 30, 100, 60};
const PalRect kRectC = {kWinX + 150, kWinY + 100, 50, 40};

struct Rec {
    CaptureRecord h;
    std::vector<unsigned char> pixels;   // the rectangle's own bytes
    std::vector<unsigned char> after;    // the whole picture after it
};

// Every whole record of the recording (a record still being written is left out).
std::vector<Rec> readRecording(const std::string& path) {
    std::vector<Rec> out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    std::vector<unsigned char> pic;
    char line[REC_LINE_MAX + 1];
    CaptureRecord h;
    while (recReadHeader(f, &h, line) == REC_OK) {
        if (!recRectInsideScreen(&h, h.screenW, h.screenH)) break;
        if (pic.empty()) pic.assign((size_t)h.screenW * h.screenH * 3, 0);
        if (pic.size() != (size_t)h.screenW * h.screenH * 3) break;
        Rec r;
        r.h = h;
        r.pixels.resize((size_t)recPixelBytes(&h));
        if (fread(r.pixels.data(), 1, r.pixels.size(), f) != r.pixels.size()) break;
        for (int64_t row = 0; row < h.h; row++)
            memcpy(&pic[((size_t)(h.y + row) * h.screenW + h.x) * 3], &r.pixels[(size_t)row * h.w * 3],
                   (size_t)h.w * 3);
        r.after = pic;
        out.push_back(std::move(r));
    }
    fclose(f);
    return out;
}

bool pixelIs(const Rec& r, int x, int y, unsigned long rgb) {
    const unsigned char* p = &r.after[((size_t)y * r.h.screenW + x) * 3];
    return p[0] == (rgb & 0xFF) && p[1] == ((rgb >> 8) & 0xFF) && p[2] == ((rgb >> 16) & 0xFF);
}

bool allPixels(const Rec& r, unsigned long rgb) {
    for (size_t i = 0; i + 2 < r.pixels.size(); i += 3)
        if (r.pixels[i] != (rgb & 0xFF) || r.pixels[i + 1] != ((rgb >> 8) & 0xFF) ||
            r.pixels[i + 2] != ((rgb >> 16) & 0xFF))
            return false;
    return true;
}

bool isRect(const Rec& r, const PalRect& want) {
    return r.h.x == want.x && r.h.y == want.y && r.h.w == want.w && r.h.h == want.h;
}

const Rec* findChange(const std::vector<Rec>& recs, const PalRect& rect) {
    for (const Rec& r : recs)
        if (!r.h.click && isRect(r, rect)) return &r;
    return nullptr;
}

std::string fileText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class CaptureX : public ::testing::Test {
protected:
    pid_t editor = 0;
    std::string dir;
    Display* dpy = nullptr;
    Window own = 0;
    GC gc = nullptr;

    void SetUp() override {
        if (!xDisplayAvailable()) GTEST_SKIP() << "no X display";
        if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
        const char* work = getenv("VT_WORKDIR");
        ASSERT_NE(work, nullptr) << "VT_WORKDIR names the built editor's folder";
        std::string program = std::string(work) + "/Vantorile";
        ASSERT_TRUE(fs::exists(program)) << program;
        dir = demoTestDir("capture_x");
        fs::copy_file(program, dir + "/Vantorile");
        fs::permissions(dir + "/Vantorile", fs::perms::owner_all);
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
        // A window that went away between two requests is no reason to stop the test.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    void TearDown() override {
        if (editor > 0) {
            kill(editor, SIGKILL);
            waitpid(editor, nullptr, 0);
        }
        if (dpy) {
            if (gc) XFreeGC(dpy, gc);
            if (own) XDestroyWindow(dpy, own);
            XCloseDisplay(dpy);
        }
        xdo("mouseup 1");
        if (!dir.empty()) fs::remove_all(dir);
    }
    void openOwnWindow() {
        own = xOpenPlacedWindow(dpy, kWinX, kWinY, kWinW, kWinH, kColourA, "capture target", 0, &gc);
    }
    void paint(const PalRect& screenRect, unsigned long rgb) {
        XSetForeground(dpy, gc, rgb);
        XFillRectangle(dpy, own, gc, screenRect.x - kWinX, screenRect.y - kWinY, screenRect.w, screenRect.h);
        XSync(dpy, False);
    }
    void startEditor() {
        editor = fork();
        if (editor == 0) {
            if (chdir(dir.c_str()) != 0) _exit(1);
            setenv("VT_ALERT_LOG", (dir + "/alerts.log").c_str(), 1);
            FILE* log = freopen((dir + "/editor.log").c_str(), "w", stdout);
            (void)log;
            execl((dir + "/Vantorile").c_str(), "Vantorile", (char*)nullptr);
            _exit(127);
        }
    }
    void pressAt(int x, int y) {
        // Held a moment, as a person's press is: the watcher polls the button state.
        xdo("mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
        xdo("mousedown 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        xdo("mouseup 1");
    }
    void clickIn(unsigned long window, int x, int y) {
        XWinGeometry g;
        ASSERT_TRUE(xWindowGeometry(window, &g));
        pressAt(g.x + x, g.y + y);
    }
    // True when the window's pixel is light, as a button's face is (the
    // window's background is a dark blue).
    bool showsButtonFaceAt(unsigned long window, int x, int y) {
        XImage* im = XGetImage(dpy, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!im) return false;
        unsigned long p = XGetPixel(im, 0, 0);
        XDestroyImage(im);
        return ((p >> 16) & 0xFF) > 0xA0 && ((p >> 8) & 0xFF) > 0xA0;
    }
    // How many threads the editor runs now (0 when it cannot be read).
    int threadCount() {
        int n = 0;
        std::error_code ec;
        for (fs::directory_iterator it("/proc/" + std::to_string(editor) + "/task", ec), end; !ec && it != end;
             it.increment(ec))
            n++;
        return ec ? 0 : n;
    }
    std::string windowName(unsigned long window) {
        std::string s = xRun("xdotool getwindowname " + std::to_string(window) + " 2>/dev/null");
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
};

TEST_F(CaptureX, RecordsAnotherClientsPixelsAndClicks) {
    openOwnWindow();
    startEditor();
    unsigned long home = xWaitForWindowNamed("Vantorile (v162)", kEditorXDeadlineMs);
    ASSERT_NE(home, 0u) << "the home screen did not open";
    clickIn(home, 150 + 70, 336 + 11);   // "New Demo..."
    unsigned long prompt = xWaitForWindowNamed("Ready to Capture - Vantorile", kEditorXDeadlineMs);
    ASSERT_NE(prompt, 0u) << "the capture prompt did not open";
    // The editor's own threads before the run: once paused, the run's
    // workers have ended when it is back to these.
    const int threadsBefore = threadCount();
    ASSERT_GT(threadsBefore, 0);
    clickIn(prompt, 200, 102);           // "Start Capture"

    const std::string rec = dir + "/TempCapture.DMR", winFile = dir + "/TempCapture.DMW";
    ASSERT_TRUE(xWaitUntil([&] { return !readRecording(rec).empty(); }, kEditorXDeadlineMs)) << "no first record";
    EXPECT_EQ(windowName(prompt), "Capturing - Vantorile");
    XWindowAttributes attr;
    ASSERT_TRUE(XGetWindowAttributes(dpy, prompt, &attr));
    // Without a window manager it becomes a small bar in a corner.
    EXPECT_TRUE(attr.map_state != IsViewable || (attr.width < 400 && attr.height < 120))
        << "the editor's window gets out of the way";

    paint(kRectB, kColourB);
    ASSERT_TRUE(xWaitUntil([&] { return findChange(readRecording(rec), kRectB) != nullptr; }, kEditorXDeadlineMs))
        << "the first painting was not recorded as its own rectangle";

    pressAt(kWinX + 250, kWinY + 150);
    ASSERT_TRUE(xWaitUntil([&] { return fileText(winFile).find("\r\n") != std::string::npos; }, kEditorXDeadlineMs))
        << "no window line after the click";
    paint(kRectC, kColourC);
    ASSERT_TRUE(xWaitUntil([&] { return findChange(readRecording(rec), kRectC) != nullptr; }, kEditorXDeadlineMs))
        << "the second painting was not recorded as its own rectangle";

    // The author brings the editor back with a click on the bar, and pauses.
    XWinGeometry bar;
    ASSERT_TRUE(xWindowGeometry(prompt, &bar));
    pressAt(bar.x + bar.width / 2, bar.y + bar.height / 2);
    XWinGeometry back = {0, 0, 0, 0};
    ASSERT_TRUE(xWaitUntil([&] { return xWindowGeometry(prompt, &back) && back.width == 400; }, kEditorXDeadlineMs))
        << "the bar did not bring the window back";
    // The bar's click is the second step: once the title says so, the pause
    // that follows is a click of its own however busy the machine is.
    ASSERT_EQ(xWaitForWindowNamed("2 Steps Captured - Vantorile", kEditorXDeadlineMs), prompt)
        << "the bar's click was not recorded";
    clickIn(prompt, 200, 102);           // "Pause Capture"
    ASSERT_TRUE(xWaitUntil([&] { return showsButtonFaceAt(prompt, 300, 95); }, kEditorXDeadlineMs))
        << "the paused picture with \"Capture More\" did not show";
    // The run's workers end within a pass of the pause; after that, what the
    // screen does is not recorded.
    ASSERT_TRUE(xWaitUntil([&] { return threadCount() <= threadsBefore; }, kEditorXDeadlineMs))
        << "the run's workers did not end: " << threadCount() << " threads, " << threadsBefore << " before";
    size_t paused = readRecording(rec).size();
    const PalRect kRectD = {kWinX + 10, kWinY + 150, 30, 30};
    paint(kRectD, kColourB);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(readRecording(rec).size(), paused);

    EXPECT_GE(recIndexFile(rec.c_str(), nullptr, 0), 4) << "the whole recording reads back";
    std::vector<Rec> recs = readRecording(rec);
    ASSERT_FALSE(recs.empty());
    EXPECT_TRUE(recIsFull(&recs[0].h, recs[0].h.screenW, recs[0].h.screenH));
    EXPECT_TRUE(pixelIs(recs[0], kRectB.x, kRectB.y, kColourA));
    for (size_t i = 1; i < recs.size(); i++) EXPECT_GE(recs[i].h.timeMs, recs[i - 1].h.timeMs);

    const Rec* b = findChange(recs, kRectB);
    const Rec* c = findChange(recs, kRectC);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(allPixels(*b, kColourB));
    EXPECT_TRUE(allPixels(*c, kColourC));

    // The click record lies between the two paintings and shows the screen
    // as it was before the second one.
    const Rec* click = nullptr;
    for (const Rec& r : recs)
        if (r.h.click && &r > b && &r < c) click = &r;
    ASSERT_NE(click, nullptr) << "no click record between the paintings";
    EXPECT_TRUE(recIsFull(&click->h, click->h.screenW, click->h.screenH));
    EXPECT_TRUE(pixelIs(*click, kRectB.x + 5, kRectB.y + 5, kColourB));
    EXPECT_TRUE(pixelIs(*click, kRectC.x + 5, kRectC.y + 5, kColourA));
    EXPECT_NEAR(click->h.mouseX, kWinX + 250, 1);
    EXPECT_NEAR(click->h.mouseY, kWinY + 150, 1);

    // Without a window manager the front window is the test's own, grown by a pixel.
    std::string line = std::to_string(kWinX - 1) + "," + std::to_string(kWinY - 1) + "," +
                       std::to_string(kWinX + kWinW + 1) + "," + std::to_string(kWinY + kWinH + 1) + "\r\n";
    EXPECT_EQ(fileText(winFile).rfind(line, 0), 0u) << fileText(winFile);
    EXPECT_EQ(fileText(dir + "/alerts.log"), "");
}

}  // namespace
