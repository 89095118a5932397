// Working pictures of the abstraction, kept while it runs (one worker at a
// time uses them) and given back when it ends.
#include "editor/capture/abstract_scratch.h"

#include <cstdlib>

namespace {

unsigned char* gBuffers[SCRATCH_COUNT];
size_t gSizes[SCRATCH_COUNT];

}  // namespace

unsigned char* abstractScratch(int which, size_t bytes) {
    if (which < 0 || which >= SCRATCH_COUNT) return nullptr;
    if (bytes == 0) bytes = 1;
    if (gSizes[which] < bytes) {
        free(gBuffers[which]);
        gBuffers[which] = (unsigned char*)malloc(bytes);
        gSizes[which] = gBuffers[which] != nullptr ? bytes : 0;
    }
    return gBuffers[which];
}

void abstractReleaseScratch() {
    for (int k = 0; k < SCRATCH_COUNT; k++) {
        free(gBuffers[k]);
        gBuffers[k] = nullptr;
        gSizes[k] = 0;
    }
}
