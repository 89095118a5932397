// What the image import's own files share: its paths, the alert mode of the
// loaders, and the one way a failed import ends the program after dropping
// the new recording and putting the frame offsets back.
#pragma once

#include <cstdint>
#include <vector>

// "%s%s/%s.DMR" (gDemoFilePath, demo name twice), and the new recording's
// name as the import's record gives it (false before the record is
// written); false when the path does not fit.
bool importDmrPath(char* out, int size);
bool importTmpPath(char* out, int size);

// "%s%s/%d%s": gDemoFilePath, demo name, frame number, ext; false when it
// does not fit.
bool importFilePath(char* out, int size, int frameNumber, const char* ext);
// True when width x height is the crop's size; otherwise the "Bad import
// file size" alert naming the file.
bool importSizeMatches(long long width, long long height, int frameNumber, const char* ext);
// The checks after the pixels are in: the frame is visible, rebuilds, and
// differs; 1 with rect set, else the alerted refusal.
int importCompareWithFrame(int frameNumber, const char* ext, const unsigned char* importImage,
                           unsigned char* frameImage, int rect[4]);

// Alerts of the loaders: 0 (non-blocking) on the screen; the worker asks for
// blocking ones, since the program ends right after a refusal there.
extern int gImportAlertMode;

// The offsets of records from to to (frame numbers), each checked to be
// readable with its pixel block inside the file; false when one is not.
bool importCollectRecordOffsets(int from, int to, std::vector<int64_t>* offsets);

// The recording the import reads and patches: the demo's .DMR, or, once
// the new recording is begun, the new one.
bool importRecordingPath(char* out, int size);
// Writes the import's record, which names the new recording and the new
// data file; from then on the new recording is the one read and patched.
// False when the record cannot be written (nothing made).
bool importBeginNewRecording();
// The frame table's offsets before they are moved.
void importSaveFrameOffsets();
// The import is complete: the new recording is synced, the data file with
// the new offsets saved whole under its own name, then the new recording
// takes the .DMR name and that data file the .DMD name. A failure before
// the save ends the program with the old files in place; one after it ends
// the program leaving the rest to the start-up (recoverImport).
void importCommitRecording();
// What the import made is removed and the frame offsets put back.
void importAbandonNewRecording();

// Restores what the import had changed (removes what it made, puts the
// frame offsets back), shows the blocking alert "Import Fail" with code,
// publishes 1000 and ends the program with exit status 0. Only for failures
// before the new data file is saved.
[[noreturn]] void importFail(const char* code);
// The same restore, then the data-file save failure's own alert and end.
[[noreturn]] void importFailSave(const char* path);
