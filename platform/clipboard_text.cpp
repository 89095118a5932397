// The clipboard byte rule shared by the bindings: what a paste may carry.
#include "platform/clipboard_text.h"

void pal_CopyCleanClipboardText(char* buffer, int size, const char* data, long length)
{
    if (!buffer || size < 0)
        return;
    long n = length < size ? length : size;
    if (!data || n < 0)
        n = 0;
    for (long i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        buffer[i] = (c == '\n' || (c >= 0x20 && c < 0x7F)) ? static_cast<char>(c) : ' ';
    }
    buffer[n] = 0;
}
