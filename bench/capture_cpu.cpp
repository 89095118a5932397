// What the capture's two workers cost while an author records: the real
// watcher and grabber run against the X display for a few seconds, once on a
// still screen and once while another process repaints a window without a
// pause. Reported per case, over the same few seconds once the run is under
// way: cpu_percent (this process's CPU seconds per wall second, in percent
// of one core) and server_cpu_percent beside it (the X server's, which does
// the grabs' copying: the author pays for it as well), then
// server_base_percent, the server's share over as long a stretch just
// before the workers start (on a changing screen that is the painter's
// drawing, so the grabs' own server cost is the difference). On a changing
// screen also cpu_ms_per_record and server_cpu_ms_per_record (CPU over the
// records stamped within those seconds); records_per_s is over the whole
// run. The "plain" cases run the workers without the system's waits (they
// only yield between passes), so one run shows the ratio. The server's CPU
// is read from /proc through the pid in the display's lock file, so it is
// reported for a local server only. Needs an X display (1920x1080 is the
// size the goals are set for: at most 10 % on a still screen, at least 60
// records a second on a changing one).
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
#include <cstring>
#include <string>
#include <thread>
#include <vector>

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

// The X server of DISPLAY, from the lock file a local server keeps for its
// display number; 0 when there is none to read (a display on another host
// has no process here, whatever lock file its number matches).
pid_t serverPid() {
    const char* display = getenv("DISPLAY");
    if (!display) return 0;
    if (strncmp(display, "unix:", 5) == 0) display += 4;
    if (display[0] != ':') return 0;
    const char* colon = display;
    char* end = nullptr;
    long number = strtol(colon + 1, &end, 10);
    if (end == colon + 1 || number < 0) return 0;
    char path[64];
    snprintf(path, sizeof path, "/tmp/.X%ld-lock", number);
    FILE* f = fopen(path, "r");
    if (!f) return 0;
    long pid = 0;
    if (fscanf(f, "%ld", &pid) != 1) pid = 0;
    fclose(f);
    return pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// A process's CPU seconds so far (user and system, fields 14 and 15 of its
// stat line); -1 when they cannot be read.
double processCpuSeconds(pid_t pid) {
    if (pid <= 0) return -1;
    char path[64], line[1024];
    snprintf(path, sizeof path, "/proc/%ld/stat", static_cast<long>(pid));
    FILE* f = fopen(path, "r");
    if (!f) return -1;
    size_t n = fread(line, 1, sizeof line - 1, f);
    fclose(f);
    line[n] = 0;
    // The command name in parentheses may hold spaces: fields are counted
    // from the last closing parenthesis, which ends field 2.
    const char* p = strrchr(line, ')');
    if (!p) return -1;
    unsigned long long utime = 0, stime = 0;
    if (sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return -1;
    return static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK);
}

// Records whose time stamps fall in [fromMs, toMs).
int64_t recordsStampedWithin(int64_t fromMs, int64_t toMs) {
    int64_t count = recIndexFile(gCurrRecName, nullptr, 0);
    if (count <= 0) return 0;
    std::vector<RecIndexEntry> index(static_cast<size_t>(count));
    count = recIndexFile(gCurrRecName, index.data(), count);
    int64_t within = 0;
    for (int64_t i = 0; i < count && i < static_cast<int64_t>(index.size()); i++)
        if (index[i].timeMs >= fromMs && index[i].timeMs < toMs) within++;
    return within;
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
    pid_t server = serverPid();

    double cpu = 0, wall = 0, runWall = 0, serverCpu = 0, serverBase = 0, baseWall = 0;
    int64_t records = 0, windowRecords = 0;
    bool serverRead = server > 0;
    for (auto _ : state) {
        auto b0 = std::chrono::steady_clock::now();
        double sb0 = processCpuSeconds(server);
        std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
        double sb1 = processCpuSeconds(server);
        baseWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - b0).count();
        serverBase += sb1 - sb0;
        serverRead = serverRead && sb0 >= 0 && sb1 >= 0;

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
        int64_t e0 = captureElapsedMs();
        double c0 = cpuSeconds(), s0 = processCpuSeconds(server);
        std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
        double c1 = cpuSeconds(), s1 = processCpuSeconds(server);
        int64_t e1 = captureElapsedMs();
        cpu += c1 - c0;
        serverCpu += s1 - s0;
        serverRead = serverRead && s0 >= 0 && s1 >= 0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        gCaptureOn.store(0);
        watcher.join();
        grabber.join();
        runWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        records += recIndexFile(gCurrRecName, nullptr, 0);
        windowRecords += recordsStampedWithin(e0, e1);
    }
    if (painter > 0) {
        kill(painter, SIGKILL);
        waitpid(painter, nullptr, 0);
    }
    captureUsePlatformSystem();
    state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0;
    state.counters["records_per_s"] = runWall > 0 ? records / runWall : 0;
    if (serverRead) {
        state.counters["server_cpu_percent"] = wall > 0 ? 100.0 * serverCpu / wall : 0;
        state.counters["server_base_percent"] = baseWall > 0 ? 100.0 * serverBase / baseWall : 0;
    }
    if (changing && windowRecords > 0) {
        state.counters["cpu_ms_per_record"] = 1000.0 * cpu / windowRecords;
        if (serverRead) state.counters["server_cpu_ms_per_record"] = 1000.0 * serverCpu / windowRecords;
    }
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
