// Combining two demos of one size: the second demo's frames follow the
// first's with numbers, offsets and indices shifted, its recording appended
// byte for byte, notes shared across a mouseover/click pair, and a demo that
// rebuilds to the source pictures. Demos of two sizes, or cropped away from
// the origin, are refused before anything is written.
#include "editor/library/library.h"
#include "library_fixture.h"

using namespace libtest;

namespace {

const int W = 48, H = 36;

class Combine : public LibraryTest {
protected:
    WrittenDemo a, b;

    // A: 10 frames ending on a "Mouseover" frame; B: 5 frames starting with
    // its "Click" frame under the same note, a name with a comma and a note
    // with line ends inside it.
    void makePair()
    {
        a = makeDemo("First", 10, W, H, 11, true);
        gFrameData[9].nameText = demoStoreNewTextValue("Mouseover");
        gFrameData[9].noteText = demoStoreNewTextValue("Click the button");
        ASSERT_EQ(syncFileAndMem(SFAM_SAVE), 1);

        b = makeDemo("Second", 5, W, H, 12, true);
        demoUpdateTextValue((int)gFrameData[0].nameText, "Click");
        gFrameData[0].noteText = demoStoreNewTextValue("Click the button");
        demoUpdateTextValue((int)gFrameData[2].nameText, "Name, with comma");
        gFrameData[3].noteText = demoStoreNewTextValue("line one\r\nline two, and more");
        ASSERT_EQ(syncFileAndMem(SFAM_SAVE), 1);
    }
};

TEST_F(Combine, SecondDemoFollowsTheFirstAndEveryFrameRebuilds)
{
    makePair();
    ASSERT_TRUE(loadDemo("First"));
    std::vector<FrameRecord> framesA(gFrameData, gFrameData + gFrameCount);
    std::vector<InstrRecord> instrA(gInstrData, gInstrData + gInstrCount);
    ASSERT_TRUE(loadDemo("Second"));
    std::vector<FrameRecord> framesB(gFrameData, gFrameData + gFrameCount);
    std::vector<InstrRecord> instrB(gInstrData, gInstrData + gInstrCount);
    std::vector<std::string> namesB, notesB;
    for (const FrameRecord& f : framesB) {
        namesB.push_back(textOf(f.nameText));
        notesB.push_back(textOf(f.noteText));
    }
    const auto folderA = snapshotFolder(demoDir("First"));
    const auto folderB = snapshotFolder(demoDir("Second"));
    const Bytes dmrA = readBytes(a.dmr), dmrB = readBytes(b.dmr);
    const int64_t recordsA = (int64_t)a.rec.offsets.size();

    gPcropCombineProgress[1] = 0;
    combineDemos("First", "Second", "Both", 1);
    EXPECT_STREQ(gCurrDemoName, "Both");
    EXPECT_EQ(gPcropCombineProgress[1], 100);
    EXPECT_EQ(alertLogText(), "");

    // On disk: the recordings back to back, nine equal window lines, and a
    // data file holding what the tables hold.
    Bytes both = dmrA;
    both.insert(both.end(), dmrB.begin(), dmrB.end());
    EXPECT_EQ(readBytes(demoFile("Both", ".DMR")), both);
    std::string nine;
    for (int k = 0; k < 9; k++) nine += "0,0,48,36\r\n";
    EXPECT_EQ(readText(demoFile("Both", ".DMW")), nine);
    EXPECT_FALSE(exists(demoDir("Both") + ".part"));
    ASSERT_TRUE(loadDemo("Both"));
    EXPECT_EQ(demoCheckFolder(dir, "Both"), std::vector<std::string>{});
    EXPECT_EQ(textOf(gHeaderData[0]), "0,0,48,36\r\n");

    ASSERT_EQ(gFrameCount, 15);
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(gFrameData[i].frameNumber, framesA[i].frameNumber);
        EXPECT_EQ(gFrameData[i].recordOffset, framesA[i].recordOffset);
    }
    for (int j = 0; j < 5; j++) {
        const FrameRecord& f = gFrameData[10 + j];
        SCOPED_TRACE(j);
        // Shifted by the first recording's records, not by its frame count.
        EXPECT_EQ(f.frameNumber, framesB[j].frameNumber + recordsA);
        EXPECT_EQ(f.baseOffset, framesB[j].baseOffset + (int64_t)dmrA.size());
        EXPECT_EQ(f.recordOffset, framesB[j].recordOffset + (int64_t)dmrA.size());
        EXPECT_EQ(f.noteX, framesB[j].noteX);
        EXPECT_EQ(f.noteY, framesB[j].noteY);
        std::string name = namesB[j];
        for (char& c : name)
            if (c == ',') c = ' ';
        EXPECT_EQ(textOf(f.nameText), name);
        EXPECT_EQ(f.nameText == 0, namesB[j].empty());
        EXPECT_EQ(textOf(f.noteText), notesB[j]);
    }
    EXPECT_EQ(gFrameData[10].noteText, gFrameData[9].noteText);  // the pair shares its note
    EXPECT_EQ(textOf(gFrameData[13].noteText), "line one\r\nline two, and more");

    ASSERT_EQ(gInstrCount, (int)(instrA.size() + instrB.size()));
    for (size_t k = 0; k < instrA.size(); k++)
        EXPECT_EQ(memcmp(&gInstrData[k], &instrA[k], sizeof(InstrRecord)), 0) << k;
    for (size_t k = 0; k < instrB.size(); k++) {
        const InstrRecord& in = gInstrData[instrA.size() + k];
        EXPECT_EQ(in.frame, instrB[k].frame + 10);
        EXPECT_EQ(in.target, instrB[k].target < 0 ? instrB[k].target : instrB[k].target + 10);
        EXPECT_EQ(in.type, instrB[k].type);
        EXPECT_EQ(in.left, instrB[k].left);
        EXPECT_EQ(in.bottom, instrB[k].bottom);
    }

    const std::string dmr = demoFile("Both", ".DMR");
    for (int i = 0; i < 15; i++) {
        const Bytes& want = i < 10 ? a.rec.pictures[i] : b.rec.pictures[i - 10];
        EXPECT_EQ(rebuildFrame(dmr, i, W, H), want) << "frame " << i;
    }

    // The sources are as they were, beside the staging files left in the second.
    EXPECT_EQ(snapshotFolder(demoDir("First")), folderA);
    auto afterB = snapshotFolder(demoDir("Second"));
    ASSERT_EQ(afterB.size(), folderB.size() + 2);
    EXPECT_TRUE(exists(demoDir("Second") + "/tmpFrameData.txt"));
    EXPECT_TRUE(exists(demoDir("Second") + "/tmpInstrData.txt"));
    // Their lines: the second demo's rows already shifted past the first.
    std::string frameLines, instrLines;
    for (size_t j = 0; j < framesB.size(); j++) {
        const FrameRecord& f = framesB[j];
        std::string name = namesB[j];
        std::replace(name.begin(), name.end(), ',', ' ');
        frameLines += name + "," + std::to_string(f.frameNumber + recordsA) + "," +
                      std::to_string(f.baseOffset + (int64_t)dmrA.size()) + "," +
                      std::to_string(f.recordOffset + (int64_t)dmrA.size()) + "," +
                      std::to_string(notesB[j].size()) + "," + std::to_string(f.noteX) + "," +
                      std::to_string(f.noteY) + "\r\n" + notesB[j] + "\r\n";
    }
    for (const InstrRecord& in : instrB) {
        const int target = in.target < 0 ? in.target : in.target + 10;
        for (int v : {in.frame + 10, target, in.type, in.left, in.top, in.right})
            instrLines += std::to_string(v) + ",";
        instrLines += std::to_string(in.bottom) + "\r\n";
    }
    EXPECT_EQ(readText(demoDir("Second") + "/tmpFrameData.txt"), frameLines);
    EXPECT_EQ(readText(demoDir("Second") + "/tmpInstrData.txt"), instrLines);
    afterB.erase(std::remove_if(afterB.begin(), afterB.end(),
                                [](const auto& e) { return e.first.rfind("tmp", 0) == 0; }),
                 afterB.end());
    EXPECT_EQ(afterB, folderB);
}

// Texts as long as a text slot holds pass through the staging files whole:
// a name and a note of 998 characters, and a note whose 999 bytes in the
// data file carry no terminator (read as the 998 characters a slot holds).
TEST_F(Combine, TextsThatFillTheirSlotCombineWhole)
{
    makePair();
    ASSERT_TRUE(loadDemo("Second"));
    const std::string full(DEMO_TEXT_MAXLEN, 'w');
    gFrameData[1].nameText = demoStoreNewTextValue(full.c_str());
    gFrameData[2].noteText = demoStoreNewTextValue(full.c_str());
    const int64_t unended = demoStoreNewTextValue("to be filled");
    gFrameData[4].noteText = unended;
    ASSERT_EQ(syncFileAndMem(SFAM_SAVE), 1);
    Bytes dmd = readBytes(b.dmd);
    const size_t at = dmd.size() - (size_t)(gHighestUsedTextRec - unended) * 1005 + 6;
    memset(&dmd[at], 'u', 999);
    ASSERT_TRUE(recgenWriteBytes(dmd, b.dmd));

    combineDemos("First", "Second", "Both", 1);
    EXPECT_EQ(alertLogText(), "");
    ASSERT_TRUE(loadDemo("Both"));
    ASSERT_EQ(gFrameCount, 15);
    EXPECT_EQ(textOf(gFrameData[11].nameText), full);
    EXPECT_EQ(textOf(gFrameData[12].noteText), full);
    EXPECT_EQ(textOf(gFrameData[13].noteText), "line one\r\nline two, and more");
    EXPECT_EQ(textOf(gFrameData[14].noteText), std::string(DEMO_TEXT_MAXLEN, 'u'));
}

TEST_F(Combine, DemosOfTwoSizesOrOffTheOriginAreRefusedBeforeAnythingIsWritten)
{
    makeDemo("Wide", 3, W, H, 21, true);
    makeDemo("Narrow", 3, 40, H, 22, true);
    makeDemo("Inset", 3, W, H, 23, false);
    const auto before = snapshotFolder(dir);
    struct {
        const char *first, *second, *code;
    } cases[] = {
        {"Wide", "Narrow", "Unexpected Err cds004b"},
        {"Inset", "Wide", "Unexpected Err cds004a"},
        {"Wide", "Inset", "Unexpected Err cds004b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " + " + c.second);
        size_t mark = alertLogText().size();
        EXPECT_EXIT(combineDemos(c.first, c.second, "Out", 1), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(alertLogText().substr(mark), std::string("Fatal\t") + c.code + "\n");
        EXPECT_FALSE(exists(demoDir("Out")));
        EXPECT_FALSE(exists(demoDir("Out") + ".part"));
    }
    EXPECT_EQ(snapshotFolder(dir), before);
}

TEST_F(Combine, AnExistingDemoOfTheOutputNameIsNeverOverwritten)
{
    makeDemo("First", 3, W, H, 31, true);
    makeDemo("Second", 3, W, H, 32, true);
    makeDemo("Taken", 3, W, H, 33, true);
    const auto taken = snapshotFolder(demoDir("Taken"));
    EXPECT_EXIT(combineDemos("First", "Second", "Taken", 0), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(alertLogText(), "Exiting...\tUnexpected wcd003\n");
    EXPECT_EQ(snapshotFolder(demoDir("Taken")), taken);
}

}  // namespace
