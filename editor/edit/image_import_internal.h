// What the image import's own files share: its paths, the alert mode of the
// loaders, and the one way a failed import ends the program after dropping
// the new recording and putting the frame offsets back.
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

// The recording the import reads and patches: the demo's .DMR, or, once
// the new recording is begun, the ".tmp" that holds it.
bool importRecordingPath(char* out, int size);
// The new recording is begun under the ".tmp" name; the saved offsets are
// the frame table's before they were moved.
void importNoteNewRecording();
void importSaveFrameOffsets();
// The import is complete: the data file with the new offsets is saved as
// "<demo>.DMD.new", then the new recording takes the .DMR name and that data
// file the .DMD name. A failure before the save ends the program with the old
// files in place; one after it ends the program leaving the rest to the
// start-up clean-up.
void importCommitRecording();
// The new recording is dropped and the frame offsets put back.
void importAbandonNewRecording();

// Restores what the import had changed (drops the new recording, puts the
// frame offsets back), shows the blocking alert "Import Fail" with code,
// publishes 1000 and ends the program with exit status 0. Only for failures
// before the new data file is saved.
[[noreturn]] void importFail(const char* code);
// The same restore, then the data-file save failure's own alert and end.
[[noreturn]] void importFailSave(const char* path);
