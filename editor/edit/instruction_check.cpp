// Reading the Advanced text back into the instruction table: every line is
// checked first, bad lines get a red pointer, and only a text without errors
// replaces the shown frame's instructions. Also the error report.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/edit/instruction_text.h"
#include "editor/editor_globals.h"
#include "platform/pal.h"

namespace {

const char kAdvancedField[] = "AdvancedTextEditBox";
const int kPointerColour = 0xCC0000;

char sTextAsDrawn[INSTR_TEXT_BYTES];
bool sTextAsDrawnValid = false;

// Parsed lines of the text being checked.
InstrRecord sParsed[INSTR_TEXT_MAX_LINES];

// A red pointer at field line `line` (field lines are 18 pixels from y 155).
void pointAtLine(int line) {
    int y = 163 + PAL_TEXTLINE_H * line;
    pag_DrawTrianglePointer(0, 171, y, 9, 2, 'R', kPointerColour);
}

// A list entry that is not one of the edited frame's instructions means the
// shown list and the edited frame have parted: nothing can be written safely.
void checkListBelongsToFrame(int listed) {
    for (int i = 0; i < listed; i++) {
        int index = gCurrInstrList[i];
        long owner = (index >= 0 && index < gInstrCount) ? (long)gInstrData[index].frame : -1L;
        if (owner == gCurrEditFrame) continue;
        char text[100];
        snprintf(text, sizeof text, "VTI ERR-003 (%ld vs %ld)", owner, (long)gCurrEditFrame);
        pal_Alert(1, "FATAL Err", text);
        exit(0);
    }
}

bool updateField(int32_t* field, int32_t value) {
    if (*field == value) return false;
    *field = value;
    return true;
}

// Returns the errors it adds (1 when the table cannot take the lines).
int applyParsed(int parsed) {
    int listed = 0;
    while (listed < DEMO_INSTR_LIST && gCurrInstrList[listed] != -1) listed++;

    if (listed == parsed) {
        checkListBelongsToFrame(listed);
        bool changed = false;
        for (int i = 0; i < parsed; i++) {
            InstrRecord& in = gInstrData[gCurrInstrList[i]];
            const InstrRecord& p = sParsed[i];
            changed |= updateField(&in.frame, p.frame);
            changed |= updateField(&in.target, p.target);
            changed |= updateField(&in.type, p.type);
            changed |= updateField(&in.left, p.left);
            changed |= updateField(&in.top, p.top);
            changed |= updateField(&in.right, p.right);
            changed |= updateField(&in.bottom, p.bottom);
        }
        if (changed) gPendingSave++;
        return 0;
    }

    int own = 0;
    for (int r = 0; r < gInstrCount; r++)
        if (gInstrData[r].frame == gCurrEditFrame) own++;
    if ((long)gInstrCount - own + parsed > DEMO_MAX_INSTRS) {
        pal_Alert(0, "Instruction Table Full",
                  "The demo holds too many instructions to take these lines.");
        return 1;
    }
    gPendingSave++;
    for (int r = gInstrCount - 1; r >= 0; r--)
        if (gInstrData[r].frame == gCurrEditFrame) deleteInstruction(r);
    for (int i = 0; i < parsed; i++) gInstrData[gInstrCount++] = sParsed[i];
    demoLoadFrameInstructionsToMemory(gCurrEditFrame);
    return 0;
}

}  // namespace

void rememberAdvancedTextAsDrawn(int shown) {
    sTextAsDrawnValid = false;
    if (shown != 1) return;
    if (pal_GetMarkedTextEditBounded(kAdvancedField, sTextAsDrawn, sizeof sTextAsDrawn) < 0)
        return;
    sTextAsDrawnValid = true;
}

int verifyTextInstructions(int mode) {
    static char text[INSTR_TEXT_BYTES];
    if (pal_GetMarkedTextEditBounded(kAdvancedField, text, sizeof text) < 0) text[0] = 0;
    if (sTextAsDrawnValid && text[0] != 0 && strcmp(text, sTextAsDrawn) == 0) return 0;

    int errors = 0, read = 0, parsed = 0;
    char line[INSTR_LINE_BYTES];
    const char* p = text;
    for (int number = 0;; number++) {
        const char* end = strchr(p, '\n');
        size_t length = end ? (size_t)(end - p) : strlen(p);
        if (length >= 3) {
            read++;
            int result = INSTR_ERR_NO_TYPE;
            // Lines beyond what one frame's check takes count as errors.
            if (length < INSTR_LINE_BYTES && parsed < INSTR_TEXT_MAX_LINES) {
                memcpy(line, p, length);
                line[length] = 0;
                result = instructionCodeLineToOrFromTextLine(&sParsed[parsed], line, 0);
                if (result == 1) parsed++;
            }
            if (result != 1) {
                errors++;
                pointAtLine(number);
            }
        }
        if (!end) break;
        p = end + 1;
    }
    if (read == 0) {
        errors = 1;
        pointAtLine(0);
    }
    if (mode == 1 && errors == 0) {
        errors = applyParsed(parsed);
        // The tables now follow the typed text; the drawn one is history.
        if (errors == 0) rememberAdvancedTextAsDrawn(0);
    }
    return errors;
}

void reportEditProblem(int count) {
    for (int pass = 0; pass < 2; pass++) pag_FlattenColorsToGrey(0, 430, 30, 320, 220);
    if (count > 0) {
        bool one = count == 1;
        pag_DrawTextOnBuff(0, 450, 40,
                           one ? "An instruction line has a syntax error,"
                               : "Instruction lines have syntax errors,",
                           2, 0xFFFFFF);
        pag_DrawTextOnBuff(0, 450, 65,
                           one ? "as shown by the red pointer next to it."
                               : "as shown by red pointers next to them.",
                           2, 0xFFFFFF);
        pag_DrawTextOnBuff(0, 450, 100, "For syntax, click 'Help' and hover your", 2, 0xFFFFFF);
        pag_DrawTextOnBuff(0, 450, 125, "mouse over the 'Advanced' text edit box.", 2, 0xFFFFFF);
        pag_DrawTextOnBuff(0, 470, 160,
                           one ? "Please fix it or click 'Undo Edits'"
                               : "Please fix them or click 'Undo Edits'",
                           2, 0xFFFFFF);
    }
    pag_DrawButtonType1(0, 460, 200, 120, 24, 0x515655, 0x282F3E, 0xFFFFFF, 0xDADF11, "Fixed?", 2,
                        0x282F3E, 1, 1);
    pag_DrawButtonType1(0, 600, 200, 120, 24, 0x515655, 0x282F3E, 0xFFFFFF, 0xDADF11,
                        "Undo Edits", 2, 0x282F3E, 1, 1);
}
