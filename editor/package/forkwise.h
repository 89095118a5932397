// Forkwise branching: every click of the demo copied, with its destination,
// to every other frame that shows the same picture inside the click's
// rectangle, so that the demo can be walked along more than one path.
#pragma once

#include <vector>

#include "platform/pal.h"

enum {
    FW_PERCENT = 21,          // share of a rectangle's pixels that may differ
    FW_CHANNEL_TOLERANCE = 8, // a channel differing by more makes a pixel differ

    // checkDupeInstructionsFW results.
    FW_DUPLICATE = 1,         // mode 0: the other click repeats the click
    FW_ADD = 2,               // mode 1: the click is to be copied to the frame
    FW_OTHER_RECT = -2,       // mode 0: the rectangles differ
    FW_FRAME_HAS_CLICK = -5,  // mode 1: the frame already has a click over the area
    FW_SAME_FRAME = -9,       // the two compared frames are one frame
    FW_NO_MATCH = -13,        // the pictures differ inside the rectangle
};

// A rectangle's pixels in one frame, cut from the frame's rebuilt crop:
// state 0 not cut yet, 1 cut, -1 the frame could not be rebuilt.
struct ForkwisePatch {
    int state = 0;
    std::vector<unsigned char> pixels;
};

// One of the two picture buffers of the comparisons: the crop of `frame`
// (W x H x 3 bytes), kept while the next comparison needs the same frame.
// The clicks' own patches are kept too (by instruction index), so that a
// click's frame is rebuilt once per run however often the click is compared.
struct ForkwisePicture {
    std::vector<unsigned char> pixels;
    int frame = -1;
    bool valid = false;
    std::vector<ForkwisePatch> clickPatches;
};

// Installed by the demo start screen's "Add Forkwise" button.
int addForkwiseHandler(PalEvent* event, char* name);

// The worker: adds the copied clicks to the loaded demo, saves it and sets
// gProgressDecaPercent to 1001 (from 0 below 1000 while it works), or to
// FORKWISE_SAVE_FAILED after the alert of a save that failed.
enum { FORKWISE_SAVE_FAILED = -1 };
void doAddForkwise();

// mode 0: is click `other` a duplicate of `click`? mode 1: is `click` to be
// copied to frame `other`? Results as above. percent is FW_PERCENT.
int checkDupeInstructionsFW(int click, int other, int mode, ForkwisePicture* bufferA,
                            ForkwisePicture* bufferB, int percent);

// Where a click leads once frames that only wait are passed over.
int getInstructionResultFrameFW(int click);

// The frame a click on `frame` with the rectangle of instruction `click` is
// compared in: moved back over the frames whose mouse-enter instruction on
// the same rectangle made the highlight appear.
int forkwiseBaseFrame(int frame, int click);
