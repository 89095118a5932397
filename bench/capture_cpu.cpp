// What the capture's two workers cost while an author records: the real
// watcher and grabber run against the X display for a few seconds, once on a
// still screen and once while another process repaints a window without a
// pause. Reported per case: cpu_percent (this process's CPU seconds per wall
// second once the run is under way, in percent of one core) and
// records_per_s (over the whole run). The "plain" cases run
// the workers without the system's waits (they only yield between passes),
// so one run shows the ratio. Needs an X display (1920x1080 is the size the
// goals are set for: at most 10 % on a still screen, at least 60 records a
// second on a changing one).
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "editor/capture/capture.h"
#include "editor/editor_globals.h"
#include "engine/recording.h"
#include "support/demo_writer.h"
#include "support/xhelpers.h"

namespace {

const int kSeconds = 3;

double cpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Another process that repaints a 400 x 300 window in a new colour as fast
// as the server takes it.
pid_t startPainter() {
    pid_t child = fork();
    if (child != 0) return child;
    // Never outlive the benchmark, however it ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    Display* d = XOpenDisplay(nullptr);
    if (!d) _exit(1);
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 200, 200, 400, 300, 0, 0, 0);
    XMapRaised(d, w);
    GC gc = XCreateGC(d, w, 0, nullptr);
    for (unsigned long k = 0;; k++) {
        XSetForeground(d, gc, (k * 2654435761u) & 0xFFFFFF);
        XFillRectangle(d, w, gc, 0, 0, 400, 300);
        XSync(d, False);
    }
}

void BM_CaptureWorkers(benchmark::State& state) {
    bool waits = state.range(0) != 0, changing = state.range(1) != 0;
    int screenW = 0, screenH = 0;
    if (!xDisplayAvailable() || !xScreenSize(&screenW, &screenH)) {
        state.SkipWithError("no X display");
        return;
    }
    std::string size = std::to_string(screenW) + "x" + std::to_string(screenH);
    std::string dir = demoTestDir("capture_cpu");
    snprintf(gPathToFiles, sizeof gPathToFiles, "%s/", dir.c_str());

    captureUsePlatformSystem();
    if (!waits) {
        gCaptureSys.waitButton = nullptr;
        gCaptureSys.waitScreenChange = nullptr;
    }
    pid_t painter = changing ? startPainter() : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));   // the painter's window is up

    double cpu = 0, wall = 0, runWall = 0;
    int64_t records = 0;
    for (auto _ : state) {
        initCapture();
        captureClearPresses();
        gCaptureOn.store(1);
        gClickWatcherRunning.store(1);
        auto start = std::chrono::steady_clock::now();
        std::thread watcher(checkForClicksDuringCapture);
        std::thread grabber(captureTheScreen);
        // The first full record and the pictures' first fill are the same
        // in both cases: the share is taken once the run is under way.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        auto t0 = std::chrono::steady_clock::now();
        double c0 = cpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
        cpu += cpuSeconds() - c0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        gCaptureOn.store(0);
        watcher.join();
        grabber.join();
        runWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        records += recIndexFile(gCurrRecName, nullptr, 0);
    }
    if (painter > 0) {
        kill(painter, SIGKILL);
        waitpid(painter, nullptr, 0);
    }
    captureUsePlatformSystem();
    state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0;
    state.counters["records_per_s"] = runWall > 0 ? records / runWall : 0;
    state.SetLabel(std::string(waits ? "waits" : "plain") + (changing ? ", changing screen " : ", still screen ") + size);
}
BENCHMARK(BM_CaptureWorkers)
    ->ArgNames({"waits", "changing"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
