// System alerts: which thread shows them and whether window input waits
// (shared by every binding), and the test mode that writes each alert to the
// file named by VT_ALERT_LOG and answers OK at once.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/pal.h"
#include "platform/pal_internal.h"

std::atomic<int> gpal_AlertShowing{0};
char gpal_AlertHeader[PAL_ALERTHEADER];
char gpal_AlertBody[PAL_ALERTBODY];

static std::mutex sAlertTextLock;
// Set by an alert thread once it holds its own copy of the texts, so that a
// second alert cannot replace them before the first one is shown.
static std::atomic<int> sAlertTextTaken{1};

static void copyBounded(char* dst, int size, const char* src) {
    if (!src) src = "";
    size_t n = strlen(src);
    if (n > (size_t)size - 1) n = size - 1;
    memcpy(dst, src, n);
    dst[n] = 0;
}

// Test mode: one line "header<TAB>body", newlines in the body as \n.
static int logAlert(const char* path, const char* header, const char* body) {
    FILE* f = fopen(path, "ab");
    if (!f) return 0;
    fputs(header, f);
    fputc('\t', f);
    for (const char* p = body; *p; p++) {
        if (*p == '\n') fputs("\\n", f);
        else fputc(*p, f);
    }
    fputc('\n', f);
    fclose(f);
    return 0;
}

static int showAlert(const char* header, const char* body) {
    const char* log = getenv("VT_ALERT_LOG");
    if (log && *log) return logAlert(log, header, body);
    return palsys_ShowAlertWindow(header, body);
}

void pal_doAlert() {
    char* h = new char[PAL_ALERTHEADER];
    char* b = new char[PAL_ALERTBODY];
    {
        std::lock_guard<std::mutex> lock(sAlertTextLock);
        copyBounded(h, PAL_ALERTHEADER, gpal_AlertHeader);
        copyBounded(b, PAL_ALERTBODY, gpal_AlertBody);
    }
    sAlertTextTaken = 1;
    showAlert(h, b);
    delete[] h;
    delete[] b;
    gpal_AlertShowing = 0;
}

static int startAlertThread() {
    sAlertTextTaken = 0;
    int result = pal_BeginThread(pal_doAlert);
    if (result != 0) {
        sAlertTextTaken = 1;
        return result;
    }
    // Hold the caller until the thread has its copy of the texts (bounded:
    // a thread that never runs must not hang the window).
    for (int i = 0; i < 2000 && !sAlertTextTaken; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return result;
}

int pal_Alert(int mode, const char* header, const char* body) {
    {
        std::lock_guard<std::mutex> lock(sAlertTextLock);
        copyBounded(gpal_AlertHeader, PAL_ALERTHEADER, header);
        copyBounded(gpal_AlertBody, PAL_ALERTBODY, body);
    }
    if (gpal_WinID != 0 && !gpal_TestMode) {
        if (mode < 0) return startAlertThread();
        gpal_AlertShowing = 1;
        if (mode != 1) {
            int result = startAlertThread();
            if (result != 0) gpal_AlertShowing = 0;
            return result;
        }
    }
    char h[PAL_ALERTHEADER];
    char* b = new char[PAL_ALERTBODY];
    {
        std::lock_guard<std::mutex> lock(sAlertTextLock);
        copyBounded(h, PAL_ALERTHEADER, gpal_AlertHeader);
        copyBounded(b, PAL_ALERTBODY, gpal_AlertBody);
    }
    int result = showAlert(h, b);
    delete[] b;
    gpal_AlertShowing = 0;
    return result;
}
