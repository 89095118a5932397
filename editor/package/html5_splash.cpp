// The HTML5 page's splash and help drawing: drawSplashOnCanvas with this
// page's package name, splash notes and packaging date in front of the
// fixed drawing code.
#include <cstring>
#include <ctime>
#include <string>

#include "editor/package/html5_data.h"
#include "editor/package/html5_page.h"
#include "editor/package/html5_player_js.h"
#include "editor/package/html5_settings.h"
#include "editor/package/html5_text.h"
#include "engine/pkg/pkg_globals.h"
#include "platform/pal.h"

namespace {

// Line bounds of the splash notes: a field holds at most 9998 characters.
int sNoteLines[PAL_TEXTHOLDER + 1][2];

void writePackagedDate(FILE* page)
{
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    html5PutLine(page, "  var packagedOn = \"%d-%s-%04d\" ;", local.tm_mday, kMonths[local.tm_mon % 12],
                 local.tm_year + 1900);
}

}  // namespace

void writeSplashDraw(FILE* page)
{
    html5PutLine(page, "function drawSplashOnCanvas(sType)");
    html5PutLine(page, "{");
    html5PutLine(page, "  var packageName = \"%s\" ;", html5JsString(gPackageName).c_str());
    html5PutLine(page, "  var splashFoot = \"%s\" ;", html5JsString(gHtml5Settings.splashFooter).c_str());
    writePackagedDate(page);

    const int lines = findTextLineBounds(gPackageNotes, sNoteLines, PAL_TEXTHOLDER + 1);
    html5PutLine(page, "    var noteLineCount=%d ; var nLines=[] ; var i ;", lines);
    for (int i = 0; i < lines; i++) {
        const std::string line(gPackageNotes + sNoteLines[i][0], (size_t)(sNoteLines[i][1] - sNoteLines[i][0]));
        if (line.empty())
            html5PutLine(page, "    nLines[%d]=\"\" ;", i);
        else
            html5PutLine(page, "    nLines[%d]=\"%s\" ;", i, html5JsString(line.c_str()).c_str());
    }
    html5PutText(page, kHtml5SplashBody);
    html5PutLine(page, "%s", "");
}
