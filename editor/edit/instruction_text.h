// The text form of a frame's instructions on the editor's Advanced tab: one
// line per instruction, written from the tables and read back with a syntax
// check, and the error report drawn when lines are wrong.
#pragma once

#include "engine/demo_model.h"

enum {
    INSTR_LINE_BYTES = 499,        // a line is at most 498 characters
    INSTR_TEXT_MAX_LINES = 99,     // instruction lines the check takes per frame
    INSTR_TEXT_BYTES = 9999,       // the Advanced text, at most 9998 characters
};

// Results of reading one line besides 1 (good).
enum {
    INSTR_ERR_TWO_TYPES = -1,      // a second type letter
    INSTR_ERR_FOURTH_COMMA = -2,
    INSTR_ERR_TWO_TARGETS = -3,    // a second ">"
    INSTR_ERR_TARGET_DIGITS = -4,  // ">" without a number
    INSTR_ERR_TARGET_FRAME = -5,   // ">" names no frame of the table
    INSTR_ERR_NO_TYPE = -6,        // empty line or no type letter
    INSTR_ERR_COMMA = -12,         // a comma in a K or T line
    INSTR_ERR_VALUE_DIGITS = -14,  // K or T without a number after it
    INSTR_ERR_FEW_COMMAS = -18,    // a rectangle with fewer than three commas
    INSTR_ERR_EMPTY_RECT = -20,    // left >= right or top >= bottom
};

// direction 1: writes the record's line into line (INSTR_LINE_BYTES bytes)
// and returns 1. Any other direction: reads line (upper-casing it in place)
// into record for the frame gCurrEditFrame; 1 or an INSTR_ERR code, the
// record untouched on an error.
int instructionCodeLineToOrFromTextLine(InstrRecord* record, char* line, int direction);

// The lines of the frame's instructions joined by "\n" (no final newline)
// into text (INSTR_TEXT_BYTES bytes); rebuild 1 first lists the frame's
// instructions in gCurrInstrList, otherwise the list as it stands is used.
// Returns 1.
int getInstructionsAsText(int frame, char* text, int rebuild);

// Checks the text of "AdvancedTextEditBox", points at every bad line in
// buffer 0 and returns the number of errors; with mode 1 and no errors the
// text replaces the shown frame's instructions.
int verifyTextInstructions(int mode);

// The error report over the frame image, with "Fixed?" and "Undo Edits".
void reportEditProblem(int count);

// Removes instruction index from the table; the later records close up.
void deleteInstruction(int index);

// shown 1: remembers the Advanced text as the field holds it right after
// drawing, so that a text the author left alone is never read back (the
// field's wrap can change a long text that the author never touched);
// shown 0: the Advanced field is not on show, nothing is remembered.
void rememberAdvancedTextAsDrawn(int shown);
