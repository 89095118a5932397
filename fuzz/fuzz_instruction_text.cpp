// Fuzz target: texts the author types, of any content. The input (up to its
// first NUL) is the Advanced field's instruction text, checked and read into
// the shown frame's instructions; what the editor then writes back as text
// must read again to the same instructions. It is also typed into the
// speaker note editor and stored with OK, and the note is drawn.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/edit/editor_window.h"
#include "editor/edit/instruction_text.h"
#include "editor/edit/note_editor_screen.h"
#include "editor/editor_globals.h"
#include "engine/boxes_notes.h"
#include "engine/demo_model.h"
#include "fuzz/harness.h"
#include "platform/pal_test.h"
#include "support/demo_writer.h"

namespace {

const int kFrame = 1;
const int kWinW = 900, kWinH = 660;

std::vector<FrameRecord> sFrames;
std::vector<InstrRecord> sInstrs;
std::vector<int32_t> sTextState;
std::vector<char> sTextVals;
int sHighest = 0;
char sText[INSTR_TEXT_BYTES];

int idleHandler(PalEvent*, char*) { return 1; }

void snapshot()
{
    sFrames.assign(gFrameData, gFrameData + gFrameCount);
    sInstrs.assign(gInstrData, gInstrData + gInstrCount);
    sHighest = gHighestUsedTextRec;
    sTextState.assign(&gTxtRecData[0][0], &gTxtRecData[0][0] + 2 * (sHighest + 1));
    sTextVals.assign(&gTxtRecVals[0][0], &gTxtRecVals[0][0] + (size_t)DEMO_TEXT_BYTES * (sHighest + 1));
}

// Only the slots an input can have touched are put back: the store is large.
void restore()
{
    for (int s = 0; s <= gHighestUsedTextRec && s < DEMO_TEXT_SLOTS; s++) {
        gTxtRecData[s][0] = gTxtRecData[s][1] = 0;
        gTxtRecVals[s][0] = 0;
    }
    memcpy(&gTxtRecData[0][0], sTextState.data(), sTextState.size() * sizeof(int32_t));
    memcpy(&gTxtRecVals[0][0], sTextVals.data(), sTextVals.size());
    gHighestUsedTextRec = sHighest;
    gFrameCount = (int)sFrames.size();
    memcpy(gFrameData, sFrames.data(), sFrames.size() * sizeof(FrameRecord));
    gInstrCount = (int)sInstrs.size();
    memcpy(gInstrData, sInstrs.data(), sInstrs.size() * sizeof(InstrRecord));
    gCurrEditFrame = kFrame;
    demoLoadFrameInstructionsToMemory(kFrame);
}

void markAdvanced(const char* text)
{
    pal_TestAttachHandler(kWinW, kWinH, idleHandler);
    PalRect r = {167, 155, 228, 486};
    pal_MarkTextEditRect("AdvancedTextEditBox", &r, text, INSTR_TEXT_BYTES, 0xFFFFFF);
}

void readInstructions()
{
    markAdvanced(sText);
    if (verifyTextInstructions(1) != 0) return;
    // The tables' own text, line by line, reads back to the same records.
    static char written[INSTR_TEXT_BYTES];
    getInstructionsAsText(kFrame, written, 1);
    char* line = written;
    for (int k = 0; gCurrInstrList[k] != -1; k++) {
        if (!line) abort();
        char* end = strchr(line, '\n');
        if (end) *end = 0;
        InstrRecord back = {};
        if (instructionCodeLineToOrFromTextLine(&back, line, 0) != 1) abort();
        if (memcmp(&back, &gInstrData[gCurrInstrList[k]], sizeof back) != 0) abort();
        line = end ? end + 1 : nullptr;
    }
}

void storeNote()
{
    pal_TestAttachHandler(kWinW, kWinH, editSpeakerNoteHandler);
    for (int i = 0; i < PAL_TEXTSLOTS; i++)
        if (gpal_TextEditRects[i][0] != -99 && strcmp(gpal_TextEditNames[i], "SpeakerNoteEditBox") == 0)
            snprintf(gpal_TextEditHolders[i], PAL_TEXTHOLDER, "%s", sText);
    for (int i = 0; i < PAL_CLICKRECTS; i++) {
        const PalRect& r = gpal_ClickableRectList[i];
        if (r.x == -999 || strcmp(gpal_ClickableRectNames[i], "OK") != 0) continue;
        pal_TestSendEvent({PAL_EV_MOUSEDOWN, r.x + 1, r.y + 1, 0});
        break;
    }
    char note[DEMO_TEXT_BYTES];
    const int64_t slot = gFrameData[kFrame].noteText;
    if (slot != 0 && demoGetTextValue((int)slot, note) != 0) abort();
    if (slot != 0 && strlen(note) > DEMO_TEXT_MAXLEN) abort();
    pal_InitWinBuf(1, gCropSize[2], gCropSize[3]);
    gPlayerFlags[4] = 1;
    demoDrawSpeakerNotes(kFrame);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        pal_InitPAL();
        WrittenDemo demo;
        if (!demoWriteSmall(fuzzScratchDir(), "Txt", 4, 64, 48, &demo)) return false;
        snapshot();
        if (getenv("VT_FUZZ_SEEDS")) {
            static char text[INSTR_TEXT_BYTES];
            getInstructionsAsText(kFrame, text, 1);
            fuzzSaveSeedText("frame.txt", text);
            fuzzSaveSeedText("every_type.txt",
                             "T 891\nK 0\nK 65 >2\n12,7,26,19 L  >3\n1,2,30,40 R\n3,3,9,9 M\n3,3,9,9 E\n"
                             "5,5,6,6 U");
            fuzzSaveSeedText("note.txt", "Click Save here,\nthen wait for the list to fill.\n\n");
        }
        return true;
    }();
    if (!ready) abort();
    size_t n = strnlen((const char*)data, size < INSTR_TEXT_BYTES - 1 ? size : INSTR_TEXT_BYTES - 1);
    memcpy(sText, data, n);
    sText[n] = 0;

    restore();
    fuzzGuard(readInstructions);
    restore();
    fuzzGuard(storeNote);
    pal_TestDetach();
    return 0;
}
