// Writing during capture: records appended to the frame recording, lines
// appended to the window-rectangle file, and the fatal stop that leaves both
// files readable.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/recording.h"

// Shows a blocking alert and ends the program with exit status 0.
[[noreturn]] void captureFatal(const char* header, const char* text);

// The open frame recording of one grabber run.
struct CaptureRecFile {
    FILE* f;
    int64_t good;   // bytes of whole records in the file
};

// Opens gCurrRecName for appending; false when it cannot be opened.
bool captureOpenRecording(CaptureRecFile* rec);
// Appends one record (its rectangle taken from picture, W x H x 3 bytes) and
// pushes it to the file. A record that cannot be written whole is cut off
// again and the capture ends with an alert.
void captureAppendRecord(CaptureRecFile* rec, const CaptureRecord* header,
                         const unsigned char* picture);
// Closes the recording at the end of a run (an alert and the end on failure).
void captureCloseRecording(CaptureRecFile* rec);

// At the end of a capture: the recording, the window file and their folder
// synced to the disk, before anything renames or reads them (an alert and
// the end on failure).
void captureSyncRecording();

// Appends "%d,%d,%d,%d\r\n" to gCurrWinName. openCode is the alert text when
// the file does not open; a line that cannot be written whole is cut off
// again and the capture ends with an alert.
void captureAppendWinLine(const PalBounds* bounds, const char* openCode);
