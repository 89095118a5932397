// Test support for the built presenter on a real X server (see present_x.h).
#include "support/present_x.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/demo_model.h"
#include "engine/pkg/pkg_globals.h"
#include "support/pkg_support.h"

namespace fs = std::filesystem;

// Runs the built presenter as a child process on a real X display and compares what the screen
// shows with the recorded frames. SetUp lays out the bundle under dir, writeDemo fills the global
// demo tables, writePackage turns them into the package, and startPresenter forks the child, so
// the calls have to come in that order. The child draws in its own time, so openPresentation and
// waitFrame poll until a deadline instead of looking once. The child's pid in kry is shared state:
// exited and TearDown both use it to reap the process.
const char PresenterXTest::kTitle[] = "Show Demo - Vantorile Presenter";

namespace {

// The xwd header is a row of 32-bit words with the most significant byte first, whatever the
// host's order.
uint32_t be32(const unsigned char* p) {
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

// Counts the zero bits below the mask: 0x00FF00 gives 8. The test on mask itself ends the loop for
// a zero mask, which gives 0.
int shiftOf(uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        s++;
    }
    return s;
}

}  // namespace

bool presentXScreenshot(Shot* out) {
    std::string data = xRun("xwd -root -silent 2>/dev/null");
    const unsigned char* d = (const unsigned char*)data.data();
    // The fixed part of the header is 25 words of 4 bytes, so below 100 bytes the reads that
    // follow would run past the data. A failed xwd ends here too, with its empty output.
    if (data.size() < 100) return false;
    const uint32_t headerSize = be32(d), format = be32(d + 8), width = be32(d + 16),
                   height = be32(d + 20), byteOrder = be32(d + 28), bpp = be32(d + 44),
                   bytesPerLine = be32(d + 48), red = be32(d + 56), green = be32(d + 60),
                   blue = be32(d + 64), ncolours = be32(d + 76);
    // Format 2 is ZPixmap, whole pixels in a row; the loop below steps 4 bytes a pixel and can
    // read nothing else.
    if (format != 2 || bpp != 32) return false;
    // headerSize also covers the window name behind the fixed part, and each colour entry takes 12
    // bytes. A header of 104 bytes with 256 colours puts the first pixel at 104 + 3072 = 3176.
    const size_t pixels = (size_t)headerSize + (size_t)ncolours * 12;
    if (data.size() < pixels + (size_t)bytesPerLine * height) return false;
    out->width = (int)width;
    out->height = (int)height;
    out->rgb.resize((size_t)width * height);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            // Rows are stepped by bytesPerLine, not width * 4, because a row may be padded.
            const unsigned char* p = d + pixels + (size_t)y * bytesPerLine + x * 4;
            uint32_t v = byteOrder == 0 ? (p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24))
                                        : be32(p);
            // The masks come from the server's visual. Packing into 0xRRGGBB relies on channels of
            // eight bits.
            uint32_t r = (v & red) >> shiftOf(red), g = (v & green) >> shiftOf(green),
                     b = (v & blue) >> shiftOf(blue);
            out->rgb[(size_t)y * width + x] = (r << 16) | (g << 8) | b;
        }
    return true;
}

void PresenterXTest::SetUp() {
    if (!xDisplayAvailable()) GTEST_SKIP() << "no X display";
    if (system("command -v xdotool >/dev/null 2>&1 && command -v xwd >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs xdotool and xwd";
    const char* work = getenv("VT_WORKDIR");
    ASSERT_NE(work, nullptr) << "VT_WORKDIR names the editor's folder";
    const std::string program = std::string(work) + "/zVantorileSystemFiles/KRY";
    ASSERT_TRUE(fs::exists(program)) << program;
    dir = demoTestDir("present_x");
    app = dir + "/Show Demo.app/";
    fs::create_directories(app + "Contents/MacOS");
    fs::copy_file(program, app + "Contents/MacOS/KRY");
    fs::permissions(app + "Contents/MacOS/KRY", fs::perms::owner_all);
}

void PresenterXTest::TearDown() {
    // Zero means no child or one already reaped, and -1 a failed fork. kill would take 0 as the
    // test's own process group and -1 as every process it may signal.
    if (kry > 0) {
        kill(kry, SIGKILL);
        waitpid(kry, nullptr, 0);
    }
}

long PresenterXTest::framesDiffer(const WrittenDemo& demo, int a, int b) {
    long n = 0;
    for (int y = kCropY; y < kCropY + kCropH; y++)
        for (int x = kCropX; x < kCropX + kCropW; x++) {
            // Pictures are kW wide with 3 bytes a pixel, so the crop's first pixel (50, 40) starts
            // at (40 * 400 + 50) * 3 = 48150.
            size_t p = ((size_t)y * kW + x) * 3;
            n += memcmp(&demo.rec.pictures[a][p], &demo.rec.pictures[b][p], 3) != 0;
        }
    return n;
}

bool PresenterXTest::writeDemo(int frames, WrittenDemo* demo) {
    DemoWriterOptions opt = demoCroppedOptions(frames, kW, kH, kCropX, kCropY, kCropW, kCropH);
    for (opt.seed = 1; opt.seed < 40; opt.seed++) {
        if (!demoWrite(dir, "Show", opt, demo)) return false;
        bool apart = true;
        // Every pair is compared, 6 for four frames; the first pair too alike ends both loops, and
        // the next seed rewrites the demo.
        for (int a = 0; a < frames && apart; a++)
            for (int b = a + 1; b < frames && apart; b++) apart = framesDiffer(*demo, a, b) > 5000;
        if (apart) return true;
    }
    return false;
}

bool PresenterXTest::writePackage() {
    // No notes: each frame on screen is exactly its picture.
    for (int f = 0; f < gFrameCount; f++) gFrameData[f].noteText = 0;
    // Branding goes first: it sets gPathToFiles, from which the package builder takes the JDT.
    if (!presentTestWriteBranding(dir, brand)) return false;
    snprintf(gPackageName, sizeof gPackageName, "Show Demo");
    snprintf(gPackageNotes, sizeof gPackageNotes, "Click the box");
    memset(gPlayerFlags, 0, sizeof gPlayerFlags);
    gPlayerFlags[10] = 2;  // red boxes never
    gPlayerFlags[11] = 2;
    std::vector<unsigned char> pkg;
    return presentTestBuildPackage(&pkg) && pkgTestWrite(app + "Contents/package.VTP", pkg);
}

void PresenterXTest::startPresenter() {
    kry = fork();
    if (kry == 0) {
        setenv("VT_ALERT_LOG", (dir + "/alerts.log").c_str(), 1);
        FILE* log = freopen((dir + "/kry.log").c_str(), "w", stdout);
        (void)log;
        const std::string exe = app + "Contents/MacOS/KRY";
        execl(exe.c_str(), "KRY", (char*)nullptr);
        // Reached only when execl fails. _exit skips the exit handlers and buffered output copied
        // from the test process.
        _exit(127);
    }
}

std::string PresenterXTest::diagnostics() {
    std::ifstream log(dir + "/kry.log"), alerts(dir + "/alerts.log");
    std::stringstream s;
    s << " log: " << log.rdbuf() << " alerts: " << alerts.rdbuf();
    return s.str();
}

// The splash and the presentation share one title, so the size tells them apart; id and geometry
// are looked up anew each round because the window can change in between.
bool PresenterXTest::waitWindow(int w, int h, unsigned long* id, XWinGeometry* g) {
    return xWaitUntil(
        [&] {
            *id = xWaitForWindowNamed(kTitle, 20);
            return *id && xWindowGeometry(*id, g) && g->width == w && g->height == h;
        },
        kXDeadlineMs);
}

bool PresenterXTest::openPresentation(unsigned long* show, XWinGeometry* g) {
    unsigned long splash = 0;
    if (!waitWindow(900, 600, &splash, g)) {
        ADD_FAILURE() << "no splash";
        return false;
    }
    // Ready once the branding picture is on screen.
    unsigned char px[3];
    presentTestPicturePixel(brand.pictureSeed, 5, 5, px);
    // px holds B, G, R: bytes 10, 20, 30 (hex) become 0x302010, the form Shot uses.
    const uint32_t corner = ((uint32_t)px[2] << 16) | (px[1] << 8) | px[0];
    Shot shot;
    if (!xWaitUntil([&] { return presentXScreenshot(&shot) && shot.at(g->x + 5, g->y + 5) == corner; },
                    kXDeadlineMs)) {
        ADD_FAILURE() << "no splash picture";
        return false;
    }
    // --sync holds the click back until the pointer has moved.
    if (xdo("mousemove --sync " + std::to_string(g->x + 450) + " " + std::to_string(g->y + 374) +
            " click 1") != 0)
        return false;
    if (!waitWindow(kCropW, kCropH, show, g)) {
        ADD_FAILURE() << "no presentation";
        return false;
    }
    xdo("mousemove 0 0");
    return true;
}

long PresenterXTest::frameOff(const Shot& s, const XWinGeometry& g, const WrittenDemo& demo, int f) {
    const std::vector<unsigned char>& pic = demo.rec.pictures[f];
    long off = 0;
    for (int y = 0; y < kCropH; y++)
        for (int x = 0; x < kCropW; x++) {
            const unsigned char* p = &pic[((size_t)(y + kCropY) * kW + x + kCropX) * 3];
            uint32_t want = ((uint32_t)p[2] << 16) | (p[1] << 8) | p[0];
            // A pixel beyond the right or bottom edge counts as off, and the test keeps at from
            // being called for it.
            if (g.x + x >= s.width || g.y + y >= s.height || s.at(g.x + x, g.y + y) != want) off++;
        }
    return off;
}

bool PresenterXTest::waitFrame(const WrittenDemo& demo, const XWinGeometry& g, int f, long* off) {
    Shot shot;
    // Stays -1 when no screenshot succeeded, which a caller can tell from a count of wrong pixels.
    long last = -1;
    bool shown = xWaitUntil(
        [&] {
            if (!presentXScreenshot(&shot)) return false;
            last = frameOff(shot, g, demo, f);
            return last == 0;
        },
        kXDeadlineMs);
    if (off) *off = last;
    return shown;
}

bool PresenterXTest::exited(int* status, int ms) {
    return xWaitUntil(
        [&] {
            int st = 0;
            if (waitpid(kry, &st, WNOHANG) != kry) return false;
            *status = st;
            // The pid is free for reuse once reaped, so TearDown must not signal it.
            kry = 0;
            return true;
        },
        ms);
}
