// Shared fixture of the demo library tests: a temporary working folder with
// Demos/, the alert log, generated demos, and the helpers that read files
// and rebuild frames for comparison.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "editor/editor_globals.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/alert_log.h"
#include "support/demo_checker.h"
#include "support/demo_writer.h"
#include "support/recgen.h"

namespace libtest {

namespace fs = std::filesystem;

using Bytes = std::vector<unsigned char>;

inline Bytes readBytes(const std::string& path)
{
    return recgenReadFile(path);
}

inline std::string readText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Every file under a folder with its bytes, by path relative to it.
inline std::vector<std::pair<std::string, Bytes>> snapshotFolder(const std::string& folder)
{
    std::vector<std::pair<std::string, Bytes>> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file())
            out.push_back({fs::relative(it->path(), folder).string(), readBytes(it->path().string())});
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The x, y, w, h part of a W-wide B G R picture.
inline Bytes cropOf(const Bytes& picture, int W, int x, int y, int w, int h)
{
    Bytes out((size_t)w * h * 3);
    for (int r = 0; r < h; r++)
        memcpy(&out[(size_t)r * w * 3], &picture[((size_t)(y + r) * W + x) * 3], (size_t)w * 3);
    return out;
}

// Frame i of the loaded tables rebuilt from dmr over the whole w x h screen.
inline Bytes rebuildFrame(const std::string& dmr, int i, int w, int h)
{
    Bytes out((size_t)w * h * 3);
    PalRect r = {0, 0, w, h};
    int64_t rc = demoRecframeCroppedToMembuff(dmr.c_str(), gFrameData[i].baseOffset,
                                              gFrameData[i].recordOffset, &r, out.data(), 3, 1);
    if (rc < 0) return {};
    return out;
}

inline std::string textOf(int64_t slot)
{
    char text[DEMO_TEXT_BYTES];
    if (slot < DEMO_TEXT_FIRST || slot > DEMO_TEXT_LAST || demoGetTextValue((int)slot, text) != 0)
        return "";
    return text;
}

// Sets a field's text as if typed, whatever its characters.
inline void setField(const char* name, const std::string& text)
{
    for (int i = 0; i < PAL_TEXTSLOTS; i++)
        if (strcmp(gpal_TextEditNames[i], name) == 0) {
            snprintf(gpal_TextEditHolders[i], PAL_TEXTHOLDER, "%s", text.c_str());
            return;
        }
    ADD_FAILURE() << "no field " << name;
}

inline void markField(const char* name, const std::string& text)
{
    PalRect r = {0, 0, 0, 18};
    pal_MarkTextEditRect(name, &r, text.c_str(), 99, 0xFFFFFF);
}

inline bool loadDemo(const std::string& name)
{
    snprintf(gCurrDemoName, sizeof gCurrDemoName, "%s", name.c_str());
    return syncFileAndMem(SFAM_LOAD) == 1;
}

class LibraryTest : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override
    {
        alertLogStart();
        pal_InitPAL();
        dir = demoTestDir("library");
        snprintf(gPathToFiles, sizeof gPathToFiles, "%s/", dir.c_str());
        snprintf(gDemoFilePath, sizeof gDemoFilePath, "%s/Demos/", dir.c_str());
    }
    void TearDown() override
    {
        pal_TestDetach();
        pal_DisableAllTimers();
        alertLogStop();
    }

    std::string demoDir(const std::string& name) const { return dir + "/Demos/" + name; }
    std::string demoFile(const std::string& name, const char* ext) const
    {
        return demoDir(name) + "/" + name + ext;
    }

    WrittenDemo makeDemo(const std::string& name, int frames, int W, int H, uint32_t seed,
                         bool fullCrop = false)
    {
        DemoWriterOptions o;
        o.frames = frames;
        o.width = W;
        o.height = H;
        o.seed = seed;
        if (fullCrop) {
            o.cropX = 0;
            o.cropY = 0;
            o.cropW = W;
            o.cropH = H;
        }
        WrittenDemo d;
        EXPECT_TRUE(demoWrite(dir, name, o, &d)) << name;
        // demoWrite leaves gDemoFilePath at its own spelling of the folder.
        snprintf(gDemoFilePath, sizeof gDemoFilePath, "%s/Demos/", dir.c_str());
        return d;
    }
};

}  // namespace libtest
