// The clipboard on Windows as plain text (CF_TEXT): line feeds written as
// carriage return + line feed and carriage returns dropped on reading,
// unless the caller asks for the text unchanged (mode 1).
#include <cstring>

#include "platform/win/win_internal.h"

void pal_PutClipboardText(const char* text, int mode)
{
    if (!text)
        text = "";
    size_t length = strlen(text);
    size_t feeds = 0;
    if (mode != 1)
        for (const char* p = text; *p; p++)
            feeds += *p == '\n';
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, length + 1 + feeds);
    if (!block)
        return;
    char* out = static_cast<char*>(GlobalLock(block));
    if (!out) {
        GlobalFree(block);
        return;
    }
    if (mode == 1) {
        memcpy(out, text, length + 1);
    } else {
        char* o = out;
        for (const char* p = text; *p; p++) {
            if (*p == '\n')
                *o++ = '\r';
            *o++ = *p;
        }
        *o = 0;
    }
    GlobalUnlock(block);
    // Opened for the program window where there is one: a clipboard emptied
    // while opened for no window has no owner, and setting its data fails.
    if (!OpenClipboard(palw_Window())) {
        GlobalFree(block);
        return;
    }
    EmptyClipboard();
    if (!SetClipboardData(CF_TEXT, block))
        GlobalFree(block);
    CloseClipboard();
}

void pal_GetClipboardText(char* buffer, int size, int mode)
{
    if (!buffer || size <= 0)
        return;
    buffer[0] = 0;
    if (!OpenClipboard(palw_Window()))
        return;
    HANDLE data = GetClipboardData(CF_TEXT);
    const char* text = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
    if (text) {
        // The block may end without a terminator: read no further than it.
        size_t available = GlobalSize(data);
        size_t length = 0;
        while (length < available && text[length])
            length++;
        size_t keep = length < (size_t)size ? length : (size > 2 ? (size_t)size - 2 : 0);
        memcpy(buffer, text, keep);
        buffer[keep] = 0;
        GlobalUnlock(data);
    }
    CloseClipboard();
    if (mode != 1) {
        char* o = buffer;
        for (const char* p = buffer; *p; p++)
            if (*p != '\r')
                *o++ = *p;
        *o = 0;
    }
}
