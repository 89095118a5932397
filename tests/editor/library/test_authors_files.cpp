// Files of the author's whose names look like something the editor leaves
// part way (another name's demo files in a folder, a data file's temporary,
// a folder named like a delete's) stay byte for byte: through the start-up,
// and through a rename, a delete or a save of another demo and the start-up
// after it. Only what a record lists is ever the editor's.
#include "crash_fixture.h"

using namespace libtest;

namespace {

class AuthorsFiles : public CrashTest {};

TEST_F(AuthorsFiles, SurviveTheStartUpAndTheOperationsOfOtherDemos)
{
    // Paths under the working folder; a trailing '/' is a folder.
    const struct {
        const char* what;
        std::vector<std::string> entries;
    } plants[] = {
        // A copy made in a file manager: the folder renamed, its files not.
        {"copy in a file manager",
         {"Demos/Intro copy/", "Demos/Intro copy/Intro.DMR", "Demos/Intro copy/Intro.DMW",
          "Demos/Intro copy/Intro.DMD"}},
        // A data file of another name kept beside a demo missing its own.
        {"a backup data file", {"Demos/Z/", "Demos/Z/Z.DMR", "Demos/Z/Z.DMW", "Demos/Z/backup.DMD"}},
        {"notes named like a save's temporary",
         {"Demos/keep/", "Demos/keep/keep.DMR", "Demos/keep/keep.DMW", "Demos/keep/keep.DMD",
          "Demos/keep/keep.DMD.tmp"}},
        {"a folder named like a delete's", {"Demos/.del_123_tmp/", "Demos/.del_123_tmp/notes.txt"}},
    };
    for (const auto& p : plants) {
        for (const char* op : {"", "Rename", "Delete", "SaveDataFile"}) {
            SCOPED_TRACE(std::string(p.what) + " / " + (op[0] ? op : "start-up"));
            for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
            fs::create_directories(dir + "/Demos");
            CrashRow r;
            if (op[0]) {
                r = row(op);
                ignoredPaths = r.ignored;
                r.setup();
            }
            for (const std::string& e : p.entries) {
                if (e.back() == '/')
                    fs::create_directories(dir + "/" + e);
                else
                    std::ofstream(dir + "/" + e, std::ios::binary) << "the author's " << e;
            }
            const Tree was = tree();
            auto expectPlanted = [&](const char* when) {
                const Tree now = tree();
                for (const std::string& e : p.entries)
                    EXPECT_TRUE(now.count(e) && now.at(e) == was.at(e)) << when << ": " << e;
                // Nothing added in the planted folders either.
                for (const auto& [path, bytes] : now)
                    if (path.rfind(p.entries[0], 0) == 0)
                        EXPECT_TRUE(was.count(path)) << when << ": +" << path;
            };
            if (op[0]) {
                r.prepare();
                IoFaultRun run = ioFaultRunChild(LONG_MAX, IO_FAULT_FAIL, r.op);
                EXPECT_TRUE(run.returned && run.result == r.success) << ioFaultDescribe(0, run);
                expectPlanted("after the operation");
            }
            libRemoveLeftovers();
            expectPlanted("after the start-up");
            if (HasFailure()) return;
        }
    }
}

}  // namespace
