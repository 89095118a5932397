// The editor's tab panel: the Standard tab (controls that fit the shown
// frame's first instruction, frame buttons, the range of frames and the
// timing of 'wait' frames) and the Advanced tab (the instructions as text).
#include <cstdio>

#include "editor/edit/editor_window.h"
#include "editor/edit/instruction_text.h"
#include "editor/editor_globals.h"
#include "engine/demo_model.h"

namespace {

const int kWhite = 0xFFFFFF;
const int kYellowText = 0xDADF11;
const int kPanelGrey = 0xAAAAAA;
const int kTabBody = 0x444444;

// The name is the key by which other code reads the typed text back, so it must stay the same in
// both places.
void markField(const char* name, int x, int y, int w, int h, const char* text, int value) {
    PalRect r = {x, y, w, h};
    pal_MarkTextEditRect(name, &r, text, value, kWhite);
}

// The first instruction of the list in gCurrInstrList, or null when its first entry lies outside 0
// to gInstrCount - 1. The list must already be that of the shown frame, since nothing here loads
// it.
const InstrRecord* firstListed() {
    int index = gCurrInstrList[0];
    if (index < 0 || index >= gInstrCount) return nullptr;
    return &gInstrData[index];
}

// Sorts a wait of ms milliseconds into a speed class and offers only the steps that still lead
// somewhere: 99 gets "-" alone, 150 is "Fast" with both buttons, 500 gets "+" alone. A button that
// is not drawn registers no clickable rectangle either.
void drawSpeedControls(int ms) {
    // Classes: Fastest under 100, Fast under 200, Slow under 500, else Slowest.
    const char* name;
    int x;
    if (ms < 100) {
        name = "Fastest";
        x = 305;
    } else if (ms < 200) {
        name = "Fast";
        x = 288;
    } else if (ms < 500) {
        name = "Slow";
        x = 235;
    } else {
        name = "Slowest";
        x = 187;
    }
    if (ms < 500) editorButtonYellow("-", 175, 170, 24, 24, 4, 1);
    if (ms >= 100) editorButtonYellow("+", 363, 170, 24, 24, 4, 1);
    pag_DrawTextOnBuff(0, x, 168, name, 3, kWhite);
}

// The type letter of the first listed instruction picks the controls; with an empty list or
// another type the strip stays blank.
void drawFirstInstructionControls(int frame) {
    const InstrRecord* first = firstListed();
    if (!first) return;
    char text[40];
    if (first->type == 'T') {
        drawSpeedControls(first->left);
    } else if ((first->type == 'L' || first->type == 'M') && frame > 0 && frame < gFrameCount) {
        // An 'M' shows its own frame's number, an 'L' that of the frame before: at index 5 they
        // read entries 5 and 4. The test for frame > 0 keeps the second from reading entry -1.
        int shown = first->type == 'M' ? frame : frame - 1;
        snprintf(text, sizeof text, "%lld", (long long)gFrameData[shown].frameNumber);
        pag_DrawTextOnBuff(0, 170, 170, "Mouseover:", 2, kYellowText);
        markField("MouseoverEditBox", 260, 172, 67, 18, text, 99);
        editorButtonYellow("Set", 342, 170, 50, 24, 2, 1);
    } else if (first->type == 'K') {
        snprintf(text, sizeof text, "%ld", (long)first->left);
        pag_DrawTextOnBuff(0, 190, 170, "keypress:", 2, kYellowText);
        markField("KeypressEditBox", 264, 172, 34, 18, text, 99);
        // Shares its label with the mouseover button; the branches exclude each other, so one
        // "Set" at most is registered here.
        editorButtonYellow("Set", 310, 170, 50, 24, 2, 1);
    }
}

void drawStandardTab(int frame, const char* fromText, const char* toText) {
    drawFirstInstructionControls(frame);
    editorButtonBlueGrey("Hide", 181, 215, 90, 24);
    editorButtonBlueGrey("Set Name", 286, 215, 90, 24);
    // The help screen's hover areas repeat the rectangles of this button, "ImportPNG" and "More
    // >"; move them together.
    editorButtonBlueGrey("ExportPNG", 181, 255, 90, 24);
    editorButtonBlueGrey("Edit Note", 286, 255, 90, 24);
    pag_FillRect(0, 169, 313, 224, 2, kTabBody);

    pag_DrawTextOnBuff(0, 170, 320, "Range of Frames:", 2, kWhite);
    pag_DrawTextOnBuff(0, 185, 360, "From frame#:", 2, kYellowText);
    pag_DrawTextOnBuff(0, 204, 390, "To frame#:", 2, kYellowText);
    // Hiding and showing a range reads both fields back by these names.
    markField("FromFrameEditBox", 290, 362, 80, 18, fromText, 99);
    markField("ToFrameEditBox", 290, 392, 80, 18, toText, 99);
    editorButtonBlueGrey("Hide All", 181, 435, 90, 24);
    editorButtonBlueGrey("Show All", 286, 435, 90, 24);
    editorButtonBlueGrey("ImportPNG", 181, 475, 90, 24);
    editorButtonBlueGrey("Set Typing", 286, 475, 90, 24);

    pag_DrawTextOnBuff(0, 175, 535, "All 'wait' frames:", 2, kPanelGrey);
    editorButtonBlueGrey("10% Faster", 181, 565, 90, 24);
    editorButtonBlueGrey("10% Slower", 286, 565, 90, 24);
    editorButtonBlueGrey("Set All to Match First", 196, 600, 170, 24);
}

void drawAdvancedTab(int frame) {
    // Static, so the buffer takes no stack and outlives the call; each drawing overwrites it.
    static char text[INSTR_TEXT_BYTES];
    getInstructionsAsText(frame, text, 0);
    markField("AdvancedTextEditBox", 167, 155, 228, 486, text, 9999);
}

}  // namespace

void drawEditorTabs(int frame, const char* fromText, const char* toText) {
    pag_FillRoundedRect(0, 163, 125, 92, 36, kPanelGrey);
    pag_FillRoundedRect(0, 257, 125, 107, 36, kPanelGrey);
    pag_FillRect(0, 163, 150, 235, 496, kPanelGrey);
    // One pixel smaller on every side, which leaves the grey beneath as a border.
    pag_FillRect(0, 164, 151, 233, 494, 0x000000);
    // The tab bodies: rounded on top, square where they meet the panel.
    pag_FillRoundedRect(0, 164, 126, 90, 24, kTabBody);
    pag_FillRect(0, 164, 140, 90, 10, kTabBody);
    pag_FillRoundedRect(0, 258, 126, 105, 24, kTabBody);
    pag_FillRect(0, 258, 140, 105, 10, kTabBody);

    editorButtonMore("More >", 332, 646, 65, 24);

    // Any value other than 2 means the Standard tab.
    bool advanced = gEditorTabToShow == 2;
    if (advanced) {
        // The chosen tab is 29 high instead of 24, reaching y 155 and covering the panel's border
        // at 150, so tab and panel join. Only the other tab is made clickable.
        pag_FillRoundedRect(0, 258, 126, 105, 29, 0x000000);
        pal_MarkClickableRect("Standard", 164, 126, 90, 24);
    } else {
        pag_FillRoundedRect(0, 164, 126, 90, 29, 0x000000);
        pal_MarkClickableRect("Advanced", 258, 126, 105, 24);
    }
    // Drawn after the fills, which would otherwise cover the labels.
    pag_DrawTextOnBuff(0, 173, 127, "Standard", 2, kWhite);
    pag_DrawTextOnBuff(0, 270, 127, "Advanced", 2, kWhite);

    if (advanced) {
        drawAdvancedTab(frame);
        rememberAdvancedTextAsDrawn(1);
    } else {
        drawStandardTab(frame, fromText, toText);
        rememberAdvancedTextAsDrawn(0);
    }
}
