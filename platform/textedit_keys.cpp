// The text-edit handler: routes the events of the field being edited, and
// the keys: typing, deleting, cursor moves with and without Shift, Tab,
// undo, select all, copy, cut and paste. Every change is made on a copy that
// replaces the field's text only when it can be made to fit the field.
#include "platform/pal.h"
#include "platform/textedit_internal.h"

#include <cstring>

namespace {

const int kUndoHolder = PAL_TEXTSLOTS;
const int kMaxChars = PAL_TEXTHOLDER - 1;

enum {
    KEY_BACKSPACE = 8,
    KEY_TAB = 9,
    KEY_LINEFEED = 10,
    KEY_RETURN = 13,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_DELETE = 46,
    KEY_A = 65,
    KEY_C = 67,
    KEY_V = 86,
    KEY_X = 88,
    KEY_Z = 90,
};

enum { MOD_SHIFT = 1, MOD_CONTROL = 2, MOD_COMMAND = 3 };

enum { EDIT_STORED = 1, EDIT_TOO_LONG = -1, EDIT_NO_FIT = -2 };

// Replaces removeCount characters at position by insert on a copy of the
// slot's text, re-wraps the copy and stores it when it fits. A stored change
// ends any selection: its positions described the old text.
int applyEdit(int slot, int position, int removeCount, const char* insert)
{
    thread_local char work[PAL_TEXTHOLDER];
    memcpy(work, gpal_TextEditHolders[slot], PAL_TEXTHOLDER);
    work[kMaxChars] = 0;
    if (pal_ShortenOrLengthenString(work, position, removeCount, PAL_TEXTHOLDER, insert) != 1)
        return EDIT_TOO_LONG;
    if (pal_AdjustTextToFitEditRect(slot, work) == -1) return EDIT_NO_FIT;
    memcpy(gpal_TextEditHolders[slot], work, strlen(work) + 1);
    gpal_TextEditSelectInfo[0] = -1;
    gpal_TextEditSelectInfo[1] = -1;
    // The wrap may drop trailing characters.
    int len = (int)strlen(work);
    if (gpal_TextEditCharsLeftOfCursor > len) gpal_TextEditCharsLeftOfCursor = len;
    return EDIT_STORED;
}

// The selection as [s, e) within the text, false when there is none.
bool selectionBounds(int len, int* s, int* e)
{
    int anchor = gpal_TextEditSelectInfo[0];
    int end = gpal_TextEditSelectInfo[1];
    if (anchor < 0 || end < 0 || anchor == end) return false;
    int lo = anchor < end ? anchor : end;
    int hi = anchor < end ? end : anchor;
    if (hi > len) hi = len;
    if (lo >= hi) return false;
    *s = lo;
    *e = hi;
    return true;
}

int linefeedsBefore(const char* text, int position, int* lineBegin)
{
    int c = 0;
    *lineBegin = 0;
    for (int i = 0; i < position; i++) {
        if (text[i] == '\n') {
            c++;
            *lineBegin = i + 1;
        }
    }
    return c;
}

void swapWithUndo(int slot)
{
    thread_local char keep[PAL_TEXTHOLDER];
    char* text = gpal_TextEditHolders[slot];
    char* undo = gpal_TextEditHolders[kUndoHolder];
    memcpy(keep, text, PAL_TEXTHOLDER);
    memcpy(text, undo, PAL_TEXTHOLDER);
    memcpy(undo, keep, PAL_TEXTHOLDER);
    text[kMaxChars] = 0;
    undo[kMaxChars] = 0;
}

// Control or Command keys with an action of their own. Returns 0 when the
// key goes on to the ordinary key steps, else the result (1 = finish normally).
int commandKey(int slot, int key)
{
    char* text = gpal_TextEditHolders[slot];
    int len = (int)strlen(text);
    int& cursor = gpal_TextEditCharsLeftOfCursor;
    int s = 0, e = 0;
    switch (key) {
    case KEY_Z:
        swapWithUndo(slot);
        cursor = (int)strlen(text);
        gpal_TextEditSelectInfo[0] = -1;
        gpal_TextEditSelectInfo[1] = -1;
        return 1;

    case KEY_A:
        gpal_TextEditSelectInfo[0] = 0;
        gpal_TextEditSelectInfo[1] = len;
        cursor = len;
        return 1;

    case KEY_C:
    case KEY_X: {
        if (key == KEY_X) pal_TextEditTakeUndoCopy(slot);
        if (!selectionBounds(len, &s, &e)) return -1;
        thread_local char piece[PAL_TEXTHOLDER];
        memcpy(piece, text + s, (size_t)(e - s));
        piece[e - s] = 0;
        pal_PutClipboardText(piece);
        if (key == KEY_C) return 1;
        int before = cursor;
        cursor = s;
        if (applyEdit(slot, s, e - s, "") != EDIT_STORED) {
            cursor = before;
            return -3;
        }
        return 1;
    }

    case KEY_V: {
        pal_TextEditTakeUndoCopy(slot);
        thread_local char clip[PAL_TEXTHOLDER];
        clip[0] = 0;
        // The size counts characters; the terminator comes on top.
        pal_GetClipboardText(clip, kMaxChars);
        clip[kMaxChars] = 0;
        int clipLen = (int)strlen(clip);
        int before = cursor;
        int at = cursor, remove = 0;
        if (selectionBounds(len, &s, &e)) {
            at = s;
            remove = e - s;
        }
        if (at > len) at = len;
        cursor = at + clipLen;
        int r = applyEdit(slot, at, remove, clip);
        if (r == EDIT_TOO_LONG) {
            cursor = before;
            return -1;
        }
        if (r == EDIT_NO_FIT) {
            pal_Alert(0, "Paste Too Big", "The text in the Paste buffer is too long to fit");
            cursor = before;
            return -2;
        }
        return 1;
    }
    }
    return 0;
}

// Cursor moves; returns 0 after a move, else the move's own result.
int moveKey(int slot, int key, int modifier)
{
    const char* text = gpal_TextEditHolders[slot];
    int len = (int)strlen(text);
    int& cursor = gpal_TextEditCharsLeftOfCursor;
    int before = cursor;
    if (key == KEY_UP || key == KEY_DOWN) {
        int lineBegin;
        int c = linefeedsBefore(text, cursor, &lineBegin);
        int across = pal_TextSpanWidth(text + lineBegin, cursor - lineBegin);
        if (key == KEY_UP) {
            if (c == 0) return 1;
            pal_TextEditGetTextPosFromPixelPos(across, PAL_TEXTLINE_H * (c - 1));
        } else {
            if (PAL_TEXTLINE_H * (c + 1) >= gpal_TextEditRects[slot][3]) return -1;
            pal_TextEditGetTextPosFromPixelPos(across, PAL_TEXTLINE_H * (c + 1));
        }
    } else if (key == KEY_LEFT) {
        if (cursor > 0) cursor--;
    } else if (cursor < len) {
        cursor++;
    }
    if (modifier == MOD_SHIFT) {
        if (gpal_TextEditSelectInfo[0] < 0) gpal_TextEditSelectInfo[0] = before;
        gpal_TextEditSelectInfo[1] = cursor;
    } else {
        gpal_TextEditSelectInfo[0] = cursor;
        gpal_TextEditSelectInfo[1] = cursor;
        gpal_TextEditSelectInfo[2] = 0;
    }
    return 0;
}

int deleteKey(int slot, int key)
{
    const char* text = gpal_TextEditHolders[slot];
    int len = (int)strlen(text);
    int& cursor = gpal_TextEditCharsLeftOfCursor;
    int before = cursor;
    int s = 0, e = 0;
    int at, remove;
    if (selectionBounds(len, &s, &e)) {
        at = s;
        remove = e - s;
        cursor = s;
    } else if (key == KEY_BACKSPACE) {
        if (cursor <= 0) return -1;
        at = cursor - 1;
        remove = 1;
        cursor--;
    } else {
        if (cursor >= len) return 0;
        at = cursor;
        remove = 1;
    }
    if (applyEdit(slot, at, remove, "") != EDIT_STORED) {
        cursor = before;
        return -1;
    }
    return 0;
}

int typeKey(int slot, char ch)
{
    const char* text = gpal_TextEditHolders[slot];
    int len = (int)strlen(text);
    int& cursor = gpal_TextEditCharsLeftOfCursor;
    int before = cursor;
    int s = 0, e = 0;
    int at = cursor, remove = 0;
    if (selectionBounds(len, &s, &e)) {
        at = s;
        remove = e - s;
    }
    cursor = at + 1;
    char insert[2] = {ch, 0};
    int r = applyEdit(slot, at, remove, insert);
    if (r != EDIT_STORED) {
        cursor = before;
        return r == EDIT_TOO_LONG ? -1 : -2;
    }
    return 0;
}

int keyEvent(int slot, PalEvent* event)
{
    int key = event->z;
    int modifier = event->y;
    int ch = event->x;

    if (key == KEY_TAB) {
        pal_DisableTimer(5);
        gpal_TextEditCursOn = -1;
        gpal_TextEditSelectInfo[0] = -1;
        gpal_TextEditSelectInfo[1] = -1;
        gpal_TextEditSelectInfo[2] = 0;
        pal_TextEditRedraw(slot);
        gpal_TextEditCurrSlot = -1;
        return 9;
    }

    int r = 0;
    if (modifier == MOD_CONTROL || modifier == MOD_COMMAND) {
        r = commandKey(slot, key);
        if (r < 0) return r;
        ch = 0;  // nothing is typed while Control or Command is held
    }
    if (r == 0) {
        if ((ch > 0 && ch < 256) || key == KEY_RETURN) {
            char typed = (key == KEY_LINEFEED || key == KEY_RETURN) ? '\n' : (char)ch;
            r = typeKey(slot, typed);
        } else if (key == KEY_UP || key == KEY_DOWN || key == KEY_LEFT || key == KEY_RIGHT) {
            r = moveKey(slot, key, modifier);
            if (r == 1) return 1;  // Up on the first line: nothing to redraw
        } else if (key == KEY_BACKSPACE || key == KEY_DELETE) {
            r = deleteKey(slot, key);
        }
        if (r < 0) return r;
    }
    gpal_TextEditCursOn = 1;
    pal_TextEditRedraw(slot);
    return 1;
}

}  // namespace

int pal_TextEditHandler(PalEvent* event)
{
    const int slot = gpal_TextEditCurrSlot;
    if (!event || slot < 0 || slot >= PAL_TEXTSLOTS) return -1;

    // The undo copy belongs to the field being edited: a field that became
    // current since the copy was taken starts with its own text there.
    if (gpal_TextEditUndoSlot != slot) pal_TextEditTakeUndoCopy(slot);
    int len = (int)strlen(gpal_TextEditHolders[slot]);
    if (gpal_TextEditCharsLeftOfCursor > len) gpal_TextEditCharsLeftOfCursor = len;
    if (gpal_TextEditCharsLeftOfCursor < 0) gpal_TextEditCharsLeftOfCursor = 0;

    switch (event->code) {
    case PAL_EV_MOUSEDOWN:
    case PAL_EV_MOUSEUP:
    case PAL_EV_MOUSEMOVE:
    case PAL_EV_TIMER:
        return pal_TextEditHandleMouse(event);
    case PAL_EV_KEY:
        return keyEvent(slot, event);
    }
    return 1;
}
