// Something at a new demo's staging path that the editor did not make (a
// folder of notes, a whole demo without the editor's mark) may be the
// author's: a copy, paste, cut, combine or a capture being named to that name
// refuses the name, or ends by its fatal alert, and never removes it, nor
// does the start-up after it.
#include "crash_fixture.h"

using namespace libtest;

namespace {

class AuthorsStaging : public CrashTest {};

TEST_F(AuthorsStaging, IsNeverRemovedByAnOperationToItsName)
{
    const struct {
        const char* row;
        const char* target;   // the name the operation makes
        const char* alert;    // its refusal; nullptr: its fatal alert ends the program
    } cases[] = {
        {"Copy", "Copy", "Demo Exists\tA Demo of the same name already exists\n"},
        {"Paste", "Pasted", "bad name\tcannot create 'Pasted'\n"},
        {"Cut", "Section", nullptr},
        {"Combine", "Both", nullptr},
        {"NameCapture", "Named", nullptr},
    };
    for (const auto& c : cases) {
        for (bool wholeDemo : {false, true}) {
            SCOPED_TRACE(std::string(c.row) + (wholeDemo ? " whole unmarked demo" : " notes"));
            for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
            fs::create_directories(dir + "/Demos");
            const CrashRow r = row(c.row);
            ignoredPaths = r.ignored;
            r.setup();
            const std::string part = demoDir(c.target) + ".part";
            if (wholeDemo) {
                makeDemo(c.target, 3, 32, 24, 77);
                fs::rename(demoDir(c.target), part);
            } else {
                fs::create_directories(part);
                std::ofstream(part + "/notes.txt") << "the author's notes";
            }
            const Tree was = tree();
            const auto listed = listedDemos();
            r.prepare();
            const size_t mark = alertLogText().size();
            IoFaultRun run = ioFaultRunClean(r.op);
            if (c.alert) {
                EXPECT_TRUE(run.returned && run.result != r.success) << ioFaultDescribe(run);
                EXPECT_EQ(alertLogText().substr(mark), c.alert);
            } else {
                EXPECT_TRUE(run.exited && !run.returned) << ioFaultDescribe(run);
                EXPECT_NE(alertLogText().substr(mark), "");
            }
            libRemoveLeftovers();
            EXPECT_EQ(tree(), was) << treeDiff(tree(), was);
            EXPECT_EQ(listedDemos(), listed);
            EXPECT_FALSE(exists(demoDir(c.target)));
        }
    }
}

}  // namespace
