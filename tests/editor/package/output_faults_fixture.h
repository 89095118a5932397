// The fixture of the file-call fault tests of the packaging and export
// workers: a small demo with an author's file beside it, a table entry per
// kind of output, and the loop that runs the worker once for each of its
// file calls with that call failing (then with every later call failing
// too, as on a disk that has died). Each run must end in an alert or an
// error code or in the complete output; an output under its real name is
// either the earlier one or whole; nothing of the author's is touched; no
// descriptor stays open when the worker returns.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "editor/package/export_png_screen.h"
#include "editor/package/guide_screens.h"
#include "editor/package/html5_screens.h"
#include "editor/package/package_screens.h"
#include "editor/package/simscript_screens.h"
#include "editor/package/tolvex.h"
#include "engine/demo_model.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/row_pool.h"
#include "engine/pkg/wrapped_file.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/demo_writer.h"
#include "support/io_faults.h"
#include "support/package_screen_test.h"
#include "support/pkg_support.h"

namespace fs = std::filesystem;

namespace outfaults {

typedef std::vector<unsigned char> Bytes;
typedef std::map<std::string, Bytes> Tree;

const char kPackage[] = "Trip Demo";
const Bytes kOld = {'o', 'l', 'd'};

// What a worker run in the child came to: the output is complete, an alert
// said why not, or (a defect) it stopped without a word.
enum { DONE = 0, ALERTED = 1, SILENT = 2 };

void resetWorkerState()
{
    gPackageStepNumber = 0;
    gProgressDecaPercent = 0;
    gBackgroundThreadKillFlag = 0;
    gpal_AlertHeader[0] = 0;
}

int outcome(bool done)
{
    if (gpal_AlertHeader[0] != 0) return ALERTED;
    if (done) return DONE;
    // A refusal leaves its negative code for the polling screen.
    return gProgressDecaPercent < 0 ? (int)gProgressDecaPercent : SILENT;
}

bool prepared()
{
    return gPackageStepNumber == 3 && gProgressDecaPercent == 1000;
}

// Step 1 of a package, its preparation (the temporary pieces beside the
// demo); the Tolvex writer and the page start from it too.
int prepareStandard(int kind)
{
    resetWorkerState();
    gPlayerFlags[20] = kind;
    gEdSizes[7] = kind == 2 ? 1 : 2;
    doStandardPackage();
    return prepared() ? (int)DONE : outcome(false);
}

// Step 2, the wrapped files, from a preparation that completed.
int finishPackage()
{
    if (!prepared()) return outcome(false);
    finishStandardPackage();
    return outcome(gPackageStepNumber == 5 && gProgressDecaPercent == 1000);
}

int writeTolvex()
{
    if (!prepared()) return outcome(false);
    gProgressDecaPercent = 0;
    writeTolvexFrames();
    return outcome(gProgressDecaPercent == 1000);
}

// The page's worker removes the preparation's pieces, prepared or not.
int finishHtml5()
{
    finishHTML5v3Package();
    return outcome(gPackageStepNumber == 4 && gProgressDecaPercent == 1000);
}

int prepareForStandard() { return prepareStandard(0); }
int prepareForKeynote() { return prepareStandard(2); }
// The Tolvex script and the page keep the kind of package the screen was
// last set to.
int prepareAsSet()
{
    resetWorkerState();
    doStandardPackage();
    return prepared() ? (int)DONE : outcome(false);
}

int runStandard()
{
    prepareForStandard();
    return finishPackage();
}

int runKeynote()
{
    prepareForKeynote();
    return finishPackage();
}

int runTolvex()
{
    prepareAsSet();
    return writeTolvex();
}

int runFullSim()
{
    resetWorkerState();
    exportFullSim1();
    return outcome(gProgressDecaPercent == 1000);
}

int runHtml5()
{
    resetWorkerState();
    doHTML5v3_Package();
    return outcome(gPackageStepNumber == 4 && gProgressDecaPercent == 1000);
}

// The guide's folders are made by the start screen's button and the
// guide screen's OK, which do not check them: the worker's open does.
int runGuide()
{
    resetWorkerState();
    std::string guides = std::string(gPathToFiles) + "Demo_Guides";
    pal_FindOrCreateDirectory(guides.c_str());
    pal_FindOrCreateDirectory((guides + "/" + kPackage).c_str());
    doCreateGuide();
    return outcome(gProgressDecaPercent == 1000);
}

int idleHandler(PalEvent*, char*)
{
    return 1;
}

// The export screen empties the export folder as it opens; its OK starts
// the worker, run here on this thread.
int openPngExport()
{
    resetWorkerState();
    pal_SetNewEventHandler(exportDemoHandler);
    return gpal_AlertHeader[0] != 0 ? (int)ALERTED : (int)DONE;
}

int exportPngs()
{
    if (gpal_AlertHeader[0] != 0) return ALERTED;
    doExportDemo();
    return outcome(gProgressDecaPercent == 1000);
}

int runPngExport()
{
    openPngExport();
    return exportPngs();
}

const char* const kTempPieces[] = {"tmpHeadDat.tmp", "tmpLinesDat.tmp", "tmpStackDat.tmp", "tmpStackCompr.tmp",
                                   "tmpFlowDat.tmp"};

struct Kind {
    const char* name;
    int (*run)();
    const char* outFolder;  // the output folder under the working folder; "" = the demo's folder
    std::vector<std::string> outputs;  // file names in it
    bool seedOld;           // an earlier output lies there before the run
    bool together;          // the outputs belong together: new ones only all at once
    // For a run that is a preparation and then a second step (run is the
    // two in turn; the second takes a preparation that refused too): the
    // loop fails the preparation's calls over whole runs, and the second
    // step's from one preparation made here. The preparation answers DONE
    // when the second step is to go on as after a clean one.
    int (*prepare)() = nullptr;
    int (*second)() = nullptr;
};

// A run whose preparation completed before its n-th call, stopped there:
// the calls after it are the second step's.
const int PREPARED = 3;

// One test of a table of kinds: a kind, a way of failing (one call, or
// every call from it on) and, for a kind with a preparation, which of its
// two steps has its calls failed; so that they can run side by side.
struct Row {
    size_t kind;
    IoFaultKind fault;
    int step;
};

std::vector<Row> rowsOf(const std::vector<Kind>& kinds)
{
    std::vector<Row> rows;
    for (size_t k = 0; k < kinds.size(); k++)
        for (IoFaultKind fault : {IO_FAULT_FAIL, IO_FAULT_FAIL_ON})
            for (int step = 0; step < (kinds[k].prepare ? 2 : 1); step++) rows.push_back({k, fault, step});
    return rows;
}

std::string rowName(const std::vector<Kind>& kinds, const Row& row)
{
    std::string name = kinds[row.kind].name;
    for (char& c : name)
        if (c == ' ') c = '_';
    name += row.fault == IO_FAULT_FAIL ? "_fail" : "_fail_on";
    if (kinds[row.kind].prepare) name += row.step == 0 ? "_preparation" : "_second_step";
    return name;
}

class OutputFaults : public PackageScreenTest {
protected:
    OutputFaults() : PackageScreenTest("outfaults") {}
    WrittenDemo d;
    Tree base;                       // the working folder's files before every run
    std::set<std::string> baseDirs;  // and its folders
    std::map<std::string, unsigned> refModes;  // permissions of the clean run's outputs

    static unsigned modeOf(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? (unsigned)(st.st_mode & 0777) : 0u;
    }

    void SetUp() override
    {
        PackageScreenTest::SetUp();
        DemoWriterOptions opt;
        // Three frames, but a row stack larger than half of the Tolvex
        // writer's copy chunk, so that a short read of it is a short copy.
        opt.frames = 3;
        opt.width = 128;
        opt.height = 96;
        ASSERT_TRUE(demoWrite(dir, "Trip", opt, &d));
        // The header carries the branding file whole; nothing here shows
        // the splash, and a small one keeps each of the many runs short.
        Bytes jdt(2000);
        for (size_t k = 0; k < jdt.size(); k++) jdt[k] = (unsigned char)(k * 7);
        ASSERT_TRUE(pkgTestWrite(dir + "/zVantorileSystemFiles/JDT", jdt));
        snprintf(gPackageName, sizeof gPackageName, "%s", kPackage);
        snprintf(gPackageNotes, sizeof gPackageNotes, "Notes\nfor the splash");
        // The page takes its title from the name field of the screen.
        pal_TestAttachHandler(900, 600, idleHandler);
        // The export screen once here, so that the fonts it draws with stay
        // loaded in this process and not in each run's.
        pal_SetNewEventHandler(exportDemoHandler);
        pal_SetNewEventHandler(idleHandler);
        const PalRect r = {320, 179, 345, 18};
        pal_MarkTextEditRect("PackageNameEditBox", &r, kPackage, 49, 0xFFFFFF);
    }

    std::string folderOf(const Kind& k)
    {
        if (k.outFolder[0] == 0) return d.folder;
        std::string f = dir + "/" + k.outFolder;
        return f.back() == '/' ? f : f + "/";
    }

    Tree readTree()
    {
        Tree t;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            const std::string p = e.path().string();
            if (e.path().filename() == "alerts.log") continue;
            t[p] = pkgTestRead(p);
        }
        return t;
    }

    std::set<std::string> readDirs()
    {
        std::set<std::string> dirs;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_directory()) dirs.insert(e.path().string());
        return dirs;
    }

    // The working folder as the run before found it: what the run added is
    // taken away (folders too, so that every run makes the same calls), what
    // it changed is put back.
    void restore() { restoreTo(base, baseDirs); }

    void restoreTo(const Tree& files, const std::set<std::string>& dirs)
    {
        for (const std::string& d : readDirs())
            if (dirs.count(d) == 0) fs::remove_all(d);
        Tree now = readTree();
        for (const auto& f : now)
            if (files.count(f.first) == 0) fs::remove(f.first);
        for (const auto& f : files) {
            auto it = now.find(f.first);
            if (it == now.end() || it->second != f.second) {
                ASSERT_TRUE(pkgTestWrite(f.first, f.second));
            }
        }
        pkgTestUseAlertLog(dir);
        // Each run's child is forked right after this.
        ioFaultDropFreed();
    }

    // The author's own file beside the output, and the earlier output.
    void seed(const Kind& k)
    {
        fs::remove_all(dir + "/Demo_Packages");
        fs::remove_all(dir + "/Demo_Keynotes");
        fs::remove_all(dir + "/Demo_Guides");
        fs::remove_all(d.folder + "export");
        for (const char* t : {"DemoFlow.txt", "DemoStack.qtk", "FullSimGen.txt"}) fs::remove(d.folder + t);
        const std::string out = folderOf(k);
        ASSERT_TRUE(pkgTestWrite(d.folder + "author notes.txt", {'m', 'i', 'n', 'e'}));
        // Without an earlier output the worker makes the output folder too.
        if (k.seedOld) {
            fs::create_directories(out);
            ASSERT_TRUE(pkgTestWrite(out + "author notes.txt", {'m', 'i', 'n', 'e'}));
            for (const std::string& o : k.outputs) ASSERT_TRUE(pkgTestWrite(out + o, kOld));
        }
        base = readTree();
        baseDirs = readDirs();
    }

    static bool isTempPiece(const std::string& path)
    {
        const std::string name = fs::path(path).filename().string();
        for (const char* t : kTempPieces)
            if (name == t) return true;
        return false;
    }

    // Run n of the loop against the reference outputs.
    void check(const Kind& k, long n, IoFaultKind fault, const IoFaultRun& run, const std::map<std::string, Bytes>& ref)
    {
        const std::string what = ioFaultDescribe(n, run) + (fault == IO_FAULT_FAIL ? " [fail]" : " [fail on]");
        SCOPED_TRACE(what);
        EXPECT_FALSE(run.killed);
        const bool done = run.returned && run.result == DONE;
        if (run.returned) {
            EXPECT_NE(run.result, (int)SILENT) << "the work stopped without saying why";
            EXPECT_EQ(run.leakedDescriptors, 0);
        } else {
            EXPECT_TRUE(run.exited);
            EXPECT_EQ(run.status, 0);
            // One failing call: the alert that ends the program is logged.
            if (fault == IO_FAULT_FAIL) {
                EXPECT_FALSE(pkgTestAlerts().empty()) << "ended without an alert";
            }
        }
        if (done && fault == IO_FAULT_FAIL) {
            EXPECT_TRUE(pkgTestAlerts().empty());
        }

        const std::string out = folderOf(k);
        Tree now = readTree();
        std::set<std::string> outputs;
        int fresh = 0;
        for (const std::string& o : k.outputs) {
            const std::string p = out + o;
            outputs.insert(p);
            auto it = now.find(p);
            const Bytes& want = ref.at(p);
            // A new output is whole and, like the clean run's, runnable
            // where it should be.
            if (it != now.end() && it->second == want) {
                EXPECT_EQ(modeOf(p), refModes.at(p)) << o << " has other permissions";
            }
            if (done) {
                EXPECT_TRUE(it != now.end() && it->second == want) << o << " is not the complete output";
            } else if (it != now.end()) {
                const bool isOld = k.seedOld && it->second == kOld;
                EXPECT_TRUE(isOld || it->second == want) << o << " is left broken under its name";
                if (it->second == want && !isOld) fresh++;
            }
        }
        if (k.together && fault == IO_FAULT_FAIL && fresh > 0) {
            EXPECT_EQ(fresh, (int)k.outputs.size()) << "a new output beside an old one";
        }
        // The next start: what the run left under a record of its own (the
        // Tolvex pair's) is set right, and the outputs are then still the
        // earlier ones or whole new ones.
        tolvexFinishPairs();
        now = readTree();
        fresh = 0;
        for (const std::string& o : k.outputs) {
            auto it = now.find(out + o);
            if (it == now.end()) continue;
            const bool isOld = k.seedOld && it->second == kOld;
            EXPECT_TRUE(isOld || it->second == ref.at(out + o)) << o << " is broken after the next start";
            if (!isOld) fresh++;
        }
        if (k.together && fresh > 0) {
            EXPECT_EQ(fresh, (int)k.outputs.size()) << "a new output beside an old one after the next start";
        }
        for (const auto& f : base) {
            if (outputs.count(f.first)) continue;
            auto it = now.find(f.first);
            EXPECT_TRUE(it != now.end() && it->second == f.second) << f.first << " was changed or removed";
        }
        for (const auto& f : now) {
            if (base.count(f.first) || outputs.count(f.first) || isTempPiece(f.first)) continue;
            // A dead disk takes the clean-up with it, and so does an end
            // inside the copy routine; a single failure that the worker
            // returns from leaves no partial file.
            const bool partial = f.first.size() > 4 &&
                                 (f.first.compare(f.first.size() - 4, 4, ".tmp") == 0 ||
                                  (f.first.size() > 5 && f.first.compare(f.first.size() - 5, 5, ".part") == 0));
            EXPECT_TRUE(partial && (fault == IO_FAULT_FAIL_ON || !run.returned)) << f.first << " is left behind";
        }
    }

    static int failuresSoFar()
    {
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    }

    // Loops n = 1, 2, ... until the work ends before its n-th call; stops
    // at the first wrong run, as later ones would only repeat it. For a
    // kind with a preparation, one test takes the preparation's calls and
    // another the second step's (step 0 or 1); each leaves this process
    // prepared, so one loop for each test.
    void loopOver(const Kind& k, IoFaultKind fault, int step = 0)
    {
        SCOPED_TRACE(k.name);
        seed(k);
        if (HasFatalFailure()) return;
        const IoFaultRun clean = ioFaultRunClean(k.run);
        ASSERT_TRUE(clean.returned) << ioFaultDescribe(clean);
        ASSERT_EQ(clean.result, (int)DONE);
        ASSERT_EQ(clean.leakedDescriptors, 0);
        ASSERT_TRUE(pkgTestAlerts().empty());
        std::map<std::string, Bytes> ref;
        for (const std::string& o : k.outputs) {
            const std::string p = folderOf(k) + o;
            ASSERT_TRUE(pkgTestExists(p)) << p;
            ref[p] = pkgTestRead(p);
            refModes[p] = modeOf(p);
            ASSERT_NE(ref[p], kOld);
        }
        // A short read of the row stack only shows where it is longer than
        // half of the Tolvex writer's copy chunk.
        auto stack = ref.find(d.folder + "DemoStack.qtk");
        if (stack != ref.end()) {
            ASSERT_GT(stack->second.size(), (size_t)TOLVEX_STACK_CHUNK / 2 + 2);
        }
        for (const char* t : kTempPieces) EXPECT_FALSE(pkgTestExists(d.folder + t)) << t;
        IoFaultLoop loop;
        loop.reset = [&] { restore(); };
        loop.op = k.run;
        loop.limit = clean.calls + 5;
        loop.judge = [&](const IoFaultRun& run) {
            if (HasFatalFailure()) return false;
            if (!run.fired) {
                EXPECT_TRUE(run.returned && run.result == DONE) << ioFaultDescribe(run);
                return true;
            }
            const int before = failuresSoFar();
            check(k, run.n, run.plan.kind, run, ref);
            if (failuresSoFar() == before) return true;
            ADD_FAILURE() << k.name << ": stopped at " << ioFaultDescribe(run);
            return false;
        };
        if (k.prepare && step == 0) {
            loopPreparation(k, fault, loop);
        } else if (k.prepare) {
            loopSecondStep(k, fault, loop, clean.calls);
        } else {
            const long end = ioFaultEveryCall(fault, loop);
            if (end != 0) {
                EXPECT_EQ(end, clean.calls + 1);
            }
        }
        restore();
    }

    // The same runs for a kind with a preparation, without making the
    // preparation again for each of the second step's calls. Its own calls
    // fail in whole runs: a run that gets past it unharmed stops there, and
    // the first such run ends the loop.
    void loopPreparation(const Kind& k, IoFaultKind fault, const IoFaultLoop& whole)
    {
        IoFaultLoop first = whole;
        first.op = [&k] {
            const int ready = k.prepare();
            return ready == DONE && !ioFaultFired() ? PREPARED : k.second();
        };
        first.judge = [&](const IoFaultRun& run) {
            if (!run.fired) {
                EXPECT_TRUE(run.returned && run.result == PREPARED) << ioFaultDescribe(run);
                return true;
            }
            return whole.judge(run);
        };
        const long end = ioFaultEveryCall(fault, first);
        if (end == 0) return;
        // The preparation the second step's loop makes here is the runs' one.
        EXPECT_EQ(prepareHere(k, fault), end - 1);
    }

    // The second step's calls, from the one preparation made here and its
    // files: a child forked from here is the run that reached the n-th call
    // after a preparation that met no fault.
    void loopSecondStep(const Kind& k, IoFaultKind fault, const IoFaultLoop& whole, long calls)
    {
        const long prepCalls = prepareHere(k, fault);
        if (prepCalls < 0) return;
        const Tree afterPrep = readTree();
        const std::set<std::string> afterPrepDirs = readDirs();

        IoFaultLoop second = whole;
        second.reset = [&] { restoreTo(afterPrep, afterPrepDirs); };
        second.op = k.second;
        second.limit = calls - prepCalls + 5;
        second.judge = [&](const IoFaultRun& run) {
            // Named by its call in the whole run.
            IoFaultRun inWhole = run;
            inWhole.n += prepCalls;
            return whole.judge(inWhole);
        };
        const long rest = ioFaultEveryCall(fault, second);
        if (rest != 0) {
            EXPECT_EQ(prepCalls + rest, calls + 1);
        }
    }

    // The preparation made in this process over the seeded folder: its
    // calls, or -1 when it did not complete cleanly.
    long prepareHere(const Kind& k, IoFaultKind fault)
    {
        restore();
        IoFaultPlan plan;
        plan.kind = fault;
        const IoFaultRun prep = ioFaultRunHere(IO_FAULT_NEVER, plan, k.prepare);
        EXPECT_FALSE(prep.fired);
        EXPECT_EQ(prep.result, (int)DONE) << "the preparation made here failed";
        EXPECT_EQ(prep.leakedDescriptors, 0);
        EXPECT_TRUE(pkgTestAlerts().empty());
        const bool clean = !prep.fired && prep.result == DONE && prep.leakedDescriptors == 0 && pkgTestAlerts().empty();
        return clean ? prep.calls : -1;
    }
};

}  // namespace outfaults
