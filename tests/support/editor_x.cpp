// Test support for driving the built editor on a real X server (see editor_x.h).
#include "support/editor_x.h"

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

#include "platform/pal.h"
#include "support/demo_writer.h"

namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives "", the same as an empty one.
std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

bool ScreenGrab::grab()
{
    PalBounds s;
    pal_GetAvailableScreenPixels(0, &s);
    // The right and bottom edges serve as the size, which takes the screen to start at 0, 0. The
    // buffer is resized on every grab, so a changed screen size is picked up.
    width = s.right;
    height = s.bottom;
    bgr.resize((size_t)width * height * 3);
    int size[2] = {width, height};
    return pal_ScreenToBGRbuffer(bgr.data(), size) == 1;
}

int ScreenGrab::rgb(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height) return -1;
    // Rows follow each other without padding, 3 bytes per pixel. The stored bytes 10 20 30 (hex)
    // come back as 0x302010.
    const unsigned char* p = &bgr[((size_t)y * width + x) * 3];
    return (p[2] << 16) | (p[1] << 8) | p[0];
}

bool xWaitShownWindow(const char* title, int width, int height, ShownWindow* out, int ms)
{
    return xWaitUntil(
        [&] {
            // A timeout of 0 makes this a single look, as the waiting is done by xWaitUntil. The
            // window is looked up afresh each round, and out is written only when the title and
            // the size both match.
            unsigned long id = xWaitForWindowNamed(title, 0);
            XWinGeometry g;
            if (!id || !xWindowGeometry(id, &g) || g.width != width || g.height != height)
                return false;
            out->id = id;
            out->geo = g;
            return true;
        },
        ms);
}

bool xWaitScreen(const std::function<bool(const ScreenGrab&)>& test, ScreenGrab* last, int ms)
{
    // A failed grab counts as not yet and test() is not called on it. After a timeout, last still
    // holds what was grabbed last, for the test's message.
    return xWaitUntil([&] { return last->grab() && test(*last); }, ms);
}

void xClickInWindow(const ShownWindow& win, int x, int y)
{
    // The position comes from the geometry stored in win, so a window moved since then needs a new
    // xWaitShownWindow. --sync holds the click back until the pointer has arrived: a window at
    // 100, 50 clicked at 20, 30 gets it at 120, 80.
    xdo("mousemove --sync " + std::to_string(win.geo.x + x) + " " +
        std::to_string(win.geo.y + y) + " click 1");
}

void EditorXTest::SetUp()
{
    // A skip leaves SetUp at once, with dir empty and editor at 0, and TearDown then has nothing
    // to do.
    if (!xDisplayAvailable()) GTEST_SKIP() << "no X display";
    if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    const char* build = getenv("VT_WORKDIR");
    ASSERT_NE(build, nullptr) << "VT_WORKDIR names the built editor's folder";
    std::string program = std::string(build) + "/Vantorile";
    ASSERT_TRUE(fs::exists(program)) << program;
    pal_InitPAL();
    dir = demoTestDir(tag_);
    fs::copy_file(program, dir + "/Vantorile");
    fs::permissions(dir + "/Vantorile", fs::perms::owner_all);
}

void EditorXTest::TearDown()
{
    // The test also keeps out the -1 of a failed fork, for which kill() would signal every process
    // it may reach.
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

void EditorXTest::startEditor()
{
    // Everything the child needs is made before the fork: between fork and
    // exec it only calls what is safe there.
    std::string program = dir + "/Vantorile", log = dir + "/editor.log";
    std::vector<std::string> env;
    // An inherited VT_ALERT_LOG is left out so that the one added below is the only entry of that
    // name; 13 is the length of the prefix with its equals sign.
    for (char** e = environ; *e; e++)
        if (strncmp(*e, "VT_ALERT_LOG=", 13) != 0) env.push_back(*e);
    env.push_back("VT_ALERT_LOG=" + dir + "/alerts.log");
    std::vector<char*> envp;
    // envp points into the strings of env, so env must be complete before this loop and stay
    // unchanged until execve.
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>("Vantorile"), nullptr};
    pid_t parent = getpid();
    editor = fork();
    if (editor == 0) {
        // The editor goes with the test program, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
        if (chdir(dir.c_str()) != 0) _exit(1);
        // O_TRUNC starts the log anew each time the editor is started. Only standard output goes
        // there.
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || dup2(out, 1) < 0) _exit(1);
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
}

bool EditorXTest::waitExit(int ms)
{
    bool ended = xWaitUntil([&] { return waitpid(editor, &editorStatus, WNOHANG) == editor; }, ms);
    // The child has been collected and its pid may be reused, so it is cleared to keep TearDown
    // from signalling some other process.
    if (ended) editor = 0;
    return ended;
}

std::string EditorXTest::editorLog()
{
    return fileText(dir + "/editor.log");
}

std::string EditorXTest::editorAlerts()
{
    return fs::exists(dir + "/alerts.log") ? fileText(dir + "/alerts.log") : std::string();
}
