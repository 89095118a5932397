// Windows binding checks that need no person: start-up, keys, folders and
// files, threads and timers without a window, then inside a window buffers,
// text placement, scaled copies, the clipboard, the screen grab, window
// queries and synthetic clicks. Run under Wine by tests/win/xtest_wine.cpp:
//   wtest_services.exe WORKFOLDER
// prints one line per failed check and "N passed, M failed"; exit status M.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/pal.h"

namespace {

// Each check raises exactly one of the two; main prints both and makes its exit status from
// gFailed.
int gPassed = 0, gFailed = 0;
std::string gWork;

void check(bool ok, const char* what, long long got, long long want, int line)
{
    if (ok) {
        gPassed++;
        return;
    }
    gFailed++;
    printf("FAIL line %d: %s (got %lld, want %lld)\n", line, what, got, want);
    // Flushed at once, so a failure already found is still in the output if a later check crashes
    // or hangs the program.
    fflush(stdout);
}

void checkText(const std::string& got, const std::string& want, const char* what, int line)
{
    if (got == want) {
        gPassed++;
        return;
    }
    gFailed++;
    printf("FAIL line %d: %s (got \"%s\", want \"%s\")\n", line, what, got.c_str(),
           want.c_str());
    fflush(stdout);
}

// Each side is evaluated once: many checks call the operation under test.
#define CHECK_EQ(a, b)                                                                    \
    do {                                                                                  \
        long long got_ = (long long)(a), want_ = (long long)(b);                          \
        check(got_ == want_, #a " == " #b, got_, want_, __LINE__);                        \
    } while (0)
// The got and want values are printed only on failure, so the fixed 0 and 1 are right whenever
// they show.
#define CHECK_TRUE(a) check((a), #a, 0, 1, __LINE__)
#define CHECK_TEXT(a, b) checkText((a), (b), #a, __LINE__)

std::string workPath(const char* name)
{
    return gWork + "/" + name;
}

// The values repeat every 251 bytes: byte 36 is 252 % 251 = 1. A size of 0 leaves an empty file,
// which the copy check uses.
void writeBytes(const std::string& path, size_t n)
{
    FILE* f = fopen(path.c_str(), "wb");
    for (size_t i = 0; i < n; i++)
        fputc((int)(i * 7 % 251), f);
    fclose(f);
}

// Returns -1 for a file that cannot be opened, so a missing file differs from an empty one, which
// gives 0.
long long fileSize(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    _fseeki64(f, 0, SEEK_END);
    long long n = _ftelli64(f);
    fclose(f);
    return n;
}

// True for folders as well as files, since only the lookup of the attributes counts.
bool exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The last line the alert test mode wrote.
std::string lastAlert()
{
    const char* log = getenv("VT_ALERT_LOG");
    FILE* f = log ? fopen(log, "rb") : nullptr;
    if (!f)
        return "(no alert log)";
    char line[1024], last[1024] = "";
    // Each line overwrites the one before, so the newest alert remains; an empty log gives an
    // empty text.
    while (fgets(line, sizeof line, f))
        strcpy(last, line);
    fclose(f);
    // Cuts at the first carriage return or line feed, so either line ending compares equal.
    last[strcspn(last, "\r\n")] = 0;
    return last;
}

void checkStartUp()
{
    CHECK_EQ(gpal_PlatformFlag, 10);
    std::string exe = gpal_ExePath, prog = gpal_ProgPath;
    CHECK_TRUE(exe.size() > prog.size() && exe.compare(0, prog.size(), prog) == 0);
    // The rest of the path starts with the backslash, so gpal_ProgPath must come without a
    // trailing separator.
    CHECK_TEXT(exe.substr(prog.size()), std::string("\\wtest_services.exe"));
    CHECK_TEXT(std::string(gpal_AppPath), std::string(""));
}

// Runs a table of key presses through pal_MapKeyToEventCode, without any window or real keyboard.
void checkKeys()
{
    struct Case {
        int vk, shift, control, alt;
        PalEvent want;
    };
    // In the wanted events x is the character or a key code, or 0, y tells the modifier and z the
    // key. Control wins over shift: A with both gives y = 2 and no character. Numeric pad 7
    // reports z = 55, the code of the digit key. Key 0 must clear the whole event.
    const Case cases[] = {
        {VK_HOME, 0, 0, 0, {203, 36, 0, 36}},
        {VK_NUMPAD7, 0, 0, 0, {203, '7', 0, 55}},
        {'A', 1, 1, 0, {203, 0, 2, 65}},
        {'A', 0, 0, 1, {203, 0, 3, 65}},
        {'A', 1, 0, 0, {203, 'A', 1, 65}},
        {'A', 0, 0, 0, {203, 'a', 0, 65}},
        {'1', 1, 0, 0, {203, '!', 1, 49}},
        {VK_OEM_1, 1, 0, 0, {203, ':', 1, 186}},
        {VK_OEM_7, 1, 0, 0, {203, '"', 1, 222}},
        {VK_RETURN, 0, 0, 0, {203, 0, 0, 13}},
        {VK_TAB, 1, 0, 0, {203, 0, 1, 9}},
        {VK_DELETE, 0, 0, 0, {203, 0, 0, 46}},
        {VK_F9, 0, 0, 0, {203, 120, 0, 120}},
        {VK_MULTIPLY, 0, 0, 0, {203, 106, 0, 106}},
        {0, 0, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The event carries the shift, control and alt states in as x, y and z, and the call
        // replaces them with its result, so each case needs a fresh one.
        PalEvent ev = {0, c.shift, c.control, c.alt};
        pal_MapKeyToEventCode(c.vk, &ev);
        bool same = ev.code == c.want.code && ev.x == c.want.x && ev.y == c.want.y &&
                    ev.z == c.want.z;
        // CHECK_TRUE can only say that a case failed; this line shows which key and what came
        // back.
        if (!same)
            printf("key %d: got {%d, %d, %d, %d}\n", c.vk, ev.code, ev.x, ev.y, ev.z);
        CHECK_TRUE(same);
    }
}

void checkFolders()
{
    std::string top = workPath("tree");
    // 1 means created, 0 already there and -1 failed. A trailing slash of either kind names the
    // same folder, and a missing parent is not created.
    CHECK_EQ(pal_FindOrCreateDirectory(top.c_str()), 1);
    CHECK_EQ(pal_FindOrCreateDirectory(top.c_str()), 0);
    CHECK_EQ(pal_FindOrCreateDirectory((top + "/").c_str()), 0);
    CHECK_EQ(pal_FindOrCreateDirectory((top + "\\").c_str()), 0);
    CHECK_EQ(pal_FindOrCreateDirectory(workPath("no/such/parent").c_str()), -1);
    pal_FindOrCreateDirectory((top + "/a").c_str());
    pal_FindOrCreateDirectory((top + "/a/b").c_str());
    writeBytes(top + "/a/b/f1", 10);
    writeBytes(top + "/a/f2", 10);
    writeBytes(top + "/f3", 10);

    // Mode 0 refuses a folder with contents. Mode 1 refuses this tree as well, and the file two
    // levels down must still exist afterwards.
    CHECK_EQ(pal_DeleteDirectory(top.c_str(), 0), -1);   // not empty
    CHECK_EQ(pal_DeleteDirectory(top.c_str(), 1), -1);   // holds a folder that is not empty
    CHECK_TRUE(exists(top + "/a/b/f1"));
    // The refusals are tried with mode 2, the one that removes a whole tree, and each has its own
    // code: -8 for the root and -9 for a doubled slash at the end. The tree must still be there
    // for the last call, which deletes it with a single slash.
    CHECK_EQ(pal_DeleteDirectory("/", 2), -8);
    CHECK_EQ(pal_DeleteDirectory((top + "//").c_str(), 2), -9);
    CHECK_EQ(pal_DeleteDirectory((top + "/").c_str(), 2), 1);
    CHECK_TRUE(!exists(top));
}

void checkFileCopy()
{
    std::string src = workPath("src.bin"), dst = workPath("dst.bin"), empty = workPath("e.bin");
    writeBytes(src, 250000);
    // Starts at -1, so the 100 checked below can only come from the copy.
    std::atomic<int> percent{-1};
    pal_CopyOrAppendFile(src.c_str(), dst.c_str(), 0, &percent);
    CHECK_EQ(percent.load(), 100);
    CHECK_EQ(fileSize(dst), 250000);
    // Mode 1 appends: 250000 bytes are added to the 250000 already there. The progress pointer may
    // be null.
    pal_CopyOrAppendFile(src.c_str(), dst.c_str(), 1, nullptr);
    CHECK_EQ(fileSize(dst), 500000);
    writeBytes(empty, 0);
    // An empty source must leave the progress value alone, so 7 stays, yet the target is still
    // replaced and shrinks from 500000 bytes to 0.
    percent = 7;
    pal_CopyOrAppendFile(empty.c_str(), dst.c_str(), 0, &percent);
    CHECK_EQ(percent.load(), 7);
    CHECK_EQ(fileSize(dst), 0);
    // A file copied onto itself, by its own path or another spelling of it,
    // stays as it was.
    std::string again = workPath(".\\src.bin");
    CHECK_EQ(pal_CopyOrAppendFile(src.c_str(), src.c_str(), 0, nullptr), PAL_COPY_SAME_FILE);
    // Tried in append mode with a second spelling of the path; the size check below shows that the
    // file did not grow by its own contents.
    CHECK_EQ(pal_CopyOrAppendFile(src.c_str(), again.c_str(), 1, nullptr), PAL_COPY_SAME_FILE);
    CHECK_EQ(fileSize(src), 250000);
    CHECK_EQ(pal_SetFileModeAllAccess(src.c_str()), 1);
    CHECK_EQ(pal_SetFileModeAllAccess(workPath("missing").c_str()), -1);
}

// Atomic because the new thread writes it while checkWithoutWindow polls it.
std::atomic<int> gThreadRan{0};
void threadBody() { gThreadRan = 1; }

// Has to run before main opens the window, since the timer check at its end expects the refusal
// given when there is none.
void checkWithoutWindow()
{
    char name[64] = "x";
    pal_GetMachineName(name, sizeof name);
    char want[64];
    DWORD n = sizeof want;
    GetComputerNameA(want, &n);
    CHECK_TEXT(std::string(name), std::string(want));
    // Two bytes hold one character and the terminator. The starting "x" makes a call that leaves
    // the buffer untouched fail the check.
    char tiny[2] = "x";
    pal_GetMachineName(tiny, sizeof tiny);   // does not fit: empty, nothing cut
    CHECK_TEXT(std::string(tiny), std::string(""));

    CHECK_EQ(pal_BeginThread(threadBody), 0);
    // A deadline for a hang, not a measure: a loaded machine may take long.
    for (int i = 0; i < 6000 && !gThreadRan; i++)
        Sleep(5);
    CHECK_EQ(gThreadRan.load(), 1);

    CHECK_EQ(pal_SetTimer(1, 100, 0), -1);
    CHECK_TEXT(lastAlert(), std::string("No Window\tCannot Set Timer with no Window Avaliable"));
}

// Finds the box around everything that differs from the background: returns the top row and stores
// the other three edges. All four are -1 if the buffer holds nothing but background.
int inkTop(int buffer, int* bottom, int* left, int* right, int background)
{
    int w = gpal_ImageBuffSize[buffer][0], h = gpal_ImageBuffSize[buffer][1];
    int top = -1;
    *bottom = *left = *right = -1;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int rgb[3];
            pal_GetBufferPixelRGB(buffer, x, y, rgb);
            if ((rgb[0] << 16 | rgb[1] << 8 | rgb[2]) == background)
                continue;
            // Rows are scanned downwards, so the first hit is the top and the last one the bottom,
            // while left and right need a comparison at each hit.
            if (top < 0)
                top = y;
            *bottom = y;
            if (*left < 0 || x < *left)
                *left = x;
            if (x > *right)
                *right = x;
        }
    return top;
}

// Packs the colour as 0xRRGGBB: 10, 20, 30 gives 0x0A141E.
int pixelAt(int buffer, int x, int y)
{
    int rgb[3];
    pal_GetBufferPixelRGB(buffer, x, y, rgb);
    return rgb[0] << 16 | rgb[1] << 8 | rgb[2];
}

void checkBuffersAndText()
{
    pal_SetBufferPixelRGB(0, 3, 4, 10, 20, 30);
    // Buffer rows run from the top without padding, four bytes a pixel with blue first. At a width
    // of 400, pixel 3, 4 starts at byte (4 * 400 + 3) * 4 = 6412.
    const unsigned char* p = gpal_ImageBuffBits[0] + (4 * gpal_ImageBuffSize[0][0] + 3) * 4;
    CHECK_EQ(p[0], 30);
    CHECK_EQ(p[1], 20);
    CHECK_EQ(p[2], 10);
    CHECK_EQ(pixelAt(0, 3, 4), 0x0A141E);

    // Vertical centring: font 2's cell (22 rows) starts at row 291 of 600.
    pal_InitWinBuf(2, 200, 600);
    pag_FillRect(2, 0, 0, 200, 600, 0xFFFFFF);
    // A y of -1 asks for vertical centring, as an x of -1 does for horizontal centring below.
    pag_DrawTextOnBuff(2, 10, -1, "Hg", 2, 0x000000);
    int bottom, left, right;
    int top = inkTop(2, &bottom, &left, &right, 0xFFFFFF);
    // 22 rows from 291 end at row 312, and no ink may lie outside them.
    CHECK_TRUE(top >= 291 && bottom <= 291 + 21);
    // Horizontal centring by the measured width.
    pag_FillRect(2, 0, 0, 200, 600, 0xFFFFFF);
    int w = pal_GetTextWidth("MMMM", 2);
    CHECK_TRUE(w > 0);
    pag_DrawTextOnBuff(2, -1, 50, "MMMM", 2, 0x000000);
    inkTop(2, &bottom, &left, &right, 0xFFFFFF);
    // The ink must stay within the measured width, with one pixel of slack on the left: a width of
    // 60 starts at 70, so columns 69 to 130 pass.
    CHECK_TRUE(left >= (200 - w) / 2 - 1 && right <= (200 - w) / 2 + w);
    pal_DestroyWinBuff(2);

    CHECK_EQ(pal_GetTextWidth("", 2), 0);
    // Font numbers 0 and 7 must measure like font 1, while 6 is a larger font of its own.
    CHECK_EQ(pal_GetTextWidth("Width", 0), pal_GetTextWidth("Width", 1));
    CHECK_EQ(pal_GetTextWidth("Width", 7), pal_GetTextWidth("Width", 1));
    CHECK_TRUE(pal_GetTextWidth("Width", 6) > pal_GetTextWidth("Width", 1));

    // Scaled copies: 1:1 exact, half and double sizes keep a flat colour.
    pal_InitWinBuf(3, 40, 40);
    pag_FillRect(3, 0, 0, 40, 40, 0x00FF00);
    // One pixel of another colour shows that the 1:1 copy puts each pixel in its exact place,
    // which a flat area could not.
    pal_SetBufferPixelLongColor(3, 7, 9, 0xFF00FF);
    const PalRect same = {10, 10, 40, 40}, half = {100, 100, 20, 20}, twice = {200, 20, 80, 80};
    pal_ScaleBufferOntoMainBuffer(3, &same);
    CHECK_EQ(pixelAt(0, 10 + 7, 10 + 9), 0xFF00FF);
    CHECK_EQ(pixelAt(0, 10 + 30, 10 + 30), 0x00FF00);
    pal_ScaleBufferOntoMainBuffer(3, &half);
    CHECK_EQ(pixelAt(0, 100 + 15, 100 + 15), 0x00FF00);
    pal_ScaleBufferOntoMainBuffer(3, &twice);
    CHECK_EQ(pixelAt(0, 200 + 60, 20 + 60), 0x00FF00);
    // The doubled copy covers columns 200 to 279, so column 281 must still have the colour
    // servicesHandler filled the window with.
    CHECK_EQ(pixelAt(0, 200 + 81, 20 + 60), 0x102030);   // nothing beyond the rectangle
    pal_DestroyWinBuff(3);
}

void checkClipboard()
{
    char got[32];
    pal_PutClipboardText("a\nb", 0);
    // Text put with 0 is stored with Windows line ends. Reading with 1 shows the stored form and
    // reading with 0 turns it back; text put with 1 is stored unchanged.
    pal_GetClipboardText(got, sizeof got, 1);
    CHECK_TEXT(std::string(got), std::string("a\r\nb"));
    pal_GetClipboardText(got, sizeof got, 0);
    CHECK_TEXT(std::string(got), std::string("a\nb"));
    pal_PutClipboardText("x\ny", 1);
    pal_GetClipboardText(got, sizeof got, 1);
    CHECK_TEXT(std::string(got), std::string("x\ny"));
    pal_PutClipboardText("abcdef");
    // The length given is two more than the characters returned at most: 5 yields "abc", and 9998
    // below yields 9996.
    pal_GetClipboardText(got, 5);
    CHECK_TEXT(std::string(got), std::string("abc"));

    std::string big(20000, 'q');
    pal_PutClipboardText(big.c_str(), 0);
    static char field[9999];
    pal_GetClipboardText(field, 9998, 0);
    CHECK_EQ(strlen(field), 9996u);
}

void checkScreenAndWindow()
{
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // A size that differs from the screen must be refused before the buffer is touched, which is
    // why a null buffer can be passed.
    const int wrong[2] = {sw - 1, sh};
    CHECK_EQ(pal_ScreenToBGRbuffer(nullptr, wrong), -1);
    // Rows of a 24-bit Windows bitmap are padded to four bytes. Only at widths divisible by 4 is
    // there no padding, and the packed offset below holds.
    if (sw % 4 == 0) {
        const int size[2] = {sw, sh};
        unsigned char* shot = (unsigned char*)malloc((size_t)sw * sh * 3);
        CHECK_EQ(pal_ScreenToBGRbuffer(shot, size), 1);
        POINT origin = {0, 0};
        ClientToScreen((HWND)gpal_WinID, &origin);
        // Client point 390, 150 lies inside the 400 x 300 window and to the right of the scaled
        // copies, so it still shows the plain fill.
        const unsigned char* q = shot + ((size_t)(origin.y + 150) * sw + origin.x + 390) * 3;
        CHECK_EQ(q[0] << 16 | q[1] << 8 | q[2], 0x302010);   // B, G, R of 0x102030
        free(shot);
    }

    PalRect r;
    pal_GetPalWindowRect(&r);
    CHECK_EQ(r.x, 100);
    CHECK_EQ(r.y, 100);
    // main asks for a 400 x 300 client area; the window's rectangle adds a frame on both sides,
    // and the caption to the height.
    CHECK_EQ(r.w, 400 + 2 * GetSystemMetrics(SM_CXDLGFRAME));
    CHECK_EQ(r.h, 300 + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYDLGFRAME));
    // Side 1 is the top edge with the caption, 2 a side edge; an unknown number gives 0.
    CHECK_EQ(pal_GetWindowBorderThickness(1),
             GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYDLGFRAME));
    CHECK_EQ(pal_GetWindowBorderThickness(2), GetSystemMetrics(SM_CXDLGFRAME));
    CHECK_EQ(pal_GetWindowBorderThickness(9), 0);
    // The -7 marks show which fields are written: for display 5 left and top become 0, and right
    // and bottom keep their marks.
    PalBounds b = {-7, -7, -7, -7};
    pal_GetAvailableScreenPixels(5, &b);
    CHECK_TRUE(b.left == 0 && b.top == 0 && b.right == -7 && b.bottom == -7);
    pal_GetAvailableScreenPixels(0, &b);
    CHECK_TRUE(b.right == sw && b.bottom == sh);
    CHECK_TRUE(pal_GetDisplayCount() >= 1);
    CHECK_EQ(pal_IsPwinForegroundWin(), 1);

    pal_SetWindowTitle("Renamed - Vantorile");
    char title[64] = "";
    GetWindowTextA((HWND)gpal_WinID, title, sizeof title);
    CHECK_TEXT(std::string(title), std::string("Renamed - Vantorile"));

    // With a window open, the refusal is now about the number, unlike the one in
    // checkWithoutWindow.
    CHECK_EQ(pal_SetTimer(6, 100, 1), -1);
    CHECK_TEXT(lastAlert(), std::string("Bad Timer Number\tTimer number must be 1 to 5"));
    CHECK_EQ(pal_Alert(0, "Header", "Body"), 0);
    // A mode-0 alert returns before it is finished, so its flag is polled for at least 30 seconds
    // before the log is read.
    for (int i = 0; i < 6000 && gpal_AlertShowing; i++)
        Sleep(5);
    CHECK_EQ(gpal_AlertShowing.load(), 0);
    CHECK_TEXT(lastAlert(), std::string("Header\tBody"));
}

void checkSyntheticInput()
{
    // Near the bottom right corner of whatever screen this is.
    int spot[2] = {GetSystemMetrics(SM_CXSCREEN) - 20, GetSystemMetrics(SM_CYSCREEN) - 80};
    // 83 sets the position and 0 reads it back into the array.
    pal_GetOrSetCursorPos(83, spot);
    int back[2] = {0, 0};
    pal_GetOrSetCursorPos(0, back);
    CHECK_TRUE(back[0] == spot[0] && back[1] == spot[1]);
    DWORD t0 = GetTickCount();
    pal_ClickMouse(2);
    // The double click holds each of its two presses for 70 ms, together 140. The unsigned
    // difference stays right even if the tick count wraps.
    CHECK_TRUE(GetTickCount() - t0 >= 140);
    CHECK_EQ(pal_GetMouseClickStatus() & 1, 0);
}

int servicesHandler(PalEvent* ev, char* name)
{
    // The opening event brings the window's size in x and y. The checks do not run here but from a
    // one-time 300 ms timer, once the window is up.
    if (ev->code == 1) {
        pag_FillRect(0, 0, 0, ev->x, ev->y, 0x102030);
        pal_SetTimer(1, 300, 0);
        return 11;
    }
    if (ev->code == 32 && ev->x == 1) {
        checkBuffersAndText();
        // Puts buffer 0 on the screen first, since checkScreenAndWindow compares a screen grab
        // with the fill colour.
        pal_UpdateWindowFromBuffer(nullptr);
        checkClipboard();
        checkScreenAndWindow();
        checkSyntheticInput();
        // Ends the window after the single round of checks; main expects pal_RunWindow to return 0
        // after it.
        ev->code = 0;
        return 99;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    gWork = argc > 1 ? argv[1] : ".";
    pal_InitPAL();
    checkStartUp();
    checkKeys();
    checkFolders();
    checkFileCopy();
    checkWithoutWindow();
    // Returns only after servicesHandler has run the window checks; the three checks after it
    // expect the window handle and buffer 0 to be cleared again.
    int next = pal_RunWindow(1, 100, 100, 400, 300, "Checks - Vantorile", servicesHandler);
    CHECK_EQ(next, 0);
    CHECK_EQ(gpal_WinID, 0);
    CHECK_TRUE(gpal_ImageBuffBits[0] == nullptr);
    printf("%d passed, %d failed\n", gPassed, gFailed);
    // Capped because a Unix parent sees only the low eight bits of an exit status: 256 failures
    // would look like 0.
    return gFailed > 100 ? 100 : gFailed;
}
