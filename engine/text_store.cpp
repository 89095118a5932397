// The text store: numbered slots holding the demo's texts (frame names,
// speaker notes, the crop text). Slot 0 means "no text" in every record, so
// slots 0..8 are never handed out.
#include "demo_model.h"

#include <cstring>

static bool slotValid(int slot)
{
    return slot >= DEMO_TEXT_FIRST && slot <= DEMO_TEXT_LAST;
}

// Slots at and above gHighestUsedTextRec are always free: only new texts
// (which raise it) and a load (which sets it to the file's count and frees
// everything above) mark slots in use. So emptying the store touches the
// slots below it only, not all 49,999 of them.
void demoInitDatastores()
{
    int used = gHighestUsedTextRec;
    if (used < DEMO_TEXT_FIRST || used > DEMO_TEXT_SLOTS) used = DEMO_TEXT_SLOTS;
    for (int i = 0; i < used; i++) {
        gTxtRecData[i][0] = 0;
        gTxtRecData[i][1] = 0;
    }
    gHighestUsedTextRec = DEMO_TEXT_FIRST;
}

// Length of text, but stops looking once it is known to be too long.
static size_t boundedLength(const char* text)
{
    size_t n = 0;
    while (n <= DEMO_TEXT_MAXLEN && text[n] != 0) n++;
    return n;
}

int demoStoreNewTextValue(const char* text)
{
    if (text == nullptr) text = "";
    size_t len = boundedLength(text);
    if (len > DEMO_TEXT_MAXLEN) return -1;
    int slot = -1;
    for (int i = DEMO_TEXT_FIRST; i <= DEMO_TEXT_LAST_NEW; i++) {
        if (gTxtRecData[i][0] == 0) {
            slot = i;
            break;
        }
    }
    if (slot < 0) return -2;
    if (slot >= gHighestUsedTextRec) gHighestUsedTextRec = slot + 1;
    gTxtRecData[slot][0] = 1;
    gTxtRecData[slot][1] = 0;
    memcpy(gTxtRecVals[slot], text, len + 1);
    return slot;
}

// A slot outside the store is refused (-3) rather than written: callers hand
// in slot numbers read from files and frame records.
int demoUpdateTextValue(int slot, const char* text)
{
    if (text == nullptr) text = "";
    size_t len = boundedLength(text);
    if (len > DEMO_TEXT_MAXLEN) return -1;
    if (!slotValid(slot)) return -3;
    memcpy(gTxtRecVals[slot], text, len + 1);
    return slot;
}

int demoGetTextValue(int slot, char* out)
{
    out[0] = 0;
    if (!slotValid(slot)) return -1;
    if (gTxtRecData[slot][0] == 0) return -2;
    // A buffer filled from a file may lack its terminator: never read past it.
    const char* src = gTxtRecVals[slot];
    size_t n = strnlen(src, DEMO_TEXT_BYTES - 1);
    memcpy(out, src, n);
    out[n] = 0;
    return 0;
}

int demoDeleteTextValue(int slot)
{
    if (slotValid(slot)) {
        gTxtRecData[slot][0] = 0;
        gTxtRecData[slot][1] = 0;
    }
    return slot;
}
