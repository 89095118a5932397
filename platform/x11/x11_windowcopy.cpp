// The window copy: buffer 0 (R, G, B, x bytes) converted into a shadow image
// in the visual's own layout and put with MIT-SHM (plain XPutImage where
// shared memory is not available). Every rectangle is clipped first: a
// rectangle outside the window is an X error.
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/x11/x11_internal.h"

// Copies parts of buffer 0 to the window through an image kept between updates. An update clips
// its rectangle, makes sure the image has the window's size, converts the pixels into it and puts
// the same rectangle on the window. The image, its shared memory segment, the GC and the sizes
// belong together: ensureImage makes them and palx_ReleaseWindowCopy drops them all.
static XImage* sImage = nullptr;
// The shared image keeps a pointer to this record, so it must live as long as the image does.
static XShmSegmentInfo sShm;
static int sUsingShm = 0;
static GC sGC = nullptr;
static int sImgW = 0, sImgH = 0;

// May be called again when nothing is held, since the pointers are null after the first time.
void palx_ReleaseWindowCopy() {
    Display* d = palx_Display();
    if (!d) return;
    if (sImage) {
        if (sUsingShm) {
            XShmDetach(d, &sShm);
            // Waits until the server has handled the detach before the memory is unmapped on this
            // side.
            XSync(d, False);
            XDestroyImage(sImage);
            shmdt(sShm.shmaddr);
        } else {
            XDestroyImage(sImage);   // frees the pixels made with malloc
        }
    }
    if (sGC) XFreeGC(d, sGC);
    sImage = nullptr;
    sGC = nullptr;
    sUsingShm = 0;
    sImgW = sImgH = 0;
}

// On failure it undoes its own steps and answers 0 with sImage still null, which sends ensureImage
// to the malloc image.
static int makeShmImage(Display* d, Visual* v, int depth, int w, int h) {
    if (!XShmQueryExtension(d)) return 0;
    XImage* img = XShmCreateImage(d, v, (unsigned)depth, ZPixmap, nullptr, &sShm, (unsigned)w,
                                  (unsigned)h);
    if (!img) return 0;
    sShm.shmid = shmget(IPC_PRIVATE, (size_t)img->bytes_per_line * (size_t)h, IPC_CREAT | 0600);
    if (sShm.shmid < 0) {
        XDestroyImage(img);
        return 0;
    }
    sShm.shmaddr = img->data = (char*)shmat(sShm.shmid, nullptr, 0);
    shmctl(sShm.shmid, IPC_RMID, nullptr);   // gone once both sides detach
    // shmat reports failure as -1, not as null.
    if (sShm.shmaddr == (char*)-1) {
        img->data = nullptr;
        XDestroyImage(img);
        return 0;
    }
    // Applies to the server's side only: it just reads the pixels, while this program's own
    // mapping stays writable.
    sShm.readOnly = True;
    palx_TrapErrors();
    XShmAttach(d, &sShm);
    if (palx_UntrapErrors(d)) {   // a remote display, for one
        shmdt(sShm.shmaddr);
        img->data = nullptr;
        XDestroyImage(img);
        return 0;
    }
    sImage = img;
    sUsingShm = 1;
    return 1;
}

static int ensureImage(Display* d, Window win, int w, int h) {
    // Only a change of size costs a new image; after a failure sImage is null, so the next update
    // tries again.
    if (sImage && sImgW == w && sImgH == h) return 1;
    palx_ReleaseWindowCopy();
    int screen = DefaultScreen(d);
    Visual* v = DefaultVisual(d, screen);
    int depth = DefaultDepth(d, screen);
    if (!makeShmImage(d, v, depth, w, h)) {
        // Created without pixels first: given 0 for the line length, Xlib works out
        // bytes_per_line, and the malloc below needs it.
        XImage* img = XCreateImage(d, v, (unsigned)depth, ZPixmap, 0, nullptr, (unsigned)w,
                                   (unsigned)h, 32, 0);
        if (!img) return 0;
        img->data = (char*)malloc((size_t)img->bytes_per_line * (size_t)h);
        if (!img->data) {
            XDestroyImage(img);
            return 0;
        }
        sImage = img;
    }
    sGC = XCreateGC(d, win, 0, nullptr);
    sImgW = w;
    sImgH = h;
    return 1;
}

// The position of the mask's lowest set bit: 0xFF0000 gives 16. A zero mask has to leave early, or
// the loop would never end.
static int shiftOf(unsigned long mask) {
    int s = 0;
    if (!mask) return 0;
    while (!(mask & 1)) {
        mask >>= 1;
        s++;
    }
    return s;
}

static int bitsOf(unsigned long mask) {
    int n = 0;
    for (; mask; mask >>= 1) n += (int)(mask & 1);
    return n;
}

// The rectangle has the same coordinates in source and image and is not checked here; the caller
// must have clipped it to both.
void palx_ConvertPixels(XImage* img, const unsigned char* src, int bw, int x, int y, int w,
                        int h) {
    int rs = shiftOf(img->red_mask), gs = shiftOf(img->green_mask), bs = shiftOf(img->blue_mask);
    int rb = bitsOf(img->red_mask), gb = bitsOf(img->green_mask), bb = bitsOf(img->blue_mask);
    // Whole 32-bit words can be stored only when each channel has exactly 8 bits and the image is
    // least significant byte first. Other layouts go through the slower XPutPixel, which packs the
    // pixel as the image needs.
    int fast32 = img->bits_per_pixel == 32 && rb == 8 && gb == 8 && bb == 8 &&
                 img->byte_order == LSBFirst;
    for (int row = y; row < y + h; row++) {
        // Source rows are bw pixels of 4 bytes: with bw 640, row 2 and x 10 start at byte 5160.
        const unsigned char* s = src + ((size_t)row * (size_t)bw + (size_t)x) * 4;
        if (fast32) {
            uint32_t* dst = (uint32_t*)(img->data + (size_t)row * (size_t)img->bytes_per_line) + x;
            for (int i = 0; i < w; i++, s += 4)
                dst[i] = ((uint32_t)s[PAL_R] << rs) | ((uint32_t)s[PAL_G] << gs) |
                         ((uint32_t)s[PAL_B] << bs);
        } else {
            for (int i = 0; i < w; i++, s += 4) {
                // Narrow channels keep their top bits: with red mask 0xF800, 200 becomes 200 >> 3
                // = 25 and then 25 << 11 = 0xC800. The limit of 8 keeps the shift from going
                // negative for wider channels.
                unsigned long p = ((unsigned long)(s[PAL_R] >> (8 - (rb < 8 ? rb : 8))) << rs) |
                                  ((unsigned long)(s[PAL_G] >> (8 - (gb < 8 ? gb : 8))) << gs) |
                                  ((unsigned long)(s[PAL_B] >> (8 - (bb < 8 ? bb : 8))) << bs);
                XPutPixel(img, x + i, row, p);
            }
        }
    }
}

void pal_UpdateWindowFromBuffer(const PalRect* r) {
    if (gpal_TestMode || gpal_WinID == 0) return;
    Display* d = palx_Display();
    Window win = palx_Window();
    if (!d || !win || !gpal_ImageBuffBits[0]) return;
    if (palx_CaptureBarShown()) return;   // the bar draws itself
    int bw = gpal_ImageBuffSize[0][0], bh = gpal_ImageBuffSize[0][1];
    // Buffer and window may differ in size; the smaller of each side bounds both reading and
    // drawing.
    int ww = bw < gpal_WinSize[0] ? bw : gpal_WinSize[0];
    int wh = bh < gpal_WinSize[1] ? bh : gpal_WinSize[1];
    long x0 = 0, y0 = 0, x1 = ww, y1 = wh;
    if (r) {
        x0 = r->x;
        y0 = r->y;
        // Taken from the unclipped x, so the right edge stays put: x -10 and w 50 give 0 to 40,
        // not 0 to 50.
        x1 = (long)r->x + r->w;
        y1 = (long)r->y + r->h;
        if (x0 < 0) x0 = 0;
        if (y0 < 0) y0 = 0;
        if (x1 > ww) x1 = ww;
        if (y1 > wh) y1 = wh;
    }
    // What passes has at least one pixel, so the window's sizes given to ensureImage are above
    // zero.
    if (x1 <= x0 || y1 <= y0) return;
    if (!ensureImage(d, win, gpal_WinSize[0], gpal_WinSize[1])) return;
    int x = (int)x0, y = (int)y0, w = (int)(x1 - x0), h = (int)(y1 - y0);
    palx_ConvertPixels(sImage, gpal_ImageBuffBits[0], gpal_ImageBuffSize[0][0], x, y, w, h);
    if (sUsingShm) {
        XShmPutImage(d, win, sGC, sImage, x, y, x, y, (unsigned)w, (unsigned)h, False);
        XSync(d, False);   // the server is done reading before the next conversion
    } else {
        XPutImage(d, win, sGC, sImage, x, y, x, y, (unsigned)w, (unsigned)h);
        // XPutImage has already copied the pixels into the request, so sending it is enough and no
        // wait is needed.
        XFlush(d);
    }
}
