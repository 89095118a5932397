// The editor's start-up and screen loop without windows: the zip guard, the
// start state, one editor per working folder, the window chosen per screen
// code and the order of a pass.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/own_record.h"
#include "editor/editor_globals.h"
#include "editor/screen_loop.h"
#include "editor/screens.h"
#include "editor/working_folder_lock.h"
#include "engine/demo_model.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/alert_log.h"
#include "support/demo_writer.h"
#include "support/screen_drive.h"

namespace {

TEST(ZipGuard, FindsDotZipInAnyCase) {
    struct {
        const char* path;
        int zipped;
    } cases[] = {
        {"/Users/a/Downloads/Vantorile.zip/Vantorile", 1},
        {"/tmp/X.ZIP", 1},
        {"/tmp/x.ZiP-folder/p", 1},
        {"/tmp/zip/p", 0},
        {"/tmp/x.zi", 0},
        {".zip", 0},   // four characters or fewer are not searched
        {"a.zip", 1},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(pathLooksZipped(c.path), c.zipped) << c.path;
}

TEST(ZipGuard, ZippedFolderAlertsAndEnds) {
    alertLogStart();
    snprintf(gpal_ProgPath, sizeof gpal_ProgPath, "%s", "/tmp/Archive.Zip/Vantorile");
    EXPECT_EXIT(checkForUnzipBeforeRun(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(alertLogText(), "Folder is Zipped\tPlease Unzip the folder before running Vantorile.\n");
    snprintf(gpal_ProgPath, sizeof gpal_ProgPath, "%s", "/tmp/plain/Vantorile");
    checkForUnzipBeforeRun();   // returns
    alertLogStop();
}

TEST(StartUp, WorkingFoldersAndFirstScreen) {
    testing::internal::CaptureStdout();
    int first = editorStartUp();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(first, 10);
    EXPECT_EQ(out, " before statFlag==10 ");
    EXPECT_EQ(gpal_PlatformFlag, 20);
    EXPECT_EQ(std::string(gPathToFiles), std::string(gpal_ProgPath) + "/");
    EXPECT_EQ(std::string(gDemoFilePath), std::string(gPathToFiles) + "Demos/");
    EXPECT_STREQ(gProdName, "Vantorile (v162)");
    EXPECT_EQ(gEditorClickPt[8], 0);
}

// Every file under a folder with its bytes, by path relative to it.
std::map<std::string, std::string> folderBytes(const std::filesystem::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::ifstream f(e.path(), std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        out[std::filesystem::relative(e.path(), folder).string()] = s.str();
    }
    return out;
}

// The start-up clean-up in the program's own Demos folder acts only on the
// records of its own operations: whatever stands without one, named like a
// temporary demo or a staging folder of this or earlier builds, with a mark
// file or without, may be the author's and stays; a demo named like a
// temporary demo is listed and opened, byte for byte unchanged.
TEST(StartUp, CleanUpKeepsWhatNoRecordNames) {
    namespace fs = std::filesystem;
    pal_InitPAL();
    const fs::path demos = fs::path(gpal_ProgPath) / "Demos";
    const bool hadDemos = fs::exists(demos);
    WrittenDemo demo;
    ASSERT_TRUE(demoWriteSmall(gpal_ProgPath, "tmp_1_tmp", 3, 32, 24, &demo));
    const auto demoBytes = folderBytes(demos / "tmp_1_tmp");

    const struct {
        const char* folder;
        std::vector<const char*> files;
    } cases[] = {
        {".tmp_1700000000_tmp", {".tmp_1700000000_tmp.DMR", "tmpFrameData.txt"}},
        {".tmp_7_tmp", {".tmp_7_tmp.DMW", "tmpInstrData.txt"}},
        {".tmp_1700000001_tmp.part", {}},
        {"Copy.part", {".staging", "Copy.DMW", "Copy.DMD", "Copy.DMR"}},
        {"tmp_1700000002_tmp.part", {"tmp_1700000002_tmp.DMW", "tmp_1700000002_tmp.DMR"}},
        {"Cut.part", {"Cut.DMW", "Cut.DMR", "Cut.DMD.tmp"}},
        {"Notes.part", {"notes.txt"}},
        {".tmp__tmp", {"notes.txt"}},
        {"Mixed.part", {"Mixed.DMW", "Other.DMR"}},
        {"Whole.part", {"Whole.DMW", "Whole.DMR", "Whole.DMD"}},
        {"tmp_1700000003_tmp", {"tmp_1700000003_tmp.DMW", "tmp_1700000003_tmp.DMR"}},
    };
    for (const auto& c : cases) {
        fs::create_directories(demos / c.folder);
        for (const char* f : c.files) std::ofstream(demos / c.folder / f) << "x";
    }
    std::ofstream(demos / "Loose.part") << "x";

    testing::internal::CaptureStdout();
    editorStartUp();
    testing::internal::GetCapturedStdout();
    for (const auto& c : cases) EXPECT_TRUE(fs::exists(demos / c.folder)) << c.folder;
    EXPECT_TRUE(fs::exists(demos / "Loose.part"));

    alertLogStart();
    pal_TestAttachHandler(900, 600, homeScreenHandler);
    int row = -1;
    for (int k = 0; k < 9 && row < 0; k++) {
        char name[PAL_NAME_MAX];
        pal_FindClickableRectAtLocation(name, 160, 370 + 24 * k);
        if (strcmp(name, "&tmp_1_tmp") == 0) row = k;
    }
    ASSERT_GE(row, 0) << "listed";
    pal_TestSendEvent({101, 160, 370 + 24 * row, 0});
    EXPECT_EQ(gpal_CurrentEventHandler, demoSplashScreenHandler);
    EXPECT_STREQ(gCurrDemoName, "tmp_1_tmp");
    EXPECT_EQ(gFrameCount, 3);
    EXPECT_EQ(alertLogText(), "");
    pal_TestDetach();
    alertLogStop();
    EXPECT_EQ(folderBytes(demos / "tmp_1_tmp"), demoBytes);

    fs::remove_all(demos / "tmp_1_tmp");
    for (const auto& c : cases) fs::remove_all(demos / c.folder);
    fs::remove(demos / "Loose.part");
    if (!hadDemos) fs::remove(demos);
}

// The built editor copied into a working folder of its own.
struct EditorCopy {
    std::string dir;
    bool ended = false;
    int status = 0;
    std::string out, err;

    // Runs it there without a display, its alerts logged in alerts.log: its
    // start-up runs in full, then its first window cannot open and it ends.
    void run() {
        std::vector<std::string> env;
        for (char** e = environ; *e; e++)
            if (strncmp(*e, "VT_ALERT_LOG=", 13) != 0 && strncmp(*e, "DISPLAY=", 8) != 0)
                env.push_back(*e);
        env.push_back("VT_ALERT_LOG=" + dir + "/alerts.log");
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(&e[0]);
        envp.push_back(nullptr);
        const std::string program = dir + "/Vantorile", outLog = dir + "/out.log",
                          errLog = dir + "/err.log";
        char* argv[] = {const_cast<char*>("Vantorile"), nullptr};
        const pid_t parent = getpid();
        const pid_t child = fork();
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent || chdir(dir.c_str()) != 0) _exit(126);
            int out = open(outLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(errLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
            execve(program.c_str(), argv, envp.data());
            _exit(127);
        }
        ended = child > 0 && screenWaitFor([&] { return waitpid(child, &status, WNOHANG) == child; },
                                           kScreenDeadlineMs);
        if (child > 0 && !ended) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        out = fileText(outLog);
        err = fileText(errLog);
    }
    std::string alerts() const { return fileText(dir + "/alerts.log"); }
    static std::string fileText(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};

// A second editor on a working folder that another one holds shows its alert
// and ends before it touches anything: a staging folder of the first, with the
// empty folder of its name, stays as it is with its record. The lock goes
// with the process that held it, however that ends: after a kill the next
// editor starts, and its clean-up undoes the copy its record names.
TEST(StartUp, ASecondEditorOnTheFolderEndsAtItsAlertAndAKilledOneBlocksNoStart) {
    namespace fs = std::filesystem;
    const char* built = getenv("VT_WORKDIR");
    ASSERT_NE(built, nullptr) << "VT_WORKDIR names the built editor's folder";
    const std::string program = std::string(built) + "/Vantorile";
    ASSERT_TRUE(fs::exists(program)) << program << " (the editor is built)";
    EditorCopy editor;
    editor.dir = demoTestDir("folder_lock");
    fs::copy_file(program, editor.dir + "/Vantorile");
    const fs::path demos = fs::path(editor.dir) / "Demos";
    // A copy under way: its record first, then what it makes.
    fs::create_directories(demos);
    const char* keys[] = {"Copy", "Source"};
    OwnRecord record;
    ASSERT_EQ(ownRecordBegin(&record, (demos.string() + "/").c_str(), OWN_OP_COPY, keys), 1);
    fs::create_directories(demos / "Copy.part");
    fs::create_directories(demos / "Copy");
    for (const char* f : {"Copy.DMW", "Copy.DMD", "Copy.DMR"})
        std::ofstream(demos / "Copy.part" / f) << f;
    const auto staged = folderBytes(demos);

    // The first editor: a process holding the folder as start-up takes it.
    const std::string folder = editor.dir + "/";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t parent = getpid();
    const pid_t first = fork();
    if (first == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
        const char taken = editorLockWorkingFolder(folder.c_str()) == 1 ? 'y' : 'n';
        if (write(ready[1], &taken, 1) != 1) _exit(1);
        for (;;) pause();
    }
    close(ready[1]);
    char taken = 0;
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    close(ready[0]);
    ASSERT_EQ(taken, 'y');

    editor.run();
    ASSERT_TRUE(editor.ended);
    EXPECT_TRUE(WIFEXITED(editor.status) && WEXITSTATUS(editor.status) == 0) << editor.status;
    EXPECT_EQ(editor.alerts(),
              "Vantorile Is Running\tAnother Vantorile is using this folder: " +
                  fs::canonical(editor.dir).string() + "\n");
    EXPECT_EQ(editor.out, "");
    EXPECT_EQ(editor.err, "");
    EXPECT_EQ(folderBytes(demos), staged);
    EXPECT_TRUE(fs::is_directory(demos / "Copy"));

    kill(first, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    fs::remove(editor.dir + "/alerts.log");
    editor.run();
    ASSERT_TRUE(editor.ended);
    EXPECT_EQ(editor.out, " before statFlag==10 ");
    EXPECT_EQ(editor.err, "Vantorile: cannot open a window (is DISPLAY set?)\n");
    EXPECT_EQ(editor.alerts(), "");
    EXPECT_FALSE(fs::exists(demos / "Copy.part"));
    EXPECT_FALSE(fs::exists(demos / "Copy"));
    EXPECT_TRUE(fs::is_regular_file(fs::path(editor.dir) / kWorkingFolderLockName)) << "kept";
}

// Runs body in a child process and answers what it returned (-1 .. 1 for a
// lock), 99 when the child did not end by itself.
int inChild(const std::function<int()>& body) {
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(99);
        _exit(body() + 2);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 99;
    return WEXITSTATUS(status) - 2;
}

// A process that takes the folder's lock the given ways and holds it until
// it is killed. Before it waits, a child of its own, which inherits the
// descriptor, asks for the lock: it is the parent's, not the child's, and
// the child letting the inherited copy go must not end it.
struct LockHolder {
    pid_t pid = -1;
    int taken = 99, takenByItsChild = 99;

    LockHolder(const std::string& folder, int ways) {
        int ready[2];
        if (pipe(ready) != 0) return;
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(1);
            const auto take = [&] { return editorLockWorkingFolderBy(folder.c_str(), ways); };
            const signed char answers[2] = {(signed char)take(), (signed char)inChild(take)};
            if (write(ready[1], answers, 2) != 2) _exit(1);
            for (;;) pause();
        }
        close(ready[1]);
        signed char answers[2];
        if (pid > 0 && read(ready[0], answers, 2) == 2) {
            taken = answers[0];
            takenByItsChild = answers[1];
        }
        close(ready[0]);
    }
    void end() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~LockHolder() { end(); }
};

// One process at a time holds a working folder, by flock and by the fcntl
// lock that stands in where a file system keeps no flock locks; the lock
// goes with the process that held it.
TEST(FolderLock, OneProcessAtATimeHoldsItEitherWay) {
    const std::string folder = demoTestDir("folder_ways") + "/";
    const struct {
        int ways;
        const char* name;
    } cases[] = {{FOLDER_LOCK_FLOCK, "flock"}, {FOLDER_LOCK_FCNTL, "fcntl"}};
    for (const auto& c : cases) {
        const auto tryLock = [&] {
            return inChild([&] { return editorLockWorkingFolderBy(folder.c_str(), c.ways); });
        };
        LockHolder first(folder, c.ways);
        ASSERT_EQ(first.taken, 1) << c.name;
        EXPECT_EQ(first.takenByItsChild, 0) << c.name;
        EXPECT_EQ(tryLock(), 0) << c.name << ": another process holds it";
        first.end();
        EXPECT_EQ(tryLock(), 1) << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + kWorkingFolderLockName)) << "kept";
}

// Where no lock can be taken (the lock file cannot be had, here as a folder
// or a link stands in its place), the editor says so once and runs, but
// leaves a staging folder that may be another editor's alone, and never
// touches a file a link there names.
TEST(StartUp, AFolderThatCannotBeLockedIsUsedWithoutItsCleanUp) {
    namespace fs = std::filesystem;
    const char* built = getenv("VT_WORKDIR");
    ASSERT_NE(built, nullptr) << "VT_WORKDIR names the built editor's folder";
    const std::string program = std::string(built) + "/Vantorile";
    ASSERT_TRUE(fs::exists(program)) << program << " (the editor is built)";
    for (const bool asLink : {false, true}) {
        EditorCopy editor;
        editor.dir = demoTestDir(asLink ? "unlockable_link" : "unlockable_folder");
        fs::copy_file(program, editor.dir + "/Vantorile");
        const std::string elsewhere = editor.dir + "/elsewhere.txt";
        std::ofstream(elsewhere) << "not a lock";
        const fs::path lock = fs::path(editor.dir) / kWorkingFolderLockName;
        if (asLink) fs::create_symlink(elsewhere, lock);
        else fs::create_directory(lock);
        const fs::path demos = fs::path(editor.dir) / "Demos";
        fs::create_directories(demos / "Copy.part");
        fs::create_directories(demos / "Copy");
        for (const char* f : {".staging", "Copy.DMW", "Copy.DMD", "Copy.DMR"})
            std::ofstream(demos / "Copy.part" / f) << f;
        const auto staged = folderBytes(demos);

        editor.run();
        ASSERT_TRUE(editor.ended) << asLink;
        EXPECT_EQ(editor.alerts(),
                  "Folder Not Locked\tVantorile cannot lock this folder, so a second Vantorile started "
                  "on it is not kept out, and the leftovers of earlier sessions are left in place.\n")
            << asLink;
        EXPECT_EQ(editor.out, " before statFlag==10 ") << asLink;
        EXPECT_EQ(editor.err, "Vantorile: cannot open a window (is DISPLAY set?)\n") << asLink;
        EXPECT_EQ(folderBytes(demos), staged) << asLink;
        EXPECT_TRUE(fs::is_directory(demos / "Copy")) << asLink;
        EXPECT_EQ(EditorCopy::fileText(elsewhere), "not a lock") << asLink;
    }
}

TEST(ScreenSpec, FixedScreens) {
    snprintf(gProdName, sizeof gProdName, "Vantorile (v%d)", 162);
    struct {
        int code, w, h;
        const char* title;
        ScreenHandler handler;
    } cases[] = {
        {10, 900, 600, "Vantorile (v162)", homeScreenHandler},
        {20, 400, 120, "Ready to Capture - Vantorile", captureScreenHandler},
        {30, 900, 600, "Ready to Abstract - Vantorile", abstractScreenHandler1},
        {35, 900, 600, "Ready to Abstract - Vantorile", demoSplashScreenHandler},
    };
    for (const auto& c : cases) {
        EditorWindowSpec spec;
        ASSERT_EQ(editorPrepareScreen(c.code, &spec), 1);
        EXPECT_EQ(spec.mode, 1);
        EXPECT_EQ(spec.x, -1);
        EXPECT_EQ(spec.y, -1);
        EXPECT_EQ(spec.width, c.w);
        EXPECT_EQ(spec.height, c.h);
        EXPECT_STREQ(spec.title, c.title);
        EXPECT_EQ(spec.handler, c.handler);
    }
    gFrameSize[0] = 1920;
    EditorWindowSpec spec;
    editorPrepareScreen(30, &spec);
    EXPECT_EQ(gFrameSize[0], -1);   // the abstraction reads the size afresh
    EXPECT_EQ(editorPrepareScreen(25, &spec), 0);
    EXPECT_EQ(editorPrepareScreen(0, &spec), 0);
}

TEST(ScreenSpec, PresentingWindowIsCropTimesScale) {
    snprintf(gCurrDemoName, sizeof gCurrDemoName, "%s", "Sales Tour");
    gCropSize[2] = 1000;
    gCropSize[3] = 700;
    gDemoScale = 667;
    for (int corners : {0, 1}) {
        gHeaderData[3] = corners;
        EditorWindowSpec spec;
        testing::internal::CaptureStdout();
        ASSERT_EQ(editorPrepareScreen(40, &spec), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), " 667,667,466 ");
        EXPECT_EQ(spec.mode, corners ? 16 : 15);
        EXPECT_EQ(spec.width, 667);
        EXPECT_EQ(spec.height, 466);
        EXPECT_EQ(spec.x, -1);
        EXPECT_STREQ(spec.title, "Sales Tour - Vantorile");
        EXPECT_EQ(spec.handler, runDemoHandler);
    }
}

TEST(ScreenSpec, EditorWindowResetsEditingState) {
    alertLogStart();
    snprintf(gCurrDemoName, sizeof gCurrDemoName, "%s", "Tour");
    gCropSize[2] = 64;
    gCropSize[3] = 48;
    gPendingSave = 7;
    gCurrEditStep = 4;
    gEditorTabToShow = 2;
    gPlayerFlags[0] = gPlayerFlags[2] = gPlayerFlags[4] = -1;
    EditorWindowSpec spec;
    ASSERT_EQ(editorPrepareScreen(50, &spec), 1);
    PalBounds area;
    pal_GetAvailableScreenPixels(1, &area);
    EXPECT_EQ(spec.mode, 1);
    EXPECT_EQ(spec.x, area.left);
    EXPECT_EQ(spec.y, area.top);
    EXPECT_EQ(spec.width, gEdSizes[6]);
    EXPECT_EQ(spec.height, gEdSizes[7]);
    EXPECT_STREQ(spec.title, "Editing 'Tour' - Vantorile");
    EXPECT_EQ(spec.handler, editDemoHandler);
    EXPECT_EQ(gPendingSave, 0);
    EXPECT_EQ(gCurrEditStep, 1);
    EXPECT_EQ(gEditorTabToShow, 1);
    EXPECT_EQ(gPlayerFlags[0], 1);
    EXPECT_EQ(gPlayerFlags[2], 1);
    EXPECT_EQ(gPlayerFlags[4], 1);
    EXPECT_EQ(gpal_ImageBuffSize[1][0], 64);
    EXPECT_EQ(gpal_ImageBuffSize[1][1], 48);
    EXPECT_NE(gpal_ImageBuffBits[1], nullptr);
    pal_DestroyWinBuff(1);
    alertLogStop();
}

// A stand-in for pal_RunWindow: records the screens opened and answers the
// next code from a script.
std::vector<int> gOpened;
std::vector<int> gScript;
int scriptedRun(int mode, int x, int y, int w, int h, const char* title, ScreenHandler handler) {
    int code = 0;
    if (handler == homeScreenHandler) code = 10;
    else if (handler == captureScreenHandler) code = 20;
    else if (handler == abstractScreenHandler1) code = 30;
    else if (handler == demoSplashScreenHandler) code = 35;
    else if (handler == runDemoHandler) code = 40;
    else if (handler == editDemoHandler) code = 50;
    gOpened.push_back(code);
    if (gScript.empty()) return 0;
    int next = gScript.front();
    gScript.erase(gScript.begin());
    return next;
}

TEST(ScreenLoop, PassServesLaterScreensAtOnceAndEarlierOnesNext) {
    alertLogStart();
    gCropSize[2] = 100;
    gCropSize[3] = 100;
    gDemoScale = 1000;
    testing::internal::CaptureStdout();

    gOpened.clear();
    gScript = {20, 10};   // home -> capture prompt in the same pass -> home
    EXPECT_EQ(editorScreenPass(10, scriptedRun), 10);
    EXPECT_EQ(gOpened, std::vector<int>({10, 20}));

    gOpened.clear();
    gScript = {35};       // presenting -> demo start: the next pass
    EXPECT_EQ(editorScreenPass(40, scriptedRun), 35);
    EXPECT_EQ(gOpened, std::vector<int>({40}));

    gOpened.clear();
    gScript = {40, 35, 50, 35, 10, 0};
    EXPECT_EQ(editorScreenLoop(35, scriptedRun), 0);
    EXPECT_EQ(gOpened, std::vector<int>({35, 40, 35, 50, 35, 10}));

    gOpened.clear();
    gScript = {-1};
    EXPECT_EQ(editorScreenLoop(10, scriptedRun), -1);
    EXPECT_EQ(gOpened, std::vector<int>({10}));

    gOpened.clear();
    gScript = {77};       // names no screen: the loop ends
    EXPECT_EQ(editorScreenLoop(20, scriptedRun), 77);
    EXPECT_EQ(gOpened, std::vector<int>({20}));
    testing::internal::GetCapturedStdout();
    pal_DestroyWinBuff(1);
    alertLogStop();
}

}  // namespace
