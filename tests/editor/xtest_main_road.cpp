// The first half of the main road, run from the built editor on a real X
// server: a stored demo is opened from the home screen, presented, its first
// click box clicked, the next frame seen on screen, and Esc leads back to
// the demo start screen. A person's mouse and keys are played by xdotool.
// Every wait polls the screen against a deadline; the editor is ended by
// closing its window and, failing that, killed, so none is left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/demo_file.h"
#include "engine/demo_model.h"
#include "platform/pal.h"
#include "support/demo_writer.h"
#include "support/xhelpers.h"

namespace fs = std::filesystem;

namespace {

const int kW = 800, kH = 600;
const int kCropX = 80, kCropY = 60, kCropW = 640, kCropH = 480;
const int kNoteBand = 100;        // rows at the bottom where the speaker note may sit
const int kDeadlineMs = 30000;    // generous: a slow machine under sanitizers
const char kHomeTitle[] = "Vantorile (v162)";
const char kDemoTitle[] = "Road - Vantorile";

// The whole screen as the X server shows it (B, G, R per pixel).
struct Screen {
    int width = 0, height = 0;
    std::vector<unsigned char> bgr;
    bool grab() {
        PalBounds s;
        pal_GetAvailableScreenPixels(0, &s);
        width = s.right;
        height = s.bottom;
        bgr.resize((size_t)width * height * 3);
        int size[2] = {width, height};
        return pal_ScreenToBGRbuffer(bgr.data(), size) == 1;
    }
    int rgb(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return -1;
        const unsigned char* p = &bgr[((size_t)y * width + x) * 3];
        return (p[2] << 16) | (p[1] << 8) | p[0];
    }
};

struct Win {
    unsigned long id = 0;
    XWinGeometry geo = {0, 0, 0, 0};
};

// A viewable window of that title and content size.
bool waitWindow(const char* title, int w, int h, Win* out) {
    return xWaitUntil(
        [&] {
            unsigned long id = xWaitForWindowNamed(title, 0);
            XWinGeometry g;
            if (!id || !xWindowGeometry(id, &g) || g.width != w || g.height != h) return false;
            out->id = id;
            out->geo = g;
            return true;
        },
        kDeadlineMs);
}

// Polls screen grabs until test() accepts one.
bool waitScreen(const std::function<bool(const Screen&)>& test, Screen* last) {
    return xWaitUntil([&] { return last->grab() && test(*last); }, kDeadlineMs);
}

// Viewable windows whose title holds "Vantorile".
int visibleEditorWindows() {
    std::string ids = xRun("xdotool search --onlyvisible --name Vantorile 2>/dev/null");
    int n = 0;
    for (char c : ids) n += c == '\n';
    return n;
}

void clickAt(const Win& win, int x, int y) {
    xdo("mousemove --sync " + std::to_string(win.geo.x + x) + " " +
        std::to_string(win.geo.y + y) + " click 1");
}

// The editor's background colour of row y in a window of height h.
int backgroundAt(int y, int h) {
    int r = (int)(61.0 - 21.0 * y / h), g = (int)(69.0 - 22.0 * y / h),
        b = (int)(92.0 - 30.0 * y / h);
    return (r << 16) | (g << 8) | b;
}

// How the presenting window's picture compares with frame `shown` of the
// demo, above the note band and away from box: of the pixels where frames
// 0 and 1 differ and of the others, how many show `shown`'s colours.
struct FrameMatch {
    long differ = 0, differOk = 0, same = 0, sameOk = 0;
    bool good() const { return differ > 100 && differOk * 100 >= differ * 99 && sameOk * 100 >= same * 99; }
    std::string text() const {
        std::ostringstream s;
        s << differOk << " of " << differ << " changed pixels, " << sameOk << " of " << same
          << " others";
        return s.str();
    }
};

FrameMatch compareFrame(const Screen& screen, const Win& show, const WrittenDemo& demo, int shown,
                        const InstrRecord& box) {
    const std::vector<unsigned char>& pic0 = demo.rec.pictures[0];
    const std::vector<unsigned char>& pic1 = demo.rec.pictures[1];
    const std::vector<unsigned char>& want = demo.rec.pictures[shown];
    FrameMatch m;
    for (int y = 0; y < kCropH - kNoteBand; y++)
        for (int x = 0; x < kCropW; x++) {
            int sx = x + kCropX, sy = y + kCropY;
            if (sx >= box.left - 3 && sx <= box.right + 3 && sy >= box.top - 3 &&
                sy <= box.bottom + 3)
                continue;
            size_t p = ((size_t)sy * kW + sx) * 3;
            int got = screen.rgb(show.geo.x + x, show.geo.y + y);
            bool ok = got == ((want[p + 2] << 16) | (want[p + 1] << 8) | want[p]);
            if (pic0[p] != pic1[p] || pic0[p + 1] != pic1[p + 1] || pic0[p + 2] != pic1[p + 2]) {
                m.differ++;
                m.differOk += ok;
            } else {
                m.same++;
                m.sameOk += ok;
            }
        }
    return m;
}

// Pixels of the crop (above the note band) where frames 0 and 1 differ.
long changedPixels(const WrittenDemo& demo) {
    long n = 0;
    for (int y = kCropY; y < kCropY + kCropH - kNoteBand; y++)
        for (int x = kCropX; x < kCropX + kCropW; x++) {
            size_t p = ((size_t)y * kW + x) * 3;
            for (int c = 0; c < 3; c++)
                if (demo.rec.pictures[0][p + c] != demo.rec.pictures[1][p + c]) {
                    n++;
                    break;
                }
        }
    return n;
}

class MainRoad : public ::testing::Test {
protected:
    pid_t editor = 0;
    int editorStatus = 0;
    std::string dir;

    void SetUp() override {
        if (!xDisplayAvailable()) GTEST_SKIP() << "no X display";
        if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
        const char* build = getenv("VT_WORKDIR");
        ASSERT_NE(build, nullptr) << "VT_WORKDIR names the built editor's folder";
        std::string program = std::string(build) + "/Vantorile";
        ASSERT_TRUE(fs::exists(program)) << program;
        pal_InitPAL();
        dir = demoTestDir("main_road");
        fs::copy_file(program, dir + "/Vantorile");
        fs::permissions(dir + "/Vantorile", fs::perms::owner_all);
    }
    void TearDown() override {
        if (editor > 0) {
            kill(editor, SIGTERM);
            if (!waitExit(5000)) {
                kill(editor, SIGKILL);
                waitpid(editor, &editorStatus, 0);
            }
            editor = 0;
        }
        if (!dir.empty()) fs::remove_all(dir);
    }

    void startEditor() {
        // Everything the child needs is made before the fork: between fork
        // and exec it only calls what is safe there.
        std::string program = dir + "/Vantorile", log = dir + "/editor.log";
        std::vector<std::string> env;
        for (char** e = environ; *e; e++)
            if (strncmp(*e, "VT_ALERT_LOG=", 13) != 0) env.push_back(*e);
        env.push_back("VT_ALERT_LOG=" + dir + "/alerts.log");
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(&e[0]);
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>("Vantorile"), nullptr};
        pid_t parent = getpid();
        editor = fork();
        if (editor == 0) {
            // The editor goes with this test program, however it ends.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(1);
            if (chdir(dir.c_str()) != 0) _exit(1);
            int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || dup2(out, 1) < 0) _exit(1);
            execve(program.c_str(), argv, envp.data());
            _exit(127);
        }
    }
    // True once the editor has ended (its status in editorStatus).
    bool waitExit(int ms) {
        bool ended = xWaitUntil([&] { return waitpid(editor, &editorStatus, WNOHANG) == editor; },
                                ms);
        if (ended) editor = 0;
        return ended;
    }
    std::string editorLog() {
        std::ifstream in(dir + "/editor.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(MainRoad, OpenPresentClickAndComeBack) {
    // A demo whose frames move on by clicks only, the second frame visibly
    // unlike the first.
    DemoWriterOptions opt;
    opt.frames = 4;
    opt.width = kW;
    opt.height = kH;
    opt.cropX = kCropX;
    opt.cropY = kCropY;
    opt.cropW = kCropW;
    opt.cropH = kCropH;
    WrittenDemo demo;
    for (opt.seed = 1; opt.seed < 50; opt.seed++) {
        ASSERT_TRUE(demoWrite(dir, "Road", opt, &demo));
        if (changedPixels(demo) > 20000) break;
    }
    int kept = 0;
    for (int k = 0; k < gInstrCount; k++)
        if (gInstrData[k].type == 'L') gInstrData[kept++] = gInstrData[k];
    gInstrCount = kept;
    ASSERT_EQ(demoSaveDataFile(demo.dmd.c_str()), 1);
    const InstrRecord box0 = gInstrData[0], box1 = gInstrData[1];
    ASSERT_EQ(box0.frame, 0);
    ASSERT_EQ(box1.frame, 1);

    startEditor();
    Screen screen;

    // The home screen, drawn: its background at the top left.
    Win home;
    ASSERT_TRUE(waitWindow(kHomeTitle, 900, 600, &home)) << "home screen; log: " << editorLog();
    ASSERT_TRUE(waitScreen(
        [&](const Screen& s) { return s.rgb(home.geo.x + 5, home.geo.y + 5) == backgroundAt(5, 600); },
        &screen))
        << "home screen drawn";
    clickAt(home, 400, 370);  // the first row: the only demo

    // The demo start screen in the same window: the black key-help panel
    // over what was the home screen's step panel.
    Win start;
    ASSERT_TRUE(waitWindow(kDemoTitle, 900, 600, &start)) << "demo start screen; log: "
                                                          << editorLog();
    ASSERT_TRUE(waitScreen(
        [&](const Screen& s) { return s.rgb(start.geo.x + 200, start.geo.y + 150) == 0; },
        &screen))
        << "demo start screen drawn";
    clickAt(start, 450 - 70 + 20, 300 + 150 + 10);  // "Present the Demo"

    // The presenting window at full scale shows frame 0.
    Win show;
    ASSERT_TRUE(waitWindow(kDemoTitle, kCropW, kCropH, &show)) << "presenting window; log: "
                                                               << editorLog();
    ASSERT_TRUE(waitScreen(
        [&](const Screen& s) { return compareFrame(s, show, demo, 0, box0).good(); }, &screen))
        << "frame 0 on show: " << compareFrame(screen, show, demo, 0, box0).text();

    clickAt(show, (box0.left + box0.right) / 2 - kCropX, (box0.top + box0.bottom) / 2 - kCropY);
    xdo("mousemove 0 0");  // the pointer off the picture
    EXPECT_TRUE(waitScreen(
        [&](const Screen& s) { return compareFrame(s, show, demo, 1, box1).good(); }, &screen))
        << "frame 1 on show: " << compareFrame(screen, show, demo, 1, box1).text();

    // Esc: back on the demo start screen, the only window.
    xdo("windowfocus --sync " + std::to_string(show.id));
    xdo("key Escape");
    Win back;
    ASSERT_TRUE(waitWindow(kDemoTitle, 900, 600, &back)) << "back on the start screen; log: "
                                                         << editorLog();
    EXPECT_TRUE(xWaitUntil([&] { return visibleEditorWindows() == 1; }, kDeadlineMs))
        << "one window left";
    EXPECT_TRUE(waitScreen(
        [&](const Screen& s) { return s.rgb(back.geo.x + 200, back.geo.y + 150) == 0; }, &screen))
        << "demo start screen drawn again";

    // Closing the window ends the editor cleanly.
    xSendDeleteWindow(back.id);
    ASSERT_TRUE(waitExit(kDeadlineMs)) << "the editor did not end; log: " << editorLog();
    EXPECT_TRUE(WIFEXITED(editorStatus) && WEXITSTATUS(editorStatus) == 0) << editorStatus;

    std::string alerts;
    if (fs::exists(dir + "/alerts.log")) {
        std::ifstream in(dir + "/alerts.log");
        std::stringstream s;
        s << in.rdbuf();
        alerts = s.str();
    }
    EXPECT_EQ(alerts, "");
}

}  // namespace
