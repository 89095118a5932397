// The byte rule every binding applies to text read from the system clipboard.
#pragma once

// Copies at most `size` of the `length` bytes into buffer and terminates it
// (buffer holds size + 1 bytes); every byte that is not printable ASCII and
// not a line feed becomes a space, so a pasted text never carries control
// bytes into a field.
void pal_CopyCleanClipboardText(char* buffer, int size, const char* data, long length);
