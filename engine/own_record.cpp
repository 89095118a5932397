// Operation records: written whole where nothing stands, read back only when
// whole and checked, removed last.
#include "engine/own_record.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/pal.h"

namespace {

const char kFirstLine[] = "Vantorile operation record 1\n";

unsigned long sCounter = 0;

// A key becomes one entry of a folder: never a path, never a line break.
bool keyFits(const char* key)
{
    const size_t n = strlen(key);
    if (n == 0 || n >= OWN_KEY_BYTES || strcmp(key, ".") == 0 || strcmp(key, "..") == 0) return false;
    for (size_t i = 0; i < n; i++)
        if (key[i] == '/' || key[i] == '\\' || key[i] == '\n' || key[i] == '\r') return false;
    return true;
}

// A folder is given with its trailing separator; Windows paths end in '\'.
bool folderFits(const char* folder, size_t f)
{
    if (f == 0 || f >= OWN_FOLDER_BYTES) return false;
#ifdef _WIN32
    if (folder[f - 1] == '\\') return true;
#endif
    return folder[f - 1] == '/';
}

bool idFits(const char* id)
{
    const size_t n = strlen(id);
    if (n == 0 || n >= OWN_ID_BYTES) return false;
    for (size_t i = 0; i < n; i++)
        if ((id[i] < '0' || id[i] > '9') && id[i] != '-') return false;
    return true;
}

unsigned long checksum(const char* text, size_t n)
{
    unsigned long h = 2166136261UL;
    for (size_t i = 0; i < n; i++) h = ((h ^ (unsigned char)text[i]) * 16777619UL) & 0xFFFFFFFFUL;
    return h;
}

bool append(char* out, size_t size, size_t* used, const char* a, const char* b)
{
    const int n = snprintf(out + *used, size - *used, "%s%s\n", a, b);
    if (n < 0 || (size_t)n >= size - *used) return false;
    *used += (size_t)n;
    return true;
}

// The record's text: first line, operation, id, keys, every name made, and
// the checksum of all that.
bool compose(const OwnRecord* r, char* out, size_t size, size_t* length)
{
    const OwnOpRow* row = ownOpRow(r->op);
    if (!row) return false;
    const int first = snprintf(out, size, "%s", kFirstLine);
    if (first < 0 || (size_t)first >= size) return false;
    size_t used = (size_t)first;
    if (!append(out, size, &used, "op ", row->word) || !append(out, size, &used, "id ", r->id))
        return false;
    for (int k = 0; k < r->keyCount; k++)
        if (!append(out, size, &used, "key ", r->keys[k])) return false;
    for (int m = 0; m < row->madeCount; m++) {
        const OwnMade& made = row->made[m];
        char name[OWN_FOLDER_BYTES];
        if (!ownNameText(made.name, made.key >= 0 ? r->keys[made.key] : nullptr, r->id, name,
                         sizeof name) ||
            !append(out, size, &used, "makes ", name))
            return false;
    }
    char sum[32];
    snprintf(sum, sizeof sum, "%08lx", checksum(out, used));
    if (!append(out, size, &used, "end ", sum)) return false;
    *length = used;
    return true;
}

bool joined(const char* folder, const char* entry, char* out, size_t size)
{
    const int n = snprintf(out, size, "%s%s", folder, entry);
    return n >= 0 && (size_t)n < size;
}

}  // namespace

bool ownRecordFile(const OwnRecord* r, char* out, size_t size)
{
    char name[OWN_FOLDER_BYTES];
    return ownNameText(OWN_NAME_RECORD, nullptr, r->id, name, sizeof name) &&
           joined(r->folder, name, out, size);
}

bool ownRecordPath(const OwnRecord* r, OwnName name, int key, char* out, size_t size)
{
    if (key >= r->keyCount) return false;
    char text[OWN_FOLDER_BYTES];
    return ownNameText(name, key >= 0 ? r->keys[key] : nullptr, r->id, text, sizeof text) &&
           joined(r->folder, text, out, size);
}

int ownRecordBegin(OwnRecord* r, const char* folder, OwnOp op, const char* const* keys)
{
    const OwnOpRow* row = ownOpRow(op);
    const size_t f = strlen(folder);
    if (!row || !folderFits(folder, f)) return -1;
    *r = OwnRecord();
    r->op = op;
    memcpy(r->folder, folder, f + 1);
    r->keyCount = row->keys;
    for (int k = 0; k < row->keys; k++) {
        if (!keys || !keys[k] || !keyFits(keys[k])) return -1;
        snprintf(r->keys[k], OWN_KEY_BYTES, "%s", keys[k]);
    }
    for (int attempt = 0; attempt < 1000; attempt++) {
        snprintf(r->id, sizeof r->id, "%lld-%ld-%lu", (long long)time(nullptr), (long)getpid(),
                 ++sCounter);
        // Every name the operation will make must be free now: whatever
        // stands at one is the author's, and the operation does not begin.
        bool idTaken = false;
        for (int m = 0; m < row->madeCount; m++) {
            char path[OWN_FOLDER_BYTES + OWN_FOLDER_BYTES];
            if (!ownRecordPath(r, row->made[m].name, row->made[m].key, path, sizeof path)) return -1;
            if (!ownEntryExists(path)) continue;
            if (!ownNameRow(row->made[m].name).withId) return 0;
            idTaken = true;
        }
        if (idTaken) continue;
        char text[OWN_RECORD_BYTES], file[OWN_FOLDER_BYTES + OWN_FOLDER_BYTES];
        size_t length = 0;
        if (!compose(r, text, sizeof text, &length) || !ownRecordFile(r, file, sizeof file)) return -1;
        const int made = pal_CreateFileWhole(file, text, length);
        if (made == 1) return 1;
        if (made < 0) return -1;
    }
    return -1;
}

int ownRecordEnd(OwnRecord* r)
{
    char file[OWN_FOLDER_BYTES + OWN_FOLDER_BYTES];
    if (!ownRecordFile(r, file, sizeof file)) return -1;
    if (unlink(file) != 0 && ownEntryExists(file)) return -1;
    // Not synced: a record that comes back after a power cut names an
    // operation that is whole, and the start-up finds nothing to do for it.
    r->op = OWN_OP_NONE;
    return 1;
}

bool ownEntryExists(const char* path)
{
    return ownEntryState(path) != 0;
}

int ownEntryState(const char* path)
{
    struct stat st;
#ifdef _WIN32
    if (stat(path, &st) == 0) return 1;
#else
    if (lstat(path, &st) == 0) return 1;
#endif
    return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
}

namespace {

// A look or an open of a record's name that failed: gone, or not this
// program's to read (it writes its records readable), is no record; any
// other failure leaves it untold.
int unreadable()
{
    return errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EPERM ? 0 : -1;
}

}  // namespace

int ownRecordRead(const char* folder, const char* entry, OwnRecord* r)
{
    const OwnNameRow& row = ownNameRow(OWN_NAME_RECORD);
    const size_t n = strlen(entry), pre = strlen(row.infix), post = strlen(row.suffix);
    if (n <= pre + post || strncmp(entry, row.infix, pre) != 0 ||
        strcmp(entry + n - post, row.suffix) != 0 || n - pre - post >= OWN_ID_BYTES)
        return 0;
    char id[OWN_ID_BYTES];
    memcpy(id, entry + pre, n - pre - post);
    id[n - pre - post] = 0;
    const size_t f = strlen(folder);
    char path[OWN_FOLDER_BYTES + OWN_FOLDER_BYTES];
    if (!idFits(id) || !folderFits(folder, f) ||
        !joined(folder, entry, path, sizeof path))
        return 0;
    struct stat st;
#ifdef _WIN32
    if (stat(path, &st) != 0) return unreadable();
    if (!(st.st_mode & S_IFREG)) return 0;
#else
    if (lstat(path, &st) != 0) return unreadable();
    if (!S_ISREG(st.st_mode)) return 0;
#endif
    if (st.st_size <= 0 || st.st_size >= OWN_RECORD_BYTES) return 0;
    FILE* in = fopen(path, "rb");
    if (!in) return unreadable();
    char text[OWN_RECORD_BYTES];
    const size_t got = fread(text, 1, sizeof text - 1, in);
    const bool readOk = ferror(in) == 0;
    fclose(in);
    // A record is written whole and never changes: one that reads short or
    // long was not read.
    if (!readOk || got != (size_t)st.st_size) return -1;
    text[got] = 0;
    if (strlen(text) != got) return 0;

    // Parsed into a fresh record, then composed again: only a text exactly
    // as this program writes it, checksum included, is a record.
    OwnRecord parsed;
    memcpy(parsed.folder, folder, f + 1);
    snprintf(parsed.id, sizeof parsed.id, "%s", id);
    if (strncmp(text, kFirstLine, sizeof kFirstLine - 1) != 0) return 0;
    const char* p = text + sizeof kFirstLine - 1;
    const char* eol = strchr(p, '\n');
    if (!eol || strncmp(p, "op ", 3) != 0 || eol - p - 3 >= 32) return 0;
    char word[32];
    memcpy(word, p + 3, (size_t)(eol - p - 3));
    word[eol - p - 3] = 0;
    parsed.op = ownOpByWord(word);
    const OwnOpRow* op = ownOpRow(parsed.op);
    if (!op) return 0;
    // The keys follow the id line; their count is the operation's.
    p = eol + 1;
    eol = strchr(p, '\n');
    if (!eol) return 0;
    p = eol + 1;
    parsed.keyCount = op->keys;
    for (int k = 0; k < op->keys; k++) {
        eol = strchr(p, '\n');
        if (!eol || strncmp(p, "key ", 4) != 0 || eol - p - 4 >= OWN_KEY_BYTES) return 0;
        memcpy(parsed.keys[k], p + 4, (size_t)(eol - p - 4));
        parsed.keys[k][eol - p - 4] = 0;
        if (!keyFits(parsed.keys[k])) return 0;
        p = eol + 1;
    }
    char again[OWN_RECORD_BYTES];
    size_t length = 0;
    if (!compose(&parsed, again, sizeof again, &length) || length != got ||
        memcmp(again, text, got) != 0)
        return 0;
    *r = parsed;
    return 1;
}

int ownRecordList(const char* folder, OwnRecord* out, int capacity)
{
    DIR* dir = opendir(folder);
    if (!dir) return -1;
    int count = 0;
    bool told = true;
    errno = 0;
    while (struct dirent* e = readdir(dir)) {
        if (count >= capacity) break;
        const int read = ownRecordRead(folder, e->d_name, &out[count]);
        if (read == 1) count++;
        if (read < 0) told = false;
        errno = 0;
    }
    // A listing cut short by an error may have passed over a record.
    if (errno != 0) told = false;
    closedir(dir);
    if (!told) return -1;
    // Oldest first: by the id's seconds, then its counter.
    for (int i = 1; i < count; i++)
        for (int j = i; j > 0; j--) {
            const long long a = atoll(out[j - 1].id), b = atoll(out[j].id);
            if (a < b || (a == b && strcmp(out[j - 1].id, out[j].id) <= 0)) break;
            OwnRecord t = out[j - 1];
            out[j - 1] = out[j];
            out[j] = t;
        }
    return count;
}
