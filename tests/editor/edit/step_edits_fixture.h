// The editor window's demo laid out for the step edits, the note editor and
// the image clicks, with readers that show a frame's instructions, name and
// note as short texts so that expectations read as tables.
//
// Frames (every frame named "Frame <i>"; frames 1 and 2 share one note,
// frame 2's at 5, 6; box = 20,16,40,30, box2 = 44,30,60,44):
//   0: T 500        1: L box                     -> step 1 = frames 0, 1
//   2: T 100  3: T 100  4: T 100  5: L box       -> step 2 = frames 2 to 5
//   6: L box2                                    -> step 3 = frame 6
//   7: L box -> 0                                -> step 4 = frame 7
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "engine/demo_model.h"
#include "support/demo_checker.h"

namespace stepfix {

using namespace edfix;

const int kBox2L = 44, kBox2T = 30, kBox2R = 60, kBox2B = 44;

inline std::string show(const InstrRecord& in)
{
    char text[80];
    if (in.type == 'T' || in.type == 'K')
        snprintf(text, sizeof text, "%c %d >%d", (char)in.type, in.left, in.target);
    else
        snprintf(text, sizeof text, "%c %d,%d,%d,%d >%d", (char)in.type, in.left, in.top, in.right,
                 in.bottom, in.target);
    return text;
}

// The frame's instructions in table order.
inline std::vector<std::string> instrsOf(int frame)
{
    std::vector<std::string> out;
    for (int r = 0; r < gInstrCount; r++)
        if (gInstrData[r].frame == frame) out.push_back(show(gInstrData[r]));
    return out;
}

inline std::string textOf(int64_t slot)
{
    char text[DEMO_TEXT_BYTES];
    if (slot < DEMO_TEXT_FIRST || slot > DEMO_TEXT_LAST) return "";
    demoGetTextValue((int)slot, text);
    return text;
}

inline std::string nameOf(int frame) { return textOf(gFrameData[frame].nameText); }
inline std::string noteOf(int frame) { return textOf(gFrameData[frame].noteText); }

inline bool inUse(int64_t slot)
{
    return slot >= DEMO_TEXT_FIRST && slot <= DEMO_TEXT_LAST && gTxtRecData[slot][0] == 1;
}

class StepDemo : public EditorWindow {
protected:
    DemoWriterOptions options()
    {
        return demoCroppedOptions(8, kW, kH, kCropX, kCropY, kCropW, kCropH);
    }

    // The layout above, from scratch (the recording on disk stays).
    void layout()
    {
        demoFillTables(demo.rec, options());
        setTable({
            instr(0, 'T', -1, 500),
            box(1, 'L', -1),
            instr(2, 'T', -1, 100),
            instr(3, 'T', -1, 100),
            instr(4, 'T', -1, 100),
            box(5, 'L', -1),
            instr(6, 'L', -1, kBox2L, kBox2T, kBox2R, kBox2B),
            box(7, 'L', 0),
        });
        char text[40];
        for (int f = 0; f < gFrameCount; f++) {
            snprintf(text, sizeof text, "Frame %d", f);
            if (gFrameData[f].nameText == 0)
                gFrameData[f].nameText = demoStoreNewTextValue(text);
        }
        gCurrEditFrame = 5;
        gPendingSave = 0;
    }

    void SetUp() override
    {
        EditorWindow::SetUp();
        layout();
    }

    std::string lastAlert()
    {
        std::string log = alertLogText();
        if (log.empty()) return "";
        size_t end = log.size();
        if (log[end - 1] == '\n') end--;
        size_t start = log.rfind('\n', end - 1);
        start = start == std::string::npos ? 0 : start + 1;
        return log.substr(start, end - start);
    }

    std::vector<std::string> soundTables() { return demoCheckTables(demo.dmr); }
};

}  // namespace stepfix
