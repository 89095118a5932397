// A red box dragged by its handle in the built editor on a real X server:
// the press, the pointer moves and the release reach the image-click
// screen, "Save" writes the demo, and the saved data file holds the new
// rectangle on the frame and on the other frame that had the same box.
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
#include <sstream>
#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "engine/demo_model.h"
#include "platform/pal.h"
#include "support/demo_checker.h"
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

struct Win {
    unsigned long id = 0;
    XWinGeometry geo = {0, 0, 0, 0};
};

bool waitWindow(const char* title, Win* out)
{
    return xWaitUntil(
        [&] {
            unsigned long id = xWaitForWindowNamed(title, 0);
            XWinGeometry g;
            if (!id || !xWindowGeometry(id, &g)) return false;
            out->id = id;
            out->geo = g;
            return true;
        },
        kDeadlineMs);
}

std::string at(const Win& win, int x, int y)
{
    return std::to_string(win.geo.x + x) + " " + std::to_string(win.geo.y + y);
}

void clickAt(const Win& win, int x, int y) { xdo("mousemove --sync " + at(win, x, y) + " click 1"); }

std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ImageClicksX : public ::testing::Test {
protected:
    pid_t editor = 0;
    int status = 0;
    std::string dir;

    void SetUp() override
    {
        if (!xDisplayAvailable()) GTEST_SKIP() << "no X display";
        if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
        const char* build = getenv("VT_WORKDIR");
        ASSERT_NE(build, nullptr) << "VT_WORKDIR names the built editor's folder";
        std::string program = std::string(build) + "/Vantorile";
        ASSERT_TRUE(fs::exists(program)) << program;
        pal_InitPAL();
        dir = demoTestDir("image_clicks_x");
        fs::copy_file(program, dir + "/Vantorile");
        fs::permissions(dir + "/Vantorile", fs::perms::owner_all);
    }
    void TearDown() override
    {
        if (editor > 0) {
            kill(editor, SIGTERM);
            if (!waitExit(5000)) {
                kill(editor, SIGKILL);
                waitpid(editor, &status, 0);
            }
        }
        if (!dir.empty()) fs::remove_all(dir);
    }
    void startEditor()
    {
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
    bool waitExit(int ms)
    {
        bool ended = xWaitUntil([&] { return waitpid(editor, &status, WNOHANG) == editor; }, ms);
        if (ended) editor = 0;
        return ended;
    }
    std::string log() { return readAll(dir + "/editor.log"); }
};

TEST_F(ImageClicksX, DraggingAHandleResizesTheBoxInEveryFrameThatHasIt)
{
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
    // One click per frame; frame 2 has frame 0's box.
    int kept = 0;
    for (int k = 0; k < gInstrCount; k++)
        if (gInstrData[k].type == 'L') gInstrData[kept++] = gInstrData[k];
    gInstrCount = kept;
    const InstrRecord box0 = gInstrData[0], box1 = gInstrData[1];
    gInstrData[2].left = box0.left;
    gInstrData[2].top = box0.top;
    gInstrData[2].right = box0.right;
    gInstrData[2].bottom = box0.bottom;
    ASSERT_EQ(demoSaveDataFile(demo.dmd.c_str()), 1);

    PalBounds desk;
    pal_GetAvailableScreenPixels(1, &desk);
    ASSERT_GE(((desk.right - desk.left) * 1000 - 402000) / kCropW, 1000)
        << "the display is too small for this test";
    ASSERT_GE((desk.bottom - desk.top - 23) * 1000 / kCropH, 1000);

    startEditor();
    Win home, start, ed, back;
    ASSERT_TRUE(waitWindow(kHomeTitle, &home)) << log();
    xWaitUntil([] { return false; }, 300);
    clickAt(home, 400, 370);   // the only demo's row
    ASSERT_TRUE(waitWindow(kDemoTitle, &start)) << log();
    xWaitUntil([] { return false; }, 300);
    clickAt(start, 900 - 510 + 60, 600 - 58 + 11);   // "Edit Demo"
    ASSERT_TRUE(waitWindow(kEditTitle, &ed)) << log();
    xWaitUntil([] { return false; }, 500);

    // Frame 0's bottom-right handle, at full scale: window x = 400 + crop x.
    const int hx = 400 + box0.right - kCropX, hy = box0.bottom - kCropY;
    xdo("mousemove --sync " + at(ed, hx, hy) + " mousedown 1");
    xdo("mousemove --sync " + at(ed, hx + 20, hy + 15));
    xdo("mousemove --sync " + at(ed, hx + 40, hy + 30) + " mouseup 1");
    xWaitUntil([] { return false; }, 500);
    clickAt(ed, 185 + 45, 85 + 12);   // "Save"
    xWaitUntil([] { return false; }, 500);
    clickAt(ed, 290 + 45, 50 + 12);   // "Exit": nothing left to save
    ASSERT_TRUE(waitWindow(kDemoTitle, &back)) << log();
    xSendDeleteWindow(back.id);
    ASSERT_TRUE(waitExit(kDeadlineMs)) << log();

    ASSERT_EQ(syncFileAndMem(SFAM_LOAD), 1);
    // The release point is one crop pixel right of the press (399, not 400,
    // is where the mapping starts): the pointer's edge is that point + 1.
    const int right = hx + 40 - 399 + kCropX + 1, bottom = hy + 30 + kCropY + 2;
    for (int k : {0, 2}) {
        EXPECT_EQ(gInstrData[k].left, box0.left) << k;
        EXPECT_EQ(gInstrData[k].top, box0.top) << k;
        EXPECT_EQ(gInstrData[k].right, right) << k;
        EXPECT_EQ(gInstrData[k].bottom, bottom) << k;
    }
    EXPECT_EQ(gInstrData[1].right, box1.right) << "another box stays";
    EXPECT_EQ(demoCheckFolder(dir, "Desk"), std::vector<std::string>{});
    EXPECT_EQ(readAll(dir + "/alerts.log"), "");
}

}  // namespace
