// Each operation that changes the demo folder, ended as a kill would end it
// before its 1st, 2nd, ... file call until it completes: after the next
// start-up's clean-up every demo is listed under exactly one name with its
// bytes, the operation is done or not done, and nothing else is left. The
// clean-up itself, ended at every step over leftovers of every kind, is
// finished by the next one.
#include "crash_fixture.h"

using namespace libtest;

namespace {

class KillEveryStep : public CrashTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(KillEveryStep, TheNextStartUpFindsItDoneOrNotDone)
{
    killAtEveryStep(row(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Operations, KillEveryStep,
                         ::testing::Values("Copy", "Paste", "Cut", "Combine", "Rename", "Delete",
                                           "SaveDataFile", "NameCapture", "StartUpCleanUp"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
namespace {
TEST_F(KillEveryStep, ZZTiming)
{
    CrashRow r = row("Delete");
    references(r);
    auto now = [] { struct timespec t; clock_gettime(CLOCK_MONOTONIC, &t); return t.tv_sec + t.tv_nsec / 1e9; };
    double t0 = now();
    for (int i = 0; i < 20; i++) ioFaultRunClean([] { return 0; });
    double t1 = now();
    for (int i = 0; i < 20; i++) restoreTree(dir, before);
    double t2 = now();
    for (int i = 0; i < 20; i++) r.prepare();
    double t3 = now();
    for (int i = 0; i < 20; i++) { libRemoveLeftovers(); tree(); listedDemos(); }
    double t4 = now();
    fprintf(stderr, "ZZ fork %.1fms restore %.1fms prepare %.1fms judge %.1fms\n", (t1-t0)*50, (t2-t1)*50, (t3-t2)*50, (t4-t3)*50);
    FILE* f = fopen("/proc/self/status", "r"); char line[256]; while (fgets(line, sizeof line, f)) if (!strncmp(line, "VmRSS", 5)) fprintf(stderr, "ZZ %s", line); fclose(f);
}
}
