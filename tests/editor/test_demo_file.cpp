// The demo data file: exact layout, save-load-save identity, version 0,
// refusals that leave the tables alone, and the safe save.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "editor/library/recover.h"
#include "engine/demo_model.h"
#include "platform/pal.h"
#include "support/demo_checker.h"
#include "support/demo_writer.h"
#include "support/io_faults.h"
#include "support/recgen.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Appends the low n bytes of v, highest byte first, which is the byte order of the demo data file:
// put(b, 0x123456, 3) adds 12 34 56. Higher bits are dropped, so a negative value gives its two's
// complement bytes, -1 in three bytes being FF FF FF.
void put(Bytes& b, uint64_t v, int n)
{
    for (int i = n - 1; i >= 0; i--) b.push_back((unsigned char)(v >> (8 * i)));
}

// The loads and saves under test find their file through the two globals set here, not through a
// parameter. path spells out the same place, so a test can read or damage the very file
// syncFileAndMem uses, and changing gCurrDemoName alone is enough to point a load at a demo that
// does not exist.
struct DemoFile : ::testing::Test {
    std::string dir, path;
    void SetUp() override
    {
        dir = demoTestDir("dmd");
        snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s/Demos/", dir.c_str());
        snprintf(gCurrDemoName, DEMO_PATH_BYTES, "Sample");
        std::string folder = dir + "/Demos/Sample";
        ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
        path = folder + "/Sample.DMD";
    }
    // Tables with the values that stretch the encodings.
    void fillEdgeValues()
    {
        demoInitDatastores();
        gHeaderCount = 4;
        // Header word 0 is a text slot number, not a plain value: the first text after emptying
        // the store lands in slot 9. The next three texts take slots 10, 11 and 12.
        int header[4] = {demoStoreNewTextValue("10,20,300,200\r\n"), 7, 3, 1};
        memcpy(gHeaderData, header, sizeof header);
        int note = demoStoreNewTextValue("a note");
        demoStoreNewTextValue("freed later");
        demoStoreNewTextValue(std::string(998, 'w').c_str());
        // Frees a slot in the middle, below the text in slot 12. The file must keep the gap, or
        // slot 12 would move down and the slot numbers held by header and frames would point at
        // other texts.
        demoDeleteTextValue(11);
        gFrameCount = 3;
        gFrameData[0] = FrameRecord{0, 0, 0, 0, 0, DEMO_NONE, DEMO_NONE};
        gFrameData[1] = FrameRecord{9, 1, 5000000000LL, 5000123456LL, note, -999, 12};
        // The limits of the field widths: 16777215 is the largest three-byte number and
        // 1099511627775 the largest five-byte one. Signed three-byte values run from -8388607 to
        // 8388608, because the pattern 80 00 00 reads back as the positive number. The offsets of
        // frame 1 lie above 4294967295, so a load that kept 32 bits of them would show.
        gFrameData[2] = FrameRecord{0, 16777215, 1099511627775LL, 1099511627775LL, note, 8388608, -8388607};
        gInstrCount = 3;
        gInstrData[0] = InstrRecord{0, -1, 'L', 1, 2, 3, 4};
        gInstrData[1] = InstrRecord{1, 2, 'K', 0, 0, 0, 0};
        gInstrData[2] = InstrRecord{2, -1, 'T', 8388608, -8388607, -1, 0};
    }
};

// Compares the whole file with bytes put together by hand, so a change of field order or width
// fails here even if save and load still agree with each other.
TEST_F(DemoFile, SaveWritesTheVersion4Layout)
{
    demoInitDatastores();
    gHeaderCount = 2;
    gHeaderData[0] = 9;
    gHeaderData[1] = 0x123456;
    demoStoreNewTextValue("hi");
    gFrameCount = 1;
    gFrameData[0] = FrameRecord{9, 2, 0x0102030405LL, 6, 0, -999, -1};
    gInstrCount = 1;
    gInstrData[0] = InstrRecord{0, -1, 'L', 1, 2, 3, 4};
    testing::internal::CaptureStdout();
    ASSERT_EQ(syncFileAndMem(1), 1);
    std::string trace = testing::internal::GetCapturedStdout();
    // The save also prints its header words in decimal; 0x123456 is 1193046.
    EXPECT_EQ(trace, " save:gHeaderData[0]=9  save:gHeaderData[1]=1193046 ");

    // The mark FF and the version come first, then the header count and its words, the frames, the
    // instructions and the texts, with a three-byte count before each table.
    Bytes want = {0xFF, 4};
    put(want, 2, 3);
    put(want, 9, 3);
    put(want, 0x123456, 3);
    put(want, 1, 3);
    put(want, 9, 3);
    put(want, 2, 3);
    // The two offsets take five bytes and the other five fields three, so a frame is 25 bytes
    // long.
    put(want, 0x0102030405LL, 5);
    put(want, 6, 5);
    put(want, 0, 3);
    // The note position, -999 and -1, as three-byte two's complement: 16777216 - 999 is FF FC 19.
    Bytes tail = {0xFF, 0xFC, 0x19, 0xFF, 0xFF, 0xFF};
    want.insert(want.end(), tail.begin(), tail.end());
    put(want, 1, 3);
    for (int v : {0, -1, (int)'L', 1, 2, 3, 4}) put(want, (uint32_t)v & 0xFFFFFF, 3);
    // The text count is the slot after the last one in use, not the number of texts. Slots start
    // at 9, so one text gives 10 and a single slot record follows.
    put(want, 10, 3);
    // A slot record is its two state words and 999 text bytes. The text bytes are taken from
    // memory as they stand, so those behind the terminator of "hi" are compared too.
    put(want, 1, 3);
    put(want, 0, 3);
    Bytes text(gTxtRecVals[9], gTxtRecVals[9] + 999);
    want.insert(want.end(), text.begin(), text.end());
    EXPECT_EQ(recgenReadFile(path), want);
}

TEST_F(DemoFile, SaveLoadSaveIsByteIdentical)
{
    fillEdgeValues();
    ASSERT_EQ(syncFileAndMem(1), 1);
    Bytes first = recgenReadFile(path);

    // Scramble everything, then load.
    gHeaderCount = 0;
    // A pattern that no expected header word has, so words the load fails to set cannot pass for
    // loaded ones.
    memset(gHeaderData, 0x55, sizeof gHeaderData);
    gFrameCount = 0;
    gInstrCount = 0;
    demoInitDatastores();
    ASSERT_EQ(syncFileAndMem(2), 1);

    EXPECT_EQ(gHeaderCount, 4);
    EXPECT_EQ(gHeaderData[1], 7);
    ASSERT_EQ(gFrameCount, 3);
    EXPECT_EQ(gFrameData[1].baseOffset, 5000000000LL);
    EXPECT_EQ(gFrameData[1].recordOffset, 5000123456LL);
    EXPECT_EQ(gFrameData[1].noteX, -999);
    // DEMO_NONE was stored here; it has to come back as -999 and not as the unsigned 16776217.
    EXPECT_EQ(gFrameData[0].noteY, -999);
    EXPECT_EQ(gFrameData[2].frameNumber, 16777215);
    EXPECT_EQ(gFrameData[2].recordOffset, 1099511627775LL);
    EXPECT_EQ(gFrameData[2].noteX, 8388608);
    EXPECT_EQ(gFrameData[2].noteY, -8388607);
    ASSERT_EQ(gInstrCount, 3);
    EXPECT_EQ(gInstrData[0].target, -1);
    EXPECT_EQ(gInstrData[2].left, 8388608);
    EXPECT_EQ(gInstrData[2].top, -8388607);
    // Four slots, 9 to 12, were handed out, and the count stays one past the last although slot 11
    // is free again.
    EXPECT_EQ(gHighestUsedTextRec, 13);
    EXPECT_EQ(gTxtRecData[11][0], 0);
    char out[DEMO_TEXT_BYTES];
    ASSERT_EQ(demoGetTextValue(12, out), 0);
    EXPECT_EQ(std::string(out), std::string(998, 'w'));

    // Saving what was just loaded must give the same bytes, which also covers the fields not
    // checked one by one above.
    ASSERT_EQ(syncFileAndMem(1), 1);
    EXPECT_EQ(recgenReadFile(path), first);
}

// Pins what happens outside the ranges: the save still reports success and keeps the low 24 bits.
// 16777216 is 01 00 00 00 and comes back as 0; -8388608 shares the pattern 80 00 00 with 8388608
// and comes back positive. Callers have to keep values in range themselves.
TEST_F(DemoFile, ValuesOutsideTheEncodingsDoNotSurvive)
{
    fillEdgeValues();
    gFrameData[0].frameNumber = 16777216;
    gInstrData[0].left = -8388608;
    ASSERT_EQ(syncFileAndMem(1), 1);
    ASSERT_EQ(syncFileAndMem(2), 1);
    EXPECT_EQ(gFrameData[0].frameNumber, 0);
    EXPECT_EQ(gInstrData[0].left, 8388608);
}

// Version 0 has no mark or version byte: it starts straight with the three-byte header count,
// whose first byte here is 0, where version 4 has FF. Its frame offsets take four bytes instead of
// five.
TEST_F(DemoFile, HandAssembledVersion0LoadsAndIsSavedAsVersion4)
{
    Bytes v0;
    put(v0, 4, 3);
    for (int w : {9, 0, 1, 0}) put(v0, w, 3);
    put(v0, 2, 3);
    // frame: name, number, base u32, record u32, note, x, y
    put(v0, 0, 3); put(v0, 0, 3); put(v0, 0, 4); put(v0, 0, 4); put(v0, 0, 3); put(v0, 0xFFFC19, 3); put(v0, 0xFFFC19, 3);
    // The record offset has its top bit set. It must be read as unsigned, as a signed 32-bit read
    // would turn it into a negative offset.
    put(v0, 10, 3); put(v0, 1, 3); put(v0, 0, 4); put(v0, 0xF0000000u, 4); put(v0, 9, 3); put(v0, 4, 3); put(v0, 0xFFFFFF, 3);
    put(v0, 1, 3);
    for (int v : {1, -1, (int)'M', 5, 6, 7, 8}) put(v0, (uint32_t)v & 0xFFFFFF, 3);
    // Count 11 means slots 9 and 10, the two written by the loop below.
    put(v0, 11, 3);
    for (const char* t : {"crop", "name"}) {
        put(v0, 1, 3);
        put(v0, 0, 3);
        Bytes text(999, 0);
        memcpy(text.data(), t, strlen(t));
        v0.insert(v0.end(), text.begin(), text.end());
    }
    ASSERT_TRUE(recgenWriteBytes(v0, path));
    ASSERT_EQ(syncFileAndMem(2), 1);
    EXPECT_EQ(gHeaderCount, 4);
    EXPECT_EQ(gHeaderData[0], 9);
    EXPECT_EQ(gHeaderData[2], 1);
    ASSERT_EQ(gFrameCount, 2);
    EXPECT_EQ(gFrameData[1].recordOffset, 0xF0000000LL);
    EXPECT_EQ(gFrameData[0].noteX, -999);
    EXPECT_EQ(gFrameData[1].noteY, -1);
    EXPECT_EQ(gInstrData[0].type, 'M');
    char out[DEMO_TEXT_BYTES];
    ASSERT_EQ(demoGetTextValue(10, out), 0);
    EXPECT_STREQ(out, "name");

    ASSERT_EQ(syncFileAndMem(1), 1);
    Bytes v4 = recgenReadFile(path);
    ASSERT_GE(v4.size(), 2u);
    EXPECT_EQ(v4[0], 0xFF);
    EXPECT_EQ(v4[1], 4);
    // Version 4 adds the mark and version, 2 bytes, and one byte for each of the two offsets in
    // each of the two frames, 4 bytes; everything else keeps its width.
    EXPECT_EQ(v4.size(), v0.size() + 2 + 2 * 2);
    ASSERT_EQ(syncFileAndMem(2), 1);
    EXPECT_EQ(gFrameData[1].recordOffset, 0xF0000000LL);
}

TEST_F(DemoFile, EmptyTextSectionAndTrailingByte)
{
    demoInitDatastores();
    gHeaderCount = 0;
    gFrameCount = 0;
    gInstrCount = 0;
    ASSERT_EQ(syncFileAndMem(1), 1);
    Bytes b = recgenReadFile(path);
    // With no texts the count is 9, the first slot number, and not 0. The file is 14 bytes: mark,
    // version and four counts.
    EXPECT_EQ(b, (Bytes{0xFF, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}));

    fillEdgeValues();
    ASSERT_EQ(syncFileAndMem(1), 1);
    Bytes good = recgenReadFile(path);
    Bytes extra = good;
    extra.push_back(0);
    ASSERT_TRUE(recgenWriteBytes(extra, path));
    // Cleared so that the 3 expected after the load can come only from the file.
    gFrameCount = 0;
    // A byte too many is reported, but unlike the refusals further down it does not hold the
    // tables back: the caller gets a negative result and loaded data.
    EXPECT_EQ(syncFileAndMem(2), -2);
    EXPECT_EQ(gFrameCount, 3);  // everything before the extra byte was read
    EXPECT_EQ(gFrameData[2].recordOffset, 1099511627775LL);
}

// A load over a store that held many more texts leaves exactly what a load
// over a store emptied slot by slot leaves: every slot above the file's count
// free, and the same text behind every slot. So does a failed load, and so
// does emptying the store.
TEST_F(DemoFile, LoadOverAFullerStoreLeavesWhatALoadOverAnEmptyOneLeaves)
{
    fillEdgeValues();
    ASSERT_EQ(syncFileAndMem(1), 1);
    // Takes the slot states, the high mark and what demoGetTextValue gives for each slot, free
    // ones included, so a stale text that can still be reached behind a free slot shows as a
    // difference.
    auto state = [] {
        std::string d((const char*)gTxtRecData, sizeof gTxtRecData);
        d.append((const char*)&gHighestUsedTextRec, sizeof gHighestUsedTextRec);
        char text[DEMO_TEXT_BYTES];
        for (int s = 0; s < DEMO_TEXT_SLOTS; s++) {
            int rc = demoGetTextValue(s, text);
            d.append((const char*)&rc, sizeof rc);
            d.append(text);
        }
        return d;
    };
    // The slow, plain way to empty the store, used as the yardstick for the load and for
    // demoInitDatastores.
    auto emptySlotBySlot = [] {
        for (int s = 0; s < DEMO_TEXT_SLOTS; s++) gTxtRecData[s][0] = gTxtRecData[s][1] = 0;
        gHighestUsedTextRec = DEMO_TEXT_FIRST;
    };
    // Texts up to high slots, some freed again, and the last slot written as
    // an update would write it.
    auto fillStore = [] {
        // Every seventh text is empty and every third slot from 100 on is freed afterwards, so the
        // older store has gaps as well as a high mark far above the file's 13. Writing the last
        // slot directly then covers a store used up to its end.
        for (int k = 0; k < 30000; k++) ASSERT_GE(demoStoreNewTextValue(k % 7 == 0 ? "" : "older text"), 0);
        for (int s = 100; s < 30000; s += 3) demoDeleteTextValue(s);
        ASSERT_EQ(demoUpdateTextValue(DEMO_TEXT_LAST, "last"), DEMO_TEXT_LAST);
    };

    emptySlotBySlot();
    ASSERT_EQ(syncFileAndMem(2), 1);
    const std::string loadedIntoEmpty = state();
    fillStore();
    ASSERT_EQ(syncFileAndMem(2), 1);
    EXPECT_TRUE(state() == loadedIntoEmpty);
    // The file's text count is 13, so slots 13 and up must be free although the older store had
    // used them.
    for (int s = 13; s < DEMO_TEXT_SLOTS; s++) ASSERT_EQ(gTxtRecData[s][0], 0) << s;

    emptySlotBySlot();
    const std::string empty = state();
    fillStore();
    demoInitDatastores();
    EXPECT_TRUE(state() == empty);
    fillStore();
    snprintf(gCurrDemoName, DEMO_PATH_BYTES, "Nobody");
    EXPECT_EQ(syncFileAndMem(2), -1);
    EXPECT_TRUE(state() == empty);
}

TEST_F(DemoFile, MissingFileGivesMinusOneAndEmptiesTheTextStore)
{
    fillEdgeValues();
    snprintf(gCurrDemoName, DEMO_PATH_BYTES, "Nobody");
    // A missing file differs from a refused one: it empties the text store, while the frames stay.
    // Code that goes on after -1 therefore holds frames whose note slots no longer have a text.
    EXPECT_EQ(syncFileAndMem(2), -1);
    EXPECT_EQ(gHighestUsedTextRec, 9);
    EXPECT_EQ(gTxtRecData[9][0], 0);
    EXPECT_EQ(gFrameCount, 3);
    // Modes other than 1, save, and 2, load, report success even though the named demo has no
    // file.
    EXPECT_EQ(syncFileAndMem(0), 1);
    EXPECT_EQ(syncFileAndMem(3), 1);
}

// What the tables hold, for checking that a refused load changed nothing.
std::string tableDigest()
{
    // Raw bytes are compared, so a write behind a text's terminator counts as a change. Four
    // frames, four instructions and 20 slots reach past what fillEdgeValues fills, 3, 3 and slots
    // 9 to 12; the header table is taken whole.
    std::string d;
    auto add = [&](const void* p, size_t n) { d.append((const char*)p, n); };
    add(&gHeaderCount, sizeof gHeaderCount);
    add(gHeaderData, sizeof gHeaderData);
    add(&gFrameCount, sizeof gFrameCount);
    add(gFrameData, sizeof(FrameRecord) * 4);
    add(&gInstrCount, sizeof gInstrCount);
    add(gInstrData, sizeof(InstrRecord) * 4);
    add(&gHighestUsedTextRec, sizeof gHighestUsedTextRec);
    add(gTxtRecData, sizeof(int32_t) * 2 * 20);
    add(gTxtRecVals, (size_t)DEMO_TEXT_BYTES * 20);
    return d;
}

TEST_F(DemoFile, RefusedFilesLeaveTablesAndTextStoreAsTheyWere)
{
    // Builds a file from counts with no frames, instructions or text slots behind them. A count
    // above its table must therefore be refused on the number itself, before the load runs into
    // the end of the file.
    auto counts = [](int header, int frames, int instrs, int texts) {
        Bytes b = {0xFF, 4};
        put(b, header, 3);
        for (int i = 0; i < header && i < 20; i++) put(b, 0, 3);
        put(b, frames, 3);
        put(b, instrs, 3);
        put(b, texts, 3);
        return b;
    };
    // Apart from its version this is a complete empty file, so the version alone is what gets it
    // refused.
    Bytes badVersion = {0xFF, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9};
    // The pairs around a limit tell the checks apart: 50000 texts are too many for the table,
    // while 49999 would fit and fail because their slots are not there. Version 5 without a body
    // gives the version error, so the version is judged before the length.
    struct { const char* what; Bytes bytes; int want; } cases[] = {
        {"version 3", badVersion, SFAM_ERR_VERSION},
        {"version 5", Bytes{0xFF, 5}, SFAM_ERR_VERSION},
        {"mark alone", Bytes{0xFF}, SFAM_ERR_TRUNCATED},
        {"ten header words", counts(10, 0, 0, 9), SFAM_ERR_CAPACITY},
        {"90002 frames", counts(0, 90002, 0, 9), SFAM_ERR_CAPACITY},
        {"150000 instructions", counts(0, 0, 150000, 9), SFAM_ERR_CAPACITY},
        {"text count 50000", counts(0, 0, 0, 50000), SFAM_ERR_CAPACITY},
        {"largest counts, no data", counts(9, 90001, 0, 9), SFAM_ERR_TRUNCATED},
        {"text count 49999, no slots", counts(0, 0, 0, 49999), SFAM_ERR_TRUNCATED},
    };
    fillEdgeValues();
    const std::string before = tableDigest();
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(recgenWriteBytes(c.bytes, path));
        EXPECT_EQ(syncFileAndMem(2), c.want);
        EXPECT_TRUE(tableDigest() == before);
    }
}

// A version 4 file with these counts, each followed by that many entries
// (none for a count above its table: the count alone is refused). Every
// entry is zero but the last, which carries its position so that a load that
// stops short or shifts by one shows; each text slot holds "text <slot>".
Bytes fileWithCounts(int header, int frames, int instrs, int texts)
{
    Bytes b = {0xFF, 4};
    put(b, (uint64_t)header, 3);
    // The last word's 5A5A5A is what the capacity test looks for at index count - 1; the words
    // before it are zero.
    for (int i = 0; i < header; i++) put(b, i + 1 == header ? 0x5A5A5A : 0, 3);
    put(b, (uint64_t)frames, 3);
    // The count is already in the file; dropping the entries now leaves the number alone to be
    // refused, as with the instructions below.
    if (frames > DEMO_MAX_FRAMES) frames = 0;
    b.resize(b.size() + (size_t)frames * 25, 0);
    if (frames > 0) {
        Bytes last;
        put(last, 9, 3);
        put(last, (uint64_t)frames, 3);
        put(last, 7, 5);
        put(last, 8, 5);
        put(last, 0, 3);
        put(last, 11, 3);
        put(last, 12, 3);
        // Overwrites the zeros of the last 25-byte frame. Its number is the frame count itself,
        // and base 7, record 8, x 11 and y 12 differ from one another, so swapped or shifted
        // fields show.
        std::copy(last.begin(), last.end(), b.end() - 25);
    }
    put(b, (uint64_t)instrs, 3);
    if (instrs > DEMO_MAX_INSTRS) instrs = 0;
    b.resize(b.size() + (size_t)instrs * 21, 0);
    if (instrs > 0) {
        Bytes last;
        for (int v : {0, -1, (int)'T', instrs, 0, 0, 0}) put(last, (uint32_t)v & 0xFFFFFF, 3);
        std::copy(last.begin(), last.end(), b.end() - 21);
    }
    put(b, (uint64_t)texts, 3);
    // texts is one past the last slot, so 10 writes slot 9 alone and 9 writes none.
    for (int s = DEMO_TEXT_FIRST; texts <= DEMO_TEXT_SLOTS && s < texts; s++) {
        put(b, 1, 3);
        put(b, 0, 3);
        char text[999] = {};
        snprintf(text, sizeof text, "text %d", s);
        b.insert(b.end(), text, text + sizeof text);
    }
    return b;
}

// Each count may fill its table to the last entry, which is then read whole;
// one more is refused and leaves the tables as they were.
TEST_F(DemoFile, CountsUpToTheTablesCapacityAreReadWhole)
{
    enum { HEADER, FRAMES, INSTRS, TEXTS };
    const struct {
        int table;
        int count;
        int want;
    } cases[] = {
        {HEADER, DEMO_HEADER_WORDS - 1, 1},  {HEADER, DEMO_HEADER_WORDS, 1},
        {HEADER, DEMO_HEADER_WORDS + 1, SFAM_ERR_CAPACITY},
        {FRAMES, DEMO_MAX_FRAMES - 1, 1},    {FRAMES, DEMO_MAX_FRAMES, 1},
        {FRAMES, DEMO_MAX_FRAMES + 1, SFAM_ERR_CAPACITY},
        {INSTRS, DEMO_MAX_INSTRS - 1, 1},    {INSTRS, DEMO_MAX_INSTRS, 1},
        {INSTRS, DEMO_MAX_INSTRS + 1, SFAM_ERR_CAPACITY},
        {TEXTS, DEMO_TEXT_SLOTS - 1, 1},     {TEXTS, DEMO_TEXT_SLOTS, 1},
        {TEXTS, DEMO_TEXT_SLOTS + 1, SFAM_ERR_CAPACITY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "table " << c.table << ", count " << c.count);
        // An accepted case before this one has replaced the tables, so they are filled afresh
        // before the digest is taken.
        fillEdgeValues();
        const std::string before = tableDigest();
        const bool refused = c.want != 1;
        // One table gets the count under test and the others stay small: 4 header words, 1 frame,
        // 1 instruction and the text in slot 9. A wrong result then belongs to the table named in
        // the trace.
        ASSERT_TRUE(recgenWriteBytes(fileWithCounts(c.table == HEADER ? c.count : 4, c.table == FRAMES ? c.count : 1,
                                                    c.table == INSTRS ? c.count : 1,
                                                    c.table == TEXTS ? c.count : DEMO_TEXT_FIRST + 1),
                                     path));
        ASSERT_EQ(syncFileAndMem(SFAM_LOAD), c.want);
        if (refused) {
            EXPECT_TRUE(tableDigest() == before);
            continue;
        }
        char text[DEMO_TEXT_BYTES];
        switch (c.table) {
        case HEADER:
            ASSERT_EQ(gHeaderCount, c.count);
            EXPECT_EQ(gHeaderData[c.count - 1], 0x5A5A5A);
            break;
        case FRAMES:
            ASSERT_EQ(gFrameCount, c.count);
            EXPECT_EQ(gFrameData[c.count - 1].frameNumber, c.count);
            EXPECT_EQ(gFrameData[c.count - 1].recordOffset, 8);
            EXPECT_EQ(gFrameData[c.count - 1].noteY, 12);
            break;
        case INSTRS:
            ASSERT_EQ(gInstrCount, c.count);
            EXPECT_EQ(gInstrData[c.count - 1].type, 'T');
            EXPECT_EQ(gInstrData[c.count - 1].left, c.count);
            break;
        case TEXTS:
            ASSERT_EQ(gHighestUsedTextRec, c.count);
            ASSERT_EQ(demoGetTextValue(c.count - 1, text), 0);
            EXPECT_EQ(std::string(text), "text " + std::to_string(c.count - 1));
            break;
        }
        // The tables behind the one at its capacity are read as well.
        EXPECT_EQ(gFrameData[gFrameCount - 1].noteY, 12);
        // The instructions and texts come after the frames in the file, so a load that read one
        // entry too few or too many of a full table would find the wrong bytes here.
        EXPECT_EQ(gInstrData[gInstrCount - 1].type, 'T');
        ASSERT_EQ(demoGetTextValue(9, text), 0);
        EXPECT_STREQ(text, "text 9");
    }
}

// A slot carries 999 bytes of its buffer; a text has at most 998 characters.
// Bytes without a terminator are cut at 998, so what the store holds can
// always be stored again, packaged and combined; the slots after it are
// read whole.
TEST_F(DemoFile, TextSlotsEndWithinTheirCharacters)
{
    const struct {
        size_t length;  // characters before the first zero byte in the file
        size_t want;
    } cases[] = {{997, 997}, {998, 998}, {999, 998}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        Bytes b = fileWithCounts(4, 1, 1, DEMO_TEXT_FIRST + 3);
        // The three slots, 9 to 11, end the file with 1005 bytes each. Going back 3 * 1005 reaches
        // slot 9, and 6 more skip its two state words to the first text byte.
        const size_t slot9 = b.size() - 3 * 1005 + 6;
        memset(&b[slot9], 0, 999);
        memset(&b[slot9], 'w', c.length);
        ASSERT_TRUE(recgenWriteBytes(b, path));
        // Fills the buffer with a character the file does not hold there, so the byte behind the
        // terminator shows whether the load wrote too far.
        memset(gTxtRecVals[9], '#', DEMO_TEXT_BYTES);
        ASSERT_EQ(syncFileAndMem(SFAM_LOAD), 1);
        char text[DEMO_TEXT_BYTES];
        ASSERT_EQ(demoGetTextValue(9, text), 0);
        EXPECT_EQ(std::string(text), std::string(c.want, 'w'));
        // Index 999 follows the file's 999 bytes and must be zero even when the file brings no
        // terminator.
        EXPECT_EQ(gTxtRecVals[9][999], 0);
        EXPECT_EQ(gTxtRecVals[9][1000], '#') << "nothing is written behind the file's bytes and their terminator";
        // Cutting the text of slot 9 must not change how many bytes are consumed, or these two
        // slots would be read out of place.
        for (int s : {10, 11}) {
            ASSERT_EQ(demoGetTextValue(s, text), 0);
            EXPECT_EQ(std::string(text), "text " + std::to_string(s));
        }
        // What was loaded is a text the store takes again.
        EXPECT_EQ(demoUpdateTextValue(9, text), 9);
    }
}

TEST_F(DemoFile, EveryTruncationAndSeededFlipsAreRefusedWithoutHarm)
{
    fillEdgeValues();
    ASSERT_EQ(syncFileAndMem(1), 1);
    const Bytes good = recgenReadFile(path);
    const std::string before = tableDigest();
    // Takes in the empty file, length 0, which must count as truncated or damaged and not as
    // missing: the open error would be wrong, since the file is there.
    for (size_t len = 0; len < good.size(); len++) {
        ASSERT_TRUE(recgenWriteBytes(Bytes(good.begin(), good.begin() + len), path));
        int rc = syncFileAndMem(2);
        ASSERT_LT(rc, 0) << len;
        ASSERT_NE(rc, SFAM_ERR_OPEN) << len;
        ASSERT_TRUE(tableDigest() == before) << len;
    }
    // A fixed start value gives the same flips on each run, so the round number printed on a
    // failure is enough to repeat it.
    uint32_t state = 99;
    for (int i = 0; i < 3000; i++) {
        Bytes b = good;
        // One to four flips a round. The byte and the bit come from different parts of the state;
        // two flips may meet and undo each other, which is why an accepted file is not a failure.
        for (int k = 0; k < 1 + i % 4; k++) {
            state = state * 1664525u + 1013904223u;
            b[(state >> 8) % b.size()] ^= (unsigned char)(1u << ((state >> 3) % 8));
        }
        ASSERT_TRUE(recgenWriteBytes(b, path));
        const std::string pre = tableDigest();
        int rc = syncFileAndMem(2);
        // Trailing bytes are the exception, as the tables are loaded by then. A single flip can
        // cause it: text count 13 becomes 12 and the last slot's 1005 bytes are left over.
        if (rc < 0 && rc != SFAM_ERR_TRAILING) {
            ASSERT_TRUE(tableDigest() == pre) << i;
        }
        if (rc == 1 || rc == SFAM_ERR_TRAILING) {
            // Accepted: whatever was loaded lies within the tables.
            ASSERT_LE(gFrameCount, DEMO_MAX_FRAMES);
            ASSERT_LE(gInstrCount, DEMO_MAX_INSTRS);
            ASSERT_LE(gHighestUsedTextRec, DEMO_TEXT_SLOTS);
            // strnlen stops at the buffer's size, so a smaller result proves that the text has its
            // terminator inside the buffer.
            for (int s = 9; s < gHighestUsedTextRec; s++) ASSERT_LT(strnlen(gTxtRecVals[s], DEMO_TEXT_BYTES), (size_t)DEMO_TEXT_BYTES);
            // Puts the known values back, so that the next round starts from full tables and not
            // from what a damaged file left.
            fillEdgeValues();
        }
    }
}

TEST_F(DemoFile, SaveGoesThroughATemporaryFileAndKeepsNothingElse)
{
    fillEdgeValues();
    ASSERT_EQ(syncFileAndMem(1), 1);
    Bytes first = recgenReadFile(path);
    // Two frames fewer make the second file 50 bytes shorter, so an unchanged file cannot pass for
    // a new one.
    gFrameCount = 1;
    ASSERT_EQ(syncFileAndMem(1), 1);
    EXPECT_NE(recgenReadFile(path), first);
    EXPECT_TRUE(recgenReadFile(path + ".tmp").empty());
    // An empty read does not tell an empty leftover from no file at all; the failed open does.
    FILE* f = fopen((path + ".tmp").c_str(), "rb");
    EXPECT_EQ(f, nullptr);
    if (f) fclose(f);
}

// Every entry under the demos folder, for checking that a failed save left
// nothing behind.
std::set<std::string> demosEntries(const std::string& dir)
{
    // The error code forms of the iterator end the walk instead of throwing, so a missing folder
    // gives an empty set. Paths are relative to the demos folder, which lets two listings be
    // compared directly.
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir + "/Demos", ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        out.insert(std::filesystem::relative(it->path(), dir + "/Demos").string());
    return out;
}

// A save whose n-th file call fails (once, or from then on), for every n:
// either it is done, or it says so and leaves the old file byte for byte and
// the tables as they were, so that a second save, once the disk works again,
// writes them and they load back equal. Nothing is left beside the file once
// the start-up has seen the save's record.
TEST_F(DemoFile, ASaveFailedAtEveryFileCallKeepsTheOldFileAndTheTables)
{
    fillEdgeValues();
    ASSERT_EQ(syncFileAndMem(1), 1);
    const Bytes old = recgenReadFile(path);
    const std::set<std::string> entries = demosEntries(dir);
    for (IoFaultKind kind : {IO_FAULT_FAIL, IO_FAULT_FAIL_ON}) {
        // n has no upper bound here: once it exceeds the number of file calls a save makes, the
        // fault does not fire and the loop ends below.
        for (long n = 1;; n++) {
            SCOPED_TRACE(std::string(kind == IO_FAULT_FAIL ? "fail #" : "fail on #") + std::to_string(n));
            ASSERT_TRUE(recgenWriteBytes(old, path));
            fillEdgeValues();
            // Edits that the old file does not hold, one in a frame and one in the text store, so
            // that old and new contents can be told apart on disk and in memory.
            gFrameData[1].noteX = 77;
            demoStoreNewTextValue("an edit not yet saved");
            const std::string edited = tableDigest();
            // Clears the alert of the round before, which would otherwise pass for one from this
            // save.
            gpal_AlertHeader[0] = gpal_AlertBody[0] = 0;
            ioFaultArm(n, kind);
            const int rc = syncFileAndMem(SFAM_SAVE);
            const bool fired = ioFaultFired();
            // Disarmed before the checks, because they read files themselves and would run into
            // the same fault.
            ioFaultDisarm();
            EXPECT_TRUE(tableDigest() == edited);
            if (rc == 1) {
                // Failed past the rename (the folder's sync): the save is whole.
                EXPECT_EQ(gpal_AlertHeader[0], 0) << gpal_AlertBody;
                EXPECT_NE(recgenReadFile(path), old);
            } else {
                EXPECT_EQ(rc, SFAM_ERR_SAVE);
                // The file's bytes are checked along with the result, so a failure that is
                // reported but has already damaged the file is caught.
                EXPECT_EQ(recgenReadFile(path), old);
                EXPECT_STREQ(gpal_AlertHeader, "Save Failed");
                const std::string head = "'" + path + "' could not be saved: ";
                EXPECT_EQ(std::string(gpal_AlertBody).substr(0, head.size()), head) << gpal_AlertBody;
                EXPECT_NE(std::string(gpal_AlertBody).find("Your edits are kept"), std::string::npos);
            }
            // Without a fault the save has to succeed, or the loop would end on a failure that has
            // another cause.
            if (!fired) {
                EXPECT_EQ(rc, 1);
                break;
            }
            // Saves again without repeating the edits: what reaches the disk now can come only
            // from the tables the failed save left.
            ASSERT_EQ(syncFileAndMem(SFAM_SAVE), 1);
            // Must come before the listing, since the record of a save may stand beside the file
            // until this has run.
            libFinishRecords();
            EXPECT_EQ(demosEntries(dir), entries);
            // Empties the text store first, so the edited text has to come from the file for the
            // digests to agree.
            demoInitDatastores();
            ASSERT_EQ(syncFileAndMem(SFAM_LOAD), 1);
            EXPECT_TRUE(tableDigest() == edited);
            // Stops at the first bad n, as later rounds would mostly repeat the same failure.
            if (HasFailure()) return;
        }
    }
}

// Whatever stands at the name of a save's temporary is never written over.
TEST_F(DemoFile, ASaveNeverWritesOverWhatStandsAtItsTemporary)
{
    fillEdgeValues();
    ASSERT_EQ(syncFileAndMem(1), 1);
    const std::string notes = path + ".tmp";
    ASSERT_TRUE(recgenWriteBytes(Bytes{'n', 'o', 't', 'e', 's'}, notes));
    gFrameCount = 1;
    // This save succeeds although the name is taken, so it must get its bytes into place without
    // that name.
    ASSERT_EQ(syncFileAndMem(1), 1);
    EXPECT_EQ(recgenReadFile(notes), (Bytes{'n', 'o', 't', 'e', 's'}));
    // The save into a folder of an operation's own refuses the name.
    const Bytes saved = recgenReadFile(path);
    // Called directly with a path, the save fails instead of looking for another name, and both
    // the data file and the notes keep their bytes.
    EXPECT_EQ(demoSaveDataFile(path.c_str()), SFAM_ERR_SAVE);
    EXPECT_EQ(recgenReadFile(path), saved);
    EXPECT_EQ(recgenReadFile(notes), (Bytes{'n', 'o', 't', 'e', 's'}));
}

TEST_F(DemoFile, WrittenDemoPassesTheChecker)
{
    WrittenDemo d;
    ASSERT_TRUE(demoWriteSmall(dir, "Checked", 9, 40, 30, &d));
    // The checker returns its findings as texts; comparing with an empty list makes a failure
    // print them.
    EXPECT_EQ(demoCheckFolder(dir, "Checked"), std::vector<std::string>{});
}

}  // namespace
