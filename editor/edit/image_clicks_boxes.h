// What a press, drag and release on the editor's frame image does to the
// tables: finding the red-box corner under the pointer, the rectangle a drag
// makes, resizing a box together with the same box in every other frame,
// deleting a box, drawing a new click box, and moving a shared note.
// Points are in crop pixels; instruction rectangles in capture pixels.
#pragma once

#include "engine/demo_model.h"

// A window point of the editor as crop pixels of the shown frame (the image
// starts at window x 400; the x formula counts from 399).
void imagePointOf(int windowX, int windowY, int out[2]);

// The box corner nearest the press point (|dx| + |dy| below 16) among the
// shown frame's listed instructions (gCurrInstrList), earlier boxes and
// corners winning ties. Its list position, with the opposite corner
// (anchor) and the grabbed corner in crop pixels; -1 when none is near.
int imageFindCorner(const int press[2], int anchor[2], int grabbed[2]);

// The rectangle a drag from anchor to point makes: the edge that follows the
// pointer lies one pixel (x) and two pixels (y) beyond it, and the result is
// held inside the crop. Fills left, top, right, bottom of out.
void imageDragRect(const int anchor[2], const int point[2], InstrRecord* out);

// A new click box from the press point to the release point on frame; a
// frame that only waited becomes a "Click" frame.
void imageAddClickBox(int frame, const int press[2], const int point[2]);

// Gives instruction `instr` the rectangle of `shape`, and with it every
// other box of the demo that had the same rectangle. The number of those
// in other frames than instr's.
int imageResizeBox(int instr, const InstrRecord& shape);

// Deletes instruction `instr` (a box whose old rectangle was old): with
// other instructions left its frame keeps them, otherwise the frame becomes
// a 500 ms "wait". Tells the author with a blocking alert.
void imageDeleteBox(int instr, const InstrRecord& old);

// Every other frame showing the frame's note takes its position.
void imageShareNotePosition(int frame);
