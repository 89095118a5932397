// The fuzz targets' scratch folder and the guard around code that ends the
// program. The guard works on the linked program: exit, fopen and fclose are
// wrapped by the linker (-Wl,--wrap=...), so the readers run as they stand.
#include "fuzz/harness.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VT_FUZZ_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VT_FUZZ_LSAN 1
#endif
#ifdef VT_FUZZ_LSAN
#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/demo_model.h"
#include "engine/pkg/pkg_globals.h"
#include "support/demo_writer.h"
#include "support/present_pkg.h"

extern "C" {
[[noreturn]] void __real_exit(int status);
FILE* __real_fopen(const char* path, const char* mode);
int __real_fclose(FILE* f);
}

namespace {

enum { kOpenFilesTracked = 64 };

jmp_buf sGuardJump;
bool sGuardArmed = false;
// Files opened inside the guard and not yet closed: a reader that ends the
// program does not close what it has open.
FILE* sOpenFiles[kOpenFilesTracked];

// Blocks allocated inside the guard and not yet freed. When the program
// ends there, what it still holds is not a leak (a real end frees it all),
// so those blocks are handed to the leak checker as not leaked; a block
// freed or lost on any other road is still checked. Open addressing; a slot
// of an older generation is empty, a null pointer of this one a tombstone.
struct LiveSlot {
    const volatile void* ptr;
    uint32_t generation;
};
enum { kLiveSlots = 1 << 18 };
LiveSlot sLive[kLiveSlots];
uint32_t sGeneration = 1;
size_t sLiveUsed = 0;
bool sLiveOverflow = false;

size_t slotOf(const volatile void* p)
{
    uintptr_t v = (uintptr_t)p;
    v ^= v >> 17;
    v *= 0x9E3779B97F4A7C15ull;
    return (size_t)(v >> 20) & (kLiveSlots - 1);
}

// Installed as the allocator's hooks only where the leak checker is there
// to take the blocks (sanitizer builds).
[[maybe_unused]] void noteAllocated(const volatile void* p, size_t)
{
    if (!sGuardArmed || !p || sLiveOverflow) return;
    if (sLiveUsed >= kLiveSlots / 4 * 3) {
        sLiveOverflow = true;
        return;
    }
    for (size_t i = slotOf(p);; i = (i + 1) & (kLiveSlots - 1)) {
        LiveSlot& s = sLive[i];
        if (s.generation != sGeneration || s.ptr == nullptr) {
            s.ptr = p;
            s.generation = sGeneration;
            sLiveUsed++;
            return;
        }
    }
}

[[maybe_unused]] void noteFreed(const volatile void* p)
{
    if (!p || sLiveUsed == 0) return;
    for (size_t i = slotOf(p);; i = (i + 1) & (kLiveSlots - 1)) {
        LiveSlot& s = sLive[i];
        if (s.generation != sGeneration) return;
        if (s.ptr == p) {
            s.ptr = nullptr;
            return;
        }
    }
}

void startTracking()
{
    sGeneration++;
    sLiveUsed = 0;
    sLiveOverflow = false;
#ifdef VT_FUZZ_LSAN
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(noteAllocated, noteFreed) != 0;
    (void)installed;
#endif
}

void forgiveHeldAtEnd()
{
#ifdef VT_FUZZ_LSAN
    for (LiveSlot& s : sLive)
        if (s.generation == sGeneration && s.ptr) __lsan_ignore_object((const void*)s.ptr);
#endif
    sGeneration++;
}

}  // namespace

extern "C" {

void __wrap_exit(int status)
{
    if (sGuardArmed) {
        sGuardArmed = false;
        longjmp(sGuardJump, 1);
    }
    __real_exit(status);
}

FILE* __wrap_fopen(const char* path, const char* mode)
{
    FILE* f = __real_fopen(path, mode);
    if (f && sGuardArmed) {
        for (FILE*& slot : sOpenFiles) {
            if (slot == nullptr) {
                slot = f;
                break;
            }
        }
    }
    return f;
}

int __wrap_fclose(FILE* f)
{
    for (FILE*& slot : sOpenFiles)
        if (slot == f) slot = nullptr;
    return __real_fclose(f);
}

}  // extern "C"

const std::string& fuzzScratchDir()
{
    static const std::string dir = [] {
        // Refusals are alerts; the targets look at what the readers leave
        // in the tables, not at the texts.
        setenv("VT_ALERT_LOG", "/dev/null", 1);
        return demoTestDir("fuzz");
    }();
    return dir;
}

bool fuzzWriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = __real_fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || fwrite(data, 1, size, f) == size;
    return __real_fclose(f) == 0 && ok;
}

bool fuzzWriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    return fuzzWriteFile(path, bytes.data(), bytes.size());
}

std::vector<unsigned char> fuzzReadFile(const std::string& path)
{
    std::vector<unsigned char> out;
    FILE* f = __real_fopen(path.c_str(), "rb");
    if (!f) return out;
    unsigned char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
    __real_fclose(f);
    return out;
}

bool fuzzGuard(void (*body)())
{
    memset(sOpenFiles, 0, sizeof sOpenFiles);
    startTracking();
    // volatile: read after the jump back.
    volatile bool finished = false;
    if (setjmp(sGuardJump) == 0) {
        sGuardArmed = true;
        body();
        finished = true;
    }
    sGuardArmed = false;
    if (!finished) forgiveHeldAtEnd();
    for (FILE*& slot : sOpenFiles) {
        if (slot) __real_fclose(slot);
        slot = nullptr;
    }
    return finished;
}

void fuzzSaveSeed(const char* name, const std::vector<unsigned char>& bytes)
{
    const char* dir = getenv("VT_FUZZ_SEEDS");
    if (!dir || !*dir) return;
    if (!fuzzWriteBytes(std::string(dir) + "/" + name, bytes)) abort();
}

void fuzzSaveSeedText(const char* name, const std::string& text)
{
    fuzzSaveSeed(name, std::vector<unsigned char>(text.begin(), text.end()));
}

std::vector<unsigned char> fuzzSmallPackage(const std::string& dir)
{
    std::vector<unsigned char> pkg;
    DemoWriterOptions opt;
    opt.frames = 3;
    opt.width = 24;
    opt.height = 16;
    WrittenDemo demo;
    if (!demoWrite(dir, "Pkg", opt, &demo) || !presentTestWriteBranding(dir, BrandingSpec())) return pkg;
    std::vector<unsigned char> jdt = presentTestBranding(BrandingSpec());
    jdt.resize(180);
    if (!fuzzWriteBytes(dir + "/zVantorileSystemFiles/JDT", jdt)) return pkg;
    snprintf(gPackageName, sizeof gPackageName, "Fuzz");
    snprintf(gPackageNotes, sizeof gPackageNotes, "Seed\nnotes");
    gHeaderData[2] = 1;
    if (!presentTestBuildPackage(&pkg)) pkg.clear();
    return pkg;
}
