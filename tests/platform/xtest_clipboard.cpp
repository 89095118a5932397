// The clipboard against other X clients: a text too large for one property
// (xclip then sends it in increments) is read from its start, and a text
// copied by a program that ends is handed to a clipboard manager, played
// here by the test itself, which owns CLIPBOARD_MANAGER and answers
// SAVE_TARGETS by converting the clipboard as managers do.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/pal.h"
#include "support/xhelpers.h"

namespace {

using Clock = std::chrono::steady_clock;

const char kChildTextVar[] = "VT_CLIPBOARD_CHILD_TEXT";

std::string bigText(size_t bytes) {
    std::string s;
    s.reserve(bytes);
    for (size_t i = 0; s.size() < bytes; i++) s += "word" + std::to_string(i) + " ";
    s.resize(bytes);
    return s;
}

// Another run of this test program that copies a text and ends.
pid_t startCopyingProgram(const std::string& text) {
    pid_t child = fork();
    if (child == 0) {
        setenv(kChildTextVar, text.c_str(), 1);
        unsetenv("GTEST_PREMATURE_EXIT_FILE");
        setenv("VT_TEST_ENDS_BY_EXIT", "1", 1);
        execl("/proc/self/exe", "clipboard-child", "--gtest_filter=ClipboardChild.CopiesAndEnds",
              (char*)nullptr);
        _exit(127);
    }
    return child;
}

// Waits for the child's end: its exit status, or -1 after ms.
int waitEnd(pid_t child, int ms) {
    int status = 0;
    if (!xWaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, ms)) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// A clipboard manager in miniature on its own connection.
struct Manager {
    Display* d = nullptr;
    Window w = 0;
    Atom manager, saveTargets, clipboard, utf8, saved;
    XSelectionRequestEvent pending{};
    bool waiting = false;
    std::string text;
    bool gotText = false;

    bool start() {
        d = XOpenDisplay(nullptr);
        if (!d) return false;
        manager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
        saveTargets = XInternAtom(d, "SAVE_TARGETS", False);
        clipboard = XInternAtom(d, "CLIPBOARD", False);
        utf8 = XInternAtom(d, "UTF8_STRING", False);
        saved = XInternAtom(d, "TEST_MANAGER_SAVED", False);
        w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(d, manager, w, CurrentTime);
        return XGetSelectionOwner(d, manager) == w;
    }
    ~Manager() {
        if (d) XCloseDisplay(d);
    }
    // Serves the manager's side for a while; true once a text was taken over.
    void serve(int ms) {
        auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until && !(gotText && !waiting)) {
            while (XPending(d) > 0) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type == SelectionRequest && e.xselectionrequest.selection == manager &&
                    e.xselectionrequest.target == saveTargets) {
                    pending = e.xselectionrequest;
                    waiting = true;
                    XConvertSelection(d, clipboard, utf8, saved, w, CurrentTime);
                } else if (e.type == SelectionNotify && e.xselection.selection == clipboard) {
                    readSaved(e.xselection.property);
                    answer();
                }
            }
            XFlush(d);
            pollfd fd = {ConnectionNumber(d), POLLIN, 0};
            poll(&fd, 1, 20);
        }
    }
    void readSaved(Atom property) {
        if (property == None) return;
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, saved, 0, 1 << 20, True, AnyPropertyType, &type, &format, &items,
                               &after, &data) == Success && data) {
            text.assign(reinterpret_cast<char*>(data), items);
            gotText = true;
        }
        if (data) XFree(data);
    }
    void answer() {
        if (!waiting) return;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = pending.requestor;
        reply.selection = pending.selection;
        reply.target = pending.target;
        reply.property = pending.property;
        reply.time = pending.time;
        XSendEvent(d, pending.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        XFlush(d);
        waiting = false;
    }
};

class XClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xDisplayAvailable()) GTEST_SKIP() << "no X display";
    }
};

// Run only as the child of the hand-over tests.
TEST(ClipboardChild, CopiesAndEnds) {
    const char* text = getenv(kChildTextVar);
    if (!text) GTEST_SKIP() << "the copying program of the hand-over tests";
    pal_PutClipboardText(text);
    exit(0);
}

TEST_F(XClipboard, CopiedTextGoesToAClipboardManagerWhenTheProgramEnds) {
    Manager m;
    ASSERT_TRUE(m.start()) << "could not own CLIPBOARD_MANAGER";
    const std::string text = "Copied from a field, kept after the end";
    pid_t child = startCopyingProgram(text);
    m.serve(kXDeadlineMs);
    EXPECT_TRUE(m.gotText) << "the manager was never asked to take the text";
    EXPECT_EQ(m.text, text);
    EXPECT_EQ(waitEnd(child, kXDeadlineMs), 0);
}

TEST_F(XClipboard, WithoutAClipboardManagerTheProgramEndsAsBefore) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(XGetSelectionOwner(d, XInternAtom(d, "CLIPBOARD_MANAGER", False)), (Window)None);
    XCloseDisplay(d);
    EXPECT_EQ(waitEnd(startCopyingProgram("nobody keeps this"), kXDeadlineMs), 0);
}

TEST_F(XClipboard, ATextSentInIncrementsIsReadFromItsStart) {
    if (system("command -v xclip >/dev/null 2>&1") != 0) GTEST_SKIP() << "xclip is not installed";
    // Beyond what xclip puts in one property: it offers the text in increments.
    // (-quiet keeps it in the foreground, so that it can be ended.)
    const std::string text = bigText(3 * 1024 * 1024);
    char path[] = "/tmp/vt_clip_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
    close(fd);
    std::string cmd = std::string("xclip -quiet -selection clipboard -loops 20 -i ") + path +
                      " >/dev/null 2>&1 & echo $!";
    std::string pid = xRun(cmd);
    static char out[10001];
    // xclip claims the selection in the background: ask until it is there.
    bool read = xWaitUntil(
        [&] {
            out[0] = 0;
            pal_GetClipboardText(out, 9999);
            return std::string(out).rfind("word0 word1 ", 0) == 0;
        },
        kXDeadlineMs);
    if (atoi(pid.c_str()) > 0) kill(atoi(pid.c_str()), SIGTERM);
    unlink(path);
    ASSERT_TRUE(read) << "nothing was pasted: \"" << std::string(out).substr(0, 40) << "\"";
    EXPECT_EQ(std::string(out), text.substr(0, 9999));
}

}  // namespace
