// The start-up when its records cannot be read: with any file call of the
// listing and the repair failing, a record left over is always said, and no
// demo it may name is opened that session; a record it can read is repaired.
#include "crash_fixture.h"
#include "editor/library/recover.h"
#include "engine/own_record.h"

using namespace libtest;

namespace {

class RecordsUnreadable : public CrashTest {};

TEST_F(RecordsUnreadable, ARecordNeverReadIsSaidAndItsDemosAreNotOpened)
{
    makeDemo("Keep", 3, 32, 24, 11);
    makeDemo("Other", 3, 32, 24, 12);
    // An import of Keep that ended before it made anything.
    OwnRecord r;
    const char* keys[] = {"Keep"};
    ASSERT_EQ(ownRecordBegin(&r, gDemoFilePath, OWN_OP_IMPORT, keys), 1);
    char file[2 * OWN_FOLDER_BYTES];
    ASSERT_TRUE(ownRecordFile(&r, file, sizeof file));
    std::ifstream in(file, std::ios::binary);
    const std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(record.empty());

    size_t mark = 0;
    IoFaultLoop loop;
    loop.inProcess = true;
    loop.reset = [&] {
        std::ofstream(file, std::ios::binary) << record;
        mark = alertLogText().size();
    };
    loop.op = [] {
        libFinishRecords();
        return 0;
    };
    loop.judge = [&](const IoFaultRun& run) {
        const std::string what = ioFaultDescribe(run);
        const std::string said = alertLogText().substr(mark);
        const std::set<std::string> listed = listedDemos();
        if (fs::exists(file)) {
            EXPECT_EQ(said.rfind("Demos Not Repaired\t", 0), 0u) << what << ": the record stays, and said \"" << said << "\"";
            EXPECT_EQ(listed.count("Keep"), 0u) << what;
        } else {
            EXPECT_EQ(said, "") << what;
            EXPECT_EQ(listed, (std::set<std::string>{"Keep", "Other"})) << what;
        }
        return !HasFailure();
    };
    for (IoFaultKind kind : {IO_FAULT_FAIL, IO_FAULT_FAIL_ON}) ioFaultEveryCall(kind, loop);
}

}  // namespace
