// The package reading tests' fixture: a package built by the package
// writers from a generated demo, what its tables should read back as, and
// helpers that rewrite its bytes and read it in a child process.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/demo_model.h"
#include "engine/pkg/payload_marker.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/pkg_io.h"
#include "presenter/presenter.h"
#include "support/demo_writer.h"
#include "support/io_faults.h"
#include "support/pkg_support.h"
#include "support/present_pkg.h"

namespace readfix {

typedef std::vector<unsigned char> Bytes;

struct Frame {
    std::string name, note;
    int64_t noteX, noteY;
};

inline std::string slotText(int64_t slot) {
    if (slot < DEMO_TEXT_FIRST || slot > DEMO_TEXT_LAST || gTxtRecData[slot][0] == 0) return "";
    return gTxtRecVals[slot];
}

inline std::vector<Frame> framesInMemory() {
    std::vector<Frame> out;
    for (int f = 0; f < gFrameCount; f++)
        out.push_back({slotText(gFrameData[f].nameText), slotText(gFrameData[f].noteText),
                       gFrameData[f].noteX, gFrameData[f].noteY});
    return out;
}

inline std::vector<InstrRecord> instrsInMemory() {
    return std::vector<InstrRecord>(gInstrData, gInstrData + gInstrCount);
}

inline void putEntry(Bytes& pkg, size_t start, int n, int w, int32_t v) {
    pkgPutBE32(pkg.data() + start + 10 + 8 * n + 4 * w, (uint32_t)v);
}

// An end of the child by exit() (the presenter's fatal alerts) goes no
// further than its status: the leak check and the test program's exit
// handlers belong to the parent, and the check alone costs over a second.
inline void childEnds(int status, void*) {
    fflush(stdout);
    _exit(status);
}

// Runs body in a child process and reports how it ended: the exit status,
// or 1000 + the signal that killed it.
inline int inChild(const std::function<void()>& body) {
    ioFaultDropFreed();
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        on_exit(childEnds, nullptr);
        body();
        fflush(stdout);
        _exit(3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PackageRead : public ::testing::Test {
protected:
    std::string dir, pkgPath;
    // Writes p as the package, with no alert logged yet, and points the
    // presenter at it.
    void usePackage(const Bytes& p) {
        ASSERT_TRUE(pkgTestWrite(pkgPath, p));
        remove((dir + "/alerts.log").c_str());
        snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s", pkgPath.c_str());
        gDemoPackageOffsetBytes[0] = 0;
    }
    // Reads it in a child, for packages that end the presenter.
    static int loadInChild() { return inChild([] { loadMetaData(); }); }
    // The one alert of a package the presenter cannot read.
    std::vector<std::string> fatalAlert(const char* code) const {
        return {std::string("Fatal ") + code + "\tCould not read package: " + pkgPath};
    }
    WrittenDemo demo;
    Bytes pkg;
    std::vector<Frame> wantFrames;
    std::vector<InstrRecord> wantInstrs;
    int cropX = 0, cropY = 0;

    void SetUp() override {
        pal_InitPAL();
        dir = demoTestDir("present_read");
        pkgTestUseAlertLog(dir);
        DemoWriterOptions opt;
        opt.frames = 6;
        opt.width = 80;
        opt.height = 60;
        ASSERT_TRUE(demoWrite(dir, "Pkg", opt, &demo));
        ASSERT_TRUE(presentTestWriteBranding(dir, BrandingSpec()));
        gHeaderData[2] = 3;  // home frame number 3: index 3
        gHeaderData[3] = 1;
        snprintf(gPackageName, sizeof gPackageName, "Sample Package");
        snprintf(gPackageNotes, sizeof gPackageNotes, "Line one\nLine two");
        memset(gPlayerFlags, 0, sizeof gPlayerFlags);
        const int flags[][2] = {{6, 30}, {7, 1}, {8, 1}, {9, 1}, {10, 2}, {11, 1}, {12, 1}, {15, 0}};
        for (const auto& f : flags) gPlayerFlags[f[0]] = f[1];
        cropX = gCropSize[0];
        cropY = gCropSize[1];
        wantFrames = framesInMemory();
        // What the flow data carries: targets as indices, rectangles relative
        // to the crop, waits and keys without a rectangle.
        for (int k = 0; k < gInstrCount; k++) {
            InstrRecord in = gInstrData[k];
            if (in.target == -1) in.target = in.frame + 1;
            if (strchr("ELMR", in.type)) {
                in.left -= cropX;
                in.right -= cropX;
                in.top -= cropY;
                in.bottom -= cropY;
            } else {
                in.left = in.left < 0 ? 0 : in.left;
                in.top = in.right = in.bottom = 0;
            }
            wantInstrs.push_back(in);
        }
        ASSERT_TRUE(presentTestBuildPackage(&pkg));
        pkgPath = dir + "/package.VTP";
        ASSERT_TRUE(pkgTestWrite(pkgPath, pkg));
        forgetTables();
    }
    void TearDown() override {
        pal_DestroyWinBuff(0);
        pal_DestroyWinBuff(1);
        unsetenv("VT_ALERT_LOG");
    }

    void forgetTables() {
        for (int f = 0; f < gFrameCount; f++) memset(&gFrameData[f], 0x5A, sizeof gFrameData[f]);
        gFrameCount = 0;
        gInstrCount = 0;
        demoInitDatastores();
        memset(gPlayerFlags, 0, sizeof gPlayerFlags);
        memset(gCropSize, 0, sizeof gCropSize);
        memset(gDemoPackageVals, 0, sizeof gDemoPackageVals);
        memset(gDemoPackageStrings, 0, sizeof gDemoPackageStrings);
    }

    void useSettings(const std::string& line) {
        ASSERT_TRUE(pkgTestWrite(dir + "/VTP_set.txt", Bytes(line.begin(), line.end())));
    }

    void expectTablesAsPackaged() {
        EXPECT_EQ(gFrameCount, 6);
        EXPECT_EQ(gCropSize[0], 0);
        EXPECT_EQ(gCropSize[1], 0);
        EXPECT_EQ(gCropSize[2], 60);
        EXPECT_EQ(gCropSize[3], 46);
        std::vector<Frame> frames = framesInMemory();
        ASSERT_EQ(frames.size(), wantFrames.size());
        for (size_t f = 0; f < frames.size(); f++) {
            EXPECT_EQ(frames[f].name, wantFrames[f].name) << f;
            EXPECT_EQ(frames[f].note, wantFrames[f].note) << f;
            EXPECT_EQ(frames[f].noteX, wantFrames[f].noteX) << f;
            EXPECT_EQ(frames[f].noteY, wantFrames[f].noteY) << f;
        }
        std::vector<InstrRecord> instrs = instrsInMemory();
        ASSERT_EQ(instrs.size(), wantInstrs.size());
        for (size_t k = 0; k < instrs.size(); k++)
            EXPECT_EQ(memcmp(&instrs[k], &wantInstrs[k], sizeof(InstrRecord)), 0)
                << k << ": frame " << instrs[k].frame << " type " << instrs[k].type << " target "
                << instrs[k].target << " left " << instrs[k].left;
    }

    // Buffer 1 against the recording's picture of the frame inside the crop.
    int framePixelsOff(int f) {
        const Bytes& pic = demo.rec.pictures[f];
        int off = 0;
        for (int y = 0; y < 46; y++)
            for (int x = 0; x < 60; x++) {
                const unsigned char* p = &pic[((size_t)(y + cropY) * 80 + x + cropX) * 3];
                int c[3];
                pal_GetBufferPixelRGB(1, x, y, c);
                off += c[0] != p[2] || c[1] != p[1] || c[2] != p[0];
            }
        return off;
    }
};

}  // namespace readfix
