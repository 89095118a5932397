// The fresh start of a presentation, the F1 switch and the wait that timer 1
// leads on (see presenting.h).
#include "engine/presenting.h"

#include "platform/pal.h"

void demoBeginPresentation() {
    pal_UnmarkAllClickableRects();
    pal_DisableAllTimers();
    gEdSizes[0] = 0;
    gEdSizes[1] = 0;
    pal_InitWinBuf(1, gCropSize[2], gCropSize[3]);
    gCurrShownFrame = 0;
    for (int k = 0; k < DEMO_HISTORY; k++) gHistoryStack[k] = 0;
}

void demoToggleBoxesAndNotes() {
    const int on = gPlayerFlags[0] == 1 ? -1 : 1;
    gPlayerFlags[0] = on;
    gPlayerFlags[4] = on;
}

const InstrRecord* demoFirstListedWait() {
    for (int i = 0; i < DEMO_INSTR_LIST && gCurrInstrList[i] != -1; i++) {
        int index = gCurrInstrList[i];
        if (index < 0 || index >= gInstrCount || index >= DEMO_MAX_INSTRS) continue;
        if (gInstrData[index].type == 'T') return &gInstrData[index];
    }
    return nullptr;
}
