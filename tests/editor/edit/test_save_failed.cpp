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
    for (const auto& steps : cases) {
        SCOPED_TRACE(std::string(steps[0]) + " " + std::to_string(steps.size()));
        int failures = 0, hidden = 0;
        IoFaultLoop loop;
        // The editor only shows its alert and stays: no fork.
        loop.inProcess = true;
        loop.reset = [&] {
            ASSERT_TRUE(recgenWriteBytes(old, demo.dmd));
            ASSERT_EQ(syncFileAndMem(SFAM_LOAD), 1);
            const int frames = gFrameCount;
            gPendingSave = 0;
            if (!gpal_ImageBuffBits[1]) pal_InitWinBuf(1, kCropW, kCropH);
            gCurrEditFrame = 1;
            start();
            key('H');
            ASSERT_EQ(gPendingSave, 1);
            hidden = gFrameCount;
            ASSERT_EQ(hidden, frames - 1);
            for (size_t k = 0; k + 1 < steps.size(); k++) {
                if (std::string(steps[k]) == "close")
                    EXPECT_EQ(pal_TestSendEvent({-1, 0, 0, 0}), PAL_STAY_OPEN);
                else
                    press(steps[k]);
            }
            gpal_AlertHeader[0] = 0;
        };
        // The save's n-th file call fails, for every call of the press,
        // the save's own and the screen's redraw after it.
        loop.op = [&] { return press(steps.back()); };
        loop.judge = [&](const IoFaultRun& run) {
            const std::string at = ioFaultDescribe(run);
            const bool failed = gpal_AlertHeader[0] != 0;
            if (!failed) {
                // No fault, or a call whose failure the save rides over (the
                // close of its record, already synced whole): saved as
                // without a fault.
                EXPECT_NE(recgenReadFile(demo.dmd), old) << at;
                pal_TestDetach();
                return !HasFailure();
            }
            failures++;
            EXPECT_NE(run.result, 99) << at << ": the editor is not left";
            EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler) << at;
            EXPECT_NE(gpal_WinID, 0) << at;
            EXPECT_NE(gpal_ImageBuffBits[1], nullptr) << at;
            EXPECT_STREQ(gpal_AlertHeader, "Save Failed") << at;
            EXPECT_EQ(gPendingSave, 1) << at;
            EXPECT_EQ(gFrameCount, hidden) << at;
            EXPECT_EQ(recgenReadFile(demo.dmd), old) << at;

            // The disk works again: the same edits are saved.
            EXPECT_EQ(press("Save"), 11) << at;
            EXPECT_EQ(gPendingSave, 0) << at;
            EXPECT_NE(recgenReadFile(demo.dmd), old) << at;
            EXPECT_EQ(syncFileAndMem(SFAM_LOAD), 1) << at;
            EXPECT_EQ(gFrameCount, hidden) << at;
            pal_TestDetach();
            return !HasFailure();
        };
        EXPECT_GT(ioFaultEveryCall(IO_FAULT_FAIL, loop), 5);
        EXPECT_GT(failures, 3);
    }
}

}  // namespace
