// The screen grab: the root window's pixels as 3-byte B, G, R rows. Shared
// memory (MIT-SHM) when the server offers it, a plain image request
// otherwise. Capture workers call it, so it keeps its own connection and the
// shared segment between calls, under one lock.
#include "platform/pal.h"
#include "platform/x11/x11_internal.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstring>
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

int maskShift(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        shift++;
    }
    return shift;
}

// 0x00RRGGBB words, least significant byte first: four pixels at a time make
// exactly three 32-bit words of B, G, R bytes.
void convertRowFast(const unsigned char* src, unsigned char* dst, int width)
{
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        uint32_t p[4];
        memcpy(p, src, 16);
        uint32_t w[3];
        w[0] = (p[0] & 0xFFFFFFu) | (p[1] << 24);
        w[1] = ((p[1] >> 8) & 0xFFFFu) | (p[2] << 16);
        w[2] = ((p[2] >> 16) & 0xFFu) | (p[3] << 8);
        memcpy(dst, w, 12);
        src += 16;
        dst += 12;
    }
    for (; x < width; x++) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        src += 4;
        dst += 3;
    }
}

bool hostIsLittleEndian()
{
    uint16_t probe = 1;
    unsigned char first;
    memcpy(&first, &probe, 1);
    return first == 1;
}

void convertImage(XImage* image, unsigned char* dst)
{
    int width = image->width;
    int height = image->height;
    bool fast = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                image->blue_mask == 0xFF && hostIsLittleEndian();
    if (fast) {
        for (int y = 0; y < height; y++)
            convertRowFast(reinterpret_cast<unsigned char*>(image->data) +
                               static_cast<size_t>(y) * image->bytes_per_line,
                           dst + static_cast<size_t>(y) * width * 3, width);
        return;
    }
    // Any other visual layout: slow but exact, channel by channel from the masks.
    int rs = maskShift(image->red_mask), gs = maskShift(image->green_mask),
        bs = maskShift(image->blue_mask);
    unsigned long rm = image->red_mask >> rs, gm = image->green_mask >> gs,
                  bm = image->blue_mask >> bs;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            unsigned long p = XGetPixel(image, x, y);
            *dst++ = static_cast<unsigned char>(bm ? ((p >> bs) & bm) * 255 / bm : 0);
            *dst++ = static_cast<unsigned char>(gm ? ((p >> gs) & gm) * 255 / gm : 0);
            *dst++ = static_cast<unsigned char>(rm ? ((p >> rs) & rm) * 255 / rm : 0);
        }
    }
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
        palx_UntrapErrors(gGrabDpy);
    }
    if (image) {
        convertImage(image, destination);
        palx_HideCaptureBarInGrab(destination, width, height);
        return 1;
    }
    palx_TrapErrors();
    image = XGetImage(gGrabDpy, root, 0, 0, width, height, AllPlanes, ZPixmap);
    palx_UntrapErrors(gGrabDpy);
    if (!image)
        return -3;      // the server gave no image: never pass a blank one off as the screen

    convertImage(image, destination);
    XDestroyImage(image);
    palx_HideCaptureBarInGrab(destination, width, height);
    return 1;
}
