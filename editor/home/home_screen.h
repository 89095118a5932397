// The editor's home screen (screen 10).
#pragma once

#include "platform/pal.h"

int homeScreenHandler(PalEvent* event, char* name);
