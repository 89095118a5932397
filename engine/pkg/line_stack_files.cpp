// The line stack coder's entry points on named files: the stack and the
// output opened over large stream buffers, and the editor's entry point on
// the demo's folder, which turns the coder's codes into alerts.
#include "line_stack.h"

#include <memory>
#include <new>

#include "engine/demo_model.h"
#include "engine/pkg/line_stack_internal.h"
#include "engine/pkg/pkg_io.h"
#include "platform/pal.h"

namespace {

// Stream buffers of the files: with the 4 KiB ones the C library picks for
// a file, the previous-row coder makes a read call per row and a write call
// per 4 KiB of records and takes about twice as long (the one-thread search
// a sixth longer).
constexpr size_t STREAM_BUFFER_BYTES = 1 << 20;

// The stack (whole rows of width pixels) opened for reading and the output
// for writing, over the buffers given (STREAM_BUFFER_BYTES each); 0, or a
// code with nothing left open.
int openStackAndOutput(const char* stackPath, const char* outPath, int width, char* inBuffer, char* outBuffer,
                       FILE** in, FILE** out, int64_t* size)
{
    *in = fopen(stackPath, "rb");
    if (*in == nullptr) return LS_ERR_OPEN;
    setvbuf(*in, inBuffer, _IOFBF, STREAM_BUFFER_BYTES);
    const size_t rb = (size_t)width * 3;
    *size = pkgSeek(*in, 0, SEEK_END) == 0 ? pkgTell(*in) : -1;
    int code = 0;
    if (*size < 0 || pkgSeek(*in, 0, SEEK_SET) != 0)
        code = LS_ERR_SHORT;
    else if (*size % (int64_t)rb != 0)
        code = LS_ERR_RECORD;
    else if (*size / (int64_t)rb > LS_MAX_ROWS)
        code = LS_ERR_ROWS;
    else if ((*out = fopen(outPath, "wb")) == nullptr)
        code = LS_ERR_WRITE;
    else
        setvbuf(*out, outBuffer, _IOFBF, STREAM_BUFFER_BYTES);
    if (code != 0) fclose(*in);
    return code;
}

}  // namespace

int lineStackCompressFileThreads(const char* stackPath, const char* outPath, int width, int height,
                                 int previousRowOnly, int threads, int blockRows)
{
    if (width < 1 || width > LS_MAX_WIDTH) return LS_ERR_WIDTH;
    const bool search = previousRowOnly != 1;
    if (search && (height < 1 || height > LS_MAX_HEIGHT)) return LS_ERR_HEIGHT;
    // Freed after both files are closed.
    std::unique_ptr<char[]> inBuffer, outBuffer;
    try {
        lineStackTestAllocation();
        inBuffer.reset(new char[STREAM_BUFFER_BYTES]);
        outBuffer.reset(new char[STREAM_BUFFER_BYTES]);
    } catch (const std::bad_alloc&) {
        return LS_ERR_MEMORY;
    }
    FILE* in;
    FILE* out;
    int64_t size;
    int opened =
        openStackAndOutput(stackPath, outPath, width, inBuffer.get(), outBuffer.get(), &in, &out, &size);
    if (opened != 0) return opened;
    const int64_t R = size / ((int64_t)width * 3);
    int rc = lineStackCompressStreams(in, out, R, width, height, search, threads, blockRows);
    fclose(in);
    if (fclose(out) != 0 && rc == LS_OK) rc = LS_ERR_WRITE;
    return rc;
}

int lineStackCompressFile(const char* stackPath, const char* outPath, int width, int height,
                          int previousRowOnly)
{
    return lineStackCompressFileThreads(stackPath, outPath, width, height, previousRowOnly, 0, 0);
}

int compressStackFileViaLineRefs(int previousRowOnly)
{
    char stackPath[PAL_PATH_MAX], outPath[PAL_PATH_MAX], msg[300];
    const int W = gCropSize[2], H = gCropSize[3];
    if (W < 1 || W > LS_MAX_WIDTH || H < 1 || H > LS_MAX_HEIGHT) {
        snprintf(msg, sizeof msg, "The crop %d x %d is outside the package's limits of %d x %d", W, H,
                 LS_MAX_WIDTH, LS_MAX_HEIGHT);
        return pkgRefuse(W < 1 || W > LS_MAX_WIDTH ? LS_ERR_WIDTH : LS_ERR_HEIGHT, msg);
    }
    if (pkgDemoFolderFile(stackPath, sizeof stackPath, "tmpStackDat.tmp") != 0 ||
        pkgFileSize(stackPath) < 0)
        pkgFatal("Compress Package Fail", "Compr PKG Error 002");
    if (pkgDemoFolderFile(outPath, sizeof outPath, "tmpStackCompr.tmp") != 0)
        pkgFatal("Compress Package Fail", "Compr PKG Error 004");
    int rc = lineStackCompressFile(stackPath, outPath, W, H, previousRowOnly);
    if (rc == LS_ERR_OPEN || rc == LS_ERR_SHORT) pkgFatal("Compress Package Fail", "Compr PKG Error 002");
    if (rc == LS_ERR_WRITE) pkgFatal("Compress Package Fail", "Compr PKG Error 004");
    if (rc == LS_ERR_RECORD) {
        snprintf(msg, sizeof msg, "The row stack is not made of whole rows of %d pixels", W);
        return pkgRefuse(rc, msg);
    }
    if (rc == LS_ERR_MEMORY) {
        snprintf(msg, sizeof msg, "There is not enough memory to compress the row stack of the %d x %d crop",
                 W, H);
        return pkgRefuse(rc, msg);
    }
    if (rc == LS_ERR_ROWS) {
        snprintf(msg, sizeof msg, "The row stack has %lld rows, more than the %d a package can number",
                 (long long)(pkgFileSize(stackPath) / ((int64_t)W * 3)), (int)LS_MAX_ROWS);
        return pkgRefuse(rc, msg);
    }
    return rc;
}
