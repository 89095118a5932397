// The speaker note editor: the screen inside the editor window on which the
// author writes the shown frame's note, puts it back at its default place,
// or gives the frame a note of its own when it shares one.
#pragma once

#include "platform/pal.h"

int editSpeakerNoteHandler(PalEvent* event, char* name);
