// The unwrapping worker with each of its file calls failed in turn, for each
// output it can write: every run ends either in success with the output
// whole, or in its alert with everything beside the program as it was before
// (the program, the author's files, an earlier output of the same name), and
// with no descriptor left open. A payload whose piece is shorter than its
// table says is refused before anything is written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/demo_model.h"
#include "engine/pkg/payload_marker.h"
#include "engine/pkg/payload_reader.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/pkg_io.h"
#include "platform/pal.h"
#include "support/demo_writer.h"
#include "support/io_faults.h"
#include "support/pkg_support.h"
#include "unwrapper/unwrapper.h"

namespace {

typedef std::vector<unsigned char> Bytes;
namespace fs = std::filesystem;

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Every entry below folder (which ends in a separator): a folder as "dir", a
// file as its permission bits, its size and a hash of its bytes.
// Hashes, not the bytes: the package header is megabytes, and whatever this
// process holds every forked run copies again.
typedef std::map<std::string, std::string> Tree;

Tree snapshot(const std::string& folder)
{
    static std::vector<char> buf;
    Tree t;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string rel = e.path().string().substr(folder.size());
        struct stat st;
        if (stat(e.path().c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            t[rel] = "dir";
            continue;
        }
        if (buf.size() < (size_t)st.st_size + 1) buf.resize((size_t)st.st_size + 1);
        FILE* f = fopen(e.path().c_str(), "rb");
        const size_t total = f ? fread(buf.data(), 1, buf.size(), f) : 0;
        if (f) fclose(f);
        const size_t h = std::hash<std::string_view>{}(std::string_view(buf.data(), total));
        char text[80];
        snprintf(text, sizeof text, "%o:%zu:%016llx", (unsigned)(st.st_mode & 0777), total, (unsigned long long)h);
        t[rel] = text;
    }
    return t;
}

// Leaves out what lies under the unwrapper's working names beside an output
// (its temporary build, an earlier output set aside): never a real name.
Tree withoutWorkingNames(Tree t, const std::string& output)
{
    for (auto it = t.begin(); it != t.end();) {
        const std::string& p = it->first;
        const bool working = p.compare(0, output.size() + 4, output + ".tmp") == 0 ||
                             p.compare(0, output.size() + 4, output + ".old") == 0;
        it = working ? t.erase(it) : std::next(it);
    }
    return t;
}

// The same with what was set aside under the working name read as if it
// were back under the output's own.
Tree asideRestored(const Tree& t, const std::string& output)
{
    const std::string aside = output + ".old";
    Tree r;
    for (const auto& [p, what] : t)
        if (p.compare(0, aside.size(), aside) == 0)
            r[output + p.substr(aside.size())] = what;
        else
            r[p] = what;
    return withoutWorkingNames(r, output);
}

std::string difference(const Tree& got, const Tree& want)
{
    std::string d;
    for (const auto& [path, what] : want) {
        auto it = got.find(path);
        if (it == got.end()) d += "\n  missing " + path;
        else if (it->second != what) d += "\n  differs " + path;
    }
    for (const auto& [path, what] : got)
        if (want.count(path) == 0) d += "\n  extra " + path;
    return d;
}

// What a child saw when it ended by exit (the programs' fatal alerts): the
// alert last shown, and the descriptors still open once the program's own
// exit handlers had run. Kept in a shared page the parent reads.
struct ExitSeen {
    char alert[512];
    int openBeyondStart;
};
ExitSeen* sSeen = nullptr;
int sOpenAtStart = 0;

void noteExit()
{
    std::string alert = gpal_AlertHeader;
    if (!alert.empty()) alert += "\t" + std::string(gpal_AlertBody);
    snprintf(sSeen->alert, sizeof sSeen->alert, "%s", alert.c_str());
    sSeen->openBeyondStart = ioFaultOpenDescriptors() - sOpenAtStart;
}

bool isWritingCall(const std::string& call)
{
    for (const char* c : {"fwrite", "fputs", "fputc", "fprintf", "fflush", "rename", "mkdir", "chmod", "truncate"})
        if (call == c) return true;
    return false;
}

struct Kind {
    const char* what;
    bool macPayload;
    int platformFlag;
    int vtpOnly;
    const char* output;   // beside the program
    bool folder;
};

const Kind kKinds[] = {
    {"Mac bundle", true, 20, 0, "Round Trip.app", true},
    {"Mac package only", true, 20, 1, "Round Trip.VTP", false},
    {"Windows presenter", false, 10, 0, "Round Trip.exe", false},
};

class UnwrapFaults : public ::testing::Test {
protected:
    std::string dir, sys, home;
    WrittenDemo demo;
    Bytes package;     // the package the pieces make
    int devNull = -1;
    std::string keptExe;   // the program beside the outputs, as written

    void SetUp() override
    {
        dir = demoTestDir("unwrap_faults");
        sys = dir + "/zVantorileSystemFiles/";
        home = dir + "/Users/x/Downloads/";
        pkgTestMakeSystemFiles(dir);
        pkgTestUseAlertLog(dir);
        // A tiny demo: the loops below run the whole worker once per file call.
        DemoWriterOptions opt;
        opt.frames = 3;
        opt.width = 40;
        opt.height = 16;
        opt.seed = 7;
        ASSERT_TRUE(demoWrite(dir, "Trip", opt, &demo));
        snprintf(gPackageName, sizeof gPackageName, "Round Trip");
        snprintf(gPackageNotes, sizeof gPackageNotes, "Notes");
        gPlayerFlags[20] = 0;
        ASSERT_TRUE(pkgTestWritePieceFiles());
        package = cat({pkgTestRead(demo.folder + "tmpHeadDat.tmp"), pkgTestRead(demo.folder + "tmpLinesDat.tmp"),
                       pkgTestRead(demo.folder + "tmpStackDat.tmp"), pkgTestRead(demo.folder + "tmpFlowDat.tmp")});
        void* page = mmap(nullptr, sizeof(ExitSeen), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(page, MAP_FAILED);
        sSeen = static_cast<ExitSeen*>(page);
        // The worker's console lines would fill the log once per run.
        devNull = ::open("/dev/null", O_WRONLY);
        ASSERT_GE(devNull, 0);
    }
    void TearDown() override
    {
        if (devNull >= 0) close(devNull);
        if (sSeen) munmap(sSeen, sizeof(ExitSeen));
        sSeen = nullptr;
    }

    Bytes wrapped(bool mac)
    {
        const std::string out = dir + (mac ? "/wrapped mac" : "/wrapped windows");
        std::vector<std::string> programs = {sys + (mac ? "KRV" : "KRX")};
        if (mac) programs.push_back(sys + "KRY");
        EXPECT_EQ(pkgTestWrapDemo(sys + (mac ? "BHY" : "BHX"), demo.folder, programs, "Round Trip", out), "");
        return pkgTestRead(out);
    }

    // The folder beside the program as a recipient may have it: the program,
    // a file of their own, an earlier output of the same name and the
    // remains of a run that was stopped (a half-built output, and for a
    // bundle the earlier one set aside).
    std::string prepare(const Kind& k, const Bytes& program)
    {
        const std::string exe = home + (k.macPayload ? "Round Trip MacOSX" : "Round Trip Windows.exe");
        // The program stays from run to run (every run checks it untouched):
        // it holds the package header, megabytes.
        if (fs::exists(home))
            for (const auto& e : fs::directory_iterator(home))
                if (e.path().string() != exe) fs::remove_all(e.path());
        fs::create_directories(home);
        if (keptExe != exe) pkgTestWrite(exe, program);
        keptExe = exe;
        pkgTestWrite(home + "notes.txt", {'m', 'i', 'n', 'e'});
        const std::string out = home + k.output;
        if (k.folder) {
            fs::create_directories(out + "/Contents/MacOS");
            pkgTestWrite(out + "/Contents/package.VTP", {4, 5, 6});
            pkgTestWrite(out + "/Contents/MacOS/KRY", {1});
            fs::create_directories(out + ".tmp/Contents");
            pkgTestWrite(out + ".tmp/Contents/stale", {3});
            fs::create_directories(out + ".old/Contents");
            pkgTestWrite(out + ".old/Contents/stale", {2});
        } else {
            pkgTestWrite(out, {7, 8});
            pkgTestWrite(out + ".tmp", {9});
        }
        return exe;
    }

    // The worker as the window starts it; 1 when it finished.
    int runWorker(const Kind& k, const std::string& exe)
    {
        sOpenAtStart = ioFaultOpenDescriptors();
        sSeen->alert[0] = 0;
        sSeen->openBeyondStart = -1;
        atexit(noteExit);
        dup2(devNull, 1);
        snprintf(gpal_ExePath, sizeof gpal_ExePath, "%s", exe.c_str());
        gpal_PlatformFlag = k.platformFlag;
        gVTPonlyFlag = k.vtpOnly;
        gpal_AlertHeader[0] = 0;
        gpal_AlertBody[0] = 0;
        doUnwrap();
        return gUnwrapFinished.load() == 1 && gCurrProgress.load() == 100 ? 1 : 0;
    }
};

// The package inside an output as the presenter will find it.
Bytes packageIn(const Kind& k, const std::string& home)
{
    Bytes b = pkgTestRead(home + k.output + (k.folder ? "/Contents/package.VTP" : ""));
    if (k.platformFlag == 10 && !k.vtpOnly) {
        const int64_t at = pkgFindPayloadMarkerInMemory(b.data(), b.size());
        if (at < 0) return {};
        b.erase(b.begin(), b.begin() + at);
    }
    return b;
}

// One test for each output, so that they can run side by side.
class UnwrapEveryFault : public UnwrapFaults, public ::testing::WithParamInterface<size_t> {};

TEST_P(UnwrapEveryFault, EveryFailedFileCallEndsInItsAlertOrAWholeOutput)
{
    const Kind& k = kKinds[GetParam()];
    const Bytes program = wrapped(k.macPayload);
    {
        SCOPED_TRACE(k.what);
        // The whole work once without a fault: what a finished run leaves.
        std::string exe = prepare(k, program);
        const Tree before = withoutWorkingNames(snapshot(home), k.output);
        IoFaultRun clean = ioFaultRunClean([&] { return runWorker(k, exe); });
        ASSERT_TRUE(clean.returned && clean.result == 1) << ioFaultDescribe(clean) << " " << sSeen->alert;
        EXPECT_EQ(clean.leakedDescriptors, 0);
        const Tree done = snapshot(home);
        ASSERT_TRUE(packageIn(k, home) == package);
        for (const auto& [path, what] : before)
            if (path.compare(0, strlen(k.output), k.output) != 0) {
                ASSERT_EQ(done.count(path), 1u) << path;
                EXPECT_EQ(done.at(path), what) << path;
            }
        ASSERT_EQ(done.count(std::string(k.output) + ".tmp"), 0u);

        IoFaultLoop loop;
        loop.reset = [&] { exe = prepare(k, program); };
        loop.op = [&] { return runWorker(k, exe); };
        loop.judge = [&](const IoFaultRun& run) {
            const std::string at = ioFaultDescribe(run) + " [" + sSeen->alert + "]";
            const Tree now = snapshot(home);
            const std::string exeName = exe.substr(home.size());
            if (now.count(exeName) == 0 || now.at(exeName) != before.at(exeName)) keptExe.clear();
            if (!run.fired) {
                EXPECT_TRUE(run.returned && run.result == 1) << at;
                EXPECT_EQ(difference(now, done), "") << at;
                return !HasFailure();
            }
            if (run.returned) {
                // A failure the work may shrug off (closing what it only
                // read, a read that comes up short and is tried again,
                // removing the earlier output once the new one is in
                // place): then the output is whole. A write that failed
                // never counts as done.
                EXPECT_FALSE(isWritingCall(run.call)) << at << ": a failed write said finished";
                EXPECT_EQ(run.result, 1) << at << ": returned without finishing";
                EXPECT_EQ(run.leakedDescriptors, 0) << at;
                EXPECT_EQ(difference(withoutWorkingNames(now, k.output), withoutWorkingNames(done, k.output)), "")
                    << at << ": said finished";
                return !HasFailure();
            }
            EXPECT_TRUE(run.exited && run.status == 0) << at;
            EXPECT_NE(sSeen->alert[0], 0) << at << ": ended without an alert";
            EXPECT_EQ(sSeen->openBeyondStart, 0) << at;
            std::string lost = difference(withoutWorkingNames(now, k.output), before);
            // With every later call failing, putting an earlier output
            // back from where it was set aside may fail too: it must be
            // there whole.
            if (run.plan.kind == IO_FAULT_FAIL_ON && difference(asideRestored(now, k.output), before).empty())
                lost.clear();
            EXPECT_EQ(lost, "") << at;
            return !HasFailure();
        };
        for (IoFaultKind fault : {IO_FAULT_FAIL, IO_FAULT_FAIL_ON}) {
            // The loop met calls of every part of the work, not only the first.
            EXPECT_GT(ioFaultEveryCall(fault, loop), 40) << (fault == IO_FAULT_FAIL ? "FAIL" : "FAIL_ON");
            if (HasFailure()) return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, UnwrapEveryFault, ::testing::Range((size_t)0, sizeof kKinds / sizeof kKinds[0]),
                         [](const auto& info) {
                             std::string name = kKinds[info.param].what;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

TEST_F(UnwrapFaults, PieceShorterThanItsTableIsRefusedBeforeAnyOutput)
{
    const Bytes mac = wrapped(true), windows = wrapped(false);
    for (const Kind& k : kKinds) {
        const Bytes& good = k.macPayload ? mac : windows;
        const int64_t start = pkgFindPayloadMarkerInMemory(good.data(), good.size());
        ASSERT_GT(start, 0);
        for (int piece = 0; piece < (k.macPayload ? 6 : 5); piece++) {
            SCOPED_TRACE(std::string(k.what) + ", piece " + std::to_string(piece));
            // The piece's last byte gone, the rest of the file as it was.
            int64_t end = start + WRAP_HEAD_LEN;
            for (int p = 0; p <= piece; p++) end += pkgGetBE32(good.data() + start + 10 + 4 * p);
            Bytes cut = good;
            cut.erase(cut.begin() + (end - 1));
            keptExe.clear();
            const std::string exe = prepare(k, cut);
            const Tree before = snapshot(home);
            IoFaultRun run = ioFaultRunClean([&] { return runWorker(k, exe); });
            ASSERT_TRUE(run.exited && !run.returned) << ioFaultDescribe(run);
            EXPECT_STREQ(sSeen->alert, "Bad File Format\tUnwrap Error 007t");
            EXPECT_EQ(difference(snapshot(home), before), "");
        }
    }
}

// The two small files the outputs hold besides the pieces: each writer
// answers -1 for any failed call, the close of the file included (a full disk
// shows there first), and leaves no descriptor open.
TEST(UnwrapWriters, EachFailedFileCallIsAnswered)
{
    const std::string dir = demoTestDir("unwrap_writers");
    const std::string path = dir + "/out";
    Bytes marker(PAYLOAD_MARKER_LEN);
    pkgBuildPayloadMarker(marker.data());
    struct Writer {
        const char* what;
        int (*write)(const char*);
        Bytes before, after;   // the file before, and once written
    } writers[] = {
        {"property list", writeBundleInfoPlist, {1, 2}, {}},
        {"marker behind the presenter", appendPayloadMarker, {'K', 'R', 'X'}, cat({{'K', 'R', 'X'}, marker})},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.what);
        IoFaultLoop loop;
        loop.reset = [&] { pkgTestWrite(path, w.before); };
        loop.op = [&] { return w.write(path.c_str()); };
        // It only answers: no fork for a failing call.
        loop.inProcess = true;
        loop.judge = [&](const IoFaultRun& run) {
            EXPECT_TRUE(run.returned) << ioFaultDescribe(run);
            EXPECT_EQ(run.leakedDescriptors, 0) << ioFaultDescribe(run);
            if (!run.fired) {
                EXPECT_EQ(run.result, 0);
                if (!w.after.empty()) {
                    EXPECT_TRUE(pkgTestRead(path) == w.after);
                }
            } else {
                EXPECT_EQ(run.result, -1) << ioFaultDescribe(run);
            }
            return true;
        };
        for (IoFaultKind fault : {IO_FAULT_FAIL, IO_FAULT_FAIL_ON}) EXPECT_GT(ioFaultEveryCall(fault, loop), 2);
    }
}

}  // namespace
