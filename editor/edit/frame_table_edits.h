// Removing frames from the loaded demo and putting hidden frames back: the
// one place where frame indices, instruction renumbering and the freeing of
// text slots are done, for the editor, the packaging scrub and the
// full-simulation import alike. Nothing here saves the demo or counts an
// edit; the callers do.
#pragma once

// What a hide did: the index the frame had (-1 when nothing was hidden) and
// the number of instructions left in the table.
struct HiddenFrame {
    int index;
    int instrCount;
};

// Results of showFrameAndAddInstruction besides the insertion index.
enum {
    SHOW_ERR_NEGATIVE = -1,      // a negative frame number
    SHOW_ERR_VISIBLE = -2,       // a visible frame already has that number
    SHOW_ERR_NO_RECORD = -3,     // the recording has no (readable) record with that number
    SHOW_ERR_FULL = -4,          // the frame or the instruction table is full
};

// Removes frame index for good, with its instructions; its name and note
// slots are freed unless another frame still refers to them. A demo keeps
// at least one frame; an index outside the table changes nothing.
void deleteFrame(int index);

// Hides a frame (index, or -1 to take the first visible frame whose number
// is frameNumber): it leaves the table with its instructions, its texts stay
// allocated, and its record stays in the recording. Hiding a "Mouseover"
// frame also drops the 'E' instruction of the "Click" frame behind it.
HiddenFrame hideFrameAndRemoveInstructions(int index, int frameNumber);

// Puts the recording's record frameNumber back as a frame named "wait" with
// one timed wait, in frame-number order; returns its index or a SHOW_ERR
// code. A Mouseover frame whose click frame gets a frame inserted before it
// becomes a 500 ms wait. A recording that cannot be opened ends the program.
int showFrameAndAddInstruction(int frameNumber);

// The range commands: frame numbers from the fields "FromFrameEditBox" and
// "ToFrameEditBox". hideFramesInRange answers the count hidden, -1 when the
// range would take every frame, 0 after an alert; showFramesInRange the count
// shown, 0 after an alert. Both keep gCurrEditFrame on the same frame where
// it survives.
int hideFramesInRange();
int showFramesInRange();

// A frame number typed into a range field: a decimal integer from the start
// of the text (leading blanks and a sign allowed, no digits reads 0), held
// well inside the int range so that range arithmetic such as To + 1 cannot
// overflow.
int readFrameNumber(const char* text);
