// The first half of the main road, run from the built editor on a real X
// server: a stored demo is opened from the home screen, presented, its first
// click box clicked, the next frame seen on screen, and Esc leads back to
// the demo start screen. A person's mouse and keys are played by xdotool.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/demo_file.h"
#include "engine/demo_model.h"
#include "platform/pal.h"
#include "support/demo_writer.h"

namespace fs = std::filesystem;

namespace {

const int kW = 800, kH = 600;
const int kCropX = 80, kCropY = 60, kCropW = 640, kCropH = 480;

std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

struct Win {
    long id = 0;
    int x = 0, y = 0, w = 0, h = 0;
    std::string title;
};

std::vector<Win> visibleWindows(const std::string& namePattern) {
    std::vector<Win> found;
    std::string ids = run("xdotool search --onlyvisible --name '" + namePattern + "' 2>/dev/null");
    size_t at = 0;
    while (at < ids.size()) {
        size_t end = ids.find('\n', at);
        if (end == std::string::npos) end = ids.size();
        std::string id = ids.substr(at, end - at);
        at = end + 1;
        if (id.empty()) continue;
        Win w;
        w.id = atol(id.c_str());
        std::string geo = run("xdotool getwindowgeometry " + id + " 2>/dev/null");
        size_t p = geo.find("Position: "), g = geo.find("Geometry: ");
        if (p == std::string::npos || g == std::string::npos) continue;
        sscanf(geo.c_str() + p, "Position: %d,%d", &w.x, &w.y);
        sscanf(geo.c_str() + g, "Geometry: %dx%d", &w.w, &w.h);
        w.title = run("xdotool getwindowname " + id + " 2>/dev/null");
        while (!w.title.empty() && w.title.back() == '\n') w.title.pop_back();
        found.push_back(w);
    }
    return found;
}

// Waits for a visible window of that title and content size.
bool waitWindow(const std::string& title, int w, int h, Win* out, int seconds = 10) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        for (const Win& win : visibleWindows("Vantorile"))
            if (win.title == title && win.w == w && win.h == h) {
                *out = win;
                return true;
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void clickAt(const Win& win, int x, int y) {
    run("xdotool mousemove --sync " + std::to_string(win.x + x) + " " + std::to_string(win.y + y) +
        " click 1");
}

// Pixels of the crop (above the note band) where frames 0 and 1 differ.
long changedPixels(const WrittenDemo& demo) {
    long n = 0;
    for (int y = kCropY; y < kCropY + kCropH - 100; y++)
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
    std::string dir;

    void SetUp() override {
        if (!getenv("DISPLAY") || !*getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set";
        if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
        const char* build = getenv("VT_WORKDIR");
        ASSERT_NE(build, nullptr) << "VT_WORKDIR names the built editor's folder";
        std::string program = std::string(build) + "/Vantorile";
        ASSERT_TRUE(fs::exists(program)) << program;
        dir = demoTestDir("main_road");
        fs::copy_file(program, dir + "/Vantorile");
        fs::permissions(dir + "/Vantorile", fs::perms::owner_all);
    }
    void TearDown() override {
        if (editor > 0) {
            kill(editor, SIGTERM);
            waitpid(editor, nullptr, 0);
        }
        if (!dir.empty()) fs::remove_all(dir);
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
};

TEST_F(MainRoad, OpenPresentClickAndComeBack) {
    // A demo whose frames move on by clicks only.
    DemoWriterOptions opt;
    opt.frames = 4;
    opt.width = kW;
    opt.height = kH;
    opt.cropX = kCropX;
    opt.cropY = kCropY;
    opt.cropW = kCropW;
    opt.cropH = kCropH;
    WrittenDemo demo;
    // A recording whose second frame visibly differs from the first.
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
    Win home;
    ASSERT_TRUE(waitWindow("Vantorile (v162)", 900, 600, &home))
        << "home screen; windows: " << run("xdotool search --name Vantorile 2>&1")
        << " log: " << std::ifstream(dir + "/editor.log").rdbuf()
        << [&]() { int st = 0; waitpid(editor, &st, WNOHANG); std::string r = "exit " + std::to_string(WIFEXITED(st) ? WEXITSTATUS(st) : -1) + " sig " + std::to_string(WIFSIGNALED(st) ? WTERMSIG(st) : 0); editor = 0; return r; }();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    clickAt(home, 400, 370);  // the first row: the only demo
    Win start;
    ASSERT_TRUE(waitWindow("Road - Vantorile", 900, 600, &start)) << "demo start screen";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    clickAt(start, 450 - 70 + 20, 300 + 150 + 10);  // "Present the Demo"

    Win show;
    ASSERT_TRUE(waitWindow("Road - Vantorile", kCropW, kCropH, &show)) << "presenting window";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    clickAt(show, (box0.left + box0.right) / 2 - kCropX, (box0.top + box0.bottom) / 2 - kCropY);
    run("xdotool mousemove 0 0");  // the pointer off the picture
    std::this_thread::sleep_for(std::chrono::milliseconds(800));

    // The screen now shows frame 1: its pixels where frames 0 and 1 differ,
    // outside its red box and the note band at the bottom.
    pal_InitPAL();
    PalBounds screen;
    pal_GetAvailableScreenPixels(0, &screen);
    std::vector<unsigned char> grab((size_t)screen.right * screen.bottom * 3);
    int size[2] = {screen.right, screen.bottom};
    ASSERT_EQ(pal_ScreenToBGRbuffer(grab.data(), size), 1);
    const std::vector<unsigned char>& pic0 = demo.rec.pictures[0];
    const std::vector<unsigned char>& pic1 = demo.rec.pictures[1];
    long differ = 0, shown = 0, elsewhere = 0, elsewhereOk = 0;
    for (int y = 0; y < kCropH - 100; y++)
        for (int x = 0; x < kCropW; x++) {
            int sx = box1.left - kCropX, sy = box1.top - kCropY;
            int ex = box1.right - kCropX, ey = box1.bottom - kCropY;
            if (x >= sx - 3 && x <= ex + 3 && y >= sy - 3 && y <= ey + 3) continue;
            size_t p = ((size_t)(y + kCropY) * kW + x + kCropX) * 3;
            size_t g = ((size_t)(y + show.y) * screen.right + x + show.x) * 3;
            bool same = grab[g] == pic1[p] && grab[g + 1] == pic1[p + 1] &&
                        grab[g + 2] == pic1[p + 2];
            if (pic0[p] != pic1[p] || pic0[p + 1] != pic1[p + 1] || pic0[p + 2] != pic1[p + 2]) {
                differ++;
                shown += same;
            } else {
                elsewhere++;
                elsewhereOk += same;
            }
        }
    ASSERT_GT(differ, 100) << "frames 0 and 1 should differ somewhere";
    EXPECT_GE(shown * 100, differ * 99) << shown << " of " << differ;
    EXPECT_GE(elsewhereOk * 100, elsewhere * 99) << elsewhereOk << " of " << elsewhere;

    run("xdotool windowfocus --sync " + std::to_string(show.id) + " 2>/dev/null");
    run("xdotool key Escape");
    Win back;
    ASSERT_TRUE(waitWindow("Road - Vantorile", 900, 600, &back)) << "back on the start screen";
    EXPECT_TRUE(visibleWindows("Vantorile").size() == 1);
    EXPECT_FALSE(fs::exists(dir + "/alerts.log") && fs::file_size(dir + "/alerts.log") > 0)
        << std::ifstream(dir + "/alerts.log").rdbuf();
}

}  // namespace
