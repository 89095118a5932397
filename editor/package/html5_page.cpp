// The HTML5 page as a whole: the file written through a temporary name, its
// head with the style sheet and the hand-editable settings, and its body.
#include "editor/package/html5_page.h"

#include <cstdio>
#include <cstring>

#include "editor/package/html5_data.h"
#include "editor/package/html5_settings.h"
#include "editor/package/html5_text.h"
#include "engine/demo_model.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/pkg_io.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"

namespace {

// Hotspots and notes start hidden and absolutely positioned, because the script sets their place
// in pixels and shows them when a frame needs them. The class names must match those writeHTMLbody
// puts on its divisions.
const char kStyleSheet[] =
    "<STYLE>\n"
    "body { background:#000000 ; margin:0px ; font-family:\"Trebuchet MS\" ; color:#FFFFFF ; }\n"
    ".hotSpot { position:absolute ; z-index:9 ; border:2px dotted #FF0000 ; display:none ; cursor:pointer ; }\n"
    ".spkrNotes { position:absolute ; z-index:9 ; background:#000000 ; margin:0px ; padding:4px ; display:none ;"
    " border-radius:0px 8px 8px 8px ; }\n"
    ".spkrNotes a { color:#DADF11 ; text-decoration:none ; }\n"
    ".spkrNotes a:hover { text-decoration:underline ; }\n"
    "</STYLE>\n";

// The settings a page's owner may edit by hand: name, default, comment.
struct PageSetting {
    // The player script reads the settings by these names, so a rename here has to be made there
    // too.
    const char* name;
    // Written into the page as script text without added quotes, so a string value carries its
    // own, as gDemoFont does.
    const char* value;
    // Follows a double slash on the setting's own line; a line break in it would put the rest into
    // the script as code.
    const char* comment;
};

const PageSetting kSettings[] = {
    {"gNoteSizeMultFactor", "0.80", "scales the speaker notes def=0.80"},
    {"gSpeakerNoteOpacity", "0.85", "value between 0.0 (transparent) and 1.0 (solid)"},
    {"gWindowPad", "4", "leave at least 4 pixels on each side of the canvas"},
    {"gHintTopHeight", "50", "number of pixels at top where click will give a hint"},
    {"gDemoFont", "\"Trebuchet MS\"", "font for splash and help"},
    {"gSplashBackground", "\"#000000\"", "background color for splash screen"},
    {"gSplashFontColor", "\"#FFFFFF\"", "font color for splash screen"},
    {"gSplashLinkColor", "\"#DADF11\"", "font color for splash screen link"},
    {"gHideSplashPage", "0", "1=start demo without showing splash page"},
    {"gHideMode", "0", "0 (cover image), 1 (tab on image) show 2=well below image (present mode)"},
    {"gLockDemoMode", "0", "0 (no lock), 1 (lock to Tablet) 2=(lock to Desktop)"},
    {"gScaleMode", "1", "0=fully responsive, 1=desktop has 1.0 scale affinity, 2=desktop always 1.0"},
    {"gDisableClickHints", "0", "1 disables hints, any other value enables"},
    {"gLoadAttemptTimeout", "10", "approx # of seconds to wait until fatal 'slow load' message"},
    {"gEnoughImgLoadNum", "0", "png # that must be loaded before user can proceed"},
};

// The 64 extra bytes hold the fixed words and the short code around a path of full length.
[[noreturn]] void pageFatal(const char* code, const char* path)
{
    char body[PAL_PATH_MAX + 64];
    snprintf(body, sizeof body, "Unexpected %s - '%s'", code, path);
    html5Fatal("Exiting...", body);
}

}  // namespace

// Leaves the script element open on purpose: the behaviour table, the user functions and the
// splash drawing are written into it next, and writeHTMLbody closes it.
void writeHTMLheader(FILE* page)
{
    char title[PAL_TEXTHOLDER];
    pal_GetMarkedTextEditBounded("PackageNameEditBox", title, (int)sizeof title);
    html5PutLine(page, "<!DOCTYPE HTML>");
    html5PutLine(page, "<HEAD>");
    html5PutLine(page, "<META CHARSET=\"UTF-8\">");
    html5PutLine(page, "<TITLE>%s - Vantorile</TITLE>", html5HtmlText(title).c_str());
    html5PutText(page, kStyleSheet);
    html5PutLine(page, "<SCRIPT>");
    for (const PageSetting& s : kSettings) html5PutLine(page, "var %s = %s ; // %s", s.name, s.value, s.comment);
}

// Must come after the last section of the first script, whose end tag it writes. At least two
// hotspot divisions are made even when no frame has any, because the splash uses hs1 and hs2 as
// its click areas.
void writeHTMLbody(FILE* page, int hotspots)
{
    html5PutLine(page, "</SCRIPT>");
    html5PutLine(page, "</HEAD>");
    html5PutLine(page, "<BODY onkeydown=\"handleKeypress(event) ;\">");
    if (html5AnalyticsOn()) {
        html5PutLine(page, "<SCRIPT>");
        writeAnalyticsBlock(page, "Load");
        html5PutLine(page, "</SCRIPT>");
    }
    // Visible from the start; startInit hides it, or replaces its text when the browser is
    // refused.
    html5PutLine(page, "<DIV ID='DefStart'><H2> &nbsp; Loading...</H2></DIV>");
    html5PutLine(page, "<CANVAS ID='imgCan' style=\"position:absolute; display:none;\"></CANVAS>");
    // Stays hidden: the script composes a frame here at crop size from the strips, then draws it
    // scaled onto imgCan.
    html5PutLine(page, "<CANVAS ID='bufCan' style=\"display:none;\"></CANVAS>");
    html5PutLine(page, "<DIV ID='spkrNotesTab' CLASS='spkrNotes'><DIV ID='sntt' style=\"cursor:pointer;\""
                       " onclick=\"showCtrlPanel(1) ;\"><B>&#8634;</B></DIV></DIV>");
    html5PutLine(page, "<DIV ID='spkrNotes' CLASS='spkrNotes'></DIV>");
    html5PutLine(page, "<DIV ID='clickHintDiv' style=\"position:absolute; "
                       "-webkit-tap-hightlight-color:rgba(0,0,0,0);\" onclick=\"showClickHint(1) ;\"></DIV>");
    // hs1 last: the next step's box lies over the others.
    for (int n = hotspots > 2 ? hotspots : 2; n >= 1; n--)
        html5PutLine(page, "<DIV ID='hs%d' CLASS='hotSpot'></DIV>", n);
}

// The order of the sections matters. writeFrameBehavior comes early because its hotspot count is
// needed by the later writers, and the run table comes before the fixed script, whose globals read
// the iLookup division as soon as they run. The strips, the bulk of the page, come last.
void writeHTML5v3File()
{
    char path[PAL_PATH_MAX], part[PAL_PATH_MAX];
    // The parent folder is made before the package's own. Nothing is put between gPathToFiles and
    // the folder name, so that path has to end with its separator.
    int n = snprintf(path, sizeof path, "%sDemo_Packages", gPathToFiles);
    if (n > 0 && n < (int)sizeof path) pal_FindOrCreateDirectory(path);
    n = snprintf(path, sizeof path, "%sDemo_Packages/%s", gPathToFiles, gPackageName);
    if (n > 0 && n < (int)sizeof path) pal_FindOrCreateDirectory(path);
    n = snprintf(path, sizeof path, "%sDemo_Packages/%s/%s.html", gPathToFiles, gPackageName, gPackageName);
    const int m = snprintf(part, sizeof part, "%s.part", path);
    // Both names are checked before a file is opened, since a cut-off path could name a different
    // file.
    if (n < 0 || n >= (int)sizeof path || m < 0 || m >= (int)sizeof part) pageFatal("PH2-002", path);

    // The page takes its name only once complete: an earlier page of that
    // name stays whole until then, and a failed write leaves nothing.
    FILE* page = fopen(part, "wb");
    if (!page) pageFatal("PH2-002", path);
    // Registered before the first section is written, because the section writers can end the
    // program through html5Fatal while the page is half done.
    html5SetPartialPage(part);

    gProgressDecaPercent = 40;
    writeHTMLheader(page);
    const int hotspots = writeFrameBehavior(page);
    gProgressDecaPercent = 100;
    writeUserFunctions(page, hotspots);
    writeSplashDraw(page);
    writeHTMLbody(page, hotspots);
    gProgressDecaPercent = 140;
    // Both data writers get the same strip height, since the run table's strip and row numbers
    // hold only for strips cut at that height. 2700 also keeps rows and lengths within the 2704
    // values of the two-letter code.
    outputImageLinesData(page, HTML5_STRIP_ROWS);
    gProgressDecaPercent = 180;
    writeFixedFunctions(page, hotspots);
    gProgressDecaPercent = 200;
    outputImagePngData(page, HTML5_STRIP_ROWS);

    // Flushing first brings out errors of data still in the buffer, for instance on a full disk.
    const bool written = fflush(page) == 0 && !ferror(page);
    // Kept as a statement of its own so that the file is closed even when the flush has failed;
    // the rename is tried only if both went well.
    const bool closed = fclose(page) == 0;
    if (!written || !closed || !pkgReplaceFile(part, path)) pageFatal("PH2-003", path);
    // The temporary name is gone after the rename, so it is no longer registered as an unfinished
    // page.
    html5SetPartialPage(nullptr);
    gProgressDecaPercent = 1000;
}
