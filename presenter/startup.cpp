// The presenter's start-up: finding the package (settings file, bundle,
// or the presenter's own executable on Windows), checking its magic, and
// the loop of windows from the splash to the presentation.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/demo_model.h"
#include "engine/pkg/payload_marker.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/pkg_io.h"
#include "presenter/presenter.h"

namespace {

const char kSettingsFile[] = "VTP_set.txt";
const char kMagic[] = "VTpkg_v04";

// A path that does not fit gDemoFilePath must not be cut (a cut path names
// some other file): it is reported as not found, in full.
[[noreturn]] void packageNotFound(const char* path) {
    char body[PAL_ALERTBODY];
    snprintf(body, sizeof body, "Vantorile Presenter cannot find a Package at '%s'", path);
    pkgFatal("Fatal", body);
}

void setPackagePath(const char* path) {
    size_t n = strlen(path);
    if (n >= sizeof gDemoFilePath) packageNotFound(path);
    memcpy(gDemoFilePath, path, n + 1);
}

bool nameEnds(unsigned char c) { return c < 16 || c > 127; }

// The settings file's first line: '^' turns every guide off, then '>' and a
// file name names the package in the program folder.
void applySettingsLine(const char* line) {
    if (line[0] == '^') {
        gDemoPackageVals[2] = 1;
        line++;
    }
    if (line[0] != '>') return;
    line++;
    size_t n = 0;
    while (line[n] && !nameEnds((unsigned char)line[n])) n++;
    char path[PAL_PATH_MAX + PRESENTER_SETTINGS_LINE + 2];
    snprintf(path, sizeof path, "%s%.*s", gPathToFiles, (int)n, line);
    setPackagePath(path);
    gDemoPackageOffsetBytes[0] = 0;
}

// The Windows presenter carries its package behind the payload marker.
void locateAttachedPackage() {
    FILE* f = fopen(gpal_ExePath, "rb");
    if (!f) pkgFatal("Fatal", "Vantorile Presenter cannot find an attached Package");
    int64_t behind = pkgFindPayloadMarker(f);
    fclose(f);
    gDemoPackageOffsetBytes[0] = behind > 0 ? behind : 0;
    setPackagePath(gpal_ExePath);
}

void checkMagic() {
    FILE* f = fopen(gDemoFilePath, "rb");
    if (!f) packageNotFound(gDemoFilePath);
    char magic[9];
    bool ok = pkgSeek(f, gDemoPackageOffsetBytes[0], SEEK_SET) == 0 &&
              fread(magic, 1, sizeof magic, f) == sizeof magic &&
              memcmp(magic, kMagic, sizeof magic) == 0;
    fclose(f);
    if (!ok) {
        char body[PAL_ALERTBODY];
        snprintf(body, sizeof body, "Bad Package format in '%s'", gDemoFilePath);
        pkgFatal("Fatal", body);
    }
}

void windowTitle(char* out, int size) {
    snprintf(out, size, "%s - Vantorile Presenter", gDemoPackageStrings[1]);
}

}  // namespace

void presenterEndProgram() {
    fflush(stdout);
    exit(0);
}

void setDemoParams() {
    gDemoFilePath[0] = 0;
    gDemoPackageOffsetBytes[0] = 0;
    gDemoPackageVals[2] = 0;

    char settings[PAL_PATH_MAX + sizeof kSettingsFile];
    snprintf(settings, sizeof settings, "%s%s", gPathToFiles, kSettingsFile);
    FILE* f = fopen(settings, "rb");
    if (f) {
        char line[PRESENTER_SETTINGS_LINE + 1];
        size_t n = fread(line, 1, PRESENTER_SETTINGS_LINE, f);
        line[n] = 0;
        fclose(f);
        applySettingsLine(line);
    } else if (gpal_PlatformFlag == 25) {
        char path[PAL_PATH_MAX + 32];
        snprintf(path, sizeof path, "%sContents/package.VTP", gpal_AppPath);
        setPackagePath(path);
    } else if (gpal_PlatformFlag == 10) {
        locateAttachedPackage();
    }
    checkMagic();
}

int presenterScaleFor(int screen, int usableW, int usableH) {
    int64_t cw = gCropSize[2], ch = gCropSize[3];
    if (cw < 1 || ch < 1) return 1000;
    int64_t sx = (int64_t)usableW * 1000 / cw;
    int64_t sy = (int64_t)usableH * 1000 / ch;
    int64_t s = sx < sy ? sx : sy;
    if (screen == 40) {
        if (s > 1000) s = 1000;
        if (gPlayerFlags[9] == 1) s = 1000;
    }
    // Point mapping divides by the scale: it stays positive even on a
    // desktop narrower than the frame has thousandths.
    if (s < 1) s = 1;
    if (s > INT32_MAX) s = INT32_MAX;
    return (int)s;
}

void presenterRun() {
    char title[PRESENTER_STRING_BYTES + 64];
    windowTitle(title, sizeof title);
    int screen = gPlayerFlags[7] == 1 ? 40 : 20;
    for (;;) {
        if (screen == 20) {
            gBaseTimestamp = 0;
            screen = pal_RunWindow(1, -1, -1, SPLASH_W, SPLASH_H, title, splashScreenHandler);
            continue;
        }
        if (screen != 40 && screen != 50) presenterEndProgram();
        PalBounds area;
        pal_GetAvailableScreenPixels(1, &area);
        gDemoScale = presenterScaleFor(screen, area.right - area.left, area.bottom - area.top);
        int w = (int)((int64_t)gCropSize[2] * gDemoScale / 1000);
        int h = (int)((int64_t)gCropSize[3] * gDemoScale / 1000);
        pal_RunWindow(gPlayerFlags[5] != 0 ? 16 : 15, -1, -1, w, h, title, runDemoHandler);
    }
}
