// Worker threads on Windows: runtime-library threads started without
// arguments, never joined.
#include <process.h>

#include <cstdlib>

#include "platform/win/win_internal.h"

namespace {

void __cdecl threadTrampoline(void* arg)
{
    void (*function)() = *static_cast<void (**)()>(arg);
    free(arg);
    function();
}

} // namespace

// 0 when the thread runs, -1 when none could be started: the same meaning as
// on the POSIX side, since callers test for 0 (the runtime's own result is a
// handle).
int pal_BeginThread(void (*function)())
{
    if (!function)
        return -1;
    void (**holder)() = static_cast<void (**)()>(malloc(sizeof *holder));
    if (!holder)
        return -1;
    *holder = function;
    uintptr_t started = _beginthread(threadTrampoline, 0, holder);
    if (started == (uintptr_t)-1L) {
        free(holder);
        return -1;
    }
    return 0;
}

void pal_ForfeitThreadExecution()
{
    Sleep(0);
}
