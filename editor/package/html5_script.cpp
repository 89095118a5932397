// The HTML5 page's player script sections: the player functions that the
// behaviour table calls, the fixed functions with the page globals, and the
// analytics statements, each with the few values of this demo put in.
#include <cstring>

#include "editor/package/html5_page.h"
#include "editor/package/html5_player_js.h"
#include "editor/package/html5_settings.h"
#include "editor/package/html5_text.h"
#include "engine/demo_model.h"
#include "engine/pkg/pkg_globals.h"

// Writes the player's script text by alternating fixed pieces with lines that carry this demo's
// values. The package name, action, script address and property identifier pass through
// html5JsString because they land inside quoted script strings. writeUserFunctions calls
// writeAnalyticsBlock only when a property identifier is set, while writeFixedFunctions wraps its
// output in a script element of its own.
void writeAnalyticsBlock(FILE* page, const char* action)
{
    html5PutText(page, kHtml5AnalyticsLoader);
    html5PutLine(page, "  })(window, document, \"%s\", \"ga\") ;",
                 html5JsString(gHtml5Settings.scriptUrl).c_str());
    html5PutLine(page, "  ga(\"create\", \"%s\", { cookieDomain: \"none\", storage: \"none\" }) ;",
                 html5JsString(gHtml5Settings.propertyId).c_str());
    html5PutLine(page, "  ga(\"set\", \"checkProtocolTask\", function() {}) ;");
    html5PutLine(page, "  ga(\"send\", \"pageview\") ;");
    html5PutLine(page, "  ga(\"send\", \"event\", \"%s\", \"%s\") ;", html5JsString(gPackageName).c_str(),
                 html5JsString(action).c_str());
}

void writeUserFunctions(FILE* page, int hotspots)
{
    html5PutText(page, kHtml5UserFunctions);
    // Element ids count from 1, so 3 hotspots push hs1, hs2 and hs3; with 0 the loop does nothing.
    html5PutLine(page, "  for (k = 1 ; k <= %d ; k++) hsArgs.push(document.getElementById(\"hs\" + k)) ;",
                 hotspots);
    // This piece leaves the function open: the analytics test goes inside it and the last brace
    // below closes it.
    html5PutText(page, kHtml5LoadFrameTail);
    if (html5AnalyticsOn()) {
        html5PutText(page, "  if (fnum == gHomeFrame) {\n");
        writeAnalyticsBlock(page, "Start");
        html5PutText(page, "  }\n");
    }
    html5PutText(page, "}\n\n");
}

void writeFixedFunctions(FILE* page, int hotspots)
{
    html5PutText(page, "<SCRIPT>\n");
    html5PutText(page, kHtml5FixedFunctions);
    html5PutLine(page, "var gFrameSizeX = %d ;", gCropSize[2]);
    html5PutLine(page, "var gFrameSizeY = %d ;", gCropSize[3]);
    // The page never gets a count below 2: 0 or 1 hotspots give 2, while 5 stay 5.
    html5PutLine(page, "var gMaxHScount = %d ;", hotspots > 2 ? hotspots : 2);
    html5PutText(page, kHtml5PageGlobals);
    html5PutText(page, "</SCRIPT>\n");
}
