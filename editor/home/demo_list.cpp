// Reading the demo folder into the home screen's list: only folders whose
// name is a valid demo name and that hold all three demo files count, so a
// stray or hand-made folder can never become a clickable name or a path.
#include "editor/home/demo_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "editor/library/recover.h"
#include "engine/demo_model.h"
#include "engine/demo_name.h"

namespace {

struct Candidate {
    char name[DEMO_LIST_DATE];
    time_t time;
};

Candidate gListCandidates[DEMO_LIST_CAPACITY];

bool fileOpens(const char* folder, const char* name, const char* extension) {
    char path[DEMO_PATH_BYTES];
    int n = snprintf(path, sizeof path, "%s%s/%s%s", folder, name, name, extension);
    if (n < 0 || n >= (int)sizeof path) return false;
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

bool dataFileTime(const char* folder, const char* name, time_t* out) {
    char path[DEMO_PATH_BYTES];
    int n = snprintf(path, sizeof path, "%s%s/%s%s", folder, name, name, ".DMD");
    if (n < 0 || n >= (int)sizeof path) return false;
    struct stat st;
    if (stat(path, &st) != 0) return false;
    *out = st.st_mtime;
    return true;
}

}  // namespace

int getDemoList(char rows[][DEMO_LIST_ROW], int maximum) {
    if (maximum > DEMO_LIST_CAPACITY) maximum = DEMO_LIST_CAPACITY;
    if (maximum <= 0) return 0;
    DIR* dir = opendir(gDemoFilePath);
    if (!dir) return 0;

    int count = 0;
    struct dirent* entry;
    while (count < maximum && (entry = readdir(dir)) != nullptr) {
        const char* name = entry->d_name;
        if (strlen(name) >= sizeof gListCandidates[0].name) continue;
        if (validateDemoNameString(name, 0) != 1) continue;
        // Left half changed by an editor that ended, and not yet set right.
        if (libDemoHeld(name)) continue;
        if (!fileOpens(gDemoFilePath, name, ".DMR") || !fileOpens(gDemoFilePath, name, ".DMW") ||
            !fileOpens(gDemoFilePath, name, ".DMD"))
            continue;
        Candidate& c = gListCandidates[count];
        if (!dataFileTime(gDemoFilePath, name, &c.time)) continue;
        snprintf(c.name, sizeof c.name, "%s", name);
        count++;
    }
    closedir(dir);

    // Newest first; among equal times the folder met first comes first.
    // Taken entries are marked rather than given time 0, so a data file
    // dated at or before the epoch is still listed exactly once.
    bool taken[DEMO_LIST_CAPACITY] = {};
    for (int k = 0; k < count; k++) {
        int best = -1;
        for (int j = 0; j < count; j++)
            if (!taken[j] && (best < 0 || gListCandidates[j].time > gListCandidates[best].time))
                best = j;
        taken[best] = true;
        const Candidate& chosen = gListCandidates[best];
        snprintf(rows[k], DEMO_LIST_DATE, "%s", chosen.name);
        struct tm local;
        char* date = rows[k] + DEMO_LIST_DATE;
        date[0] = 0;
        if (localtime_r(&chosen.time, &local)) strftime(date, 19, "%d-%b-%Y", &local);
    }
    return count;
}
