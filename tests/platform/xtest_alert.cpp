// The system alert on a bare X server (no window manager draws titles): the
// header is drawn inside the alert, the body is wrapped to it, and a body
// longer than the screen holds ends in a "..." line. Checked on screenshots
// of the alert window.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool, ...) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/pal.h"
#include "support/xhelpers.h"

namespace {

// Rows of ink (anything clearly darker than the white ground), grouped into
// bands separated by blank rows, each with its leftmost and rightmost ink.
struct Band {
    int top, bottom, left, right;
};

struct Shot {
    int width = 0, height = 0;
    std::vector<Band> bands;
};

Shot screenshot(unsigned long window) {
    Shot shot;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return shot;
    XWindowAttributes a;
    if (XGetWindowAttributes(d, window, &a)) {
        XImage* img = XGetImage(d, window, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes,
                                ZPixmap);
        if (img) {
            shot.width = a.width;
            shot.height = a.height;
            bool inBand = false;
            for (int y = 0; y < a.height; y++) {
                int left = -1, right = -1;
                for (int x = 0; x < a.width; x++) {
                    unsigned long p = XGetPixel(img, x, y);
                    int sum = (int)((p >> 16) & 0xFF) + (int)((p >> 8) & 0xFF) + (int)(p & 0xFF);
                    if (sum > 600) continue;
                    if (left < 0) left = x;
                    right = x;
                }
                if (left < 0) {
                    inBand = false;
                    continue;
                }
                if (!inBand) shot.bands.push_back({y, y, left, right});
                Band& b = shot.bands.back();
                b.bottom = y;
                if (left < b.left) b.left = left;
                if (right > b.right) b.right = right;
                inBand = true;
            }
            XDestroyImage(img);
        }
    }
    XCloseDisplay(d);
    return shot;
}

class XAlert : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xDisplayAvailable()) GTEST_SKIP() << "no X display";
        unsetenv("VT_ALERT_LOG");
        pal_InitPAL();
    }

    // Shows a blocking alert on a thread of its own (there is no program
    // window), takes its picture once drawn, and answers it.
    static Shot showAndShoot(const std::string& header, const std::string& body) {
        std::atomic<int> answered{0};
        std::thread alert([&] {
            pal_Alert(1, header.c_str(), body.c_str());
            answered = 1;
        });
        Shot shot;
        unsigned long win = xWaitForWindowNamed(header.c_str(), kXDeadlineMs);
        EXPECT_NE(win, 0u);
        if (win) {
            // Drawn on its first exposure, top down in pieces: wait for the
            // button, the lowest ink, near the bottom edge.
            EXPECT_TRUE(xWaitUntil(
                [&] {
                    shot = screenshot(win);
                    return shot.bands.size() >= 2 && shot.bands.back().bottom >= shot.height - 20;
                },
                kXDeadlineMs));
            // The close box answers it too, whoever holds the keyboard.
            xSendDeleteWindow(win);
        }
        EXPECT_TRUE(xWaitUntil([&] { return answered == 1; }, kXDeadlineMs));
        if (answered) alert.join();
        else alert.detach();
        return shot;
    }
};

TEST_F(XAlert, HeaderIsDrawnInsideAboveTheWrappedBody) {
    const std::string header = "Header Drawn Inside The Alert";
    std::string body = "i\n";
    for (int i = 0; i < 30; i++) body += "wrapped ";
    Shot shot = showAndShoot(header, body);
    ASSERT_GE(shot.bands.size(), 4u);

    // First band: the header, as wide as its text in the header font.
    const Band& top = shot.bands[0];
    int headerWidth = pal_GetTextWidth(header.c_str(), 3);
    EXPECT_GE(top.right - top.left + 1, headerWidth * 8 / 10);
    EXPECT_LE(top.right - top.left + 1, headerWidth + 4);

    // Then the body: the short line, and the long paragraph over several
    // lines, none running past the alert's inner margin.
    const Band& first = shot.bands[1];
    EXPECT_LT(first.right - first.left, 10);
    EXPECT_GT(first.top, top.bottom);
    int wrapped = (int)shot.bands.size() - 3;   // header, "i", the button last
    int wantLines = pal_GetTextWidth(body.c_str() + 2, 2) / (shot.width - 2 * 16) + 1;
    EXPECT_GE(wrapped, wantLines);
    for (size_t i = 2; i + 1 < shot.bands.size(); i++)
        EXPECT_LT(shot.bands[i].right, shot.width - 8) << "line " << i;
}

TEST_F(XAlert, LongBodyEndsInAMoreLineWithinTheScreen) {
    std::string body;
    for (int i = 0; i < 300; i++) body += "Line number " + std::to_string(i) + "\n";
    Shot shot = showAndShoot("A Very Long Alert", body);
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    int screenH = DisplayHeight(d, DefaultScreen(d));
    XCloseDisplay(d);
    EXPECT_LE(shot.height, screenH);
    ASSERT_GE(shot.bands.size(), 4u);
    // The last line above the button is "...", much narrower than "Line number N".
    const Band& last = shot.bands[shot.bands.size() - 2];

    int dots = pal_GetTextWidth("...", 2);
    EXPECT_LE(last.right - last.left + 1, dots + 2);
    // Everything before it is a full line.
    const Band& before = shot.bands[shot.bands.size() - 3];
    EXPECT_GT(before.right - before.left + 1, 2 * dots);
}

}  // namespace
