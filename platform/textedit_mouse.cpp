// Mouse handling of the field being edited: mapping a pixel to a text
// position, press, drag selection, release, and the cursor's blink tick.
#include "platform/pal.h"
#include "platform/textedit_internal.h"

#include <cstring>

// Turns mouse events on the current text-edit field into cursor and selection changes. The handler
// makes event coordinates relative to the field and has the mapper store a character offset in
// gpal_TextEditCharsLeftOfCursor. A press copies that offset to the selection's anchor, and moves
// and the release copy it to the other end while the drag flag is set.
void pal_TextEditGetTextPosFromPixelPos(int x, int y)
{
    const int slot = gpal_TextEditCurrSlot;
    if (slot < 0 || slot >= PAL_TEXTSLOTS) return;
    const char* text = gpal_TextEditHolders[slot];
    const int len = (int)strlen(text);

    if (x <= 0 && y <= 0) {
        gpal_TextEditCharsLeftOfCursor = 0;
        return;
    }
    int base = -1;
    if (y >= -(PAL_TEXTLINE_H - 1)) {
        // Line k starts after k line feeds.
        int k = y / PAL_TEXTLINE_H;
        base = 0;
        for (int i = 0; i < k && base >= 0; i++) {
            const char* lf = strchr(text + base, '\n');
            base = lf ? (int)(lf - text) + 1 : -1;
        }
    }
    if (base < 0) {
        gpal_TextEditCharsLeftOfCursor = len;
        return;
    }
    const char* lf = strchr(text + base, '\n');
    const int n = lf ? (int)(lf - (text + base)) : len - base;
    const char* line = text + base;
    const int lineWidth = pal_TextSpanWidth(line, n);
    if (lineWidth < x) {
        gpal_TextEditCharsLeftOfCursor = base + n;
        return;
    }

    // The estimate bounds how much of the line is measured.
    int e = lineWidth == 0 ? 0 : (int)(x * (n * 1.1) / lineWidth) + 5;
    // With n = 20, a width of 100 and x = 50, e is 11 + 5 = 16.
    if (e > n) e = n;
    if (e <= 0) {
        gpal_TextEditCharsLeftOfCursor = base;
        return;
    }
    int m, w, wNext;
    int wFirst = pal_TextSpanWidth(line, e);
    // Here e is below n, since the whole line is at least x wide; the final test then adds 1,
    // giving at most n.
    if (wFirst < x) {
        m = e;
        w = wNext = wFirst;
    } else {
        // The longest shorter prefix narrower than x (or none): prefix widths
        // grow with length, so a binary search finds where shortening stops.
        int lo = 0, hi = e;
        // Prefix lo is narrower than x or empty, while prefix hi is at least x wide.
        while (hi - lo > 1) {
            int mid = lo + (hi - lo) / 2;
            if (pal_TextSpanWidth(line, mid) < x)
                lo = mid;
            else
                hi = mid;
        }
        m = lo;
        w = pal_TextSpanWidth(line, m);
        // With w = 20 and wNext = 28, x = 24 goes right (4 < 6) and x = 23 stays left (5 < 5
        // fails).
        wNext = pal_TextSpanWidth(line, m + 1);
    }
    // The nearer character edge, leaning 2 pixels towards the right.
    gpal_TextEditCharsLeftOfCursor = base + m + (wNext - x < x - w + 2 ? 1 : 0);
}

int pal_TextEditHandleMouse(PalEvent* event)
{
    const int slot = gpal_TextEditCurrSlot;
    const int fx = gpal_TextEditRects[slot][0];
    const int fy = gpal_TextEditRects[slot][1];
    const int fw = gpal_TextEditRects[slot][2];
    const int fh = gpal_TextEditRects[slot][3];
    const int px = event->x - fx;
    const int py = event->y - fy;

    switch (event->code) {
    case PAL_EV_MOUSEDOWN:
        pal_TextEditGetTextPosFromPixelPos(px - 4, py);
        gpal_TextEditSelectInfo[0] = gpal_TextEditCharsLeftOfCursor;
        gpal_TextEditSelectInfo[2] = 1;
        return 2;

    case PAL_EV_MOUSEUP: {
        pal_TextEditTakeUndoCopy(slot);
        // Unclamped, a release far above the field would map to the end of the text.
        int ry = py < 0 ? 0 : py;
        int rx = px - 4;
        if (rx < 0) rx = 0;
        if (rx > fw) rx = fw;
        if (ry >= fh)
            gpal_TextEditCharsLeftOfCursor = (int)strlen(gpal_TextEditHolders[slot]);
        else
            pal_TextEditGetTextPosFromPixelPos(rx, ry);
        // A release without a preceding press leaves the selection alone.
        if (gpal_TextEditSelectInfo[2]) gpal_TextEditSelectInfo[1] = gpal_TextEditCharsLeftOfCursor;
        gpal_TextEditCursOn = 1;
        pal_TextEditRedraw(slot);
        gpal_TextEditSelectInfo[2] = 0;
        return 1;
    }

    case PAL_EV_MOUSEMOVE:
        if (px < 0 || px > fw || py < 0 || py > fh) return 1;
        if (gpal_TextEditSelectInfo[2]) {
            int mx = px - 4 < 0 ? 0 : px - 4;
            if (mx > fw) mx = fw;
            pal_TextEditGetTextPosFromPixelPos(mx, py);
            gpal_TextEditSelectInfo[1] = gpal_TextEditCharsLeftOfCursor;
        }
        pal_TextEditRedraw(slot);
        return 1;

    case PAL_EV_TIMER:
        pal_TextEditRedraw(slot);
        // Flips between 1 and -1, after the redraw, so the new state shows at the next one.
        gpal_TextEditCursOn = -gpal_TextEditCursOn;
        return 2;
    }
    return 1;
}
