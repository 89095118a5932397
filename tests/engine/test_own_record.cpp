// Operation records: a record is written only where the names it makes are
// free, is read back only when whole and exactly as written, and anything
// else in the folder, whatever its name, is no record.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/own_record.h"
#include "support/io_faults.h"

namespace {

class OwnRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vt_own_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder = std::string(tmpl) + "/";
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
    std::string read(const std::string& name)
    {
        std::ifstream in(folder + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder + name, std::ios::binary) << text;
    }
    int entries()
    {
        int n = 0;
        if (DIR* d = opendir(folder.c_str())) {
            while (struct dirent* e = readdir(d))
                if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) n++;
            closedir(d);
        }
        return n;
    }
    std::string folder;
};

TEST_F(OwnRecordTest, AWrittenRecordReadsBackWithItsKeysAndNames)
{
    const char* keys[] = {"Intro 2", "Intro"};
    OwnRecord r;
    ASSERT_EQ(ownRecordBegin(&r, folder.c_str(), OWN_OP_COPY, keys), 1);
    char file[2048];
    ASSERT_TRUE(ownRecordFile(&r, file, sizeof file));
    const std::string entry = std::string(file).substr(folder.size());
    const std::string text = read(entry);
    EXPECT_NE(text.find("op copy\n"), std::string::npos);
    EXPECT_NE(text.find("makes Intro 2.part\n"), std::string::npos);

    OwnRecord back;
    ASSERT_EQ(ownRecordRead(folder.c_str(), entry.c_str(), &back), 1);
    EXPECT_EQ(back.op, OWN_OP_COPY);
    EXPECT_STREQ(back.keys[0], "Intro 2");
    EXPECT_STREQ(back.keys[1], "Intro");
    EXPECT_STREQ(back.id, r.id);

    OwnRecord list[4];
    EXPECT_EQ(ownRecordList(folder.c_str(), list, 4), 1);
    ASSERT_EQ(ownRecordEnd(&r), 1);
    EXPECT_NE(access(file, F_OK), 0);
    EXPECT_EQ(ownRecordList(folder.c_str(), list, 4), 0);
}

TEST_F(OwnRecordTest, ANameTheOperationMakesThatIsTakenStopsItBeforeAnythingIsWritten)
{
    ASSERT_EQ(mkdir((folder + "Intro 2.part").c_str(), 0777), 0);
    const char* keys[] = {"Intro 2", "Intro"};
    OwnRecord r;
    EXPECT_EQ(ownRecordBegin(&r, folder.c_str(), OWN_OP_COPY, keys), 0);
    OwnRecord list[4];
    EXPECT_EQ(ownRecordList(folder.c_str(), list, 4), 0);
}

TEST_F(OwnRecordTest, KeysThatCouldLeaveTheFolderAreRefused)
{
    for (const char* bad : {"..", "a/b", "a\nb", ""}) {
        const char* keys[] = {bad};
        OwnRecord r;
        EXPECT_EQ(ownRecordBegin(&r, folder.c_str(), OWN_OP_DELETE, keys), -1) << bad;
    }
}

// Every change to a whole record, and every cut of one, is no record: the
// author's file of a record's name, or a record a power cut left short, is
// never acted on.
TEST_F(OwnRecordTest, OnlyAWholeUnchangedRecordIsOne)
{
    const char* keys[] = {"keep"};
    OwnRecord r;
    ASSERT_EQ(ownRecordBegin(&r, folder.c_str(), OWN_OP_IMPORT, keys), 1);
    char file[2048];
    ASSERT_TRUE(ownRecordFile(&r, file, sizeof file));
    const std::string entry = std::string(file).substr(folder.size());
    const std::string whole = read(entry);
    OwnRecord back;
    for (size_t cut = 0; cut < whole.size(); cut++) {
        write(entry, whole.substr(0, cut));
        EXPECT_EQ(ownRecordRead(folder.c_str(), entry.c_str(), &back), 0) << cut;
    }
    for (size_t at = 0; at < whole.size(); at++) {
        std::string changed = whole;
        changed[at] = changed[at] == 'x' ? 'y' : 'x';
        write(entry, changed);
        EXPECT_EQ(ownRecordRead(folder.c_str(), entry.c_str(), &back), 0) << at;
    }
    write(entry, whole + "\n");
    EXPECT_EQ(ownRecordRead(folder.c_str(), entry.c_str(), &back), 0);
    write(entry, whole);
    EXPECT_EQ(ownRecordRead(folder.c_str(), entry.c_str(), &back), 1);
    // The same text under another record's name is not that record.
    write(".vt-1-2-3.rec", whole);
    EXPECT_EQ(ownRecordRead(folder.c_str(), ".vt-1-2-3.rec", &back), 0);
}

// Ended at every file call, the begin leaves either nothing or the whole
// record; failed at any one, it says so and leaves nothing.
TEST_F(OwnRecordTest, ABeginEndedOrFailedAtAnyCallLeavesTheWholeRecordOrNothing)
{
    IoFaultLoop loop;
    loop.op = [&] {
        const char* keys[] = {"keep"};
        OwnRecord r;
        return ownRecordBegin(&r, folder.c_str(), OWN_OP_SAVE, keys);
    };
    loop.judge = [&](const IoFaultRun& run) {
        const std::string at = ioFaultDescribe(run);
        OwnRecord list[4];
        const int found = ownRecordList(folder.c_str(), list, 4);
        // A look before the exclusive create (which guards the name itself)
        // and the close of what was already synced may fail unnoticed.
        if (run.plan.kind == IO_FAULT_FAIL && run.returned && run.fired && run.call != "fclose" &&
            run.call != "close" && run.call != "lstat") {
            EXPECT_EQ(run.result, -1) << at;
        }
        if (run.returned && run.result == 1) EXPECT_EQ(found, 1) << at;
        if (run.returned && run.result != 1) EXPECT_EQ(found, 0) << at;
        // Whatever the end, the folder holds nothing but whole records.
        EXPECT_EQ(entries(), found) << at;
        std::system(("rm -rf '" + folder + "'* '" + folder + "'.[!.]*").c_str());
        return true;
    };
    for (IoFaultKind kind : {IO_FAULT_END, IO_FAULT_FAIL}) ioFaultEveryCall(kind, loop);
}

// A listing whose reads fail at any call finds the record or says that it
// could not tell; it never answers that there is none, which would leave
// the record's operation half done for a whole session.
TEST_F(OwnRecordTest, AListingThatFailsAtAnyCallNeverMissesARecord)
{
    const char* keys[] = {"keep"};
    OwnRecord r;
    ASSERT_EQ(ownRecordBegin(&r, folder.c_str(), OWN_OP_IMPORT, keys), 1);
    write("notes.txt", "mine");
    IoFaultLoop loop;
    loop.inProcess = true;
    loop.op = [&] {
        OwnRecord list[4];
        return ownRecordList(folder.c_str(), list, 4);
    };
    loop.judge = [&](const IoFaultRun& run) {
        EXPECT_TRUE(run.result == 1 || (run.fired && run.result == -1)) << ioFaultDescribe(run);
        return !HasFailure();
    };
    for (IoFaultKind kind : {IO_FAULT_FAIL, IO_FAULT_FAIL_ON}) ioFaultEveryCall(kind, loop);
}

}  // namespace
