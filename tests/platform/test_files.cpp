// Folders, file copies, the machine name and worker threads of the platform layer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/pal.h"
#include "support/io_faults.h"
#include "support/unremovable.h"

namespace {

// Checks the platform layer's file, host name and thread calls against the real file system by
// comparing return codes, alert text and the bytes left on disk. Each FilesTest case works inside
// its own temporary folder, which SetUp creates and TearDown deletes, and builds its paths there
// with at(). The free helpers create, read and probe entries without going through the calls under
// test. Copy failures end the process instead of returning, so those cases run the copy in a child
// process or under the fault loop, then read the alert from the log file named by VT_ALERT_LOG.
class FilesTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array
        // and dir can only be taken from it afterwards.
        char tmpl[] = "/tmp/vt_files_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        // Has to come before rm, which could not delete a file that a test had made unremovable.
        testMakeRemovable(dir);
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!system(cmd.c_str());
    }
    std::string at(const std::string& rel) const { return dir + "/" + rel; }
};

bool exists(const std::string& p)
{
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link counts as existing even when its target
    // is gone; stat would follow it.
    return lstat(p.c_str(), &st) == 0;
}

void writeFile(const std::string& p, const std::string& bytes)
{
    // The temporary stream is destroyed at the end of the statement, so the bytes are flushed and
    // the file closed before a test uses it. Existing contents are replaced.
    std::ofstream(p, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, the same as an empty file. The alert log
// checks use this: "" there means that no alert was written.
std::string readFile(const std::string& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void makeDir(const std::string& p)
{
    // A failed ASSERT returns from this helper only; the calling test records the failure and
    // carries on.
    ASSERT_EQ(mkdir(p.c_str(), 0777), 0) << p;
}

TEST_F(FilesTest, FindOrCreateDirectoryReportsWhatItFound)
{
    EXPECT_EQ(pal_FindOrCreateDirectory(at("new").c_str()), 1);
    EXPECT_EQ(pal_FindOrCreateDirectory(at("new").c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(at("new").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Only the last path component is created. A missing parent gives -1 and is not made on the
    // way, which the next check confirms.
    EXPECT_EQ(pal_FindOrCreateDirectory(at("missing/child").c_str()), -1);
    EXPECT_FALSE(exists(at("missing")));
}

TEST_F(FilesTest, DeleteDirectoryCodes)
{
    // A tree: top/a/b/c with files at several depths.
    auto build = [&](const std::string& top) {
        makeDir(top);
        makeDir(top + "/a");
        makeDir(top + "/a/b");
        makeDir(top + "/a/b/c");
        makeDir(top + "/z");
        writeFile(top + "/f", "1");
        writeFile(top + "/a/f", "2");
        writeFile(top + "/a/b/c/f", "3");
    };
    EXPECT_EQ(pal_DeleteDirectory("/", 2), -8);
    EXPECT_EQ(pal_DeleteDirectory("\\", 2), -8);
    // Two separators at the end, of either kind, are refused in both modes tried here, while the
    // single trailing slash used further down is accepted.
    EXPECT_EQ(pal_DeleteDirectory((dir + "//").c_str(), 2), -9);
    EXPECT_EQ(pal_DeleteDirectory((dir + "/\\").c_str(), 0), -9);
    EXPECT_TRUE(exists(dir));

    // Mode 0 removes an empty folder only, touching nothing in a full one.
    makeDir(at("full"));
    writeFile(at("full/keep"), "x");
    EXPECT_EQ(pal_DeleteDirectory(at("full").c_str(), 0), -1);
    EXPECT_EQ(readFile(at("full/keep")), "x");
    makeDir(at("empty"));
    EXPECT_EQ(pal_DeleteDirectory((at("empty") + "/").c_str(), 0), 1);
    EXPECT_FALSE(exists(at("empty")));

    // Mode 1 empties one level; a sub-folder with contents stops it.
    EXPECT_EQ(pal_DeleteDirectory((at("full") + "/").c_str(), 1), 1);
    EXPECT_FALSE(exists(at("full")));
    build(at("deep1"));
    EXPECT_EQ(pal_DeleteDirectory(at("deep1").c_str(), 1), -1);
    // Only the nested file is checked. Whether top-level entries such as f are already gone when
    // the full sub-folder stops the call depends on the order in which the folder is listed.
    EXPECT_TRUE(exists(at("deep1/a/b/c/f")));
    EXPECT_EQ(pal_DeleteDirectory(at("nothing").c_str(), 1), -7);

    // Mode 2 and above: the whole tree.
    build(at("deep2"));
    EXPECT_EQ(pal_DeleteDirectory(at("deep2/").c_str(), 2), 1);
    EXPECT_FALSE(exists(at("deep2")));
    build(at("deep5"));
    EXPECT_EQ(pal_DeleteDirectory(at("deep5").c_str(), 5), 1);
    EXPECT_FALSE(exists(at("deep5")));
    EXPECT_EQ(pal_DeleteDirectory(at("nothing").c_str(), 2), -7);
    EXPECT_TRUE(exists(dir));
}

TEST_F(FilesTest, DeleteDirectoryRejectsPathsBeyondItsBuffer)
{
    // 298 characters fit; a longer path is refused before anything is touched.
    std::string longPath = dir + "/" + std::string(298, 'p');
    // The temporary folder's name has 20 characters, so the string starts at 20 + 1 + 298 = 319
    // and is cut to 299, one more than fits.
    longPath.resize(299);
    EXPECT_LT(pal_DeleteDirectory(longPath.c_str(), 2), 0);
    EXPECT_LT(pal_DeleteDirectory(longPath.c_str(), 0), 0);
    EXPECT_TRUE(exists(dir));

    // Entry names deep in a tree may outgrow any fixed buffer: a clear code, no crash.
    std::string top = at("long");
    makeDir(top);
    std::string p = top;
    std::string name(200, 'n');
    // Builds 25 nested folders with 200-character names, over 5000 characters of path in all. That
    // is more than a system call accepts in one path, so each level is entered with chdir and the
    // next is made by its relative name.
    for (int i = 0; i < 25; i++) {
        ASSERT_EQ(chdir(p.c_str()), 0);
        ASSERT_EQ(mkdir(name.c_str(), 0777), 0);
        p = name;
    }
    // Leaves the tree before deleting, so the working folder of this and later tests is not inside
    // it.
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_LT(pal_DeleteDirectory(top.c_str(), 2), 0);
    EXPECT_TRUE(exists(top));
}

TEST_F(FilesTest, DeleteRemovesLinksWithoutFollowingThem)
{
    makeDir(at("outside"));
    writeFile(at("outside/precious"), "keep");
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        std::string top = at("tree" + std::to_string(mode));
        makeDir(top);
        // Stays empty in mode 1, which can remove an empty sub-folder but stops at one with
        // contents.
        makeDir(top + "/sub");
        ASSERT_EQ(symlink(at("outside").c_str(), (top + "/dirlink").c_str()), 0);
        ASSERT_EQ(symlink(at("outside/precious").c_str(), (top + "/filelink").c_str()), 0);
        // One level deep only for mode 1, which removes entries but never descends.
        if (mode == 2) {
            ASSERT_EQ(symlink(at("outside").c_str(), (top + "/sub/deeplink").c_str()), 0);
        }
        EXPECT_EQ(pal_DeleteDirectory(top.c_str(), mode), 1);
        EXPECT_FALSE(exists(top));
        // Had the delete gone through either link, this file would be missing or changed, although
        // top itself would look correctly removed.
        EXPECT_EQ(readFile(at("outside/precious")), "keep");
    }
    // A link given as the folder itself is not a folder to empty.
    ASSERT_EQ(symlink(at("outside").c_str(), at("toplink").c_str()), 0);
    EXPECT_LT(pal_DeleteDirectory(at("toplink").c_str(), 2), 0);
    EXPECT_LT(pal_DeleteDirectory(at("toplink").c_str(), 1), 0);
    EXPECT_EQ(readFile(at("outside/precious")), "keep");
}

TEST_F(FilesTest, DeleteStopsAtAFileItCannotRemove)
{
    std::string top = at("stuck");
    makeDir(top);
    makeDir(top + "/a");
    makeDir(top + "/a/b");
    writeFile(top + "/a/b/locked", "L");
    writeFile(top + "/a/other", "O");
    if (!testMakeUnremovable(top + "/a/b", top + "/a/b/locked"))
        GTEST_SKIP() << "no way to make an unremovable file on this machine";

    auto started = std::chrono::steady_clock::now();
    int result = pal_DeleteDirectory(top.c_str(), 2);
    EXPECT_LT(result, 0);
    // A guard against a walk that finds the stuck folder again and again,
    // not a measure: generous for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    EXPECT_EQ(readFile(top + "/a/b/locked"), "L");
    // Mode 1 meets the locked file directly, without the descent that mode 2 needed to reach it.
    EXPECT_LT(pal_DeleteDirectory((top + "/a/b").c_str(), 1), 0);
    EXPECT_TRUE(exists(top + "/a/b/locked"));
}

TEST_F(FilesTest, CopyAndAppendWithProgress)
{
    // Three full chunks and a piece of a fourth.
    std::string data(3 * 99996 + 17, '\0');
    // The i / 251 term keeps the pattern from repeating every 256 bytes. Moving by one chunk of
    // 99996 changes each byte by 210 or 211 modulo 256, so a repeated or swapped chunk cannot pass
    // the comparison.
    for (size_t i = 0; i < data.size(); i++)
        data[i] = static_cast<char>(i * 7 + i / 251);
    writeFile(at("src"), data);
    writeFile(at("dst"), "old contents");

    // -5 lies outside 0 to 100, so a progress value that was never written can be told from a real
    // one.
    std::atomic<int> percent{-5};
    pal_CopyOrAppendFile(at("src").c_str(), at("dst").c_str(), 0, &percent);
    EXPECT_EQ(readFile(at("dst")), data);
    EXPECT_EQ(percent.load(), 100);

    writeFile(at("head"), "head:");
    percent = -5;
    pal_CopyOrAppendFile(at("src").c_str(), at("head").c_str(), 1, &percent);
    EXPECT_EQ(readFile(at("head")), "head:" + data);
    EXPECT_EQ(percent.load(), 100);

    // Appending to a file that does not exist creates it, and a null progress pointer is accepted.
    pal_CopyOrAppendFile(at("src").c_str(), at("new").c_str(), 1, nullptr);
    EXPECT_EQ(readFile(at("new")), data);

    writeFile(at("empty"), "");
    percent = -5;
    pal_CopyOrAppendFile(at("empty").c_str(), at("dst").c_str(), 0, &percent);
    EXPECT_EQ(readFile(at("dst")), "");
    // An empty source still empties the destination but reports no progress at all, so a caller
    // waiting for 100 would not see it.
    EXPECT_EQ(percent.load(), -5);
}

TEST_F(FilesTest, CopyOntoTheSameFileIsRefusedAndLeavesItAlone)
{
    const std::string data = "the author's recording";
    writeFile(at("rec"), data);
    makeDir(at("sub"));
    ASSERT_EQ(symlink(at("rec").c_str(), at("link").c_str()), 0);
    // A hard link has a path of its own and nothing to resolve, so comparing path text, even after
    // following links, would not show that it is the same file.
    ASSERT_EQ(link(at("rec").c_str(), at("hard").c_str()), 0);
    // The same path, a spelling through "..", a symbolic and a hard link.
    const std::string others[] = {at("rec"), at("sub/../rec"), at("link"), at("hard")};
    for (const std::string& other : others) {
        for (int append = 0; append <= 1; append++) {
            SCOPED_TRACE(other + (append ? " append" : " copy"));
            std::atomic<int> percent{-5};
            EXPECT_EQ(pal_CopyOrAppendFile(at("rec").c_str(), other.c_str(), append, &percent),
                      PAL_COPY_SAME_FILE);
            // Opening the target for a plain copy would empty the source before it was read, so
            // the contents are checked as well as the code.
            EXPECT_EQ(readFile(at("rec")), data);
            EXPECT_EQ(percent.load(), -5);
        }
    }
    // A copy of the same bytes under another name is no longer the same file.
    writeFile(at("twin"), data);
    EXPECT_EQ(pal_CopyOrAppendFile(at("rec").c_str(), at("twin").c_str(), 1, nullptr), PAL_COPY_DONE);
    EXPECT_EQ(readFile(at("twin")), data + data);
}

TEST_F(FilesTest, CopyProgressStaysInRangeOnLargeFiles)
{
    // 30 MB: position x 100 passes 2^31 halfway, so the progress must be
    // worked out in 64 bits to climb steadily to 100.
    const off_t size = 30L * 1000 * 1000;
    int fd = open(at("big").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Extending the file this way gives 30 MB that read as zeros without writing them.
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);

    // Starts at 0, not -5, because the watcher may sample before the first update and each sample
    // must lie in 0 to 100.
    std::atomic<int> percent{0};
    std::atomic<bool> done{false};
    std::vector<int> seen;
    std::thread watcher([&] {
        while (!done) {
            int p = percent.load();
            // Records changes only. Sampling can miss values in between, so the checks below ask
            // for range and order, not for particular percentages.
            if (seen.empty() || seen.back() != p)
                seen.push_back(p);
            std::this_thread::yield();
        }
    });
    pal_CopyOrAppendFile(at("big").c_str(), at("bigcopy").c_str(), 0, &percent);
    done = true;
    // After the join no other thread touches seen, so it can be read without a lock.
    watcher.join();
    EXPECT_EQ(percent.load(), 100);
    for (size_t i = 0; i < seen.size(); i++) {
        EXPECT_GE(seen[i], 0);
        EXPECT_LE(seen[i], 100);
        if (i > 0) {
            EXPECT_GE(seen[i], seen[i - 1]);
        }
    }
    struct stat st;
    ASSERT_EQ(stat(at("bigcopy").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, size);
}

TEST_F(FilesTest, CopyFailuresAlertAndExit)
{
    writeFile(at("src"), "abc");
    struct Case {
        const char* source;
        const char* destination;
        int append;
        const char* alert;
    } cases[] = {
        {"missing", "dst", 0, "Exiting...\tUnexpected Err PCOAF06"},
        {"src", "nofolder/dst", 0, "Exiting...\tUnexpected Err PCOAF04"},
        {"src", "nofolder/dst", 1, "Exiting...\tUnexpected Err PCOAF02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alert);
        std::string log = at("alerts.log");
        // Each case starts without a log, so the comparison below also proves that exactly one
        // alert line was written.
        unlink(log.c_str());
        std::string source = at(c.source), destination = at(c.destination);
        // The copy runs in a child process because it ends the program on failure, with status 0.
        // exit(3) is reached only if the copy returns, which then fails the status check.
        EXPECT_EXIT(
            {
                setenv("VT_ALERT_LOG", log.c_str(), 1);
                pal_CopyOrAppendFile(source.c_str(), destination.c_str(), c.append, nullptr);
                exit(3);
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(readFile(log), std::string(c.alert) + "\n");
    }
}

// A copy or an append failing at any one of its file calls, or from it on:
// the target holds every byte, or the program ends on its alert. A read
// cut short (which looks like the end of the source) or a start that
// cannot be found again is never a finished copy.
TEST_F(FilesTest, CopyFailingAtEveryCallIsWholeOrSaysSo)
{
    std::string data(2 * 99996 + 5, '\0');
    for (size_t i = 0; i < data.size(); i++)
        data[i] = static_cast<char>(i * 5 + i / 241);
    writeFile(at("src"), data);
    const std::string log = at("alerts.log");
    // Set in the test process itself, unlike in the EXPECT_EXIT tests, so it has to be unset at
    // the end.
    setenv("VT_ALERT_LOG", log.c_str(), 1);
    for (int append : {0, 1}) {
        SCOPED_TRACE(append ? "append" : "copy");
        const std::string head = append ? "head:" : "";
        IoFaultLoop loop;
        loop.reset = [&] {
            writeFile(at("dst"), append ? head : "old contents");
            unlink(log.c_str());
        };
        loop.op = [&] { return pal_CopyOrAppendFile(at("src").c_str(), at("dst").c_str(), append, nullptr); };
        loop.judge = [&](const IoFaultRun& run) {
            const std::string what = ioFaultDescribe(run);
            // Two endings are allowed: a return with the whole content and no alert, or an exit
            // with status 0 and an alert.
            if (run.returned) {
                EXPECT_EQ(run.result, PAL_COPY_DONE) << what;
                // Compared inside EXPECT_TRUE so that a mismatch prints the size, not some 200,000
                // bytes.
                EXPECT_TRUE(readFile(at("dst")) == head + data) << what << ": a copy of "
                                                               << readFile(at("dst")).size() << " bytes";
                EXPECT_EQ(readFile(log), "") << what;
            } else {
                EXPECT_TRUE(run.exited && run.status == 0) << what;
                // rfind with start 0 tests for a prefix. The final digit is left open because it
                // depends on which call failed.
                EXPECT_EQ(readFile(log).rfind("Exiting...\tUnexpected Err PCOAF0", 0), 0u) << what;
            }
            return !HasFailure();
        };
        for (IoFaultKind kind : {IO_FAULT_FAIL, IO_FAULT_FAIL_ON}) ioFaultEveryCall(kind, loop);
    }
    unsetenv("VT_ALERT_LOG");
}

TEST_F(FilesTest, CopyToAFullDeviceIsNotSuccess)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    writeFile(at("src"), std::string(300000, 'x'));
    std::string log = at("alerts.log");
    std::string source = at("src");
    // Linux lets /dev/full be opened but fails writes to it for lack of space, so this reaches the
    // write errors that a missing folder cannot.
    EXPECT_EXIT(
        {
            setenv("VT_ALERT_LOG", log.c_str(), 1);
            pal_CopyOrAppendFile(source.c_str(), "/dev/full", 0, nullptr);
            exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(log), "Exiting...\tUnexpected Err PCOAF04\n");
}

TEST(MachineName, HostNameUpToItsFirstFullStop)
{
    char host[256] = {0};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    std::string expected(host);
    // Without a full stop find returns npos, and substr then keeps the whole name.
    expected = expected.substr(0, expected.find('.'));

    char name[300];
    memset(name, '#', sizeof name);
    pal_GetMachineName(name, sizeof name);
    EXPECT_EQ(std::string(name), expected);

    // At most size - 3 characters, terminated inside the buffer.
    memset(name, '#', sizeof name);
    // Size 4 leaves room for 4 - 3 = 1 character. name[4] is the first byte past that size and
    // must keep its filler; size 3 below leaves only the terminator.
    pal_GetMachineName(name, 4);
    EXPECT_EQ(std::string(name), expected.substr(0, 1));
    EXPECT_EQ(name[4], '#');
    memset(name, '#', sizeof name);
    pal_GetMachineName(name, 3);
    EXPECT_EQ(name[0], 0);
}

// Lives at file scope because the thread functions capture nothing, and is atomic because two
// threads increment it.
std::atomic<int> gThreadRuns{0};

TEST(Threads, BeginThreadRunsTheFunction)
{
    ASSERT_EQ(pal_BeginThread([] { gThreadRuns++; }), 0);
    ASSERT_EQ(pal_BeginThread([] { gThreadRuns++; }), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The threads are not joined here, so the test polls, with a deadline that turns a thread that
    // never runs into a failure, not a hang.
    while (gThreadRuns < 2 && std::chrono::steady_clock::now() < until) {
        pal_ForfeitThreadExecution();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(gThreadRuns.load(), 2);
}

} // namespace
