// The Forkwise worker: takes the demo's clicks once, drops the clicks that
// repeat an earlier one on a frame that looks the same, copies each
// remaining click to every candidate frame that shows the same picture in
// its rectangle, and saves the demo.
#include <cstdio>
#include <vector>

#include "editor/demo_file.h"
#include "editor/package/forkwise.h"
#include "engine/demo_model.h"
#include "engine/pkg/row_pool.h"

namespace {

void printClickList(const char* heading, const std::vector<int>& clicks)
{
    printf("%s", heading);
    for (size_t k = 0; k < clicks.size(); k++)
        printf("%d %d from frame %lld\n", (int)k, clicks[k],
               (long long)gFrameData[gInstrData[clicks[k]].frame].frameNumber);
    fflush(stdout);
}

void removeDuplicates(std::vector<int>* clicks, ForkwisePicture* A, ForkwisePicture* B)
{
    std::vector<int>& list = *clicks;
    for (size_t i = 0; i < list.size(); i++) {
        for (size_t j = i + 1; j < list.size();) {
            if (checkDupeInstructionsFW(list[i], list[j], 0, A, B, FW_PERCENT) == FW_DUPLICATE) {
                printf("\nRemove Dupe: %d is dupe of %d ", list[j], list[i]);
                list.erase(list.begin() + (std::ptrdiff_t)j);
            } else {
                j++;
            }
        }
    }
    fflush(stdout);
}

}  // namespace

void doAddForkwise()
{
    std::vector<int> clicks;
    for (int i = 0; i < gInstrCount; i++) {
        const InstrRecord& in = gInstrData[i];
        if (in.type == 'L' && in.frame >= 0 && in.frame < gFrameCount) clicks.push_back(i);
    }
    printClickList("\nPI list:", clicks);

    std::vector<int> candidates;
    std::vector<unsigned char> isCandidate((size_t)gFrameCount, 0);
    for (int c : clicks) {
        const int base = forkwiseBaseFrame(gInstrData[c].frame, c);
        if (isCandidate[(size_t)base]) continue;
        isCandidate[(size_t)base] = 1;
        candidates.push_back(base);
    }
    printf("\nCF list:");
    for (size_t k = 0; k < candidates.size(); k++)
        printf("%d %d possTo %lld\n", (int)k, candidates[k], (long long)gFrameData[candidates[k]].frameNumber);
    fflush(stdout);

    ForkwisePicture A, B;
    removeDuplicates(&clicks, &A, &B);
    printClickList("\nPI list (after dupe remove):", clicks);

    // Candidate frames always hold a click or a mouse-enter, so the copies
    // never turn a frame that only waits into one that does more: each
    // click's destination is the same for every candidate.
    std::vector<int> result(clicks.size());
    for (size_t k = 0; k < clicks.size(); k++) result[k] = getInstructionResultFrameFW(clicks[k]);

    const int count = (int)candidates.size();
    for (int p = 0; p < count; p++) {
        const int e = candidates[(size_t)p];
        gProgressDecaPercent = (int)((int64_t)p * 1000 / count);
        for (size_t k = 0; k < clicks.size(); k++) {
            const int c = clicks[k];
            const int r = result[k];
            if (e == gInstrData[c].frame) continue;
            // A click that leads past the last frame has nowhere to send a copy.
            if (r < 0 || r >= gFrameCount) continue;
            const int answer = checkDupeInstructionsFW(c, e, 1, &A, &B, FW_PERCENT);
            printf("\nCheckInstruction %d for frame %d == %d ", c, e, answer);
            if (answer != FW_ADD || gInstrCount >= DEMO_MAX_INSTRS) continue;
            const InstrRecord& in = gInstrData[c];
            gInstrData[gInstrCount] = {e, r, 'L', in.left, in.top, in.right, in.bottom};
            gInstrCount++;
            printf("Add %d to %d \n", c, e);
        }
        fflush(stdout);
    }

    // A save that failed has said so; the demo start screen then shows the
    // demo as it is on disk.
    gProgressDecaPercent =
        demoSaveCurrent("Nothing of 'Add Forkwise' was kept: free some space on the disk and add "
                        "Forkwise again.") == 1
            ? 1001
            : FORKWISE_SAVE_FAILED;
}
