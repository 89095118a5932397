// The image-click screen: one press of the mouse on the editor's frame
// image, from the press to the release. It moves or opens the speaker note,
// drags a red-box corner (the same box in other frames follows), deletes a
// box by shrinking it, or draws a new click box.
#pragma once

#include <cstdint>

#include "platform/pal.h"

int imageClickHandler(PalEvent* event, char* name);

// The clock that times a press on the note (milliseconds; null: the
// monotonic clock again).
void imageClicksSetClock(int64_t (*nowMs)());
