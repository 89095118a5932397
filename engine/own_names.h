// The editor's own names: every name the editor writes in the demos folder
// beside the author's demos, and every name the unwrapper writes in a
// recipient's folder, with the operation that writes it and what becomes of
// it when that operation was cut short. This is the one place they are
// spelled; writers and the start-up take them from here.
//
// The rule: an operation of more than one step first writes its record
// (own_record.h) naming the operation, its demo names and every name it is
// about to make, each checked free; only then does it make them, each where
// nothing stands. The start-up finishes or undoes only what a whole record
// names and removes the record last. Everything else, whatever its name, is
// the author's and is left as it is.
//
// | name | where | written by | when a record of it is found at start-up |
// |---|---|---|---|
// | ".vt-<id>.rec" | demos folder, recipient's folder | every operation below, first | read; the operation finished or undone; removed last |
// | "<demo>.DMD.<id>.tmp" | the demo's folder | saving the data file | removed (the old data file stands) |
// | "<file>.tmp" | a staging folder, or beside a name another record lists | a whole file written inside what an operation of its own already made (a data file saved into a staging folder, an import's new data file) | taken with what holds it, by that operation's repair |
// | "<demo>.part" | demos folder | copy, cut, combine, paste, naming a capture | removed with all it holds; a capture's recording put back, or the demo finished when the staging folder was whole |
// | "<demo>" (new) | demos folder | copy, cut, combine, paste (empty until placed); naming a capture (only by placing its staging folder) | removed when empty |
// | ".tmp_<id>_head" ".tmp_<id>_section" ".tmp_<id>_tail" ".tmp_<id>_join" | demos folder | paste (its temporary demos, each built in place) | removed with all it holds |
// | ".del_<id>_tmp" | demos folder | delete (the demo moved aside) | removed with all it holds |
// | "<new>/<old>.DMR .DMW .DMD" | renamed demo's folder | rename (the folder moves first) | renamed after the folder |
// | "<demo>.DMR.<id>.tmp" | the demo's folder | image import (new recording) | removed, unless the data file below stands: then renamed over the .DMR first |
// | "<demo>.DMD.<id>.new" | the demo's folder | image import (new data file, point of no return) | renamed over the .DMD after the recording over the .DMR |
// | "<demo>.DMD.<id>.new.tmp" | the demo's folder | image import (the new data file being written) | removed |
// | "<name>.app" "<name>.exe" "<name>.VTP" | recipient's folder | unwrapper (its outputs: bundle, Windows presenter, package alone) | never removed: an output is only set aside and put back |
// | "<name>.app.<id>.tmp" "<name>.exe.<id>.tmp" "<name>.VTP.<id>.tmp" | recipient's folder | unwrapper (the output being built) | removed by the unwrapper's next run for that name |
// | "<name>.app.<id>.old" "<name>.exe.<id>.old" "<name>.VTP.<id>.old" | recipient's folder | unwrapper (an earlier output set aside) | the unwrapper's next run for that name removes it when the output stands, else puts it back |
// | "<demo>/tmpFrameData.txt" "<demo>/tmpInstrData.txt" | the second demo's folder | combine (the second demo's frames and instructions, shifted past the first's) | left as they are: each combine writes them anew |
// | "<file>.new" | working folder, a demo's folder | replacing a pair of files (the pending capture pair, the Tolvex script and stack) | removed, or put in place when its partner already was |
// | "<file>.old" | working folder, a demo's folder | replacing a pair of files (the earlier file set aside) | put back when the new pair is not whole, else removed |
//
// A pair's record lies in the folder of the pair, not in the demos folder:
// the pending capture pair is set right by the next start before it is
// read, the Tolvex pair by the next start and by its next export.
#pragma once

#include <cstddef>

// The operations that write records.
enum OwnOp {
    OWN_OP_NONE = 0,
    OWN_OP_SAVE,
    OWN_OP_COPY,
    OWN_OP_CUT,
    OWN_OP_COMBINE,
    OWN_OP_PASTE,
    OWN_OP_RENAME,
    OWN_OP_DELETE,
    OWN_OP_NAME_CAPTURE,
    OWN_OP_IMPORT,
    OWN_OP_UNWRAP,        // the presenter bundle
    OWN_OP_UNWRAP_EXE,    // the Windows presenter
    OWN_OP_UNWRAP_VTP,    // the package alone
    OWN_OP_PAIR,          // a pair of files replaced as one
    OWN_OP_COUNT
};

// The kinds of names an operation makes. Each is key + infix + id + suffix,
// where key is one of the record's keys (a demo name) or nothing, and id the
// record's id or nothing; inside says it lies in the folder named by that
// key rather than beside it.
enum OwnName {
    OWN_NAME_RECORD = 0,
    OWN_NAME_DEMO,            // the demo folder of the key
    OWN_NAME_STAGING,         // "<demo>.part"
    OWN_NAME_SAVE_TEMP,       // "<demo>/<demo>.DMD.<id>.tmp"
    OWN_NAME_PASTE_TEMP,      // ".tmp_<id>_head": the paste's temporary demos
    OWN_NAME_PASTE_SECTION,   // ".tmp_<id>_section"
    OWN_NAME_PASTE_TAIL,      // ".tmp_<id>_tail"
    OWN_NAME_PASTE_JOIN,      // ".tmp_<id>_join"
    OWN_NAME_DELETE_ASIDE,    // ".del_<id>_tmp"
    OWN_NAME_IMPORT_RECORDING,// "<demo>/<demo>.DMR.<id>.tmp"
    OWN_NAME_IMPORT_DATA,     // "<demo>/<demo>.DMD.<id>.new"
    OWN_NAME_IMPORT_DATA_TEMP,// "<demo>/<demo>.DMD.<id>.new.tmp"
    OWN_NAME_APP_ASIDE,       // "<name>.app.<id>.old"
    OWN_NAME_APP,             // "<name>.app", the unwrapper's output itself
    OWN_NAME_APP_TEMP,        // "<name>.app.<id>.tmp"
    OWN_NAME_EXE,             // "<name>.exe"
    OWN_NAME_EXE_TEMP,        // "<name>.exe.<id>.tmp"
    OWN_NAME_EXE_ASIDE,       // "<name>.exe.<id>.old"
    OWN_NAME_VTP,             // "<name>.VTP"
    OWN_NAME_VTP_TEMP,        // "<name>.VTP.<id>.tmp"
    OWN_NAME_VTP_ASIDE,       // "<name>.VTP.<id>.old"
    OWN_NAME_WRITE_TEMP,      // "<file>.tmp", the key being the file's own name
    OWN_NAME_PAIR_NEW,        // "<file>.new"
    OWN_NAME_PAIR_OLD,        // "<file>.old"
    OWN_NAME_COMBINE_FRAMES,  // "<demo>/tmpFrameData.txt"
    OWN_NAME_COMBINE_INSTRS,  // "<demo>/tmpInstrData.txt"
    OWN_NAME_COUNT
};

struct OwnNameRow {
    OwnName name;
    bool keyed;        // begins with the key
    bool inside;       // lies inside the key's folder
    const char* infix;
    bool withId;
    const char* suffix;
};

enum { OWN_MAX_KEYS = 3, OWN_MAX_MADE = 6 };

// One name an operation makes: its kind and which key it is built from.
struct OwnMade {
    OwnName name;
    int key;
};

struct OwnOpRow {
    OwnOp op;
    const char* word;   // as the record spells it
    int keys;           // how many keys its record holds
    int madeCount;
    OwnMade made[OWN_MAX_MADE];  // every name it makes, each checked free first
};

const OwnNameRow& ownNameRow(OwnName name);
// The row of op, null for an unknown one.
const OwnOpRow* ownOpRow(OwnOp op);
// The operation a record spells as word, OWN_OP_NONE when none.
OwnOp ownOpByWord(const char* word);

// key + infix + id + suffix of the name's row (key and id taken only when
// the row uses them), with "<key>/" in front for a name inside the key's
// folder (a name inside it that does not begin with the key is the infix
// alone). False when it does not fit size.
bool ownNameText(OwnName name, const char* key, const char* id, char* out, size_t size);
