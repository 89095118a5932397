// The editor window (screen 50): its sizes, steps and frame list, its whole
// picture, the looks of its buttons, and the screens it installs inside its
// own window. editDemoHandler, setEditorSizes and manageEditorLeftList are
// declared with the other screens in editor/screens.h.
#pragma once

#include "platform/pal.h"

// Uses of the step buttons until the arrow-key reminder has been shown
// once; 0 for the rest of the program run afterwards.
extern int gFirstEditorSession;

// gDemoScale and gEdSizes for a usable desktop area (what setEditorSizes
// does with the area the platform reports).
void editorSizesFor(const PalBounds* area);

// The step (from 1) that holds frame index `frame`.
int editorStepOfFrame(int frame);
// gCurrEditStep from gCurrEditFrame.
void updateStepNumber();

// The whole editor picture for frame index `frame` into buffer 0, with its
// buttons and fields registered; keepRange 1 keeps the range fields' texts.
void drawEditor(int frame, int keepRange);
// The tab panel and the chosen tab's content (part of drawEditor).
void drawEditorTabs(int frame, const char* fromText, const char* toText);

// Button looks of the editor (each registers a clickable rectangle under its label).
void editorButtonYellow(const char* label, int x, int y, int w, int h, int font, int labelDy);
void editorButtonBlueGrey(const char* label, int x, int y, int w, int h);
void editorButtonSave(int x, int y, int w, int h);
void editorButtonMore(const char* label, int x, int y, int w, int h);
// The message box over the top of the frame image: box at (430, 30), text
// in font 2, white, at (440, textY). Returns the box's rectangle.
PalRect editorMessageBox(const char* text, int textY);

// Type letter of the first instruction of the shown frame's list, 0 if none.
int editorFirstListedType();

// The question asked when the author leaves with unsaved edits.
int exitWithPendingSaveHandler(PalEvent* event, char* name);
// "Exit": without unsaved edits the editor leaves for the demo start screen
// (code 35, PAL_LEAVE); with them the question above is installed (1), and
// its Exit answers lead there too.
int editorExitPressed(PalEvent* event);
// The answer of the editor's screens to the close box: with unsaved edits
// the question above is installed and the window stays (PAL_STAY_OPEN), and
// its Exit answers end the program (code 0, PAL_LEAVE); without, 1, and the
// window closes and the program ends at once.
int editorCloseRequested();
// Playing the demo inside the editor window from the step being edited.
int editTestRunHandler(PalEvent* event, char* name);
