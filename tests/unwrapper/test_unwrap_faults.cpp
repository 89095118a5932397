// The unwrapping worker with each of its file calls failed in turn, for each
// output it can write: every run ends either in success with the output
// whole, or in its alert with everything beside the program as it was before
// (the program, the recipient's files, an earlier output of the same name)
// but for the names a record lists, and with no descriptor left open. Ended
// at every call, the next run finishes from the record alone. A payload
// whose piece is shorter than its table says is refused before anything is
// written.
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
#include "engine/own_record.h"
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

// The folder as the unwrapper's next run will leave it before making
// anything: for each whole record of the unwrapper, an earlier output set
// aside stands under the output's name again when that name is free, and
// the record and every other name it lists are gone. Nothing else is read
// as the unwrapper's.
Tree asNextRunSees(Tree t, const std::string& folder)
{
    static OwnRecord found[16];
    const int count = ownRecordList(folder.c_str(), found, 16);
    for (int i = 0; i < count; i++) {
        const UnwrapOutputKind* kind = unwrapOutputKind(found[i].op);
        if (!kind) continue;
        char output[512], temp[512], aside[512], record[512];
        const char* key = found[i].keys[0];
        if (!ownNameText(kind->output, key, nullptr, output, sizeof output) ||
            !ownNameText(kind->temp, key, found[i].id, temp, sizeof temp) ||
            !ownNameText(kind->aside, key, found[i].id, aside, sizeof aside) ||
            !ownNameText(OWN_NAME_RECORD, nullptr, found[i].id, record, sizeof record))
            continue;
        auto under = [](const std::string& path, const std::string& name) {
            return path == name || path.compare(0, name.size() + 1, name + "/") == 0;
        };
        const bool putBack = t.count(aside) && !t.count(output);
        Tree r;
        for (const auto& [path, what] : t) {
            if (putBack && under(path, aside))
                r[output + path.substr(strlen(aside))] = what;
            else if (!under(path, aside) && !under(path, temp) && path != record)
                r[path] = what;
        }
        t = r;
    }
    return t;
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
    OwnOp op;             // its record
    // The stopped run found beside the program had set the earlier output
    // aside and not yet placed its own (else it had placed it and not yet
    // dropped the earlier one).
    bool earlierSetAside;
};

const Kind kKinds[] = {
    {"Mac bundle", true, 20, 0, "Round Trip.app", true, OWN_OP_UNWRAP, true},
    {"Mac package only", true, 20, 1, "Round Trip.VTP", false, OWN_OP_UNWRAP_VTP, false},
    {"Windows presenter", false, 10, 0, "Round Trip.exe", false, OWN_OP_UNWRAP_EXE, true},
};

// A file or a folder holding one, with the given bytes.
void plant(const std::string& path, bool folder, const Bytes& bytes)
{
    if (!folder) {
        pkgTestWrite(path, bytes);
        return;
    }
    fs::create_directories(path + "/Contents");
    pkgTestWrite(path + "/Contents/package.VTP", bytes);
}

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
    // files of their own (among them what carries the unwrapper's working
    // names of older builds: never the unwrapper's), an earlier output of the
    // same name, and what a stopped run left under the names its record
    // lists (a half-built output, an earlier one set aside).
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
        plant(out + ".tmp", k.folder, {3});
        plant(out + ".old", k.folder, {2});
        OwnRecord stopped;
        const char* keys[1] = {"Round Trip"};
        EXPECT_EQ(ownRecordBegin(&stopped, home.c_str(), k.op, keys), 1);
        const UnwrapOutputKind* kind = unwrapOutputKind(k.op);
        char temp[PAL_PATH_MAX], aside[PAL_PATH_MAX];
        EXPECT_TRUE(ownRecordPath(&stopped, kind->temp, 0, temp, sizeof temp));
        EXPECT_TRUE(ownRecordPath(&stopped, kind->aside, 0, aside, sizeof aside));
        plant(temp, k.folder, {5, 5});
        plant(k.earlierSetAside ? aside : out, k.folder, {4, 5, 6});
        if (!k.earlierSetAside) plant(aside, k.folder, {1});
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

    // What the next run does first, from the records alone, after whatever
    // the last one left: the earlier output or the new one, whole, beside
    // the recipient's files, and nothing else.
    void expectNextRunFinishes(const Tree& before, const Tree& done, const std::string& at)
    {
        // It only answers and keeps nothing between calls: run here, no fork.
        EXPECT_EQ(unwrapRecoverAll(home.c_str(), "Round Trip"), 1) << at << ": the next run";
        const Tree after = snapshot(home);
        if (!difference(after, done).empty()) {
            EXPECT_EQ(difference(after, before), "") << at << ": the next run";
        }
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

// One test for each output and way of failing, so that they can run side by
// side: 0 to 2 the outputs with one call failing, 3 to 5 with every call from
// it on, 6 to 8 ended.
class UnwrapEveryFault : public UnwrapFaults, public ::testing::WithParamInterface<size_t> {};

const size_t kKindCount = sizeof kKinds / sizeof kKinds[0];

TEST_P(UnwrapEveryFault, EveryFailedOrEndedRunLeavesTheEarlierOutputOrTheNewOneWhole)
{
    const Kind& k = kKinds[GetParam() % kKindCount];
    const IoFaultKind fault = GetParam() / kKindCount == 0   ? IO_FAULT_FAIL
                              : GetParam() / kKindCount == 1 ? IO_FAULT_FAIL_ON
                                                             : IO_FAULT_END;
    SCOPED_TRACE(k.what);
    const Bytes program = wrapped(k.macPayload);
    // The whole work once without a fault: what a finished run leaves.
    std::string exe = prepare(k, program);
    const Tree before = asNextRunSees(snapshot(home), home);
    IoFaultRun clean = ioFaultRunClean([&] { return runWorker(k, exe); });
    ASSERT_TRUE(clean.returned && clean.result == 1) << ioFaultDescribe(clean) << " " << sSeen->alert;
    EXPECT_EQ(clean.leakedDescriptors, 0);
    const Tree done = snapshot(home);
    ASSERT_TRUE(packageIn(k, home) == package);
    // The author's files, the old working names among them, are as they
    // were; the stopped run's names and record are gone.
    for (const auto& [path, what] : before)
        if (path.compare(0, strlen(k.output), k.output) != 0 || path[strlen(k.output)] == '.') {
            ASSERT_EQ(done.count(path), 1u) << path;
            EXPECT_EQ(done.at(path), what) << path;
        }
    EXPECT_EQ(difference(asNextRunSees(done, home), done), "") << "the finished run left its record";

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
        const Tree seen = asNextRunSees(now, home);
        if (fault == IO_FAULT_END) {
            // Ended as by a power cut or a kill: the next run's start, from
            // the records alone, leaves the earlier output or the new one.
            EXPECT_TRUE(run.killed) << at;
            if (!difference(seen, done).empty()) {
                EXPECT_EQ(difference(seen, before), "") << at;
            }
            expectNextRunFinishes(before, done, at);
            return !HasFailure();
        }
        if (run.returned) {
            // A failure the work may shrug off (closing what it only read, a
            // read that comes up short and is tried again, removing the
            // earlier output once the new one is in place): then the output
            // is whole. A write that failed never counts as done.
            EXPECT_FALSE(isWritingCall(run.call)) << at << ": a failed write said finished";
            EXPECT_EQ(run.result, 1) << at << ": returned without finishing";
            EXPECT_EQ(run.leakedDescriptors, 0) << at;
            EXPECT_EQ(difference(seen, done), "") << at << ": said finished";
        } else {
            EXPECT_TRUE(run.exited && run.status == 0) << at;
            EXPECT_NE(sSeen->alert[0], 0) << at << ": ended without an alert";
            EXPECT_EQ(sSeen->openBeyondStart, 0) << at;
            // The earlier output or the new one, whole; only names a record
            // lists besides.
            if (!difference(seen, done).empty()) {
                EXPECT_EQ(difference(seen, before), "") << at;
            }
        }
        // With every later call failing, the program's own undoing fails as
        // well: the next run finishes it from the record.
        if (fault == IO_FAULT_FAIL_ON) expectNextRunFinishes(before, done, at);
        return !HasFailure();
    };
    // The loop met calls of every part of the work, not only the first.
    EXPECT_GT(ioFaultEveryCall(fault, loop), 40);
}

INSTANTIATE_TEST_SUITE_P(Outputs, UnwrapEveryFault, ::testing::Range((size_t)0, 3 * kKindCount),
                         [](const auto& info) {
                             std::string name = kKinds[info.param % kKindCount].what;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             const size_t way = info.param / kKindCount;
                             return name + (way == 0 ? "_fail" : way == 1 ? "_fail_on" : "_end");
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
