// Worker threads: started without arguments, detached, never joined.
#include "platform/pal.h"
#include "platform/pal_internal.h"

#include <pthread.h>
#include <sched.h>

#include <cstdlib>

namespace {

void* threadTrampoline(void* arg)
{
    void (*function)() = *static_cast<void (**)()>(arg);
    free(arg);
    pal_WorkerStartGate();
    function();
    return nullptr;
}

} // namespace

// Answers 0 once the thread exists, -1 for a null function, a refused start or no memory,
// otherwise pthread_create's positive error number.
int pal_BeginThread(void (*function)())
{
    if (!function || pal_TestThreadStartRefused())
        return -1;
    // On the heap because the new thread may read it after this call has returned.
    void (**holder)() = static_cast<void (**)()>(malloc(sizeof *holder));
    if (!holder)
        return -1;
    *holder = function;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int result = pthread_create(&thread, &attr, threadTrampoline, holder);
    pthread_attr_destroy(&attr);
    // No trampoline will run to free it.
    if (result != 0)
        free(holder);
    return result;
}

void pal_ForfeitThreadExecution()
{
    // Never sleeps: a loop waiting on this keeps using processor time.
    sched_yield();
}
