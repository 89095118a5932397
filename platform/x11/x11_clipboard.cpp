// The clipboard as the CLIPBOARD selection. A hidden window on a connection
// and a thread of its own holds the selection for as long as the program
// runs, serving TARGETS, UTF8_STRING and STRING to other programs; callers on
// any thread hand it texts to own and ask it to fetch the current owner's
// text, which it gives up on after one second without news. Large texts
// come in increments (INCR) and are read through, keeping the first bytes.
// When the program ends while it owns the clipboard and a clipboard manager
// runs, the text is handed to the manager (SAVE_TARGETS), so that what was
// copied can still be pasted afterwards.
#include "platform/clipboard_text.h"
#include "platform/pal.h"
#include "platform/x11/x11_internal.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

enum { READ_TIMEOUT_MS = 1000, CALLER_WAIT_MS = 1500, SAVE_TIMEOUT_MS = 2000,
       EXIT_WAIT_MS = 2500 };

// Shared between callers and the clipboard thread, under gClipLock.
std::mutex gClipLock;
std::condition_variable gClipDone;
bool gClipRunning = false;
char* gPutText = nullptr;          // waiting to be owned
long gPutLength = 0;
unsigned long gPutSeq = 0, gPutDoneSeq = 0;
unsigned long gGetSeq = 0, gGetDoneSeq = 0;
long gGetWant = 0;                 // the largest size a waiting caller asked for
char* gGetText = nullptr;          // the last text fetched
long gGetLength = 0;
unsigned long gSaveSeq = 0, gSaveDoneSeq = 0;

// Set up once by the first caller, then the thread's alone.
Display* gClipDpy = nullptr;
Window gClipWin = 0;
int gClipWake[2] = {-1, -1};
Atom aClipboard, aTargets, aUtf8, aIncoming, aStamp, aIncr, aManager, aSaveTargets, aSaved;
long gServeMax = 0;                // the most one property change can carry

// The clipboard thread's own state.
char* gOwnedText = nullptr;
long gOwnedLength = 0;
bool gGetBusy = false;
unsigned long gGetServing = 0;
long gGetCap = 0;
Atom gGetTarget = 0;
Clock::time_point gGetDeadline;
// An incremental transfer in progress: the first gGetCap + 1 bytes so far.
bool gIncr = false;
char* gIncrText = nullptr;
long gIncrLength = 0;
bool gSaving = false;
unsigned long gSaveServing = 0;
Clock::time_point gSaveDeadline;

void endIncr()
{
    gIncr = false;
    free(gIncrText);
    gIncrText = nullptr;
    gIncrLength = 0;
}

void finishGet(const char* data, long length)
{
    std::lock_guard<std::mutex> lock(gClipLock);
    free(gGetText);
    gGetText = nullptr;
    gGetLength = 0;
    if (data && length > 0) {
        gGetText = static_cast<char*>(malloc(static_cast<size_t>(length)));
        if (gGetText) {
            memcpy(gGetText, data, static_cast<size_t>(length));
            gGetLength = length;
        }
    }
    gGetDoneSeq = gGetServing;
    gGetBusy = false;
    gClipDone.notify_all();
}

void finishGetAndIncr(const char* data, long length)
{
    finishGet(data, length);
    endIncr();
}

void startGet()
{
    {
        std::lock_guard<std::mutex> lock(gClipLock);
        gGetServing = gGetSeq;
        gGetCap = gGetWant;
        gGetWant = 0;
    }
    gGetBusy = true;
    Window owner = XGetSelectionOwner(gClipDpy, aClipboard);
    if (owner == None) {
        finishGet(nullptr, 0);
        return;
    }
    if (owner == gClipWin) {
        finishGet(gOwnedText, gOwnedLength);
        return;
    }
    XDeleteProperty(gClipDpy, gClipWin, aIncoming);
    gGetTarget = aUtf8;
    XConvertSelection(gClipDpy, aClipboard, gGetTarget, aIncoming, gClipWin, CurrentTime);
    XFlush(gClipDpy);
    gGetDeadline = Clock::now() + std::chrono::milliseconds(READ_TIMEOUT_MS);
}

void receiveSelection(const XSelectionEvent& ev)
{
    if (!gGetBusy || ev.selection != aClipboard || ev.requestor != gClipWin)
        return;
    if (ev.property == None) {
        if (gGetTarget == aUtf8) {
            // An older owner may offer Latin-1 text only.
            gGetTarget = XA_STRING;
            XConvertSelection(gClipDpy, aClipboard, gGetTarget, aIncoming, gClipWin, CurrentTime);
            XFlush(gClipDpy);
        } else {
            finishGet(nullptr, 0);
        }
        return;
    }
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    long words = gGetCap / 4 + 1;
    int status = XGetWindowProperty(gClipDpy, gClipWin, aIncoming, 0, words, False,
                                    AnyPropertyType, &type, &format, &items, &after, &data);
    // Deleting the property is also what asks an owner sending in
    // increments for its first piece.
    XDeleteProperty(gClipDpy, gClipWin, aIncoming);
    if (status == Success && type == aIncr) {
        endIncr();
        gIncrText = static_cast<char*>(malloc(static_cast<size_t>(gGetCap) + 1));
        gIncr = gIncrText != nullptr;
        if (gIncr)
            gGetDeadline = Clock::now() + std::chrono::milliseconds(READ_TIMEOUT_MS);
        else
            finishGet(nullptr, 0);
    } else if (status == Success && data && format == 8) {
        finishGet(reinterpret_cast<const char*>(data), static_cast<long>(items));
    } else {
        finishGet(nullptr, 0);
    }
    if (data)
        XFree(data);
}

// One piece of an incremental transfer; an empty piece ends it. Pieces go on
// being taken (and deleted, which asks for the next) after the text is long
// enough, so that the owner is not left waiting.
void receiveIncrPiece()
{
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(gClipDpy, gClipWin, aIncoming, 0, 0x7FFFFFF, True,
                                    AnyPropertyType, &type, &format, &items, &after, &data);
    if (status != Success) {
        finishGetAndIncr(nullptr, 0);
        return;
    }
    if (after > 0)   // not deleted while something is left: delete it to go on
        XDeleteProperty(gClipDpy, gClipWin, aIncoming);
    if (items == 0) {
        if (data)
            XFree(data);
        finishGetAndIncr(gIncrText, gIncrLength);
        return;
    }
    if (data && format == 8) {
        long room = gGetCap + 1 - gIncrLength;
        long take = static_cast<long>(items) < room ? static_cast<long>(items) : room;
        if (take > 0) {
            memcpy(gIncrText + gIncrLength, data, static_cast<size_t>(take));
            gIncrLength += take;
        }
    }
    if (data)
        XFree(data);
    gGetDeadline = Clock::now() + std::chrono::milliseconds(READ_TIMEOUT_MS);
}

void finishSave()
{
    gSaving = false;
    std::lock_guard<std::mutex> lock(gClipLock);
    gSaveDoneSeq = gSaveServing;
    gClipDone.notify_all();
}

// Asks the clipboard manager, when one runs, to take over the text this
// program owns; it answers once it has converted what it wants to keep.
void startSave()
{
    {
        std::lock_guard<std::mutex> lock(gClipLock);
        gSaveServing = gSaveSeq;
    }
    gSaving = true;
    if (!gOwnedText || XGetSelectionOwner(gClipDpy, aClipboard) != gClipWin ||
        XGetSelectionOwner(gClipDpy, aManager) == None) {
        finishSave();
        return;
    }
    XConvertSelection(gClipDpy, aManager, aSaveTargets, aSaved, gClipWin, CurrentTime);
    XFlush(gClipDpy);
    gSaveDeadline = Clock::now() + std::chrono::milliseconds(SAVE_TIMEOUT_MS);
}

void serveRequest(const XSelectionRequestEvent& req)
{
    XSelectionEvent reply;
    memset(&reply, 0, sizeof reply);
    reply.type = SelectionNotify;
    reply.display = req.display;
    reply.requestor = req.requestor;
    reply.selection = req.selection;
    reply.target = req.target;
    reply.time = req.time;
    reply.property = None;
    // Clients of old conventions name no property: the target stands for it.
    Atom property = req.property != None ? req.property : req.target;
    palx_TrapErrors();
    long length = gOwnedLength < gServeMax ? gOwnedLength : gServeMax;
    if (req.selection == aClipboard && req.owner == gClipWin) {
        if (req.target == aTargets) {
            Atom offered[3] = {aTargets, aUtf8, XA_STRING};
            XChangeProperty(gClipDpy, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(offered), 3);
            reply.property = property;
        } else if (req.target == aUtf8 || req.target == XA_STRING) {
            XChangeProperty(gClipDpy, req.requestor, property, req.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(gOwnedText ? gOwnedText : ""),
                            static_cast<int>(length));
            reply.property = property;
        }
    }
    XSendEvent(gClipDpy, req.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    // A requestor that vanished meanwhile leaves an error here, nothing more.
    palx_UntrapErrors(gClipDpy);
}

Bool isStampEvent(Display*, XEvent* ev, XPointer)
{
    return ev->type == PropertyNotify && ev->xproperty.window == gClipWin &&
           ev->xproperty.atom == aStamp;
}

void takeOwnership()
{
    char* text;
    long length;
    unsigned long seq;
    {
        std::lock_guard<std::mutex> lock(gClipLock);
        text = gPutText;
        length = gPutLength;
        gPutText = nullptr;
        seq = gPutSeq;
    }
    free(gOwnedText);
    gOwnedText = text;
    gOwnedLength = text ? length : 0;
    // The selection wants a real server time: an empty append gives one.
    XChangeProperty(gClipDpy, gClipWin, aStamp, XA_STRING, 8, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(""), 0);
    XEvent stamp;
    XIfEvent(gClipDpy, &stamp, isStampEvent, nullptr);
    XSetSelectionOwner(gClipDpy, aClipboard, gClipWin, stamp.xproperty.time);
    XGetSelectionOwner(gClipDpy, aClipboard);   // a round trip: the claim is in force
    std::lock_guard<std::mutex> lock(gClipLock);
    gPutDoneSeq = seq;
    gClipDone.notify_all();
}

void handleEvent(XEvent* ev)
{
    switch (ev->type) {
    case SelectionRequest:
        serveRequest(ev->xselectionrequest);
        break;
    case SelectionNotify:
        if (ev->xselection.selection == aManager) {
            if (gSaving)
                finishSave();
        } else {
            receiveSelection(ev->xselection);
        }
        break;
    case PropertyNotify:
        if (gIncr && ev->xproperty.window == gClipWin && ev->xproperty.atom == aIncoming &&
            ev->xproperty.state == PropertyNewValue)
            receiveIncrPiece();
        break;
    default:
        break;
    }
}

bool requestWaiting(const unsigned long* asked, const unsigned long* served)
{
    std::lock_guard<std::mutex> lock(gClipLock);
    return *asked != *served;
}

void* clipboardThread(void*)
{
    for (;;) {
        while (XPending(gClipDpy)) {
            XEvent ev;
            XNextEvent(gClipDpy, &ev);
            handleEvent(&ev);
        }
        if (requestWaiting(&gPutSeq, &gPutDoneSeq))
            takeOwnership();
        if (gGetBusy && Clock::now() >= gGetDeadline)
            finishGetAndIncr(nullptr, 0);
        if (!gGetBusy && requestWaiting(&gGetSeq, &gGetDoneSeq))
            startGet();
        if (gSaving && Clock::now() >= gSaveDeadline)
            finishSave();
        if (!gSaving && requestWaiting(&gSaveSeq, &gSaveDoneSeq))
            startSave();
        if (XPending(gClipDpy))
            continue;
        int timeout = -1;
        auto until = [&timeout](Clock::time_point deadline) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              Clock::now());
            int ms = left.count() < 0 ? 0 : static_cast<int>(left.count()) + 1;
            if (timeout < 0 || ms < timeout)
                timeout = ms;
        };
        if (gGetBusy)
            until(gGetDeadline);
        if (gSaving)
            until(gSaveDeadline);
        pollfd fds[2] = {{ConnectionNumber(gClipDpy), POLLIN, 0}, {gClipWake[0], POLLIN, 0}};
        poll(fds, 2, timeout);
        char drain[64];
        while (read(gClipWake[0], drain, sizeof drain) > 0) {
        }
    }
    return nullptr;
}

void wakeClipboard();

// At the program's end: the clipboard thread hands the text it owns to a
// clipboard manager and this waits until the manager took it (bounded).
void handOverAtExit()
{
    std::unique_lock<std::mutex> lock(gClipLock);
    if (!gClipRunning)
        return;
    unsigned long seq = ++gSaveSeq;
    wakeClipboard();
    gClipDone.wait_for(lock, std::chrono::milliseconds(EXIT_WAIT_MS),
                       [seq] { return gSaveDoneSeq >= seq; });
}

// With gClipLock held. False when there is no display to talk to.
bool startClipboard()
{
    if (gClipRunning)
        return true;
    if (!gClipDpy) {
        gClipDpy = palx_OpenDisplay();
        if (!gClipDpy)
            return false;
        aClipboard = XInternAtom(gClipDpy, "CLIPBOARD", False);
        aTargets = XInternAtom(gClipDpy, "TARGETS", False);
        aUtf8 = XInternAtom(gClipDpy, "UTF8_STRING", False);
        aIncoming = XInternAtom(gClipDpy, "VT_CLIPBOARD_IN", False);
        aStamp = XInternAtom(gClipDpy, "VT_CLIPBOARD_STAMP", False);
        aIncr = XInternAtom(gClipDpy, "INCR", False);
        aManager = XInternAtom(gClipDpy, "CLIPBOARD_MANAGER", False);
        aSaveTargets = XInternAtom(gClipDpy, "SAVE_TARGETS", False);
        aSaved = XInternAtom(gClipDpy, "VT_CLIPBOARD_SAVED", False);
        long maxRequest = XExtendedMaxRequestSize(gClipDpy);
        if (maxRequest == 0)
            maxRequest = XMaxRequestSize(gClipDpy);
        gServeMax = maxRequest * 4 - 1024;
        XSetWindowAttributes attr;
        attr.event_mask = PropertyChangeMask;
        gClipWin = XCreateWindow(gClipDpy, DefaultRootWindow(gClipDpy), -10, -10, 1, 1, 0,
                                 CopyFromParent, InputOnly, CopyFromParent, CWEventMask, &attr);
        XSync(gClipDpy, False);
    }
    if (gClipWake[0] < 0 && pipe2(gClipWake, O_NONBLOCK | O_CLOEXEC) != 0) {
        gClipWake[0] = gClipWake[1] = -1;
        return false;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    gClipRunning = pthread_create(&thread, &attr, clipboardThread, nullptr) == 0;
    pthread_attr_destroy(&attr);
    static bool handOverArmed = false;
    if (gClipRunning && !handOverArmed) {
        handOverArmed = true;
        atexit(handOverAtExit);
    }
    return gClipRunning;
}

void wakeClipboard()
{
    ssize_t ignored = write(gClipWake[1], "w", 1);
    (void)ignored;
}

} // namespace

void pal_PutClipboardText(const char* text)
{
    if (!text)
        text = "";
    long length = static_cast<long>(strlen(text));
    std::unique_lock<std::mutex> lock(gClipLock);
    if (!startClipboard())
        return;
    char* copy = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
    if (!copy)
        return;
    memcpy(copy, text, static_cast<size_t>(length) + 1);
    free(gPutText);
    gPutText = copy;
    gPutLength = length;
    unsigned long seq = ++gPutSeq;
    wakeClipboard();
    // Back only once the claim is in force, so that a paste right after sees it.
    gClipDone.wait_for(lock, std::chrono::milliseconds(CALLER_WAIT_MS),
                       [seq] { return gPutDoneSeq >= seq; });
}

void pal_GetClipboardText(char* buffer, int size)
{
    if (!buffer || size < 0)
        return;
    buffer[0] = 0;
    std::unique_lock<std::mutex> lock(gClipLock);
    if (!startClipboard())
        return;
    unsigned long seq = ++gGetSeq;
    if (size > gGetWant)
        gGetWant = size;
    wakeClipboard();
    if (gClipDone.wait_for(lock, std::chrono::milliseconds(CALLER_WAIT_MS),
                           [seq] { return gGetDoneSeq >= seq; }))
        pal_CopyCleanClipboardText(buffer, size, gGetText, gGetLength);
}

void palx_ClipboardWakePipe(int out[2])
{
    out[0] = gClipWake[0];
    out[1] = gClipWake[1];
}
