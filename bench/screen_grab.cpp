// One capture pass at the screen's size: the grab of the whole screen and
// its conversion to 3-byte B, G, R rows, beside the bare shared-memory grab
// of the same screen with nothing done to its pixels. The bare grab is the
// floor no conversion can go under; the goal for the whole pass is at most
// 2.5 times it, so both run in one program and are read side by side (needs
// an X display; 1920x1080 is the size the goal is set for).
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/pal.h"

namespace {

bool screenSize(int size[2])
{
    Display* dpy = getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!dpy)
        return false;
    size[0] = DisplayWidth(dpy, DefaultScreen(dpy));
    size[1] = DisplayHeight(dpy, DefaultScreen(dpy));
    XCloseDisplay(dpy);
    return true;
}

void BM_BareShmGrab(benchmark::State& state)
{
    Display* dpy = getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!dpy || !XShmQueryExtension(dpy)) {
        if (dpy)
            XCloseDisplay(dpy);
        state.SkipWithError("no X display with shared memory");
        return;
    }
    int screen = DefaultScreen(dpy);
    int w = DisplayWidth(dpy, screen), h = DisplayHeight(dpy, screen);
    XShmSegmentInfo shm;
    XImage* image = XShmCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen),
                                    ZPixmap, nullptr, &shm, w, h);
    shm.shmid = image ? shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * h,
                               IPC_CREAT | 0600)
                      : -1;
    if (shm.shmid < 0) {
        if (image)
            XDestroyImage(image);
        XCloseDisplay(dpy);
        state.SkipWithError("no shared memory segment");
        return;
    }
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    XShmAttach(dpy, &shm);
    XSync(dpy, False);
    shmctl(shm.shmid, IPC_RMID, nullptr);
    for (auto _ : state) {
        benchmark::DoNotOptimize(XShmGetImage(dpy, RootWindow(dpy, screen), image, 0, 0, AllPlanes));
        benchmark::ClobberMemory();
    }
    XShmDetach(dpy, &shm);
    XSync(dpy, False);
    XDestroyImage(image);
    shmdt(shm.shmaddr);
    XCloseDisplay(dpy);
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * w * h * 4);
}
BENCHMARK(BM_BareShmGrab)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ScreenToBGR(benchmark::State& state)
{
    int size[2];
    if (!screenSize(size)) {
        state.SkipWithError("no X display");
        return;
    }
    std::vector<unsigned char> bgr(static_cast<size_t>(size[0]) * size[1] * 3);
    if (pal_ScreenToBGRbuffer(bgr.data(), size) != 1) {
        state.SkipWithError("the grab refused the screen's size");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(pal_ScreenToBGRbuffer(bgr.data(), size));
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size[0] * size[1] * 4);
}
BENCHMARK(BM_ScreenToBGR)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
