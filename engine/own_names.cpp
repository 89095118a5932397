// The table of the editor's own names and of the operations that make them
// (see own_names.h for what each is for).
#include "engine/own_names.h"

#include <cstdio>
#include <cstring>

namespace {

// Builds the editor's own names from two constant tables: one row per kind of name, giving its
// parts, and one row per operation, giving its word, key count and the names it makes. A made
// entry pairs a kind with the index of the key to build it from, -1 where the kind takes no key;
// ownNameText then joins the parts through ownNameRow. Rows here must stand in the order of the
// OwnName enum, because ownNameRow indexes by value and does not compare the name field.
const OwnNameRow kNames[OWN_NAME_COUNT] = {
    {OWN_NAME_RECORD, false, false, ".vt-", true, ".rec"},
    {OWN_NAME_DEMO, true, false, "", false, ""},
    {OWN_NAME_STAGING, true, false, ".part", false, ""},
    {OWN_NAME_SAVE_TEMP, true, true, ".DMD.", true, ".tmp"},
    {OWN_NAME_PASTE_TEMP, false, false, ".tmp_", true, "_head"},
    {OWN_NAME_PASTE_SECTION, false, false, ".tmp_", true, "_section"},
    {OWN_NAME_PASTE_TAIL, false, false, ".tmp_", true, "_tail"},
    {OWN_NAME_PASTE_JOIN, false, false, ".tmp_", true, "_join"},
    {OWN_NAME_DELETE_ASIDE, false, false, ".del_", true, "_tmp"},
    {OWN_NAME_IMPORT_RECORDING, true, true, ".DMR.", true, ".tmp"},
    {OWN_NAME_IMPORT_DATA, true, true, ".DMD.", true, ".new"},
    {OWN_NAME_IMPORT_DATA_TEMP, true, true, ".DMD.", true, ".new.tmp"},
    {OWN_NAME_APP_ASIDE, true, false, ".app.", true, ".old"},
    {OWN_NAME_APP, true, false, ".app", false, ""},
    {OWN_NAME_APP_TEMP, true, false, ".app.", true, ".tmp"},
    {OWN_NAME_EXE, true, false, ".exe", false, ""},
    {OWN_NAME_EXE_TEMP, true, false, ".exe.", true, ".tmp"},
    {OWN_NAME_EXE_ASIDE, true, false, ".exe.", true, ".old"},
    {OWN_NAME_VTP, true, false, ".VTP", false, ""},
    {OWN_NAME_VTP_TEMP, true, false, ".VTP.", true, ".tmp"},
    {OWN_NAME_VTP_ASIDE, true, false, ".VTP.", true, ".old"},
    {OWN_NAME_WRITE_TEMP, true, false, ".tmp", false, ""},
    {OWN_NAME_PAIR_NEW, true, false, ".new", false, ""},
    {OWN_NAME_PAIR_OLD, true, false, ".old", false, ""},
    {OWN_NAME_COMBINE_FRAMES, false, true, "tmpFrameData.txt", false, ""},
    {OWN_NAME_COMBINE_INSTRS, false, true, "tmpInstrData.txt", false, ""},
};

// Keys by operation: save, import: {demo}; copy, cut: {new demo, source};
// combine: {new demo, first, second}; paste: {new demo, source};
// rename: {old, new}; delete: {demo}; naming a capture: {demo};
// unwrap, unwrap-exe, unwrap-vtp: {package name}. An unwrap never lists
// its output among the names it makes: that one may stand already.
// pair: {gate file, partner file}.
const OwnOpRow kOps[] = {
    {OWN_OP_SAVE, "save", 1, 1, {{OWN_NAME_SAVE_TEMP, 0}}},
    {OWN_OP_COPY, "copy", 2, 2, {{OWN_NAME_STAGING, 0}, {OWN_NAME_DEMO, 0}}},
    {OWN_OP_CUT, "cut", 2, 2, {{OWN_NAME_STAGING, 0}, {OWN_NAME_DEMO, 0}}},
    {OWN_OP_COMBINE, "combine", 3, 2, {{OWN_NAME_STAGING, 0}, {OWN_NAME_DEMO, 0}}},
    {OWN_OP_PASTE, "paste", 2, 6,
     {{OWN_NAME_PASTE_TEMP, -1},
      {OWN_NAME_PASTE_SECTION, -1},
      {OWN_NAME_PASTE_TAIL, -1},
      {OWN_NAME_PASTE_JOIN, -1},
      {OWN_NAME_STAGING, 0},
      {OWN_NAME_DEMO, 0}}},
    {OWN_OP_RENAME, "rename", 2, 1, {{OWN_NAME_DEMO, 1}}},
    {OWN_OP_DELETE, "delete", 1, 1, {{OWN_NAME_DELETE_ASIDE, -1}}},
    {OWN_OP_NAME_CAPTURE, "name-capture", 1, 2, {{OWN_NAME_STAGING, 0}, {OWN_NAME_DEMO, 0}}},
    {OWN_OP_IMPORT, "import", 1, 3,
     {{OWN_NAME_IMPORT_RECORDING, 0}, {OWN_NAME_IMPORT_DATA, 0}, {OWN_NAME_IMPORT_DATA_TEMP, 0}}},
    {OWN_OP_UNWRAP, "unwrap", 1, 2, {{OWN_NAME_APP_TEMP, 0}, {OWN_NAME_APP_ASIDE, 0}}},
    {OWN_OP_UNWRAP_EXE, "unwrap-exe", 1, 2, {{OWN_NAME_EXE_TEMP, 0}, {OWN_NAME_EXE_ASIDE, 0}}},
    {OWN_OP_UNWRAP_VTP, "unwrap-vtp", 1, 2, {{OWN_NAME_VTP_TEMP, 0}, {OWN_NAME_VTP_ASIDE, 0}}},
    {OWN_OP_PAIR, "pair", 2, 4,
     {{OWN_NAME_PAIR_NEW, 0}, {OWN_NAME_PAIR_NEW, 1}, {OWN_NAME_PAIR_OLD, 0}, {OWN_NAME_PAIR_OLD, 1}}},
};

}  // namespace

// A value outside the enum yields the record's row instead of reading past the table, so the
// caller gets no sign of the mistake.
const OwnNameRow& ownNameRow(OwnName name)
{
    return kNames[name >= 0 && name < OWN_NAME_COUNT ? name : OWN_NAME_RECORD];
}

// Searched by value, since OWN_OP_NONE has no row and positions therefore do not equal enum
// values. The row is static and stays valid for the whole run.
const OwnOpRow* ownOpRow(OwnOp op)
{
    for (const OwnOpRow& row : kOps)
        if (row.op == op) return &row;
    return nullptr;
}

OwnOp ownOpByWord(const char* word)
{
    // The whole word must match, case included, so "unwrap" does not catch "unwrap-exe". A null
    // word must not be passed.
    for (const OwnOpRow& row : kOps)
        if (strcmp(row.word, word) == 0) return row.op;
    return OWN_OP_NONE;
}

bool ownNameText(OwnName name, const char* key, const char* id, char* out, size_t size)
{
    const OwnNameRow& row = ownNameRow(name);
    const char* k = (row.keyed || row.inside) && key ? key : "";
    const char* i = row.withId && id ? id : "";
    // An empty key would turn a name inside a folder into a path from the root, such as
    // "/tmpFrameData.txt". Both refusals leave out unwritten.
    if ((row.keyed || row.inside) && k[0] == 0) return false;
    if (row.withId && i[0] == 0) return false;
    // With key "Tour" and id "7" the three shapes give "Tour/tmpFrameData.txt",
    // "Tour/Tour.DMD.7.tmp" and "Tour.part".
    const int n = row.inside && !row.keyed ? snprintf(out, size, "%s/%s", k, row.infix)
                  : row.inside ? snprintf(out, size, "%s/%s%s%s%s", k, k, row.infix, i, row.suffix)
                             : snprintf(out, size, "%s%s%s%s", k, row.infix, i, row.suffix);
    // snprintf returns the full length without the terminator, so "Tour.part" (9) needs a size of
    // at least 10. When false is returned here, out may hold a cut-off name and must not be used.
    return n >= 0 && (size_t)n < size;
}
