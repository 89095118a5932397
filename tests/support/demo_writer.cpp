// Test support: complete demos on disk with matching tables in memory.
#include "demo_writer.h"

#include <cstdio>
#include <cstdlib>
#include <vector>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "editor/demo_file.h"
#include "engine/demo_model.h"

namespace fs = std::filesystem;

namespace {

// Folders made by demoTestDir, removed when the process that made them ends
// (a forked child of a death test leaves them to its parent).
std::vector<std::string> gTestDirs;
// 0 also means that the exit handler is not registered yet; demoTestDir sets both together.
pid_t gTestDirOwner = 0;

void removeTestDirs()
{
    // A forked child inherits the handler and the list, but its own pid differs from the stored
    // one, so its exit deletes nothing.
    if (getpid() != gTestDirOwner) return;
    for (const std::string& d : gTestDirs) {
        // The error_code overload keeps a folder that can't be removed from throwing inside an
        // exit handler, which would terminate the program.
        std::error_code ec;
        fs::remove_all(d, ec);
    }
}

}  // namespace

std::string demoTestDir(const std::string& tag)
{
    // The pid keeps test programs running side by side apart. Within one process the same tag
    // gives the same path, so a second call empties the folder the first one returned.
    fs::path p = fs::temp_directory_path() / ("vt_" + tag + "_" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(p, ec);
    fs::create_directories(p / "Demos", ec);
    if (gTestDirOwner == 0) {
        gTestDirOwner = getpid();
        atexit(removeTestDirs);
    }
    gTestDirs.push_back(p.string());
    return p.string();
}

void demoFillTables(const GenRecording& rec, const DemoWriterOptions& opt)
{
    const int W = rec.width, H = rec.height;
    demoInitDatastores();
    gFrameSize[0] = W;
    gFrameSize[1] = H;
    // Each value falls back on its own when negative. A 64 x 48 recording gets the crop 8, 6, 48,
    // 36. The size subtracts the rounded inset twice, so a width of 70 gives an inset of 8 and a
    // crop width of 54.
    gCropSize[0] = opt.cropX >= 0 ? opt.cropX : W / 8;
    gCropSize[1] = opt.cropY >= 0 ? opt.cropY : H / 8;
    gCropSize[2] = opt.cropW >= 0 ? opt.cropW : W - 2 * (W / 8);
    gCropSize[3] = opt.cropH >= 0 ? opt.cropH : H - 2 * (H / 8);
    gDemoScale = opt.scale;

    char text[DEMO_TEXT_BYTES];
    // Built from the final crop values, so the header text and gCropSize agree; with the defaults
    // it reads "8,6,48,36" and a line end.
    snprintf(text, sizeof text, "%d,%d,%d,%d\r\n", gCropSize[0], gCropSize[1], gCropSize[2], gCropSize[3]);
    gHeaderCount = 4;
    memset(gHeaderData, 0, sizeof gHeaderData);
    gHeaderData[0] = demoStoreNewTextValue(text);
    gHeaderData[2] = 0;
    gHeaderData[3] = opt.cutCorners;

    const int frames = (int)rec.offsets.size();
    gFrameCount = frames;
    // Stored once and referenced by frames 1 and 2, so tests also meet a text slot with more than
    // one user.
    int note = demoStoreNewTextValue("Press the highlighted button to go on.");
    for (int i = 0; i < frames; i++) {
        FrameRecord& f = gFrameData[i];
        f.frameNumber = i;
        f.recordOffset = rec.offsets[i];
        f.baseOffset = rec.lastFull[i];
        f.nameText = 0;
        if (i % 2 == 0) {
            snprintf(text, sizeof text, "Frame %d", i);
            f.nameText = demoStoreNewTextValue(text);
        }
        // Slot 0 means no note, the same convention as for the name above.
        f.noteText = (i == 1 || i == 2) ? note : 0;
        f.noteX = i == 2 ? 5 : DEMO_NONE;
        f.noteY = i == 2 ? 6 : DEMO_NONE;
    }

    gInstrCount = 0;
    const int cx = gCropSize[0], cy = gCropSize[1], cw = gCropSize[2], ch = gCropSize[3];
    for (int i = 0; i < frames; i++) {
        InstrRecord in = {};
        in.frame = i;
        // The last frame has no next one, so its click leads back to frame 0. With a single frame,
        // that frame targets itself.
        in.target = i == frames - 1 ? 0 : -1;
        in.type = 'L';
        // The box moves with the frame number but stays inside the crop. For a crop 48 wide at 8,
        // left is at most 8 + 24 = 32 and right 32 + 12 = 44, short of the crop's edge at 56. The
        // + 1 keeps the divisor above zero for very small crops.
        in.left = cx + (i * 3) % (cw / 2 + 1);
        in.top = cy + (i * 2) % (ch / 2 + 1);
        in.right = in.left + cw / 4;
        in.bottom = in.top + ch / 4;
        gInstrData[gInstrCount++] = in;
        // Frames 0, 3, 6 and so on get this one. Five frames make 5 clicks, 2 keys and 1 wait: 8
        // instructions, grouped by frame.
        if (i % 3 == 0) {
            InstrRecord k = {};
            k.frame = i;
            k.target = -1;
            k.type = 'K';
            gInstrData[gInstrCount++] = k;
        }
        // The wait leads to frame 1, so it is added only when that frame exists.
        if (i == 0 && frames > 1) {
            InstrRecord t = {};
            t.frame = 0;
            t.target = 1;
            t.type = 'T';
            t.left = 500;
            gInstrData[gInstrCount++] = t;
        }
    }
    gCurrShownFrame = 0;
    // Comes last because it works from the instruction table filled above.
    demoLoadFrameInstructionsToMemory(0);
}

bool demoWrite(const std::string& workDir, const std::string& name, const DemoWriterOptions& opt,
               WrittenDemo* out)
{
    out->name = name;
    out->folder = workDir + "/Demos/" + name + "/";
    out->dmr = out->folder + name + ".DMR";
    out->dmw = out->folder + name + ".DMW";
    out->dmd = out->folder + name + ".DMD";
    std::error_code ec;
    fs::create_directories(out->folder, ec);
    if (ec) return false;
    out->rec = recgenRandom(opt.width, opt.height, opt.frames, opt.seed, opt.keepPictures);
    if (!recgenWriteFile(out->rec, out->dmr)) return false;

    // Has to run before the two files below are written: the window lines take their bounds from
    // gCropSize, and the data file is saved from the global tables.
    demoFillTables(out->rec, opt);

    FILE* w = fopen(out->dmw.c_str(), "wb");
    if (w == nullptr) return false;
    for (size_t i = 0; i < out->rec.records.size(); i++) {
        // The file gets one line for each record marked as a click, none for the others.
        if (out->rec.records[i].click != 1) continue;
        // Bounds are edges, not sizes: the crop 8, 6, 48, 36 becomes 8, 6, 56, 42.
        PalBounds b = {gCropSize[0], gCropSize[1], gCropSize[0] + gCropSize[2], gCropSize[1] + gCropSize[3]};
        recWriteWinLine(w, &b);
    }
    // Buffered output may reach the disk only at this point, so a full disk can show up here
    // first.
    if (fclose(w) != 0) return false;

    std::string base = workDir + "/Demos/";
    // A length equal to the buffer size is refused too, since the ending NUL needs a byte. This
    // way a long path makes the call fail instead of being cut by snprintf.
    if (base.size() >= DEMO_PATH_BYTES || name.size() >= DEMO_PATH_BYTES) return false;
    snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s", base.c_str());
    snprintf(gCurrDemoName, DEMO_PATH_BYTES, "%s", name.c_str());
    return demoSaveDataFile(out->dmd.c_str()) == 1;
}

bool demoWriteSmall(const std::string& workDir, const std::string& name, int frames, int width, int height,
                    WrittenDemo* out)
{
    DemoWriterOptions opt;
    opt.frames = frames;
    opt.width = width;
    opt.height = height;
    return demoWrite(workDir, name, opt, out);
}

void demoFillTablesCropped(const GenRecording& rec, int cropX, int cropY, int cropW, int cropH)
{
    DemoWriterOptions opt;
    opt.cropX = cropX;
    opt.cropY = cropY;
    opt.cropW = cropW;
    opt.cropH = cropH;
    demoFillTables(rec, opt);
}

DemoWriterOptions demoCroppedOptions(int frames, int width, int height, int cropX, int cropY,
                                     int cropW, int cropH)
{
    // What isn't set here, such as seed, scale and cut corners, keeps the defaults of
    // DemoWriterOptions.
    DemoWriterOptions opt;
    opt.frames = frames;
    opt.width = width;
    opt.height = height;
    opt.cropX = cropX;
    opt.cropY = cropY;
    opt.cropW = cropW;
    opt.cropH = cropH;
    return opt;
}

void demoKeepClicksOnly()
{
    // Packs the table in place. kept never runs ahead of k, so no record is overwritten before it
    // was looked at: L K T L becomes L L with a count of 2.
    int kept = 0;
    for (int k = 0; k < gInstrCount && k < DEMO_MAX_INSTRS; k++)
        if (gInstrData[k].type == 'L') gInstrData[kept++] = gInstrData[k];
    gInstrCount = kept;
}

// A 500 ms wait on frame 0 that leads to frame 1 is demoInstr(0, 'T', 1, 500), with the rest of
// the rectangle left at 0.
InstrRecord demoInstr(int frame, int type, int target, int left, int top, int right, int bottom)
{
    InstrRecord in;
    in.frame = frame;
    in.target = target;
    in.type = type;
    in.left = left;
    in.top = top;
    in.right = right;
    in.bottom = bottom;
    return in;
}
