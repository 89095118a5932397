// Test support: the demo checker (see demo_checker.h).
#include "demo_checker.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "editor/demo_file.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/recording.h"

namespace {

// The tables as they were before the checker loaded a file over them.
struct Snapshot {
    // Together these fields mirror the globals that take() and restore() copy. A table added here
    // has to be added to both functions, or it would not come back after a check.
    int headerCount, headerData[DEMO_HEADER_WORDS];
    int frameCount, instrCount, highest;
    FrameRecord frames[DEMO_MAX_FRAMES];
    InstrRecord instrs[DEMO_MAX_INSTRS];
    int32_t txtData[DEMO_TEXT_SLOTS][2];
    char txtVals[DEMO_TEXT_SLOTS][DEMO_TEXT_BYTES];
};

void take(Snapshot& s)
{
    s.headerCount = gHeaderCount;
    memcpy(s.headerData, gHeaderData, sizeof s.headerData);
    s.frameCount = gFrameCount;
    s.instrCount = gInstrCount;
    s.highest = gHighestUsedTextRec;
    memcpy(s.frames, gFrameData, sizeof s.frames);
    memcpy(s.instrs, gInstrData, sizeof s.instrs);
    memcpy(s.txtData, gTxtRecData, sizeof s.txtData);
    memcpy(s.txtVals, gTxtRecVals, sizeof s.txtVals);
}

void restore(const Snapshot& s)
{
    gHeaderCount = s.headerCount;
    memcpy(gHeaderData, s.headerData, sizeof s.headerData);
    gFrameCount = s.frameCount;
    gInstrCount = s.instrCount;
    gHighestUsedTextRec = s.highest;
    memcpy(gFrameData, s.frames, sizeof s.frames);
    memcpy(gInstrData, s.instrs, sizeof s.instrs);
    memcpy(gTxtRecData, s.txtData, sizeof s.txtData);
    memcpy(gTxtRecVals, s.txtVals, sizeof s.txtVals);
}

// The arguments are passed as long long, so every placeholder in f must be %lld. Arguments without
// a placeholder are ignored, and text beyond 299 characters is cut.
std::string fmt(const char* f, long long a = 0, long long b = 0, long long c = 0)
{
    char buf[300];
    snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

// Slot 0 stands for "no text" and passes. The range is tested before gTxtRecData is indexed, so a
// wild slot number is reported rather than read. The format in what takes the index first and the
// slot second.
void checkSlot(std::vector<std::string>& out, const char* what, long long index, long long slot)
{
    if (slot == 0) return;
    if (slot < DEMO_TEXT_FIRST || slot > DEMO_TEXT_LAST)
        out.push_back(fmt(what, index, slot) + " is outside the text store");
    else if (gTxtRecData[slot][0] != 1)
        out.push_back(fmt(what, index, slot) + " is not in use");
}

// A file that is there but can't be opened for reading counts as missing too.
bool exists(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    fclose(f);
    return true;
}

}  // namespace

std::vector<std::string> demoCheckTables(const std::string& dmrPath)
{
    std::vector<std::string> out;
    if (gFrameCount < 0 || gFrameCount > DEMO_MAX_FRAMES)
        out.push_back(fmt("frame count %lld outside the table", gFrameCount));
    if (gInstrCount < 0 || gInstrCount > DEMO_MAX_INSTRS)
        out.push_back(fmt("instruction count %lld outside the table", gInstrCount));
    if (gHeaderCount < 0 || gHeaderCount > DEMO_HEADER_WORDS)
        out.push_back(fmt("header count %lld outside the table", gHeaderCount));
    if (gHighestUsedTextRec < 0 || gHighestUsedTextRec > DEMO_TEXT_SLOTS)
        out.push_back(fmt("text count %lld outside the store", gHighestUsedTextRec));
    // The loops below use these counts as their bounds, so a count outside its table ends the
    // check before anything is indexed with it.
    if (!out.empty()) return out;

    // The text count lies one past the highest slot in use: with slot 12 in use it must be at
    // least 13.
    for (int i = DEMO_TEXT_FIRST; i < DEMO_TEXT_SLOTS; i++)
        if (gTxtRecData[i][0] != 0 && i >= gHighestUsedTextRec)
            out.push_back(fmt("text slot %lld in use at or above the text count %lld", i, gHighestUsedTextRec));
    if (gHeaderCount > 0) checkSlot(out, "crop text slot %lld:%lld", 0, gHeaderData[0]);

    for (int i = 0; i < gInstrCount; i++) {
        const InstrRecord& in = gInstrData[i];
        // With 5 frames the valid numbers are 0 to 4. A target may also be -1, which names no
        // particular frame.
        if (in.frame < 0 || in.frame >= gFrameCount)
            out.push_back(fmt("instruction %lld: frame %lld out of range", i, in.frame));
        if (in.target != -1 && (in.target < 0 || in.target >= gFrameCount))
            out.push_back(fmt("instruction %lld: target %lld out of range", i, in.target));
    }

    std::vector<RecIndexEntry> index;
    // The first call has no buffer and only yields the number of records; the second fills an
    // index of exactly that size. A negative result is an error code.
    int64_t records = recIndexFile(dmrPath.c_str(), nullptr, 0);
    if (records < 0) {
        out.push_back(fmt("recording unreadable: code %lld", records));
    } else {
        index.resize((size_t)records);
        recIndexFile(dmrPath.c_str(), index.data(), records);
    }
    // Maps each record's file offset to its record number, so the offsets stored in a frame can be
    // looked up without scanning the index for every frame.
    std::unordered_map<int64_t, size_t> byOffset;
    for (size_t n = 0; n < index.size(); n++) byOffset[index[n].offset] = n;

    for (int i = 0; i < gFrameCount; i++) {
        const FrameRecord& f = gFrameData[i];
        checkSlot(out, "frame %lld name slot %lld", i, f.nameText);
        checkSlot(out, "frame %lld note slot %lld", i, f.noteText);
        // Equal neighbours are allowed, so several frames may show the same record: 3, 3, 4 passes
        // and 3, 2 does not.
        if (i > 0 && f.frameNumber < gFrameData[i - 1].frameNumber)
            out.push_back(fmt("frame %lld: frame number %lld below the previous frame's", i, f.frameNumber));
        // Text slots and frame order are checked even when the recording can't be read; everything
        // below needs its index.
        if (records < 0) continue;
        auto base = byOffset.find(f.baseOffset);
        auto own = byOffset.find(f.recordOffset);
        if (own == byOffset.end()) {
            out.push_back(fmt("frame %lld: recordOffset %lld is not on a record", i, f.recordOffset));
        } else if (f.frameNumber < 0 || f.frameNumber >= records ||
                   index[(size_t)f.frameNumber].offset != f.recordOffset) {
            out.push_back(fmt("frame %lld: recordOffset %lld is not record %lld", i, f.recordOffset, f.frameNumber));
        }
        if (base == byOffset.end()) {
            out.push_back(fmt("frame %lld: baseOffset %lld is not on a record", i, f.baseOffset));
            // Without a base record there is no index entry to look at, and the tests below would
            // use the end iterator.
            continue;
        }
        if (!index[base->second].full)
            out.push_back(fmt("frame %lld: baseOffset %lld is not a full record", i, f.baseOffset));
        if (f.baseOffset > f.recordOffset)
            out.push_back(fmt("frame %lld: baseOffset %lld after its own record", i, f.baseOffset));
        // A rebuild is tried only from a full base to a known record at or after it, so a frame
        // with bad offsets is reported for those and not a second time for the failed rebuild.
        if (own == byOffset.end() || !index[base->second].full || f.baseOffset > f.recordOffset) continue;
        // No output buffers are passed, as only the result code matters here.
        int64_t r = demoRecframeCroppedToMembuff(dmrPath.c_str(), f.baseOffset, f.recordOffset, nullptr,
                                                 nullptr, 3, 1);
        if (r < 0) out.push_back(fmt("frame %lld does not rebuild: code %lld", i, r));
    }
    return out;
}

std::vector<std::string> demoCheckFolder(const std::string& workDir, const std::string& name)
{
    std::vector<std::string> out;
    // For the name Sample this gives workDir/Demos/Sample/Sample, to which each extension is
    // added.
    std::string base = workDir + "/Demos/" + name + "/" + name;
    for (const char* ext : {".DMR", ".DMW", ".DMD"})
        if (!exists(base + ext)) out.push_back(base + ext + " is missing");
    // Returning here leaves the tables in memory untouched, since nothing has been loaded yet.
    if (!out.empty()) return out;

    // Kept on the heap because it holds a full copy of the frame, instruction and text tables, far
    // too much for a stack frame.
    std::unique_ptr<Snapshot> saved(new Snapshot);
    take(*saved);
    int rc = demoLoadDataFile((base + ".DMD").c_str());
    if (rc != 1) {
        out.push_back(fmt("the data file does not load: code %lld", rc));
    } else {
        // The check reads the global tables, so it has to finish before restore() puts the earlier
        // contents back.
        out = demoCheckTables(base + ".DMR");
    }
    // Reached after a failed load as well, since loading may have changed part of the tables
    // before it gave up.
    restore(*saved);
    return out;
}
