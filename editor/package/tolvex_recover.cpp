// The start-up's part in the Tolvex output: a script and stack whose
// replacing an end of the editor cut short are set back to the earlier pair
// or on to the new one before the author or the player meets them.
#include <dirent.h>

#include <cstdio>
#include <cstring>

#include "editor/package/tolvex.h"
#include "engine/demo_model.h"
#include "engine/own_pair.h"

void tolvexFinishPairs()
{
    DIR* demos = opendir(gDemoFilePath);
    if (demos == nullptr) return;
    char left[PAL_ALERTBODY] = "";
    while (struct dirent* e = readdir(demos)) {
        if (e->d_name[0] == '.') continue;
        char folder[OWN_FOLDER_BYTES];
        const int n = snprintf(folder, sizeof folder, "%s%s/", gDemoFilePath, e->d_name);
        // Anything but a folder of the demos folder does not open as one.
        if (n < 0 || n >= (int)sizeof folder || ownPairFinishAll(folder) <= 0) continue;
        const size_t used = strlen(left);
        snprintf(left + used, sizeof left - used, "%s'%s'", used ? ", " : "", e->d_name);
    }
    closedir(demos);
    if (left[0] == 0) return;
    char text[PAL_ALERTBODY];
    snprintf(text, sizeof text,
             "The Tolvex script and stack of these demos could not be set right, and are left for "
             "the next start: %s",
             left);
    pal_Alert(0, "Tolvex Output Not Repaired", text);
}
