// A demo with a known frame recording for the image import tests, and the
// import files an author would make from it: PNG and BMP pictures of a frame
// with a painted rectangle, well formed or damaged on purpose.
//
// Records (80 x 60 screen, crop 8, 6, 64 x 48; frame i shows record i):
//   0 full   1 change (10,10) 20x10   2 change (40,30) 10x10   3 click (full)
//   4 change (12,12) 30x20   5 change (50,40) 20x15   6 full   7 change (20,20) 30x20
#pragma once

#include <gtest/gtest.h>
#include <lodepng.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "editor/edit/editor_window.h"
#include "editor/edit/image_import.h"
#include "editor/editor_globals.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/recording.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/alert_log.h"
#include "support/demo_checker.h"
#include "support/demo_writer.h"
#include "support/recgen.h"

namespace impfix {

typedef std::vector<unsigned char> Bytes;

const int kW = 80, kH = 60;
const int kCropX = 8, kCropY = 6, kCropW = 64, kCropH = 48;

inline RecGenStep change(int x, int y, int w, int h, uint32_t seed)
{
    RecGenStep s;
    s.kind = RECGEN_CHANGE;
    s.x = x;
    s.y = y;
    s.w = w;
    s.h = h;
    s.seed = seed;
    s.mouseX = x + 1;
    s.mouseY = y + 2;
    return s;
}

inline RecGenStep whole(int kind, uint32_t seed)
{
    RecGenStep s;
    s.kind = kind;
    s.seed = seed;
    return s;
}

// A BMP file's bytes: 24 bits a pixel unless told otherwise, rows bottom up
// (top down when height is negative), each padded to 4 bytes.
struct BmpLayout {
    uint32_t infoSize = 40;
    uint16_t bitsPerPixel = 24;
    uint32_t compression = 0;
    bool topDown = false;
    size_t cutBytes = 0;     // bytes taken off the end
};

inline void putLE(Bytes& b, size_t at, uint32_t v, int n)
{
    for (int i = 0; i < n; i++) b[at + i] = (unsigned char)(v >> (8 * i));
}

// rgb: w x h pixels, R, G, B, rows top first.
inline Bytes makeBmp(const Bytes& rgb, int w, int h, const BmpLayout& layout = BmpLayout())
{
    const size_t stride = ((size_t)w * 3 + 3) / 4 * 4;
    const size_t start = 14 + layout.infoSize;
    Bytes b(start + stride * h, 0);
    b[0] = 'B';
    b[1] = 'M';
    putLE(b, 2, (uint32_t)b.size(), 4);
    putLE(b, 10, (uint32_t)start, 4);
    putLE(b, 14, layout.infoSize, 4);
    putLE(b, 18, (uint32_t)w, 4);
    putLE(b, 22, (uint32_t)(layout.topDown ? -h : h), 4);
    putLE(b, 26, 1, 2);
    putLE(b, 28, layout.bitsPerPixel, 2);
    putLE(b, 30, layout.compression, 4);
    for (int r = 0; r < h; r++) {
        const int row = layout.topDown ? r : h - 1 - r;
        for (int x = 0; x < w; x++) {
            const unsigned char* p = &rgb[((size_t)row * w + x) * 3];
            unsigned char* q = &b[start + r * stride + (size_t)x * 3];
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    }
    b.resize(b.size() - layout.cutBytes);
    return b;
}

inline Bytes makePng(const Bytes& rgb, int w, int h)
{
    unsigned char* png = nullptr;
    size_t size = 0;
    unsigned error = lodepng_encode_memory(&png, &size, rgb.data(), (unsigned)w, (unsigned)h, LCT_RGB, 8);
    Bytes out;
    if (!error) out.assign(png, png + size);
    free(png);
    return out;
}

inline bool writeBytes(const std::string& path, const Bytes& b)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = b.empty() || fwrite(b.data(), 1, b.size(), f) == b.size();
    return fclose(f) == 0 && ok;
}

inline Bytes readBytes(const std::string& path) { return recgenReadFile(path); }

// What an import of demo makes and names in its record: the record in the
// demos folder, the new recording "<demo>.DMR.<id>.tmp", the new data file
// "<demo>.DMD.<id>.new" and its temporary "<demo>.DMD.<id>.new.tmp". Each
// kind's paths, found by their shape (the id is the record's).
enum ImportMade { MADE_RECORD, MADE_RECORDING, MADE_DATA, MADE_DATA_TEMP };
inline std::vector<std::string> importMade(const std::string& demos, const std::string& demo, ImportMade kind)
{
    const std::string folder = kind == MADE_RECORD ? demos : demos + demo + "/";
    auto ends = [](const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string n = e.path().filename().string();
        const bool match =
            kind == MADE_RECORD      ? n.rfind(".vt-", 0) == 0 && ends(n, ".rec")
            : kind == MADE_RECORDING ? n.rfind(demo + ".DMR.", 0) == 0 && ends(n, ".tmp") &&
                                           n.size() > demo.size() + 9
            : kind == MADE_DATA      ? n.rfind(demo + ".DMD.", 0) == 0 && ends(n, ".new") &&
                                      n.size() > demo.size() + 9
                                     : n.rfind(demo + ".DMD.", 0) == 0 && ends(n, ".new.tmp") &&
                                           n.size() > demo.size() + 13;
        if (match) out.push_back(folder + n);
    }
    return out;
}
// Every one of them, of every kind.
inline std::vector<std::string> importLeft(const std::string& demos, const std::string& demo)
{
    std::vector<std::string> out;
    for (ImportMade k : {MADE_RECORD, MADE_RECORDING, MADE_DATA, MADE_DATA_TEMP})
        for (const std::string& p : importMade(demos, demo, k)) out.push_back(p);
    return out;
}

class ImportTest : public ::testing::Test {
protected:
    std::string dir;
    std::string folder, dmr, dmd;
    GenRecording rec;

    void SetUp() override
    {
        alertLogStart();
        pal_InitPAL();
        dir = demoTestDir("image_import");
        const std::vector<RecGenStep> steps = {
            change(10, 10, 20, 10, 11), change(40, 30, 10, 10, 12), whole(RECGEN_CLICK, 0),
            change(12, 12, 30, 20, 14), change(50, 40, 20, 15, 15), whole(RECGEN_FULL, 16),
            change(20, 20, 30, 20, 17),
        };
        rec = recgenBuild(kW, kH, steps, true, 1);
        folder = dir + "/Demos/Imp/";
        dmr = folder + "Imp.DMR";
        dmd = folder + "Imp.DMD";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(recgenWriteFile(rec, dmr));
        ASSERT_TRUE(writeBytes(folder + "Imp.DMW", Bytes()));
        demoFillTablesCropped(rec, kCropX, kCropY, kCropW, kCropH);
        snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s/Demos/", dir.c_str());
        snprintf(gCurrDemoName, DEMO_PATH_BYTES, "Imp");
        ASSERT_EQ(syncFileAndMem(SFAM_SAVE), 1);
        gPendingSave = 0;
    }

    void TearDown() override
    {
        pal_TestDetach();
        pal_DestroyWinBuff(1);
        pal_DisableAllTimers();
        alertLogStop();
    }

    // Record n's picture inside the crop, R, G, B.
    Bytes cropOf(int n) const
    {
        Bytes out;
        const Bytes& pic = rec.pictures[(size_t)n];
        for (int y = kCropY; y < kCropY + kCropH; y++)
            for (int x = kCropX; x < kCropX + kCropW; x++) {
                const unsigned char* p = &pic[((size_t)y * kW + x) * 3];
                out.insert(out.end(), {p[2], p[1], p[0]});
            }
        return out;
    }

    // A frame's picture as the tables and the recording give it now.
    Bytes rebuilt(int index) const
    {
        Bytes out((size_t)kCropW * kCropH * 3);
        const PalRect crop = {kCropX, kCropY, kCropW, kCropH};
        const FrameRecord& f = gFrameData[index];
        EXPECT_GE(demoRecframeCroppedToMembuff(dmr.c_str(), f.baseOffset, f.recordOffset, &crop,
                                               out.data(), 3, 0), 0);
        return out;
    }

    // Record n's crop with the rectangle (crop pixels, inclusive) painted.
    Bytes painted(int n, int x0, int y0, int x1, int y1, int colour = 0x13579B) const
    {
        Bytes img = cropOf(n);
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) {
                unsigned char* p = &img[((size_t)y * kCropW + x) * 3];
                p[0] = (unsigned char)(colour >> 16);
                p[1] = (unsigned char)(colour >> 8);
                p[2] = (unsigned char)colour;
            }
        return img;
    }

    std::string file(int number, const char* ext) const
    {
        return folder + std::to_string(number) + ext;
    }

    // The editor window with the range typed into its fields.
    void openEditor(const std::string& from, const std::string& to)
    {
        PalBounds desk = {0, 0, 1920, 1103};
        editorSizesFor(&desk);
        gEditorTabToShow = 1;
        gCurrEditFrame = 0;
        pal_InitWinBuf(1, kCropW, kCropH);
        pal_TestAttachHandler(gEdSizes[6], gEdSizes[7], editDemoHandler);
        setField("FromFrameEditBox", from);
        setField("ToFrameEditBox", to);
    }

    void setField(const char* name, const std::string& text)
    {
        for (int i = 0; i < PAL_TEXTSLOTS; i++)
            if (strcmp(gpal_TextEditNames[i], name) == 0) {
                snprintf(gpal_TextEditHolders[i], PAL_TEXTHOLDER, "%s", text.c_str());
                return;
            }
        ADD_FAILURE() << "no field " << name;
    }

    int pressNamed(const char* name)
    {
        for (int i = 0; i < PAL_CLICKRECTS && gpal_ClickableRectList[i].x != -999; i++)
            if (strcmp(gpal_ClickableRectNames[i], name) == 0) {
                const PalRect& r = gpal_ClickableRectList[i];
                return pal_TestSendEvent({101, r.x + r.w / 2, r.y + r.h / 2, 0});
            }
        ADD_FAILURE() << "no button " << name;
        return PAL_TEST_NOT_DELIVERED;
    }

    bool hasButton(const char* name) const
    {
        for (int i = 0; i < PAL_CLICKRECTS && gpal_ClickableRectList[i].x != -999; i++)
            if (strcmp(gpal_ClickableRectNames[i], name) == 0) return true;
        return false;
    }
};

}  // namespace impfix
