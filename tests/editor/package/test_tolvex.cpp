// The Tolvex script and its row stack: the exact lines of a tiny demo, the
// rows of a larger one against the row pool worked out the slow way, note
// texts that would otherwise break the script's lines, the failures that
// end the editor with a named file, and the two screens from Control+W on.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <climits>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "editor/package/package_screens.h"
#include "editor/package/tolvex.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/pkg_io.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/demo_writer.h"
#include "support/package_screen_test.h"
#include "support/pkg_support.h"
#include "support/io_faults.h"
#include "support/screen_drive.h"

namespace fs = std::filesystem;

namespace {

typedef std::vector<unsigned char> Bytes;

std::string fileText(const std::string& path)
{
    Bytes b = pkgTestRead(path);
    return std::string(b.begin(), b.end());
}

std::string crlfLines(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

const std::vector<std::string> kHeadLines = {
    "",
    "SplashText",
    "030",
    "040 Tolvex Demo converted from Vantorile",
    "030",
    "EndSplashText",
    "",
    "WindowText \"Tolvex Demo Simulation\"",
    "xWindowIconSm 006,008,023",
    "",
    "WindowRoundingStyle=1",
    "xCoverTaskBarOk",
    "ScreenFill=0",
    "",
    "HelpOn",
    "xNotesOff",
    "",
    "xNotesFont \"Trebuchet MS\"",
    "xNotesFontSize=20",
    "",
    "xNotesBackColor=C8FFC8",
    "xNotesTextColor=202020",
    "",
    "HomeFrame \"000000\"",
    "TitleBarHeight 30",
    "CloseRightEdge 30",
    "",
    "",
    "",
};

// In a death test's child: files stop growing at limit bytes.
void writeWithFileSizeLimit(rlim_t limit)
{
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit r;
    r.rlim_cur = r.rlim_max = limit;
    setrlimit(RLIMIT_FSIZE, &r);
    writeTolvexFrames();
}

class Tolvex : public PackageScreenTest {
public:
    WrittenDemo d;

    Tolvex() : PackageScreenTest("tolvex") {}

    std::string inFolder(const char* file) { return d.folder + file; }

    // Screen 6 x 5 in one colour, crop 4 x 3 at (1, 1); record 1 paints
    // crop row 1 red, record 2 crop row 2 green: the pool is grey, red,
    // green, and the frames show rows 0 0 0, 0 1 0 and 0 1 2.
    void writeTinyDemo()
    {
        std::vector<RecGenStep> steps(2);
        steps[0].x = 1, steps[0].y = 2, steps[0].w = 4, steps[0].h = 1, steps[0].colour = 0xFF0000;
        steps[1].x = 1, steps[1].y = 3, steps[1].w = 4, steps[1].h = 1, steps[1].colour = 0x00FF00;
        GenRecording rec = recgenBuild(6, 5, steps, true, 1, 0x101010);
        d.name = "Tiny";
        d.folder = dir + "/Demos/Tiny/";
        d.dmr = d.folder + "Tiny.DMR";
        d.dmw = d.folder + "Tiny.DMW";
        d.dmd = d.folder + "Tiny.DMD";
        d.rec = rec;
        fs::create_directories(d.folder);
        ASSERT_TRUE(recgenWriteFile(rec, d.dmr));
        ASSERT_TRUE(pkgTestWrite(d.dmw, {'1', ',', '1', ',', '5', ',', '4', '\r', '\n'}));
        DemoWriterOptions opt;
        opt.cropX = 1, opt.cropY = 1, opt.cropW = 4, opt.cropH = 3;
        demoFillTables(rec, opt);
        for (int f = 0; f < gFrameCount; f++) gFrameData[f].noteText = 0;
        gFrameData[0].noteText = demoStoreNewTextValue("Say \"hi\"\n# -99\n~000010\n");
        gFrameData[2].noteText = demoStoreNewTextValue("\n\n");
        gInstrCount = 0;
        // Table order mixes the frames; each frame's own order must hold.
        gInstrData[gInstrCount++] = {2, 1, 'M', 3, 3, 4, 4};
        gInstrData[gInstrCount++] = {0, 2, 'L', 2, 2, 4, 3};
        gInstrData[gInstrCount++] = {1, -1, 'K', 0, 0, 0, 0};
        gInstrData[gInstrCount++] = {0, -1, 'T', 891, 0, 0, 0};
        gInstrData[gInstrCount++] = {2, -1, 'E', 3, 3, 4, 4};
        gInstrData[gInstrCount++] = {1, 0, 'R', 1, 1, 5, 4};
        gInstrData[gInstrCount++] = {2, 0, 'U', 1, 1, 2, 2};
        snprintf(gDemoFilePath, sizeof gDemoFilePath, "%s/Demos/", dir.c_str());
        snprintf(gCurrDemoName, sizeof gCurrDemoName, "Tiny");
        ASSERT_EQ(demoSaveDataFile(d.dmd.c_str()), 1);
    }

    void writeRandomDemo()
    {
        DemoWriterOptions opt;
        opt.frames = 6;
        opt.width = 200;
        opt.height = 100;
        ASSERT_TRUE(demoWrite(dir, "Trip", opt, &d));
    }

    // The preparation as step 1 runs it, on this thread.
    void prepare()
    {
        doStandardPackage();
        ASSERT_EQ(gPackageStepNumber.load(), 3);
        ASSERT_EQ(gProgressDecaPercent.load(), 1000);
    }
};

TEST_F(Tolvex, TinyDemoGivesTheExactScriptAndStack)
{
    writeTinyDemo();
    prepare();
    writeTolvexFrames();
    EXPECT_EQ(gProgressDecaPercent.load(), 1000);

    std::vector<std::string> lines = kHeadLines;
    const std::vector<std::string> body = {
        "~000000",
        "$++++++++++++",
        "  \"000020\" LeftClick 1,1,3,2",
        "  \">\" Timer 891",
        "#",
        "Say \"hi\"",
        " # -99",
        " ~000010",
        "~000010",
        "$+++++++,++++",
        "  \">\" KeyDown 0",
        "  \"000000\" RightClick 0,0,4,3",
        "~000020",
        "$+++++++,+++-",
        "  \"000010\" MouseOver 2,2,3,3",
        "  \">\" ExitRect 2,2,3,3",
        "  \"000000\" UpClick 0,0,1,1",
        "#",
        "",
        "#",
        "End of Demo",
        "# -99",
    };
    lines.insert(lines.end(), body.begin(), body.end());
    EXPECT_EQ(fileText(inFolder("DemoFlow.txt")), crlfLines(lines));

    Bytes stack = {0x00, 0x04};
    for (const Bytes& px : {Bytes{0x10, 0x10, 0x10}, Bytes{0x00, 0x00, 0xFF}, Bytes{0x00, 0xFF, 0x00}})
        for (int k = 0; k < 4; k++) stack.insert(stack.end(), px.begin(), px.end());
    EXPECT_EQ(pkgTestRead(inFolder("DemoStack.qtk")), stack);

    for (const char* gone : {"tmpLinesDat.tmp", "tmpStackDat.tmp", "tmpFlowDat.tmp", "DemoFlow.txt.tmp",
                             "DemoStack.qtk.tmp"})
        EXPECT_FALSE(pkgTestExists(inFolder(gone))) << gone;
    EXPECT_TRUE(pkgTestAlerts().empty());
}

// Every row line decodes to the pointer table and the stack follows the
// width unchanged, over a stack of several copy chunks.
TEST_F(Tolvex, RowLinesAndStackFollowTheRowPool)
{
    writeRandomDemo();
    Bytes wantStack, wantLines;
    pkgTestReferencePool(d.dmr, &wantStack, &wantLines);
    ASSERT_GT(wantStack.size(), (size_t)TOLVEX_STACK_CHUNK);
    prepare();
    writeTolvexFrames();

    const int W = gCropSize[2], H = gCropSize[3];
    Bytes stack = pkgTestRead(inFolder("DemoStack.qtk"));
    ASSERT_EQ(stack.size(), wantStack.size() + 2);
    EXPECT_EQ(stack[0], W / 256);
    EXPECT_EQ(stack[1], W % 256);
    EXPECT_TRUE(Bytes(stack.begin() + 2, stack.end()) == wantStack);

    const std::string flow = fileText(inFolder("DemoFlow.txt"));
    size_t rowLines = 0, pos = 0;
    for (int f = 0; f < gFrameCount; f++) {
        char id[16];
        snprintf(id, sizeof id, "~%06d\r\n$", f * 10);
        pos = flow.find(id, pos);
        ASSERT_NE(pos, std::string::npos) << f;
        pos += strlen(id);
        const size_t end = flow.find("\r\n", pos);
        ASSERT_EQ(end - pos, (size_t)H * 4) << f;
        for (int y = 0; y < H; y++) {
            uint32_t n = 0;
            for (int k = 0; k < 4; k++) n = n * 80 + (uint32_t)(flow[pos + (size_t)y * 4 + k] - 43);
            const size_t at = ((size_t)f * H + y) * 3;
            EXPECT_EQ(n, pkgGetBE24(&wantLines[at])) << f << "," << y;
        }
        rowLines++;
    }
    EXPECT_EQ(rowLines, (size_t)gFrameCount);
    const std::string end = "#\r\nEnd of Demo\r\n# -99\r\n";
    ASSERT_GT(flow.size(), end.size());
    EXPECT_EQ(flow.substr(flow.size() - end.size()), end);
}

TEST(TolvexText, RowGroupsAreFourBase80Digits)
{
    const struct {
        uint32_t n;
        const char* text;
    } cases[] = {
        {0, "++++"}, {1, "+++,"}, {79, "+++z"}, {80, "++,+"}, {6400, "+,++"}, {512000, ",+++"},
        {16777215, "KhN:"},  // digits 32, 61, 35, 15
    };
    for (const auto& c : cases) {
        char out[4];
        tolvexRowGroup(c.n, out);
        EXPECT_EQ(std::string(out, 4), c.text) << c.n;
    }
}

// A note keeps its text and its lines; nothing in it can end a line
// without CR LF or start a frame or a note block of its own.
TEST(TolvexText, NotesKeepTheirLinesAndCannotForgeScriptLines)
{
    const struct {
        const char* note;
        const char* text;
    } cases[] = {
        {"two\nlines\n", "two\r\nlines"},
        {"already\r\nCR LF", "already\r\nCR LF"},
        {"\n\n", ""},
        {"\nleading break", "\r\nleading break"},
        {"lone\rreturn", "lone\r\nreturn"},
        {"say \"hi\", \"bye\"\tnow", "say \"hi\", \"bye\"\tnow"},
        {"~000010\n#\n# -99\nEnd of Demo", " ~000010\r\n #\r\n # -99\r\nEnd of Demo"},
        {"a ~ and a # inside", "a ~ and a # inside"},
        {"caf\xc3\xa9 \x01\t\x0e", "caf\xc3\xa9 "},
    };
    for (const auto& c : cases) {
        char out[TOLVEX_NOTE_BYTES];
        int n = tolvexNoteText(c.note, out);
        EXPECT_EQ(std::string(out, (size_t)n), c.text) << c.note;
    }
    // The longest note with the most growth still fits.
    std::string worst;
    while (worst.size() + 2 <= DEMO_TEXT_MAXLEN) worst += "\n~";
    char out[TOLVEX_NOTE_BYTES];
    EXPECT_EQ(tolvexNoteText(worst.c_str(), out), (int)worst.size() * 2);
}

// Each failure names its file, ends the editor, and leaves neither a
// half-written script nor a temporary file; an earlier script stays.
TEST_F(Tolvex, FailuresNameTheFileAndLeaveEarlierOutputAlone)
{
    struct Case {
        const char* what;
        void (*damage)(Tolvex*);
        const char* header;
        const char* file;
    };
    const Case cases[] = {
        {"pointer table missing", [](Tolvex* t) { fs::remove(t->inFolder("tmpLinesDat.tmp")); }, "NoRead TXF-004",
         "tmpLinesDat.tmp"},
        {"pointer table short",
         [](Tolvex* t) {
             Bytes b = pkgTestRead(t->inFolder("tmpLinesDat.tmp"));
             b.resize(b.size() - 1);
             pkgTestWrite(t->inFolder("tmpLinesDat.tmp"), b);
         },
         "NoRead TXF-004", "tmpLinesDat.tmp"},
        {"row stack missing", [](Tolvex* t) { fs::remove(t->inFolder("tmpStackDat.tmp")); }, "NoRead TXF-014",
         "tmpStackDat.tmp"},
        // What stands at a name the replacing makes is the author's: the
        // script is not made at all.
        {"new script's name taken", [](Tolvex* t) { fs::create_directories(t->inFolder("DemoFlow.txt.new/x")); },
         "NoRead TXF-002", "DemoFlow.txt"},
        {"new stack's name taken", [](Tolvex* t) { fs::create_directories(t->inFolder("DemoStack.qtk.new/x")); },
         "NoRead TXF-002", "DemoFlow.txt"},
        {"earlier stack's aside name taken",
         [](Tolvex* t) { fs::create_directories(t->inFolder("DemoStack.qtk.old/x")); }, "NoRead TXF-002",
         "DemoFlow.txt"},
        {"script cannot be put in place",
         [](Tolvex* t) {
             fs::remove(t->inFolder("DemoFlow.txt"));
             fs::create_directories(t->inFolder("DemoFlow.txt/x"));
         },
         "NoWrite TXF-006", "DemoFlow.txt"},
    };
    writeRandomDemo();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pkgTestWrite(inFolder("DemoFlow.txt"), {'o', 'l', 'd'});
        pkgTestWrite(inFolder("DemoStack.qtk"), {'o', 'l', 'd'});
        prepare();
        c.damage(this);
        pkgTestUseAlertLog(dir);
        EXPECT_EXIT(writeTolvexFrames(), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(pkgTestAlerts(), std::vector<std::string>{std::string(c.header) + "\t" + inFolder(c.file)});
        if (fs::is_regular_file(inFolder("DemoFlow.txt"))) {
            EXPECT_EQ(fileText(inFolder("DemoFlow.txt")), "old");
        }
        EXPECT_EQ(fileText(inFolder("DemoStack.qtk")), "old");
        for (const char* made : {"DemoFlow.txt.new", "DemoStack.qtk.new", "DemoFlow.txt.old", "DemoStack.qtk.old"}) {
            EXPECT_FALSE(fs::is_regular_file(inFolder(made))) << made;
            fs::remove_all(inFolder(made));
        }
        fs::remove_all(inFolder("DemoFlow.txt"));
    }
}

// A disk that fills up while the files are written is reported, not
// taken for a finished script.
TEST_F(Tolvex, FailedWritesAreReported)
{
    writeRandomDemo();
    const struct {
        rlim_t limit;
        const char* header;
        const char* file;
    } cases[] = {
        {1000, "NoWrite TXF-006", "DemoFlow.txt"},
        {12000, "NoWrite TXF-016", "DemoStack.qtk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        prepare();
        pkgTestUseAlertLog(dir);
        EXPECT_EXIT(writeWithFileSizeLimit(c.limit), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(pkgTestAlerts(), std::vector<std::string>{std::string(c.header) + "\t" + inFolder(c.file)});
        EXPECT_FALSE(pkgTestExists(inFolder("DemoFlow.txt")));
        EXPECT_FALSE(pkgTestExists(inFolder("DemoStack.qtk")));
        EXPECT_FALSE(pkgTestExists(inFolder("DemoFlow.txt.new")));
        EXPECT_FALSE(pkgTestExists(inFolder("DemoStack.qtk.new")));
    }
}

// Every file call of the writing ended or failed in turn, over an earlier
// script and stack. Straight after it the player finds the earlier pair,
// the new pair, or no script (never a new script beside an earlier stack,
// nor part of a file under a real name); one failing call leaves the
// earlier pair as it was. The next start then leaves one of the two pairs
// whole and nothing else of the writer's.
TEST_F(Tolvex, ThePairIsReplacedWholeWhateverEndsTheWriting)
{
    writeTinyDemo();
    prepare();
    const Bytes oldFlow = {'o', 'l', 'd', 'f'}, oldStack = {'o', 'l', 'd', 's'};
    std::vector<std::pair<std::string, Bytes>> base;
    pkgTestWrite(inFolder("DemoFlow.txt"), oldFlow);
    pkgTestWrite(inFolder("DemoStack.qtk"), oldStack);
    pkgTestWrite(inFolder("author notes.txt"), {'m', 'i', 'n', 'e'});
    for (const auto& e : fs::directory_iterator(d.folder)) base.push_back({e.path().string(), pkgTestRead(e.path().string())});
    auto restore = [&] {
        for (const auto& e : fs::directory_iterator(d.folder)) fs::remove_all(e.path());
        for (const auto& f : base) pkgTestWrite(f.first, f.second);
        pkgTestUseAlertLog(dir);
        ioFaultDropFreed();
    };
    auto op = [] {
        gProgressDecaPercent = 0;
        writeTolvexFrames();
        return gProgressDecaPercent == 1000 ? 1 : 0;
    };
    IoFaultRun clean = ioFaultRunChild(LONG_MAX, IO_FAULT_FAIL, op);
    ASSERT_TRUE(clean.returned && clean.result == 1);
    const Bytes newFlow = pkgTestRead(inFolder("DemoFlow.txt")), newStack = pkgTestRead(inFolder("DemoStack.qtk"));
    ASSERT_NE(newFlow, oldFlow);
    ASSERT_NE(newStack, oldStack);
    // Of the writer's, only the pair is left; of the author's, all.
    auto tidy = [&](const std::string& at) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(d.folder)) names.insert(e.path().filename().string());
        for (const char* name : {"DemoFlow.txt", "DemoStack.qtk", "tmpLinesDat.tmp", "tmpStackDat.tmp", "tmpFlowDat.tmp"})
            names.erase(name);
        EXPECT_EQ(names, (std::set<std::string>{"author notes.txt", d.name + ".DMD", d.name + ".DMR", d.name + ".DMW"})) << at;
        EXPECT_EQ(pkgTestRead(inFolder("author notes.txt")), (Bytes{'m', 'i', 'n', 'e'})) << at;
    };
    for (IoFaultKind kind : {IO_FAULT_END, IO_FAULT_FAIL, IO_FAULT_FAIL_ON}) {
        for (long n = 1;; n++) {
            ASSERT_LT(n, clean.calls + 5) << "the writing never completes";
            restore();
            const IoFaultRun r = ioFaultRunChild(n, kind, op);
            const std::string at = ioFaultDescribe(n, r) + (kind == IO_FAULT_END ? " (end)" : kind == IO_FAULT_FAIL ? " (fail)" : " (fail on)");
            const Bytes flow = pkgTestExists(inFolder("DemoFlow.txt")) ? pkgTestRead(inFolder("DemoFlow.txt")) : Bytes{1};
            const Bytes stack = pkgTestExists(inFolder("DemoStack.qtk")) ? pkgTestRead(inFolder("DemoStack.qtk")) : Bytes{1};
            const bool oldPair = flow == oldFlow && stack == oldStack, newPair = flow == newFlow && stack == newStack;
            const bool noScript = flow == Bytes{1} && (stack == oldStack || stack == newStack || stack == Bytes{1});
            EXPECT_TRUE(oldPair || newPair || noScript) << at << ": a script of " << flow.size()
                                                        << " bytes beside a stack of " << stack.size();
            if (r.returned) {
                EXPECT_TRUE(r.result == 1 && newPair) << at;
                EXPECT_EQ(r.leakedDescriptors, 0) << at;
            } else if (kind == IO_FAULT_FAIL) {
                EXPECT_TRUE(r.exited && oldPair) << at << ": one failing call, and the earlier pair is not back";
                EXPECT_EQ(pkgTestAlerts().size(), 1u) << at;
            }
            if (!r.fired) {
                tidy(at);
                break;
            }
            // The next start.
            tolvexFinishPairs();
            const Bytes flow2 = pkgTestRead(inFolder("DemoFlow.txt")), stack2 = pkgTestRead(inFolder("DemoStack.qtk"));
            const bool oldAfter = flow2 == oldFlow && stack2 == oldStack, newAfter = flow2 == newFlow && stack2 == newStack;
            EXPECT_TRUE(oldAfter || newAfter) << at << ": after the next start";
            if (oldPair || newPair) {
                EXPECT_TRUE(oldPair ? oldAfter : newAfter) << at << ": the next start changed a whole pair";
            }
            tidy(at);
        }
    }
}

TEST_F(Tolvex, ControlWRunsBothStepsThenTheEditorEnds)
{
    writeTinyDemo();
    pal_TestAttachHandler(900, 600, demoSplashScreenHandler);
    ASSERT_EQ(gpal_CurrentEventHandler, demoSplashScreenHandler);
    pal_TestSendEvent({203, 'w', 0, 87});  // W without Control
    EXPECT_EQ(gpal_CurrentEventHandler, demoSplashScreenHandler);
    pal_TestSendEvent({203, 0, 2, 87});  // Control+W
    ASSERT_EQ(gpal_CurrentEventHandler, tolvexOutHandler);
    EXPECT_EQ(screenHit(450, 300), "") << "no button, no Cancel";
    ASSERT_TRUE(screenTickUntil(tolvexOut2Handler, kScreenDeadlineMs));
    ASSERT_TRUE(screenWaitFor([] { return gPackageWorkerRunning == 0 && gProgressDecaPercent == 1000; }, kScreenDeadlineMs));
    EXPECT_TRUE(pkgTestExists(inFolder("DemoFlow.txt")));
    EXPECT_TRUE(pkgTestExists(inFolder("DemoStack.qtk")));
    EXPECT_TRUE(pkgTestAlerts().empty());
    EXPECT_EXIT(screenTick(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(pkgTestAlerts(),
              std::vector<std::string>{"Done\tDemoFlow.txt and DemoStack.qtk are in the 'Demos/Tiny' folder"});
}

// A demo the preparation refuses goes back to the demo start screen after
// the preparation's own alert; nothing is written.
TEST_F(Tolvex, RefusedPreparationGoesBackToTheStartScreen)
{
    writeTinyDemo();
    pal_TestAttachHandler(900, 600, demoSplashScreenHandler);
    // The recording loses its last record after the start screen has loaded.
    Bytes dmr = pkgTestRead(d.dmr);
    dmr.resize((size_t)d.rec.offsets[2] + 5);
    pkgTestWrite(d.dmr, dmr);
    pal_TestSendEvent({203, 0, 2, 87});
    ASSERT_EQ(gpal_CurrentEventHandler, tolvexOutHandler);
    ASSERT_TRUE(screenTickUntil(demoSplashScreenHandler, kScreenDeadlineMs));
    EXPECT_EQ(pkgTestAlerts().size(), 1u);
    EXPECT_EQ(pkgTestAlerts()[0].rfind("Package Fail\t", 0), 0u);
    EXPECT_FALSE(pkgTestExists(inFolder("DemoFlow.txt")));
}

}  // namespace
