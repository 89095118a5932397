// Compressed line stack over the row pool of 1000 frames of a 1920 x 1080
// screen recording: both coding modes with their sizes, the expansion (goal
// at least 300 MB/s), and the package beside zstd -3 of the same raw frames,
// with its own window and with a 128 MB one. The search mode runs one row at
// a time (threads:1), on 4 threads and on the count the coder chooses
// (threads:0: one thread until the search's work shows that threads pay),
// also over 5000 frames; bound:0 is the plain search, counting every
// candidate's pixels on one thread. Real stacks, stacks of one colour and
// stacks of repeated rows, small and large, compare one thread with the
// count the coder chooses. CPU times are the whole process's, every
// thread's included.
#include <benchmark/benchmark.h>


#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#ifdef VT_HAVE_ZSTD
#include <zstd.h>
#endif

#include "engine/demo_model.h"
#include "engine/pkg/flow_data.h"
#include "engine/pkg/line_stack.h"
#include "engine/pkg/pkg_io.h"
#include "engine/pkg/row_pool.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"
#include "support/screen_sim.h"
#include "quiet_stdout.h"

namespace {

ScreenSimOptions gSim;
std::string gWork, gFolder;
double gStackBytes = 0, gLinesBytes = 0, gFlowBytes = 0;

void setUp()
{
    if (!gWork.empty()) return;
    gWork = demoTestDir("bench_linestack");
    gFolder = gWork + "/Demos/Sim/";
    screenSimWriteDemo(gWork, "Sim", gSim);
    {
        QuietStdout quiet;
        writeFlowDataTmpFile();
        buildStackAndLinePointerFiles();
    }
    gStackBytes = (double)pkgTestRead(gFolder + "tmpStackDat.tmp").size();
    gLinesBytes = (double)pkgTestRead(gFolder + "tmpLinesDat.tmp").size();
    gFlowBytes = (double)pkgTestRead(gFolder + "tmpFlowDat.tmp").size();
}

std::string compressedPath(int previousRowOnly)
{
    return gFolder + (previousRowOnly == 1 ? "compr_previous.tmp" : "compr_search.tmp");
}

void compress(benchmark::State& state, int previousRowOnly)
{
    setUp();
    std::string out = compressedPath(previousRowOnly);
    for (auto _ : state) {
        if (lineStackCompressFile((gFolder + "tmpStackDat.tmp").c_str(), out.c_str(), gSim.width,
                                  gSim.height, previousRowOnly) != LS_OK)
            state.SkipWithError("compression failed");
    }
    double size = (double)pkgTestRead(out).size();
    state.SetBytesProcessed((int64_t)(state.iterations() * gStackBytes));
    state.counters["stack_MB"] = gStackBytes / 1e6;
    state.counters["compressed_MB"] = size / 1e6;
    state.counters["ratio"] = gStackBytes / size;
}

void BM_CompressPreviousRow(benchmark::State& state) { compress(state, 1); }
void BM_CompressSearch(benchmark::State& state) { compress(state, 0); }
// Both on as many threads as the process may run on (the search mode only
// uses more than one).
BENCHMARK(BM_CompressPreviousRow)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_CompressSearch)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()
    ->MeasureProcessCPUTime();

// The search on a stack of the given number of frames and threads; the
// output of every thread count is checked against one row at a time.
struct SimStack {
    std::string folder;
    int width = 0, height = 0;
    double bytes = 0;
};

const SimStack& simStack(int records)
{
    static std::map<int, SimStack> made;
    auto it = made.find(records);
    if (it != made.end()) return it->second;
    ScreenSimOptions o;
    o.records = records;
    std::string work = demoTestDir("bench_linestack_" + std::to_string(records));
    SimStack st;
    st.folder = work + "/Demos/Sim/";
    st.width = o.width;
    st.height = o.height;
    {
        QuietStdout quiet;
        screenSimWriteDemo(work, "Sim", o);
        writeFlowDataTmpFile();
        buildStackAndLinePointerFiles();
    }
    st.bytes = (double)pkgFileSize((st.folder + "tmpStackDat.tmp").c_str());
    return made[records] = st;
}

void searchThreads(benchmark::State& state, int records)
{
    const SimStack& st = simStack(records);
    const int threads = (int)state.range(0);
    gLineStackSearchWithoutBound = state.range(1) == 0;
    std::string in = st.folder + "tmpStackDat.tmp";
    std::string plain = st.folder + "search_plain.tmp";
    std::string out = state.range(1) == 0 ? plain : st.folder + "search_" + std::to_string(threads) + ".tmp";
    {
        QuietStdout quiet;
        for (auto _ : state) {
            if (lineStackCompressFileThreads(in.c_str(), out.c_str(), st.width, st.height, 0, threads, 0) !=
                LS_OK)
                state.SkipWithError("compression failed");
        }
        gLineStackSearchWithoutBound = true;
        if (pkgFileSize(plain.c_str()) < 0)
            lineStackCompressFileThreads(in.c_str(), plain.c_str(), st.width, st.height, 0, 1, 0);
        gLineStackSearchWithoutBound = false;
    }
    if (pkgTestRead(out) != pkgTestRead(plain)) state.SkipWithError("the output differs from the plain search");
    state.SetBytesProcessed((int64_t)(state.iterations() * st.bytes));
    state.counters["stack_MB"] = st.bytes / 1e6;
    state.counters["compressed_MB"] = (double)pkgFileSize(out.c_str()) / 1e6;
}

void BM_Search1000Frames(benchmark::State& state) { searchThreads(state, 1000); }
void BM_Search5000Frames(benchmark::State& state) { searchThreads(state, 5000); }
// CPU is the whole process's: beside the real time it shows how many cores
// the threads actually got on a shared machine.
BENCHMARK(BM_Search1000Frames)->ArgNames({"threads", "bound"})->Args({1, 0})->Args({1, 1})->Args({4, 1})
    ->Args({0, 1})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_Search5000Frames)->ArgNames({"threads", "bound"})->Args({1, 0})->Args({1, 1})->Args({4, 1})
    ->Args({0, 1})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()->MeasureProcessCPUTime();

// Stacks of the width and window of the 1000 frames' stack, small (2000
// rows, 11.5 MB) and large (as many rows as the whole of it, 17 k rows, 98
// MB), each on one thread and on the thread count the coder chooses
// (threads:0), which must not come out slower than one thread on any of
// them: kind 0 is the real stack (its first 2000 rows when small), kind 1
// one colour throughout (each row ends the search at once), kind 2 its
// first 64 rows over and over (each row finds its copy within 64
// candidates). The search of the large real stack is the one long enough
// for threads to pay.
void BM_SearchSmallAndLargeStack(benchmark::State& state)
{
    const SimStack& st = simStack(1000);
    const int kind = (int)state.range(0);
    const int64_t rows = state.range(1);
    const int threads = (int)state.range(2);
    const std::string whole = st.folder + "tmpStackDat.tmp";
    const size_t rb = (size_t)st.width * 3;
    const std::string tag = std::to_string(kind) + "_" + std::to_string(rows);
    std::string in = whole;
    if (kind != 0 || rows > 0) {
        in = st.folder + "stack_" + tag + ".tmp";
        if (pkgFileSize(in.c_str()) < 0) {
            const std::vector<unsigned char> real = pkgTestRead(whole);
            const size_t n = rows > 0 ? std::min((size_t)rows, real.size() / rb) : real.size() / rb;
            std::vector<unsigned char> b(n * rb);
            for (size_t m = 0; m < n; m++) {
                const size_t from = kind == 0 ? m : kind == 1 ? 0 : m % 64;
                std::copy(real.begin() + (ptrdiff_t)(from * rb), real.begin() + (ptrdiff_t)(from * rb + rb),
                          b.begin() + (ptrdiff_t)(m * rb));
            }
            if (kind == 1)
                for (size_t i = 3; i < b.size(); i++) b[i] = b[i % 3];
            pkgTestWrite(in, b);
        }
    }
    const std::string one = st.folder + "one_" + tag + ".tmp", out = st.folder + "auto_" + tag + ".tmp";
    {
        QuietStdout quiet;
        for (auto _ : state) {
            if (lineStackCompressFileThreads(in.c_str(), threads == 1 ? one.c_str() : out.c_str(), st.width,
                                             st.height, 0, threads, 0) != LS_OK)
                state.SkipWithError("compression failed");
        }
    }
    if (threads != 1 && pkgFileSize(one.c_str()) >= 0 && pkgTestRead(out) != pkgTestRead(one))
        state.SkipWithError("the output differs from one thread's");
    const double bytes = (double)pkgFileSize(in.c_str());
    state.SetBytesProcessed((int64_t)(state.iterations() * bytes));
    state.counters["stack_MB"] = bytes / 1e6;
}
// Each kind on one thread, then on the count the coder chooses.
void searchStacks(benchmark::internal::Benchmark* b, int64_t rows)
{
    for (int64_t kind : {0, 1, 2})
        for (int64_t threads : {1, 0}) b->Args({kind, rows, threads});
}
BENCHMARK(BM_SearchSmallAndLargeStack)->ArgNames({"kind", "rows", "threads"})
    ->Apply([](benchmark::internal::Benchmark* b) { searchStacks(b, 2000); })->Unit(benchmark::kMillisecond)
    ->Iterations(10)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_SearchSmallAndLargeStack)->ArgNames({"kind", "rows", "threads"})
    ->Apply([](benchmark::internal::Benchmark* b) { searchStacks(b, 0); })->Unit(benchmark::kMillisecond)
    ->Iterations(4)->UseRealTime()->MeasureProcessCPUTime();

void expand(benchmark::State& state, int previousRowOnly)
{
    setUp();
    std::string in = compressedPath(previousRowOnly), out = gFolder + "expanded.tmp";
    if (pkgFileSize(in.c_str()) < 0 &&
        lineStackCompressFile((gFolder + "tmpStackDat.tmp").c_str(), in.c_str(), gSim.width, gSim.height,
                              previousRowOnly) != LS_OK)
        state.SkipWithError("compression failed");
    const int64_t size = (int64_t)pkgTestRead(in).size();
    for (auto _ : state) {
        FILE* fi = fopen(in.c_str(), "rb");
        FILE* fo = fopen(out.c_str(), "w+b");
        if (lineStackExpand(fi, fo, size, gSim.width, gSim.height, nullptr, nullptr) != LS_OK)
            state.SkipWithError("expansion failed");
        fclose(fi);
        fclose(fo);
    }
    if (pkgTestRead(out) != pkgTestRead(gFolder + "tmpStackDat.tmp"))
        state.SkipWithError("the expansion differs from the stack");
    state.SetBytesProcessed((int64_t)(state.iterations() * gStackBytes));
}

void BM_ExpandPreviousRow(benchmark::State& state) { expand(state, 1); }
void BM_ExpandSearch(benchmark::State& state) { expand(state, 0); }
BENCHMARK(BM_ExpandPreviousRow)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExpandSearch)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

#ifdef VT_HAVE_ZSTD
// zstd -3 of the raw frames one after the other; windowLog 0 keeps the
// level's own window (2 MB, less than one frame), 27 is zstd -3 --long=27:
// a 128 MB window searched for long matches as well.
double zstdSize(int windowLog)
{
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, 3);
    if (windowLog != 0) {
        ZSTD_CCtx_setParameter(cctx, ZSTD_c_enableLongDistanceMatching, 1);
        ZSTD_CCtx_setParameter(cctx, ZSTD_c_windowLog, windowLog);
    }
    std::vector<unsigned char> buf(ZSTD_CStreamOutSize());
    double zsize = 0;
    screenSimRun(gSim, [&](const CaptureRecord&, const unsigned char* screen) {
        ZSTD_inBuffer in = {screen, (size_t)gSim.width * gSim.height * 3, 0};
        while (in.pos < in.size) {
            ZSTD_outBuffer o = {buf.data(), buf.size(), 0};
            ZSTD_compressStream2(cctx, &o, &in, ZSTD_e_continue);
            zsize += (double)o.pos;
        }
    });
    for (size_t left = 1; left != 0;) {
        ZSTD_inBuffer in = {nullptr, 0, 0};
        ZSTD_outBuffer o = {buf.data(), buf.size(), 0};
        left = ZSTD_compressStream2(cctx, &o, &in, ZSTD_e_end);
        zsize += (double)o.pos;
    }
    ZSTD_freeCCtx(cctx);
    return zsize;
}
#endif

// The package's pieces (pointer table, compressed stack, flow data) beside
// zstd -3 of the raw frames one after the other, and beside zstd -3
// --long=27. The level's own 2 MB window never reaches back to the previous
// frame; the long one reaches about 20 frames back, takes a match of any
// length at any offset and entropy-codes the rest, so it comes out several
// times smaller than the package. The package is laid out for the presenter,
// which reads every frame on its own: a frame is a table of whole rows of the
// row stack, and a stack row is shared only by reference to one whole earlier
// row, as a mask of the pixels that differ and their 3 raw bytes each.
// Nothing finer than a row is matched and nothing is entropy-coded.
void BM_PackageBesideZstd3(benchmark::State& state)
{
    setUp();
    for (auto _ : state) {
#ifdef VT_HAVE_ZSTD
        state.counters["zstd3_MB"] = zstdSize(0) / 1e6;
        state.counters["zstd3_long27_MB"] = zstdSize(27) / 1e6;
#endif
    }
    double prev = (double)pkgFileSize(compressedPath(1).c_str());
    double search = (double)pkgFileSize(compressedPath(0).c_str());
    state.counters["raw_frames_MB"] = (double)gFrameCount * gSim.width * gSim.height * 3 / 1e6;
    state.counters["package_previous_MB"] = (gLinesBytes + prev + gFlowBytes) / 1e6;
    state.counters["package_search_MB"] = (gLinesBytes + search + gFlowBytes) / 1e6;
}
BENCHMARK(BM_PackageBesideZstd3)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
