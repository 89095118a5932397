// Screens inside a window, shared by every binding: the program paths, the
// start of a screen, screen changes, and the dispatch of decoded events
// (text-field routing of presses and keys, the secondary-click rule, the
// handler's answers). Start-up and the loop itself are per binding
// (window_run.cpp over the palsys_ hooks, platform/win/ for Windows).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pal.h"
#include "platform/pal_internal.h"

char gpal_ExePath[PAL_PATH_MAX];
char gpal_ProgPath[PAL_PATH_MAX];
char gpal_AppPath[PAL_PATH_MAX];
int gpal_PlatformFlag = 0;
intptr_t gpal_WinID = 0;
int gpal_WinSize[3];
ScreenHandler gpal_CurrentEventHandler = nullptr;
int gpal_WinMode = 0;
int gpal_TestMode = 0;
int gpal_TestModifierHeld = 0;

static const char kBundleMarker[] = ".app/Contents/MacOS/";

void pal_SetProgramPaths(const char* path) {
    snprintf(gpal_ExePath, sizeof gpal_ExePath, "%s", path);
    snprintf(gpal_ProgPath, sizeof gpal_ProgPath, "%s", path);
    gpal_AppPath[0] = 0;

    char* bundle = strstr(gpal_ProgPath, kBundleMarker);
    size_t end = strlen(gpal_ProgPath);
    if (bundle) {
        gpal_PlatformFlag = 25;
        size_t appEnd = (size_t)(bundle - gpal_ProgPath) + 5;   // through ".app/"
        memcpy(gpal_AppPath, gpal_ProgPath, appEnd);
        gpal_AppPath[appEnd] = 0;
        end = (size_t)(bundle - gpal_ProgPath);
    } else {
        gpal_PlatformFlag = 20;
    }
    // The program's folder: cut at the last '/' before the bundle (or the end).
    size_t cut = 0;
    for (size_t i = 0; i < end; i++)
        if (gpal_ProgPath[i] == '/') cut = i;
    gpal_ProgPath[cut] = 0;
    size_t n = strlen(gpal_ProgPath);
    if (n >= 2 && gpal_ProgPath[n - 2] == '/' && gpal_ProgPath[n - 1] == '.')
        gpal_ProgPath[n - 2] = 0;
    else if (n >= 1 && gpal_ProgPath[n - 1] == '/')
        gpal_ProgPath[n - 1] = 0;
}


void pal_PlaceWindow(int mode, int x, int y, int width, int height, const PalBounds* area,
                     int* left, int* top) {
    int ay = area->top;
    int aw = area->right - area->left;
    int ah = area->bottom - area->top;
    *left = x == -1 ? (aw - width) / 2 : x;
    if (y != -1) {
        *top = y + 22;
        return;
    }
    *top = (ah - height - 22) / 2;
    if (mode <= 9 && *top < ay + 22) *top = ay + 22;
    if (mode >= 11 && *top < ay) *top = ay;
}

// The routing of a press: a press on a text field edits it and reaches no
// screen; a press outside every field ends the editing and is delivered.
static void routePress(PalEvent* rec, char* name) {
    int before = gpal_TextEditCurrSlot;
    pal_FindClickableRectAtLocation(name, rec->x, rec->y);
    int after = gpal_TextEditCurrSlot;
    if (before >= 0 && after < 0) {
        pal_DisableTimer(5);
        gpal_TextEditCursOn = -1;
        gpal_TextEditSelectInfo[0] = gpal_TextEditSelectInfo[1] = -1;
        if (before < PAL_TEXTSLOTS)
            pal_DrawTextEditRect(before, gpal_TextEditHolders[before], 0,
                                 gpal_TextEditRects[before][4]);
    } else if (after >= 0) {
        if (before < 0) pal_SetTimer(5, 450, 1);
        gpal_TextEditSelectInfo[0] = gpal_TextEditSelectInfo[1] = -1;
        pal_TextEditHandler(rec);
        rec->code = 1;
    }
}

static void routeToField(PalEvent* rec) {
    if (gpal_TextEditCurrSlot < 0) return;
    pal_TextEditHandler(rec);
    rec->code = 1;
}

int pal_DispatchSysEvent(const PalSysEvent* se, PalEvent* rec, char* name) {
    rec->code = 1;
    rec->x = gpal_WinSize[0];
    rec->y = gpal_WinSize[1];
    name[0] = 0;

    if (se->kind == PALSYS_CLOSED) {
        rec->code = -1;
        return gpal_CurrentEventHandler ? gpal_CurrentEventHandler(rec, name)
                                        : PAL_NOT_DELIVERED;
    }
    if (gpal_AlertShowing) {
        // Input is lost while an alert holds the window, but the window keeps
        // its picture.
        if (se->kind == PALSYS_EXPOSE) pal_UpdateWindowFromBuffer(nullptr);
        return PAL_NOT_DELIVERED;
    }
    switch (se->kind) {
    case PALSYS_PRESS:
        rec->code = 101;
        rec->x = se->x;
        rec->y = se->y;
        routePress(rec, name);
        if (gpal_TextEditCurrSlot < 0 && rec->code == 101 && (se->control || se->command))
            rec->code = 121;
        break;
    case PALSYS_RELEASE:
    case PALSYS_MOVE:
        rec->code = se->kind == PALSYS_RELEASE ? 102 : 115;
        rec->x = se->x;
        rec->y = se->y;
        routeToField(rec);
        break;
    case PALSYS_KEY:
        *rec = se->key;
        if (gpal_TextEditCurrSlot >= 0) {
            int slot = gpal_TextEditCurrSlot;
            if (pal_TextEditHandler(rec) == 9) {
                rec->code = 209;
                rec->x = slot;
            } else {
                rec->code = 1;
            }
        }
        break;
    case PALSYS_EXPOSE:
        pal_UpdateWindowFromBuffer(nullptr);
        break;
    case PALSYS_TIMER:
        rec->code = 32;
        rec->x = se->timer;
        rec->y = 0;
        if (se->timer == 5 && gpal_TextEditCurrSlot >= 0 && pal_TextEditHandler(rec) == 2)
            rec->code = 1;
        break;
    case PALSYS_USER:
        *rec = se->user;
        break;
    default:
        break;
    }
    if (rec->code == 1 || !gpal_CurrentEventHandler) return PAL_NOT_DELIVERED;
    return gpal_CurrentEventHandler(rec, name);
}

void pal_PostedToSysEvent(const PalEvent* posted, PalSysEvent* out) {
    memset(out, 0, sizeof *out);
    switch (posted->code) {
    case 101: out->kind = PALSYS_PRESS; break;
    case 102: out->kind = PALSYS_RELEASE; break;
    case 115: out->kind = PALSYS_MOVE; break;
    case 32:
        out->kind = PALSYS_TIMER;
        out->timer = posted->x;
        return;
    default:
        out->kind = PALSYS_USER;
        out->user = *posted;
        return;
    }
    out->x = posted->x;
    out->y = posted->y;
}

int pal_LeaveWindow(int code) {
    printf(" CODE:%d ", code);
    fflush(stdout);
    if (!gpal_TestMode) palsys_CloseWindow();
    pal_DestroyWinBuff(0);
    gpal_WinID = 0;
    if (code < 0) exit(0);
    return code;
}

bool pal_CloseDeclined(int answer, bool windowOpen) {
    return answer == PAL_STAY_OPEN && windowOpen && gpal_WinID != 0;
}

void pal_WindowClosedByUser(int answer) {
    if (answer == 99) {
        printf(" CODE:%d ", -1);
        fflush(stdout);
    }
    pal_DestroyWinBuff(0);
    if (!gpal_TestMode) palsys_CloseWindow();
    gpal_WinID = 0;
    exit(0);
}

void pal_SetNewEventHandler(ScreenHandler handler) {
    pal_UnmarkAllClickableRects();
    gpal_TextEditCurrSlot = -1;
    gpal_CurrentEventHandler = handler;
    if (!handler) return;
    PalEvent init = {1, gpal_WinSize[0], gpal_WinSize[1], 0};
    char name[PAL_NAME_MAX] = "";
    if (handler(&init, name) == 11) pal_UpdateWindowFromBuffer(nullptr);
}

// Opens the screen: buffer 0, the handler current with nothing marked, and
// its init event; an init answer other than 11 has no effect.
void pal_StartScreen(int width, int height, int mode, ScreenHandler handler,
                     void (*show)()) {
    gpal_WinSize[0] = width;
    gpal_WinSize[1] = height;
    gpal_WinSize[2] = mode == 16 ? 1 : 0;
    gpal_WinMode = mode;
    pal_InitWinBuf(0, width, height);
    gpal_CurrentEventHandler = handler;
    pal_UnmarkAllClickableRects();
    gpal_TextEditCurrSlot = -1;
    PalEvent init = {1, width, height, 0};
    char name[PAL_NAME_MAX] = "";
    int answer = handler ? handler(&init, name) : 0;
    if (show) show();
    if (answer == 11) pal_UpdateWindowFromBuffer(nullptr);
}
