// The editor window opened from the built editor on a real X server: home,
// demo start, "Edit Demo"; the window has the editor's size and title and
// shows the first step's frame at x 400; the Down arrow shows the next
// frame; "Exit" leads back to the demo start screen. xdotool plays the
// person; every wait polls against a deadline, and the editor is ended by
// closing its window or, failing that, killed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "platform/pal.h"
#include "support/demo_writer.h"
#include "support/xhelpers.h"

namespace fs = std::filesystem;

namespace {

const int kW = 800, kH = 600;
const int kCropX = 80, kCropY = 60, kCropW = 640, kCropH = 480;
const int kDeadlineMs = 30000;
const char kHomeTitle[] = "Vantorile (v162)";
const char kDemoTitle[] = "Desk - Vantorile";
const char kEditTitle[] = "Editing 'Desk' - Vantorile";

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

bool waitScreen(const std::function<bool(const Screen&)>& test, Screen* last) {
    return xWaitUntil([&] { return last->grab() && test(*last); }, kDeadlineMs);
}

void clickAt(const Win& win, int x, int y) {
    xdo("mousemove --sync " + std::to_string(win.geo.x + x) + " " +
        std::to_string(win.geo.y + y) + " click 1");
}

// Share of the frame's pixels (a band above the speaker note, away from the
// click box) that the editor window shows at x 400 at full scale.
double frameShown(const Screen& s, const Win& ed, const WrittenDemo& demo, int frame,
                  const InstrRecord& box) {
    const std::vector<unsigned char>& pic = demo.rec.pictures[frame];
    long all = 0, ok = 0;
    for (int y = 40; y < 300; y += 2)
        for (int x = 0; x < kCropW; x += 2) {
            int sx = x + kCropX, sy = y + kCropY;
            if (sx >= box.left - 12 && sx <= box.right + 12 && sy >= box.top - 12 &&
                sy <= box.bottom + 12)
                continue;
            size_t p = ((size_t)sy * kW + sx) * 3;
            all++;
            ok += s.rgb(ed.geo.x + 400 + x, ed.geo.y + y) ==
                  ((pic[p + 2] << 16) | (pic[p + 1] << 8) | pic[p]);
        }
    return all ? (double)ok / all : 0;
}

class EditorX : public ::testing::Test {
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
        dir = demoTestDir("editor_x");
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
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(1);
            if (chdir(dir.c_str()) != 0) _exit(1);
            int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || dup2(out, 1) < 0) _exit(1);
            execve(program.c_str(), argv, envp.data());
            _exit(127);
        }
    }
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

TEST_F(EditorX, OpensTheEditorWalksAFrameAndExits) {
    DemoWriterOptions opt;
    opt.frames = 4;
    opt.width = kW;
    opt.height = kH;
    opt.cropX = kCropX;
    opt.cropY = kCropY;
    opt.cropW = kCropW;
    opt.cropH = kCropH;
    WrittenDemo demo;
    ASSERT_TRUE(demoWrite(dir, "Desk", opt, &demo));
    // Clicks only: every frame is a step of its own.
    int kept = 0;
    for (int k = 0; k < gInstrCount; k++)
        if (gInstrData[k].type == 'L') gInstrData[kept++] = gInstrData[k];
    gInstrCount = kept;
    ASSERT_EQ(demoSaveDataFile(demo.dmd.c_str()), 1);
    const InstrRecord box0 = gInstrData[0], box1 = gInstrData[1];

    // The editor's size on this display, as the editor works it out.
    PalBounds desk;
    pal_GetAvailableScreenPixels(1, &desk);
    int room = (desk.right - desk.left) * 1000 - 402000;
    ASSERT_GE(room / kCropW, 1000) << "the display is too small for this test";
    ASSERT_GE((desk.bottom - desk.top - 23) * 1000 / kCropH, 1000);
    const int edW = 1040;
    const int edH = 710;

    startEditor();
    Screen screen;
    Win home;
    ASSERT_TRUE(waitWindow(kHomeTitle, 900, 600, &home)) << "home; log: " << editorLog();
    xWaitUntil([&] { return screen.grab() && screen.rgb(home.geo.x + 5, home.geo.y + 5) != 0; },
               kDeadlineMs);
    clickAt(home, 400, 370);   // the only demo's row

    Win start;
    ASSERT_TRUE(waitWindow(kDemoTitle, 900, 600, &start)) << "demo start; log: " << editorLog();
    ASSERT_TRUE(waitScreen([&](const Screen& s) { return s.rgb(start.geo.x + 200, start.geo.y + 150) == 0; },
                           &screen));
    clickAt(start, 900 - 510 + 60, 600 - 58 + 11);   // "Edit Demo"

    Win ed;
    ASSERT_TRUE(waitWindow(kEditTitle, edW, edH, &ed)) << "editor window; log: " << editorLog();
    EXPECT_TRUE(waitScreen([&](const Screen& s) { return frameShown(s, ed, demo, 0, box0) > 0.99; },
                           &screen))
        << "frame 0 at x 400: " << frameShown(screen, ed, demo, 0, box0);
    EXPECT_EQ(screen.rgb(ed.geo.x + 5, ed.geo.y + 200), 0x444444) << "the list column";
    // The click box of frame 0 in red at its place.
    EXPECT_EQ(screen.rgb(ed.geo.x + 400 + (box0.left + box0.right) / 2 - kCropX,
                         ed.geo.y + box0.top - kCropY),
              0xFF0000);

    xdo("windowfocus --sync " + std::to_string(ed.id));
    xdo("key Down");
    EXPECT_TRUE(waitScreen([&](const Screen& s) { return frameShown(s, ed, demo, 1, box1) > 0.99; },
                           &screen))
        << "frame 1 at x 400: " << frameShown(screen, ed, demo, 1, box1);

    clickAt(ed, 290 + 45, 50 + 12);   // "Exit" with nothing to save
    Win back;
    ASSERT_TRUE(waitWindow(kDemoTitle, 900, 600, &back)) << "back on the start screen; log: "
                                                         << editorLog();
    xSendDeleteWindow(back.id);
    ASSERT_TRUE(waitExit(kDeadlineMs)) << "the editor did not end; log: " << editorLog();
    EXPECT_TRUE(WIFEXITED(editorStatus) && WEXITSTATUS(editorStatus) == 0) << editorStatus;
    std::ifstream in(dir + "/alerts.log");
    std::stringstream alerts;
    alerts << in.rdbuf();
    EXPECT_EQ(alerts.str(), "");
}

}  // namespace
