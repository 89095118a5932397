// A demo laid out in steps for the editor window's tests, and helpers that
// drive the window by events on a windowless screen.
//
// Frames of the demo (80 x 60 screen, crop 8, 6, 64 x 48); a frame whose
// first instruction is a click or right click ends a step:
//   0: T 500                  1: L             -> step 1 = frames 0, 1
//   2: M -> 3 "Mouseover"     3: L, E -> 2     -> step 2 = frames 2, 3
//   4: T 300 "wait"  5: K any  6: R            -> step 3 = frames 4 to 6
//   7: L -> 0                                  -> step 4 = frame 7
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/edit/editor_window.h"
#include "editor/editor_globals.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/alert_log.h"
#include "support/demo_writer.h"

namespace edfix {

const int kW = 80, kH = 60;
const int kCropX = 8, kCropY = 6, kCropW = 64, kCropH = 48;
const int kBoxL = 20, kBoxT = 16, kBoxR = 40, kBoxB = 30;

inline int64_t& clockNow() {
    static int64_t now = 0;
    return now;
}
inline int64_t testClock() { return clockNow(); }

inline InstrRecord instr(int frame, int type, int target, int l, int t = 0, int r = 0, int b = 0) {
    return demoInstr(frame, type, target, l, t, r, b);
}

inline InstrRecord box(int frame, int type, int target) {
    return instr(frame, type, target, kBoxL, kBoxT, kBoxR, kBoxB);
}

inline void setTable(const std::vector<InstrRecord>& all) {
    gInstrCount = (int)all.size();
    for (int k = 0; k < gInstrCount; k++) gInstrData[k] = all[k];
}

inline void setSteps() {
    setTable({
        instr(0, 'T', -1, 500),
        box(1, 'L', -1),
        box(2, 'M', 3),
        box(3, 'L', -1),
        box(3, 'E', 2),
        instr(4, 'T', -1, 300),
        instr(5, 'K', -1, 0),
        box(6, 'R', -1),
        box(7, 'L', 0),
    });
}

inline int rgbAt(int buffer, int x, int y) {
    int c[3];
    pal_GetBufferPixelRGB(buffer, x, y, c);
    return (c[0] << 16) | (c[1] << 8) | c[2];
}

// Pixels of exactly this colour in the inclusive area of buffer 0.
inline int countColour(int x0, int y0, int x1, int y1, int colour) {
    int n = 0;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            if (rgbAt(0, x, y) == colour) n++;
    return n;
}

inline int findRect(const char* name) {
    for (int i = 0; i < PAL_CLICKRECTS && gpal_ClickableRectList[i].x != -999; i++)
        if (strcmp(gpal_ClickableRectNames[i], name) == 0) return i;
    return -1;
}

inline int findField(const char* name) {
    for (int i = 0; i < PAL_TEXTSLOTS && gpal_TextEditRects[i][0] != -99; i++)
        if (strcmp(gpal_TextEditNames[i], name) == 0) return i;
    return -1;
}

class EditorWindow : public ::testing::Test {
protected:
    WrittenDemo demo;
    std::string dir;

    void SetUp() override {
        alertLogStart();
        clockNow() = 1000;
        pal_TimerSetClock(testClock);
        pal_InitPAL();
        DemoWriterOptions opt = demoCroppedOptions(8, kW, kH, kCropX, kCropY, kCropW, kCropH);
        dir = demoTestDir("editor_window");
        ASSERT_TRUE(demoWrite(dir, "Edit", opt, &demo));
        setSteps();
        demoUpdateTextValue((int)gFrameData[4].nameText, "wait");
        gFrameSize[0] = gFrameSize[1] = 0;
        PalBounds desk = {0, 0, 1920, 1103};
        editorSizesFor(&desk);
        gCurrEditStep = 1;
        gPendingSave = 0;
        gEditorTabToShow = 1;
        for (int k = 0; k < 30; k++) gPlayerFlags[k] = 0;
        gPlayerFlags[0] = gPlayerFlags[2] = gPlayerFlags[4] = 1;
        pal_InitWinBuf(1, kCropW, kCropH);
        const int lastOfStep[2] = {-2, 0};
        gCurrEditFrame = manageEditorLeftList(0, lastOfStep);
        gFirstEditorSession = 1;
        for (int k = 0; k < 9; k++) gEditorClickPt[k] = 0;
    }
    void TearDown() override {
        pal_TestDetach();
        pal_DestroyWinBuff(1);
        pal_TimerSetClock(nullptr);
        alertLogStop();
    }

    void start() {
        pal_TestAttachHandler(gEdSizes[6], gEdSizes[7], editDemoHandler);
        ASSERT_EQ(gpal_CurrentEventHandler, editDemoHandler);
    }
    int click(int x, int y) { return pal_TestSendEvent({101, x, y, 0}); }
    // A press in the middle of the button or tab registered under name.
    int press(const char* name) {
        int i = findRect(name);
        EXPECT_GE(i, 0) << name;
        if (i < 0) return PAL_TEST_NOT_DELIVERED;
        const PalRect& r = gpal_ClickableRectList[i];
        return click(r.x + r.w / 2, r.y + r.h / 2);
    }
    int key(int code, int modifier = 0, int ch = 0) {
        return pal_TestSendEvent({203, ch, modifier, code});
    }
    // The author's text in a marked field.
    void setField(const char* name, const std::string& text) {
        int slot = findField(name);
        ASSERT_GE(slot, 0) << name;
        snprintf(gpal_TextEditHolders[slot], PAL_TEXTHOLDER, "%s", text.c_str());
    }
    std::string field(const char* name) {
        int slot = findField(name);
        return slot < 0 ? std::string("<none>") : std::string(gpal_TextEditHolders[slot]);
    }
    int alertCount(const std::string& header) {
        std::string log = alertLogText();
        int n = 0;
        for (size_t at = 0; (at = log.find(header + "\t", at)) != std::string::npos; at++) n++;
        return n;
    }
};

}  // namespace edfix
