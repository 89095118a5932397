// A save that fails (a full disk, a broken one) keeps the editor on its
// screen with the edits pending, whether the author pressed "Save" or
// "Save and Exit" after "Exit" or the close box: the alert says why, the
// data file stays as it was, and a save once the disk works again writes the
// edits.
#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "editor_fixture.h"
#include "support/io_faults.h"
#include "support/recgen.h"

using namespace edfix;

namespace {

TEST_F(EditorWindow, AFailedSaveKeepsTheEditorAndItsEdits) {
    const std::vector<unsigned char> old = recgenReadFile(demo.dmd);
    ASSERT_FALSE(old.empty());
    const std::vector<std::vector<const char*>> cases = {
        {"Save"},
        {"Exit", "Save and Exit"},
        {"close", "Save and Exit"},
        {"Exit", "close", "Save and Exit"},
    };
    // The save's n-th file call fails, for every call up to its rename (the
    // one that makes the new file the demo's); the screen's redraw after it
    // reads the recording with every call working, as a full disk allows.
    for (const auto& steps : cases) {
        int failures = 0;
        for (long n = 1;; n++) {
            SCOPED_TRACE(std::string(steps[0]) + " " + std::to_string(steps.size()) + " #" + std::to_string(n));
            ASSERT_TRUE(recgenWriteBytes(old, demo.dmd));
            ASSERT_EQ(syncFileAndMem(SFAM_LOAD), 1);
            const int frames = gFrameCount;
            gPendingSave = 0;
            if (!gpal_ImageBuffBits[1]) pal_InitWinBuf(1, kCropW, kCropH);
            gCurrEditFrame = 1;
            start();
            key('H');
            ASSERT_EQ(gPendingSave, 1);
            const int hidden = gFrameCount;
            ASSERT_EQ(hidden, frames - 1);
            for (size_t k = 0; k + 1 < steps.size(); k++) {
                if (std::string(steps[k]) == "close")
                    EXPECT_EQ(pal_TestSendEvent({-1, 0, 0, 0}), PAL_STAY_OPEN);
                else
                    press(steps[k]);
            }
            gpal_AlertHeader[0] = 0;
            ioFaultArm(n, IO_FAULT_FAIL);
            const int answer = press(steps.back());
            const std::string call = ioFaultCallName();
            ioFaultDisarm();
            ASSERT_FALSE(call.empty()) << "the save reached its rename without a fault";
            SCOPED_TRACE(call);
            const bool failed = gpal_AlertHeader[0] != 0;
            if (!failed) {
                // A call whose failure the save rides over (the close of its
                // record, already synced whole): saved as without a fault.
                EXPECT_NE(recgenReadFile(demo.dmd), old);
                pal_TestDetach();
                if (call == "rename") break;
                continue;
            }
            failures++;
            EXPECT_NE(answer, 99) << "the editor is not left";
            EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler);
            EXPECT_NE(gpal_WinID, 0);
            EXPECT_NE(gpal_ImageBuffBits[1], nullptr);
            EXPECT_STREQ(gpal_AlertHeader, "Save Failed");
            EXPECT_EQ(gPendingSave, 1);
            EXPECT_EQ(gFrameCount, hidden);
            EXPECT_EQ(recgenReadFile(demo.dmd), old);

            // The disk works again: the same edits are saved.
            EXPECT_EQ(press("Save"), 11);
            EXPECT_EQ(gPendingSave, 0);
            EXPECT_NE(recgenReadFile(demo.dmd), old);
            ASSERT_EQ(syncFileAndMem(SFAM_LOAD), 1);
            EXPECT_EQ(gFrameCount, hidden);
            pal_TestDetach();
            if (HasFailure() || call == "rename") break;
        }
        EXPECT_GT(failures, 3);
    }
}

}  // namespace
