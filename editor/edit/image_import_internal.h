// What the image import's own files share: its paths, the alert mode of the
// loaders, and the one way a failed import ends the program after putting
// the old recording and the frame offsets back.
#pragma once

#include <cstdint>
#include <vector>

// "%s%s/%s.DMR" and "%s%s/%s.tmp" (gDemoFilePath, demo name twice); false
// when the path does not fit.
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

// Before the old recording moves to the .tmp name: an empty "<demo>.DMD.new"
// that the new data file replaces once the new recording is whole. Should
// the editor end in between, the start-up puts the old recording back while
// it is empty and finishes the import once it is not; false when it cannot
// be made.
bool importMarkRewrite();
// Set once the old recording has been moved to the .tmp name; the saved
// offsets are the frame table's before they were moved.
void importNoteRecordingMoved();
void importSaveFrameOffsets();
// The import succeeded: the old recording is no longer needed.
void importDropOldRecording();

// Restores what the import had changed (the old recording over the .DMR,
// the frame offsets), shows the blocking alert "Import Fail" with code,
// publishes 1000 and ends the program with exit status 0.
[[noreturn]] void importFail(const char* code);
// The same restore, then the data-file save failure's own alert and end.
[[noreturn]] void importFailSave(const char* path);
