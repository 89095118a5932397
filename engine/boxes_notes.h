// Guides drawn over the shown frame: red boxes around the instructions'
// areas (with drag handles in the editor), the yellow speaker note, and the
// word-wrap helpers the note and help screens share.
#pragma once

enum {
    DEMO_BOX_COLOUR = 0xFF0000,
    DEMO_HANDLE_COLOUR = 0xCCCCCC,
    DEMO_NOTE_FILL = 0xF4F899,
    DEMO_NOTE_FONT = 2,
    DEMO_NOTE_LINE_H = 18,
    DEMO_NOTE_MAX_LINES = 99,
};

int demoDrawRedInstructionBoxes(int handles);
void demoDrawSpeakerNotes(int frame);

// out needs room for the rest of the text from position on, plus a terminator.
int demoGetLongestSubstringTextFit(const char* text, int position, int maxWidth, int font,
                                   char* out);
int demoBreakTextToBox(const char* text, int left, int top, int right, int font, int colour);
