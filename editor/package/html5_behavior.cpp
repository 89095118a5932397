// The HTML5 page's behaviour table: setFrameBehavior(fnum, hs1, ..., hsN)
// with one block per frame that places its boxes, wires their clicks, hovers
// and leaves, arms its waits and key steps, shows its speaker note and sets
// the Right arrow's target.
#include <cstring>

#include "editor/package/html5_data.h"
#include "editor/package/html5_page.h"
#include "editor/package/html5_text.h"
#include "engine/demo_model.h"

namespace {

InstrRecord sList[HTML5_LIST_ROOM];
int sHotspots[HTML5_LIST_ROOM];

bool frameNameIs(int frame, const char* name)
{
    char text[DEMO_TEXT_BYTES];
    const int64_t slot = gFrameData[frame].nameText;
    if (slot < DEMO_TEXT_FIRST || slot > DEMO_TEXT_LAST) return false;
    return demoGetTextValue((int)slot, text) == 0 && strcmp(text, name) == 0;
}

bool sameRect(const InstrRecord& a, const InstrRecord& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The frame's note, or "End of Demo" on a last frame without one; false
// when the frame has no text to show.
bool noteText(int j, char* text)
{
    const int64_t slot = gFrameData[j].noteText;
    if (slot >= DEMO_TEXT_FIRST && slot <= DEMO_TEXT_LAST && demoGetTextValue((int)slot, text) == 0) return true;
    if (j != gFrameCount - 1) return false;
    strcpy(text, "End of Demo");
    return true;
}

// The handlers of hotspot n for one record on its rectangle.
void writeWiring(FILE* page, int j, int n, const InstrRecord& r, bool afterMouseover)
{
    const int t = r.target;
    switch (r.type) {
    case 'L':
    case 'R':
        // A right click plays as an ordinary click. On a tablet the click
        // that follows a hover happens by itself.
        if (afterMouseover) {
            html5PutLine(page, "    if (gDemoMode==1) setTimeout(\"loadFrame(%d,%d)\",400) ;", j, t);
            html5PutLine(page, "    if (gDemoMode==2) hs%d.onclick=function() { loadFrame(%d,%d) ; } ;", n, j, t);
        } else {
            html5PutLine(page, "    hs%d.onclick=function() { loadFrame(%d,%d) ; } ;", n, j, t);
        }
        break;
    case 'M':
        html5PutLine(page, "    if (gDemoMode==1) hs%d.onclick=function() { loadFrame(%d,%d) ; } ;", n, j, t);
        html5PutLine(page, "    if (gDemoMode==2) hs%d.onmouseover=function() { loadFrame(%d,%d) ; } ;", n, j, t);
        break;
    case 'E':
        html5PutLine(page, "    if (gDemoMode==2) hs%d.onmouseleave=function() { loadFrame(%d,%d) ; } ;", n, j, t);
        break;
    default:
        break;
    }
}

void writeFrameBlock(FILE* page, int j)
{
    const int spots = frameInstruToRetargetedTempList(j, sList, sHotspots);
    html5PutLine(page, "  if (fnum==%d) { //%lld", j, (long long)gFrameData[j].frameNumber);

    char text[DEMO_TEXT_BYTES];
    bool hasKey = false;
    for (int r = 0; sList[r].frame != -1; r++) hasKey = hasKey || sList[r].type == 'K';
    if (noteText(j, text)) {
        html5PutLine(page, "    snText=\"%s\" ;", html5NoteJsString(text).c_str());
        html5PutLine(page, "    setSpeakerNotes(snText) ;");
    } else if (spots > 0 || hasKey) {
        html5PutLine(page, "    setSpeakerNotes(\"\") ;");
    }

    const bool afterMouseover = j > 0 && frameNameIs(j - 1, "Mouseover");
    for (int n = 1; n <= spots; n++) {
        const InstrRecord& h = sList[sHotspots[n - 1]];
        html5PutLine(page, "    positionRedBox(hs%d,%lld,%lld,%lld,%lld) ;", n,
                     (long long)h.left - gCropSize[0], (long long)h.top - gCropSize[1],
                     (long long)h.right - h.left, (long long)h.bottom - h.top);
        // The first instruction of each kind on a box wins, as when the demo
        // is presented; a later handler of the same kind would replace it.
        bool click = false, over = false, leave = false;
        for (int r = 0; sList[r].frame != -1; r++) {
            const int type = sList[r].type;
            if (!sameRect(sList[r], h) || (type != 'E' && type != 'L' && type != 'R' && type != 'M')) continue;
            bool& done = (type == 'L' || type == 'R') ? click : type == 'M' ? over : leave;
            if (done) continue;
            done = true;
            writeWiring(page, j, n, sList[r], afterMouseover);
        }
    }

    for (int r = 0; sList[r].frame != -1; r++) {
        const InstrRecord& k = sList[r];
        if (k.type == 'K') {
            html5PutLine(page, "    if (gDemoMode==1) setTimeout(\"loadFrame(%d,%d)\",100) ;", j, k.target);
            html5PutLine(page, "    if (gDemoMode==2) { gKtypeTarget=%d ; gKtypeSource=%d ; }", k.target, j);
        } else if (k.type == 'T') {
            html5PutLine(page, "    setTimeout(\"loadFrame(%d,%d)\",%d) ;", j, k.target, k.left);
        }
    }

    // The Right arrow follows the first instruction when it jumps; the page
    // takes the next frame otherwise, and nothing past the last frame.
    if (sList[0].frame != -1 && sList[0].target != j + 1)
        html5PutLine(page, "    gSkipTo=%d ;", sList[0].target);
    else if (j == gFrameCount - 1)
        html5PutLine(page, "    gSkipTo=-9 ;");
    html5PutLine(page, "  }");
}

}  // namespace

int writeFrameBehavior(FILE* page)
{
    int most = 0;
    for (int j = 0; j < gFrameCount; j++) {
        const int spots = frameInstruToRetargetedTempList(j, sList, sHotspots);
        if (spots > most) most = spots;
    }
    html5PutLine(page, "%s", "");
    fputs("function setFrameBehavior(fnum", page);
    for (int n = 1; n <= most; n++) fprintf(page, ",hs%d", n);
    html5PutLine(page, ")");
    html5PutLine(page, "{");
    html5PutLine(page, "%s", "");
    html5PutLine(page, "  var snText ;");
    html5PutLine(page, "%s", "");
    for (int j = 0; j < gFrameCount; j++) writeFrameBlock(page, j);
    html5PutLine(page, "}");
    html5PutLine(page, "%s", "");
    return most;
}
