// The shown frame's instruction list: indices into the instruction table, in
// table order (their priority), ended by -1.
#include "demo_model.h"

// A frame may own more instructions than the list has room for; the surplus
// (lowest priority) is left out so the list always keeps its -1 terminator.
int demoLoadFrameInstructionsToMemory(int frame)
{
    int n = 0;
    int count = gInstrCount;
    if (count > DEMO_MAX_INSTRS) count = DEMO_MAX_INSTRS;
    for (int i = 0; i < count && n < DEMO_INSTR_LIST - 1; i++) {
        if (gInstrData[i].frame == frame) gCurrInstrList[n++] = i;
    }
    gCurrInstrList[n] = -1;
    return n;
}
