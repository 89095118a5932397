// Text-edit fields: the slot tables, marking a field, reading its text back,
// making a field the one being edited, and the undo copy's owner.
#include "platform/pal.h"
#include "platform/pal_internal.h"
#include "platform/textedit_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Keeps the text fields in parallel tables indexed by slot: rectangle, name and text holder, with
// one extra holder at the end for the undo copy. A slot is free while column 0 of its rectangle is
// -99, so pal_ResetTextEdit must run before the first marking: the zeros the table starts with
// count as taken. Marking fills a slot, starting makes it the current field, and reading back
// finds it by name. Cursor and selection exist once and belong to the current slot.
int gpal_TextEditRects[PAL_TEXTSLOTS][6];
char gpal_TextEditNames[PAL_TEXTSLOTS][PAL_CLICKNAME];
char gpal_TextEditHolders[PAL_TEXTSLOTS + 1][PAL_TEXTHOLDER];
int gpal_TextEditCurrSlot = -1;
int gpal_TextEditCharsLeftOfCursor = 0;
// Anchor and moving end of the selection as offsets into the text, in either order; -1 or two
// equal values mean that nothing is selected.
int gpal_TextEditSelectInfo[3] = {-1, -1, 0};
int gpal_TextEditCursOn = -1;
int gpal_TextEditUndoSlot = -1;

namespace {

const int kUndoHolder = PAL_TEXTSLOTS;

// Bounded copy that tolerates overlap (a caller may hand in a holder itself).
void copyText(char* dst, int capacity, const char* src)
{
    if (!src) src = "";
    // One byte is kept for the terminator, so longer text is cut: capacity 4 turns "hello" into
    // "hel". Capacity must be at least 1.
    size_t n = strnlen(src, (size_t)capacity - 1);
    memmove(dst, src, n);
    dst[n] = 0;
}

int findSlotByName(const char* name)
{
    if (!name) return -1;
    // The lowest matching slot wins, so of two fields with the same name only the first can be
    // read or started.
    for (int i = 0; i < PAL_TEXTSLOTS; i++)
        if (strcmp(gpal_TextEditNames[i], name) == 0) return i;
    return -1;
}

[[noreturn]] void refuseHeight(const char* message)
{
    fputs(message, stdout);
    fputc('\n', stdout);
    // Flushed first, so the message is already out when the alert is called. The program then
    // ends, and code after a height check can rely on a valid height.
    fflush(stdout);
    pal_Alert(1, "Cannot Mark TextEdit", message);
    exit(0);
}

}  // namespace

void pal_ResetTextEdit()
{
    for (int i = 0; i < PAL_TEXTSLOTS; i++) {
        gpal_TextEditRects[i][0] = -99;
        for (int j = 1; j < 6; j++) gpal_TextEditRects[i][j] = 0;
        gpal_TextEditNames[i][0] = 0;
        gpal_TextEditHolders[i][0] = 0;
    }
    gpal_TextEditHolders[kUndoHolder][0] = 0;
    gpal_TextEditCurrSlot = -1;
    gpal_TextEditCharsLeftOfCursor = 0;
    gpal_TextEditSelectInfo[0] = -1;
    gpal_TextEditSelectInfo[1] = -1;
    gpal_TextEditSelectInfo[2] = 0;
    gpal_TextEditCursOn = -1;
    gpal_TextEditUndoSlot = -1;
}

void pal_TextEditTakeUndoCopy(int slot)
{
    if (slot < 0 || slot >= PAL_TEXTSLOTS) return;
    // The holder and its owner change together; the text-edit handler compares the owner with the
    // current slot to decide whether it needs a fresh copy.
    copyText(gpal_TextEditHolders[kUndoHolder], PAL_TEXTHOLDER, gpal_TextEditHolders[slot]);
    gpal_TextEditUndoSlot = slot;
}

void pal_TextEditRedraw(int slot)
{
    if (slot < 0 || slot >= PAL_TEXTSLOTS) return;
    pal_DrawTextEditRect(slot, gpal_TextEditHolders[slot], 0, gpal_TextEditRects[slot][4]);
}

int pal_MarkTextEditRect(const char* name, const PalRect* rect, const char* text, int value,
                         int bgColour)
{
    if (!rect) return -1;
    char message[200];
    if (rect->h < PAL_TEXTLINE_H) {
        snprintf(message, sizeof message,
                 "Not enough vertical pixels for a Single Line Edit (need %d pixels)",
                 PAL_TEXTLINE_H);
        refuseHeight(message);
    }
    // The height suggested is rounded down to whole lines: a rectangle two and a half lines high
    // is reported as 2 lines with the pixels for two.
    if (rect->h % PAL_TEXTLINE_H != 0) {
        snprintf(message, sizeof message,
                 "Vertical Edit Size: need even multiple of %d pixels:\n %d lines = %d pixels",
                 PAL_TEXTLINE_H, rect->h / PAL_TEXTLINE_H,
                 rect->h - rect->h % PAL_TEXTLINE_H);
        refuseHeight(message);
    }

    int slot = -1;
    for (int i = 0; i < PAL_TEXTSLOTS; i++) {
        if (gpal_TextEditRects[i][0] == -99) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        pal_Alert(1, "Cannot Mark TextEdit", "All 19 editing slots already in use");
        return -1;
    }

    copyText(gpal_TextEditNames[slot], PAL_CLICKNAME, name);
    // Overwriting the -99 is what takes the slot. Column 4 keeps the background colour for later
    // calls of pal_TextEditRedraw.
    gpal_TextEditRects[slot][0] = rect->x;
    gpal_TextEditRects[slot][1] = rect->y;
    gpal_TextEditRects[slot][2] = rect->w;
    gpal_TextEditRects[slot][3] = rect->h;
    gpal_TextEditRects[slot][4] = bgColour;
    gpal_TextEditRects[slot][5] = value;
    // A slot marked anew is another field: an undo copy taken from its former
    // occupant must not come back into it.
    if (gpal_TextEditUndoSlot == slot) gpal_TextEditUndoSlot = -1;

    // The caller's text is copied first and wrapped in the field's own holder,
    // so the caller's memory is never rewritten.
    char* holder = gpal_TextEditHolders[slot];
    if (text) {
        copyText(holder, PAL_TEXTHOLDER, text);
        pal_AdjustTextToFitEditRect(slot, holder);
    } else {
        holder[0] = 0;
    }

    // The cursor state is shared by all fields, so marking any field turns the cursor off until it
    // is set to 1 again.
    gpal_TextEditCursOn = -1;
    // A field without width is marked and holds its text, but is not drawn.
    if (rect->w > 0) pal_DrawTextEditRect(slot, holder, 0, bgColour);
    return slot;
}

// Answers the number of bytes copied, which is below the text's length when capacity cuts it. An
// unknown name gives -1 and an empty out, while an empty field gives 0.
int pal_GetMarkedTextEditBounded(const char* name, char* out, int capacity)
{
    if (!out || capacity <= 0) return -1;
    int slot = findSlotByName(name);
    if (slot < 0) {
        out[0] = 0;
        return -1;
    }
    copyText(out, capacity, gpal_TextEditHolders[slot]);
    return (int)strlen(out);
}

void pal_GetMarkedTextEdit(const char* name, char* out)
{
    // Callers hand in a buffer the size of a holder.
    pal_GetMarkedTextEditBounded(name, out, PAL_TEXTHOLDER);
}

void pal_StartTextEdit(const char* name)
{
    int slot = findSlotByName(name);
    // An unknown name leaves the field being edited, its selection and its timer as they were.
    if (slot < 0) return;
    gpal_TextEditSelectInfo[0] = -1;
    gpal_TextEditSelectInfo[1] = -1;
    gpal_TextEditSelectInfo[2] = 0;
    gpal_TextEditCharsLeftOfCursor = (int)strlen(gpal_TextEditHolders[slot]);
    gpal_TextEditCurrSlot = slot;
    // Needed here although the handler also takes copies: it does so only when the owner differs,
    // so starting the same field again would otherwise keep the older undo text.
    pal_TextEditTakeUndoCopy(slot);
    // Timer 5 drives the blinking and is stopped by the Tab key; it is set afresh here, with the
    // cursor in its visible phase.
    pal_DisableTimer(5);
    pal_SetTimer(5, 450, 1);
    gpal_TextEditCursOn = 1;
}
