// The HTML5 page played by a real browser (headless Chromium; the tests are
// skipped when no Chromium is installed). A copy of the written page records
// script errors from its start and gets a small probe script at its end;
// the browser prints the page's DOM, where the probe left its findings.
//   - Settings edited to start without the splash at scale 1.0 on desktop
//     behaviour: the canvas shows frame 0 pixel for pixel, a click in the
//     middle of the first box shows frame 1, and frame 0's note (quotes, a
//     backslash, a closing script tag) came through whole.
//   - Default settings: the splash offers "Present Demo" once the pictures
//     are in, Help and its Ok go back and forth, "Present Demo" shows frame 0.
//   - Desktop behaviour (a key frame waits for its key) for Linux and
//     ChromeOS desktops, tablet behaviour for Android.
//   - Over the DevTools pipe with the Network domain: the page with default
//     settings asks for nothing outside itself while it loads and plays;
//     with a property set it asks for the analytics library.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "editor/package/html5_page.h"
#include "editor/package/html5_settings.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/row_pool.h"
#include "html5_page_reader.h"
#include "platform/pal.h"
#include "support/demo_writer.h"
#include "support/chromium_pipe.h"
#include "support/pkg_support.h"

namespace {

using namespace html5test;

bool replaceOnce(std::string& text, const std::string& from, const std::string& to)
{
    size_t p = text.find(from);
    if (p == std::string::npos) return false;
    text.replace(p, from.size(), to);
    return true;
}

std::string jsArray(const std::vector<unsigned char>& bytes)
{
    std::string out = "[";
    for (size_t k = 0; k < bytes.size(); k++) {
        if (k) out += ',';
        out += std::to_string(bytes[k]);
    }
    return out + "]";
}

// Script errors anywhere in the page end up in the probe's report, and so
// do alerts (a headless browser would wait for ever on one).
const char kErrorTrap[] =
    "<SCRIPT>var vtErrors = [] ; window.onerror = function(m) { vtErrors.push(m) ; } ;"
    " var vtAlerts = [] ; window.alert = function(m) { vtAlerts.push(m) ; } ;</SCRIPT>\r\n";

// Shared by the probes: the report, the canvas comparison, a click in the
// middle of an element as a person would make it.
const char kProbeHelpers[] = R"JS(
<SCRIPT>
function vtReport(text)
{
  var r = document.createElement("DIV") ;
  r.id = "vtResult" ;
  r.textContent = text + " errors=" + vtErrors.length + (vtErrors.length ? ":" + vtErrors[0] : "") +
                  " alerts=" + vtAlerts.join("|") ;
  document.body.appendChild(r) ;
}
function vtCompare(expected)
{
  var d = document.getElementById("imgCan").getContext("2d").getImageData(0, 0, gFrameSizeX, gFrameSizeY).data ;
  var bad = 0, i ;
  for (i = 0 ; i < gFrameSizeX * gFrameSizeY ; i++) {
    if ((d[4 * i] != expected[3 * i]) || (d[4 * i + 1] != expected[3 * i + 1]) || (d[4 * i + 2] != expected[3 * i + 2])) bad++ ;
  }
  return bad ;
}
function vtClickMiddle(id)
{
  var box = document.getElementById(id).getBoundingClientRect() ;
  var hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2) ;
  if (hit) hit.click() ;
  return hit ? hit.id : "none" ;
}
var vtTries = 0 ;
function vtWait(ready, then)
{
  if (ready()) then() ;
  else if (++vtTries < 200) setTimeout(function() { vtWait(ready, then) ; }, 100) ;
  else vtReport("timed out") ;
}
</SCRIPT>
)JS";

const char kPlayProbe[] = R"JS(
<SCRIPT>
vtWait(function() { return gCurrFrame == 0 ; }, function() {
  var bad0 = vtCompare(vtFrame0) ;
  var note0 = document.getElementById("spkrNotes").textContent ;
  var hit = vtClickMiddle("hs1") ;
  vtReport("bad0=" + bad0 + " hit=" + hit + " frame=" + gCurrFrame + " bad1=" + vtCompare(vtFrame1) + " note0=" + note0) ;
}) ;
</SCRIPT>
)JS";

// Clicks, keys and presentation mode on desktop behaviour. Every demo frame
// has one box leading to the next frame; frame 0 also takes any key.
const char kKeysProbe[] = R"JS(
<SCRIPT>
function vtKey(code, shift) { handleKeypress({ keyCode: code, which: code, shiftKey: shift, ctrlKey: false }) ; return gCurrFrame ; }
vtWait(function() { return gCurrFrame == 0 ; }, function() {
  var seen = [] ;
  vtClickMiddle("hs1") ;
  seen.push(gCurrFrame) ;
  vtClickMiddle("hs1") ;
  seen.push(gCurrFrame) ;
  seen.push(vtKey(37, false)) ;
  seen.push(vtKey(37, false)) ;
  seen.push(vtKey(39, false)) ;
  seen.push(vtKey(37, true)) ;
  seen.push(vtKey(65, false)) ;
  seen.push(vtKey(65, false)) ;
  vtKey(113, false) ;
  seen.push("mode" + gHideMode + "/" + document.getElementById("hs1").style.opacity) ;
  vtClickMiddle("hs1") ;
  seen.push(gCurrFrame) ;
  vtKey(113, false) ;
  seen.push("mode" + gHideMode + "/" + document.getElementById("hs1").style.opacity) ;
  vtKey(37, true) ;
  vtClickMiddle("hs1") ;
  showClickHint(1) ;
  seen.push("hint" + document.getElementById("hs1").style.opacity) ;
  setTimeout(function() {
    seen.push(vtKey(37, false)) ;
    vtReport(seen.join(",")) ;
  }, 600) ;
}) ;
</SCRIPT>
)JS";

const char kSplashProbe[] = R"JS(
<SCRIPT>
vtWait(function() { return (gSplashShowing == 1) && (document.getElementById("hs1").style.display == "block") ; }, function() {
  var help, ok, present ;
  vtClickMiddle("hs2") ;
  help = gSplashShowing ;
  vtClickMiddle("hs1") ;
  ok = gSplashShowing ;
  vtClickMiddle("hs1") ;
  vtReport("help=" + help + " ok=" + ok + " showing=" + gSplashShowing + " frame=" + gCurrFrame) ;
}) ;
</SCRIPT>
)JS";

class Html5Browser : public ::testing::Test {
protected:
    std::string chromium, dir, page;
    WrittenDemo d;
    std::vector<unsigned char> frames[2];

    void SetUp() override
    {
        chromium = chromiumFind();
        if (chromium.empty()) GTEST_SKIP() << "no Chromium installed";
        pal_InitPAL();
        dir = demoTestDir("html5_browser");
        pkgTestMakeSystemFiles(dir);
        pkgTestUseAlertLog(dir);
        DemoWriterOptions opt;
        opt.frames = 4;
        opt.width = 96;
        opt.height = 64;
        opt.seed = 2;
        ASSERT_TRUE(demoWrite(dir, "Walk", opt, &d));
        // Frame 0 waits for its click only (no timed wait), and its note is
        // one that a careless page would break on.
        int kept = 0;
        for (int k = 0; k < gInstrCount; k++) {
            if (!(gInstrData[k].frame == 0 && gInstrData[k].type == 'T')) gInstrData[kept++] = gInstrData[k];
        }
        gInstrCount = kept;
        gFrameData[0].noteText = demoStoreNewTextValue("Say \"hi\" \\ </script><b>x</b>");
        shapeDemo();
        ASSERT_EQ(buildStackAndLinePointerFiles(), POOL_DONE);
        snprintf(gPackageName, sizeof gPackageName, "Walk");
        html5SettingsDefaults(&gHtml5Settings);
        writeHTML5v3File();

        PalRect crop = {gCropSize[0], gCropSize[1], gCropSize[2], gCropSize[3]};
        for (int n = 0; n < 2; n++) {
            frames[n].resize((size_t)crop.w * crop.h * 3);
            ASSERT_GE(demoRecframeCroppedToMembuff(d.dmr.c_str(), d.rec.lastFull[(size_t)n],
                                                   d.rec.offsets[(size_t)n], &crop, frames[n].data(), 3, 0),
                      0);
        }
        ASSERT_FALSE(frames[0] == frames[1]) << "the two frames must be told apart";

        readPage();
    }

    // Changes to the demo before its page is written.
    virtual void shapeDemo() {}

    void readPage()
    {
        page = readText(dir + "/Demo_Packages/Walk/Walk.html");
        ASSERT_TRUE(replaceOnce(page, "<META CHARSET=\"UTF-8\">\r\n", std::string("<META CHARSET=\"UTF-8\">\r\n") + kErrorTrap));
    }

    // Settings for playing at once, pixel for pixel, on desktop behaviour.
    void playAtOnce()
    {
        ASSERT_TRUE(replaceOnce(page, "var gHideSplashPage = 0 ;", "var gHideSplashPage = 1 ;"));
        ASSERT_TRUE(replaceOnce(page, "var gLockDemoMode = 0 ;", "var gLockDemoMode = 2 ;"));
        ASSERT_TRUE(replaceOnce(page, "var gScaleMode = 1 ;", "var gScaleMode = 2 ;"));
    }

    // Plays the page with the probe appended; the probe's report.
    std::string play(const std::string& probe, const std::string& userAgent = "")
    {
        std::string copy = dir + "/probe.html";
        EXPECT_TRUE(writeText(copy, page + kProbeHelpers + probe));
        const std::string out = dir + "/dom.txt";
        const std::string cmd = "timeout 300 '" + chromium +
                                "' --headless --no-sandbox --disable-gpu --no-first-run"
                                " --user-data-dir='" + dir + "/profile' --window-size=800,600" +
                                (userAgent.empty() ? "" : " --user-agent='" + userAgent + "'") +
                                " --virtual-time-budget=20000 --dump-dom 'file://" + copy + "' > '" + out +
                                "' 2>/dev/null";
        EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
        return between(readText(out), "<div id=\"vtResult\">", "</div>");
    }
};

TEST_F(Html5Browser, FrameZeroShowsAndAClickInTheFirstBoxShowsFrameOne)
{
    playAtOnce();
    page += "<SCRIPT>\nvar vtFrame0 = " + jsArray(frames[0]) + " ;\nvar vtFrame1 = " + jsArray(frames[1]) +
            " ;\n</SCRIPT>\n";
    EXPECT_EQ(play(kPlayProbe), "bad0=0 hit=hs1 frame=1 bad1=0 note0=Say \"hi\" \\ x errors=0 alerts=");
}

TEST_F(Html5Browser, SplashLeadsToTheDemo)
{
    EXPECT_EQ(play(kSplashProbe), "help=2 ok=1 showing=0 frame=0 errors=0 alerts=");
}

TEST_F(Html5Browser, KeysHistoryAndPresentationMode)
{
    playAtOnce();
    // Clicks to 1 and 2; Left twice back through the frames that waited for
    // clicks; Right to the next frame; Shift+Left home; a key on frame 0
    // (which takes any key) moves on, on frame 1 it does not; F2 hides the
    // boxes, whose click still counts, and F2 brings them back. A hint
    // flashes the box and shows the frame again, after which Left still
    // goes back a frame.
    EXPECT_EQ(play(kKeysProbe), "1,2,1,0,1,0,1,1,mode2/0,2,mode0/1,hint0,0 errors=0 alerts=");
}

TEST_F(Html5Browser, OldBrowserIsRefused)
{
    const std::string probe = R"JS(
<SCRIPT>
vtWait(function() { return gDemoMode == -1 ; }, function() { vtReport(document.getElementById("DefStart").innerHTML) ; }) ;
</SCRIPT>
)JS";
    EXPECT_EQ(play(probe, "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0)"),
              "&lt;h2&gt; &amp;nbsp; Error: Incompatible Browser&lt;/h2&gt; errors=0 alerts=Browser is not compatible.  "
              "Please use a recent version of Chrome, Firefox, Safari or IE.");
}

// Frame 0 waits for its click, frame 1 for any key, and nothing moves on by
// time: what frame 1 does is the browser's behaviour alone.
class Html5BrowserKeys : public Html5Browser {
protected:
    void shapeDemo() override
    {
        int kept = 0;
        for (int k = 0; k < gInstrCount; k++) {
            const InstrRecord r = gInstrData[k];
            if (r.type == 'T' || r.frame == 1) continue;
            gInstrData[kept++] = r;
        }
        gInstrCount = kept;
        ASSERT_LT(gInstrCount, DEMO_MAX_INSTRS);
        InstrRecord key = {};
        key.frame = 1;
        key.target = 2;
        key.type = 'K';
        // After frame 0's records: a frame's records stay together.
        int at = 0;
        while (at < gInstrCount && gInstrData[at].frame <= 1) at++;
        for (int k = gInstrCount; k > at; k--) gInstrData[k] = gInstrData[k - 1];
        gInstrData[at] = key;
        gInstrCount++;
    }
};

// The frame on show a second (of the browser's virtual time) after frame 1
// came, then after a key: a desktop waits for the key, a tablet has moved
// on after 100 ms by itself.
const char kKeyFrameProbe[] = R"JS(
<SCRIPT>
vtWait(function() { return gCurrFrame == 0 ; }, function() {
  vtClickMiddle("hs1") ;
  var shown = gCurrFrame ;
  setTimeout(function() {
    var waited = gCurrFrame ;
    handleKeypress({ keyCode: 65, which: 65, shiftKey: false, ctrlKey: false }) ;
    vtReport("mode=" + gDemoMode + " shown=" + shown + " waited=" + waited + " key=" + gCurrFrame +
             " x11=" + (navigator.userAgent.indexOf("X11; ") >= 0)) ;
  }, 1000) ;
}) ;
</SCRIPT>
)JS";

TEST_F(Html5BrowserKeys, LinuxAndChromeOSDesktopsWaitForTheKeyTabletsMoveOn)
{
    ASSERT_TRUE(replaceOnce(page, "var gHideSplashPage = 0 ;", "var gHideSplashPage = 1 ;"));
    struct Case {
        const char* what;
        const char* userAgent;   // "" = Chromium's own (Linux)
        const char* expected;
    };
    const Case cases[] = {
        {"Chromium's own user-agent", "", "mode=2 shown=1 waited=1 key=2 x11=true"},
        {"ChromeOS", "Mozilla/5.0 (X11; CrOS x86_64 14541.0.0) AppleWebKit/537.36 (KHTML, like Gecko) "
                     "Chrome/120.0.0.0 Safari/537.36",
         "mode=2 shown=1 waited=1 key=2 x11=true"},
        {"Android", "Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) "
                    "Chrome/120.0.0.0 Mobile Safari/537.36",
         "mode=1 shown=1 waited=2 key=2 x11=false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(play(kKeyFrameProbe, c.userAgent), c.expected + std::string(" errors=0 alerts=")) << c.what;

    // The author's lock still decides.
    ASSERT_TRUE(replaceOnce(page, "var gLockDemoMode = 0 ;", "var gLockDemoMode = 1 ;"));
    EXPECT_EQ(play(kKeyFrameProbe), "mode=1 shown=1 waited=2 key=2 x11=true errors=0 alerts=");
}

// Plays frames 0 to 2 by clicks, waiting as long as the page needs (the
// test's deadline decides, not the page).
const char kNetworkProbe[] = R"JS(
<SCRIPT>
function vtUntil(ready, then) { if (ready()) then() ; else setTimeout(function() { vtUntil(ready, then) ; }, 100) ; }
vtUntil(function() { return window.gCurrFrame === 0 ; }, function() {
  var seen = [gCurrFrame] ;
  vtClickMiddle("hs1") ;
  seen.push(gCurrFrame) ;
  vtClickMiddle("hs1") ;
  seen.push(gCurrFrame) ;
  vtReport("frames=" + seen.join(",")) ;
}) ;
</SCRIPT>
)JS";

class Html5BrowserNetwork : public Html5Browser {
protected:
    // The requests the page made for anything but itself and its inline data.
    std::vector<std::string> playOutside(std::string* result)
    {
        playAtOnce();
        const std::string copy = dir + "/net.html";
        EXPECT_TRUE(writeText(copy, page + kProbeHelpers + kNetworkProbe));
        const ChromiumRun run =
            chromiumPlay(chromium, dir + "/netprofile", "file://" + copy,
                         "document.getElementById('vtResult') ? document.getElementById('vtResult').textContent : ''",
                         "", 120000);
        EXPECT_EQ(run.error, "");
        *result = run.result;
        std::vector<std::string> outside;
        bool sawPage = false;
        for (const std::string& url : run.requests) {
            if (url == "file://" + copy) sawPage = true;
            else if (url.compare(0, 5, "data:") != 0 && url != "about:blank") outside.push_back(url);
        }
        EXPECT_TRUE(sawPage) << "the Network domain saw the page itself";
        return outside;
    }
};

TEST_F(Html5BrowserNetwork, DefaultPageAsksForNothingOutsideItself)
{
    std::string result;
    const std::vector<std::string> outside = playOutside(&result);
    EXPECT_EQ(result, "frames=0,1,2 errors=0 alerts=");
    EXPECT_TRUE(outside.empty()) << outside.size() << " requests, the first: " << outside[0];
}

TEST_F(Html5BrowserNetwork, PageWithAPropertyAsksForTheAnalyticsLibrary)
{
    // An address on this machine where nothing answers: the request is
    // made and seen, and goes nowhere.
    snprintf(gHtml5Settings.scriptUrl, sizeof gHtml5Settings.scriptUrl, "https://127.0.0.1:9/analytics.js");
    snprintf(gHtml5Settings.propertyId, sizeof gHtml5Settings.propertyId, "UA-12345678-1");
    writeHTML5v3File();
    html5SettingsDefaults(&gHtml5Settings);
    readPage();
    std::string result;
    const std::vector<std::string> outside = playOutside(&result);
    EXPECT_EQ(result, "frames=0,1,2 errors=0 alerts=");
    ASSERT_FALSE(outside.empty());
    for (const std::string& url : outside) EXPECT_EQ(url, "https://127.0.0.1:9/analytics.js");
}

}  // namespace
