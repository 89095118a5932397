// The screen grab: the root window's pixels as 3-byte B, G, R rows. Shared
// memory (MIT-SHM) when the server offers it, a plain image request
// otherwise. Capture workers call it, so it keeps its own connection and the
// shared segment between calls, under one lock.
#include "platform/pal.h"
#include "platform/x11/x11_grab_convert.h"
#include "platform/x11/x11_internal.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <mutex>

namespace {

std::mutex gGrabLock;
Display* gGrabDpy = nullptr;
XImage* gShmImage = nullptr;
XShmSegmentInfo gShmInfo;
bool gShmFailed = false;     // the server refused shared memory: plain requests from now on

void releaseShmImage()
{
    if (!gShmImage)
        return;
    palx_TrapErrors();
    XShmDetach(gGrabDpy, &gShmInfo);
    palx_UntrapErrors(gGrabDpy);
    XDestroyImage(gShmImage);
    shmdt(gShmInfo.shmaddr);
    gShmImage = nullptr;
}

XImage* shmImageFor(int width, int height)
{
    if (gShmImage && gShmImage->width == width && gShmImage->height == height)
        return gShmImage;
    releaseShmImage();
    if (gShmFailed || !XShmQueryExtension(gGrabDpy)) {
        gShmFailed = true;
        return nullptr;
    }
    int screen = DefaultScreen(gGrabDpy);
    XImage* image = XShmCreateImage(gGrabDpy, DefaultVisual(gGrabDpy, screen),
                                    DefaultDepth(gGrabDpy, screen), ZPixmap, nullptr,
                                    &gShmInfo, width, height);
    if (!image) {
        gShmFailed = true;
        return nullptr;
    }
    gShmInfo.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height,
                            IPC_CREAT | 0600);
    if (gShmInfo.shmid < 0) {
        XDestroyImage(image);
        gShmFailed = true;
        return nullptr;
    }
    gShmInfo.shmaddr = image->data = static_cast<char*>(shmat(gShmInfo.shmid, nullptr, 0));
    gShmInfo.readOnly = False;
    palx_TrapErrors();
    bool attached = gShmInfo.shmaddr != reinterpret_cast<char*>(-1) &&
                    XShmAttach(gGrabDpy, &gShmInfo);
    bool refused = palx_UntrapErrors(gGrabDpy) != 0;
    // Marked for removal now: the segment goes away with the last user even
    // if the program ends abruptly.
    shmctl(gShmInfo.shmid, IPC_RMID, nullptr);
    if (refused || !attached) {
        // A remote server cannot reach this machine's shared memory.
        if (gShmInfo.shmaddr != reinterpret_cast<char*>(-1))
            shmdt(gShmInfo.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        gShmFailed = true;
        return nullptr;
    }
    gShmImage = image;
    return gShmImage;
}

} // namespace

int pal_ScreenToBGRbuffer(unsigned char* destination, const int size[2])
{
    std::lock_guard<std::mutex> lock(gGrabLock);
    if (!gGrabDpy)
        gGrabDpy = palx_OpenDisplay();
    if (!gGrabDpy || !size || !destination)
        return -1;
    int screen = DefaultScreen(gGrabDpy);
    int width = DisplayWidth(gGrabDpy, screen);
    int height = DisplayHeight(gGrabDpy, screen);
    if (size[0] != width || size[1] != height)
        return -1;
    if (width % 4 != 0)
        return -2;
    Window root = RootWindow(gGrabDpy, screen);

    XImage* image = shmImageFor(width, height);
    if (image) {
        palx_TrapErrors();
        if (!XShmGetImage(gGrabDpy, root, image, 0, 0, AllPlanes))
            image = nullptr;
        // The reply brings any error with it: no second round trip to a
        // server that may be busy drawing for the author's application.
        palx_UntrapErrorsAfterReply();
    }
    if (image) {
        palx_GrabImageToBGR(image, destination);
        palx_HideCaptureBarInGrab(destination, width, height);
        return 1;
    }
    palx_TrapErrors();
    image = XGetImage(gGrabDpy, root, 0, 0, width, height, AllPlanes, ZPixmap);
    palx_UntrapErrors(gGrabDpy);
    if (!image)
        return -3;      // the server gave no image: never pass a blank one off as the screen

    palx_GrabImageToBGR(image, destination);
    XDestroyImage(image);
    palx_HideCaptureBarInGrab(destination, width, height);
    return 1;
}
