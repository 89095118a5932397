// The demo checker used by every test of an operation on demos: a sound demo
// passes, and each kind of damage is reported.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "engine/demo_model.h"
#include "support/demo_checker.h"
#include "support/demo_writer.h"

namespace {

// A plain substring search over every reported problem, so a test passes whatever else is reported
// beside the expected one. An empty list gives false, which makes undetected damage fail the test.
bool mentions(const std::vector<std::string>& problems, const std::string& word)
{
    for (const std::string& p : problems)
        if (p.find(word) != std::string::npos) return true;
    return false;
}

TEST(DemoChecker, WrittenDemosAreSound)
{
    std::string dir = demoTestDir("chk_ok");
    // The single-frame demo has no later frame to compare with; 2 and 12 add neighbours.
    for (int frames : {1, 2, 12}) {
        WrittenDemo d;
        std::string name = "D" + std::to_string(frames);
        ASSERT_TRUE(demoWriteSmall(dir, name, frames, 33, 21, &d));
        // Comparing with an empty list, rather than testing empty(), makes a failure print the
        // problems themselves.
        EXPECT_EQ(demoCheckFolder(dir, name), std::vector<std::string>{}) << frames;
        EXPECT_EQ(gFrameCount, frames);  // the tables are given back
    }
}

TEST(DemoChecker, EachKindOfDamageIsReported)
{
    std::string dir = demoTestDir("chk_bad");
    // Each damage works on the global tables or the text store in memory, and the word must occur
    // in at least one reported problem.
    struct { const char* what; std::function<void(const WrittenDemo&)> damage; const char* word; } cases[] = {
        {"instruction frame", [](const WrittenDemo&) { gInstrData[0].frame = gFrameCount; }, ": frame"},
        {"instruction target", [](const WrittenDemo&) { gInstrData[1].target = -2; }, "target"},
        {"name slot free", [](const WrittenDemo&) { demoDeleteTextValue((int)gFrameData[0].nameText); }, "not in use"},
        {"note slot outside", [](const WrittenDemo&) { gFrameData[1].noteText = 5; }, "outside the text store"},
        {"crop slot free", [](const WrittenDemo&) { demoDeleteTextValue(gHeaderData[0]); }, "crop"},
        {"record offset off a header", [](const WrittenDemo&) { gFrameData[2].recordOffset += 1; }, "recordOffset"},
        {"base a change record", [](const WrittenDemo& d) {
             // Looks from index 1 for the first record that recIsFull rejects and makes it the
             // base of the frame with the same index. If every record were full, nothing would be
             // damaged and the case would fail for want of a report.
             for (size_t n = 1; n < d.rec.records.size(); n++)
                 if (!recIsFull(&d.rec.records[n], d.rec.width, d.rec.height)) {
                     gFrameData[n].baseOffset = d.rec.offsets[n];
                     return;
                 }
         }, "not a full record"},
        {"base after its frame", [](const WrittenDemo& d) { gFrameData[0].baseOffset = d.rec.offsets[3]; }, "after"},
        {"frame numbers decrease", [](const WrittenDemo&) { std::swap(gFrameData[3], gFrameData[4]); }, "below"},
    };
    // The demo is written anew under the same name for each case, so damage from one case does not
    // reach the next. Its 8 frames cover the highest index used above, frame 4.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        WrittenDemo d;
        ASSERT_TRUE(demoWriteSmall(dir, "Damaged", 8, 30, 20, &d));
        c.damage(d);
        // Must stand between the damage and the check: the damage is in memory only, while the
        // checker gets just a folder and a name.
        ASSERT_EQ(syncFileAndMem(1), 1);
        std::vector<std::string> problems = demoCheckFolder(dir, "Damaged");
        EXPECT_TRUE(mentions(problems, c.word)) << (problems.empty() ? "no problem found" : problems[0]);
    }
}

TEST(DemoChecker, MissingFilesAndBrokenRecordingsAreReported)
{
    std::string dir = demoTestDir("chk_files");
    WrittenDemo d;
    ASSERT_TRUE(demoWriteSmall(dir, "Gone", 4, 30, 20, &d));
    remove(d.dmw.c_str());
    EXPECT_TRUE(mentions(demoCheckFolder(dir, "Gone"), ".DMW is missing"));

    ASSERT_TRUE(demoWriteSmall(dir, "Cut", 4, 30, 20, &d));
    // Dropping just the last byte leaves everything before it intact, so the checker has to notice
    // the short end of the recording.
    std::vector<unsigned char> bytes = d.rec.bytes;
    bytes.resize(bytes.size() - 1);
    ASSERT_TRUE(recgenWriteBytes(bytes, d.dmr));
    EXPECT_TRUE(mentions(demoCheckFolder(dir, "Cut"), "recording unreadable"));
}

}  // namespace
