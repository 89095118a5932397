// The test hook that makes the coder's and the expander's buffer
// allocations fail as when memory runs out.
#include <new>

#include "engine/pkg/line_stack_internal.h"

std::atomic<int> gLineStackTestAllocsBeforeFailure{-1};

void lineStackTestAllocation()
{
    int left = gLineStackTestAllocsBeforeFailure.load();
    while (left >= 0) {
        if (gLineStackTestAllocsBeforeFailure.compare_exchange_weak(left, left - 1)) {
            if (left == 0) throw std::bad_alloc();
            return;
        }
    }
}
