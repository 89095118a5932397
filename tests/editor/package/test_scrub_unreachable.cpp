// The unreachable-frame scrub: exactly the frames that no path from frame 0
// or the home frame leads to are deleted, and the demo stays sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/package/scrub_unreachable.h"
#include "engine/demo_model.h"
#include "engine/pkg/row_pool.h"
#include "support/demo_checker.h"
#include "support/demo_writer.h"

namespace {

// Sets up small demos whose instruction tables are written by hand, runs scrubUnreachableFrames()
// on the global tables and compares what is left. The first test checks which frames survive, the
// second what happens to the texts of the deleted ones. demoWriteSmall() must come first, since
// the tests then overwrite the home word and instructions in those globals.
struct In {
    // A target of -1 means the next frame, as in the rows of waits.
    int frame, target;
    char type;
};

struct Case {
    const char* what;
    int frames;
    int home;                       // header word 2: a frame number
    std::vector<In> instrs;
    std::vector<int64_t> kept;      // frame numbers left
};

TEST(Scrub, DeletesExactlyTheUnreachableFrames)
{
    // In the third row frames 3, 4 and 5 lead to each other in a ring and 1 leads into it, but
    // nothing leads there from 0, so having an incoming step does not save a frame.
    const std::vector<Case> cases = {
        {"waits to the next frame reach everything", 5, 0,
         {{0, -1, 'T'}, {1, -1, 'T'}, {2, -1, 'T'}, {3, -1, 'T'}, {4, -1, 'T'}}, {0, 1, 2, 3, 4}},
        {"a frame reached only by a mouse-leave stays", 5, 0,
         {{0, 2, 'M'}, {2, 4, 'E'}, {1, 3, 'L'}, {3, 0, 'L'}, {4, 0, 'L'}}, {0, 2, 4}},
        {"reached only from an unreachable frame", 6, 0,
         {{0, 2, 'L'}, {2, 0, 'L'}, {3, 4, 'L'}, {4, 5, 'L'}, {5, 3, 'L'}, {1, 5, 'T'}}, {0, 2}},
        {"the home frame starts a path of its own", 6, 4,
         {{0, 1, 'L'}, {1, 0, 'L'}, {4, 5, 'K'}, {5, 4, 'L'}, {2, 3, 'L'}}, {0, 1, 4, 5}},
        {"a home number no frame has", 4, 77, {{0, 1, 'L'}, {1, 0, 'L'}, {3, 2, 'L'}}, {0, 1}},
        {"the last frame's next frame names nothing", 3, 0, {{0, 2, 'L'}, {2, -1, 'T'}}, {0, 2}},
        {"targets outside the table reach nothing", 4, 0, {{0, 90000, 'L'}, {0, -7, 'R'}, {0, 3, 'L'}}, {0, 3}},
        {"a demo of one frame", 1, 0, {{0, -1, 'T'}}, {0}},
    };
    std::string dir = demoTestDir("scrub");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WrittenDemo d;
        ASSERT_TRUE(demoWriteSmall(dir, "Scrub", c.frames, 24, 16, &d));
        gHeaderData[2] = c.home;
        gInstrCount = 0;
        for (const In& i : c.instrs) gInstrData[gInstrCount++] = {i.frame, i.target, i.type, 1, 1, 5, 5};
        // Looks at the first instruction only, so a row with targets outside the table must list
        // the 90000 one first, and no row may have an empty list.
        const bool damaged = c.instrs[0].target >= 90000;

        scrubUnreachableFrames();
        EXPECT_EQ(gProgressDecaPercent.load(), 1000);
        std::vector<int64_t> kept;
        // Collects numbers rather than positions, because the table closes up: with 0, 2 and 4
        // kept, frame 4 sits at index 2.
        for (int f = 0; f < gFrameCount; f++) kept.push_back(gFrameData[f].frameNumber);
        EXPECT_EQ(kept, c.kept);
        if (!damaged) {
            EXPECT_EQ(demoCheckTables(d.dmr), std::vector<std::string>{});
        }
    }
}

TEST(Scrub, DeletedFramesGiveUpTextsNoKeptFrameShares)
{
    std::string dir = demoTestDir("scrub_texts");
    WrittenDemo d;
    ASSERT_TRUE(demoWriteSmall(dir, "Texts", 5, 24, 16, &d));
    // Frames 1 and 2 share the writer's note; only frame 2 stays reachable.
    const int64_t note = gFrameData[1].noteText, gone = gFrameData[4].nameText;
    ASSERT_GT(note, 0);
    ASSERT_GT(gone, 0);
    gInstrCount = 0;
    gInstrData[gInstrCount++] = {0, 2, 'L', 1, 1, 5, 5};
    gInstrData[gInstrCount++] = {2, 0, 'L', 1, 1, 5, 5};
    scrubUnreachableFrames();
    ASSERT_EQ(gFrameCount, 2);
    // Index 1 now holds the former frame 2, which moved up when frame 1 went.
    EXPECT_EQ(gFrameData[1].noteText, note);
    // Frame 1 was deleted but its note is still in use by frame 2, so the record stays marked 1,
    // while the name only frame 4 used drops to 0.
    EXPECT_EQ(gTxtRecData[note][0], 1);
    EXPECT_EQ(gTxtRecData[gone][0], 0);
    EXPECT_EQ(demoCheckTables(d.dmr), std::vector<std::string>{});
}

}  // namespace
