// The HTML5 page's fixed player script, kept here as plain script text (lines
// end LF here; the writer turns them into CR LF). The writers in
// html5_script.cpp put the pieces into the page around the few values that
// change from demo to demo. The script keeps to the oldest syntax (var,
// plain functions) so that an old browser can still read it far enough to
// be refused politely.
#include "editor/package/html5_player_js.h"

// First script, before the splash drawing: the browser check, the options
// panel, leaving the splash, and the start of loadFrame up to where the
// hotspot divisions are handed to setFrameBehavior.
const char* const kHtml5UserFunctions = R"JS(
// Which behaviour the page plays with: 1 tablet (taps only), 2 desktop
// (hover, leave and keys), -1 a browser too old for the page.
function checkBrowserOkay()
{
  var ua = navigator.userAgent ;
  gDemoMode = 1 ;
  if ((ua.indexOf("MSIE 6") >= 0) || (ua.indexOf("MSIE 7") >= 0) || (ua.indexOf("MSIE 8") >= 0)) gDemoMode = -1 ;
  // Desktop systems: Mac, Windows, and Linux and ChromeOS desktops ("X11; ",
  // "CrOS"). Android says "Linux; Android" without "X11; " and stays a tablet.
  if ((gDemoMode == 1) && ((ua.indexOf("Macintosh; ") >= 0) || (ua.indexOf("Windows ") >= 0) ||
                           (ua.indexOf("X11; ") >= 0) || (ua.indexOf("CrOS") >= 0))) gDemoMode = 2 ;
  if ((gLockDemoMode == 1) || (gLockDemoMode == 2)) gDemoMode = gLockDemoMode ;
}

// The tab of the notes panel opens the options in the panel, or closes them
// again by showing the frame (and its note) anew.
function showCtrlPanel(cpFlag)
{
  var notes = document.getElementById("spkrNotes") ;
  var tabSym = document.getElementById("sntt") ;
  var middle ;
  if (notes.innerHTML.charAt(0) == "&") {
    tabSym.innerHTML = "<B>&#8634;</B>" ;
    loadFrame(gCurrFrame, gCurrFrame) ;
    return ;
  }
  tabSym.innerHTML = "<B>&#8635;</B>" ;
  if (gHideMode == 2) {
    changeCtrlPanel(0) ;
    return ;
  }
  middle = "&nbsp; <A HREF='javascript:changeCtrlPanel(1) ;'>Notes Down</A> - Move notes below the image<BR>" ;
  if (gHideMode == 1) middle = "&nbsp; <A HREF='javascript:changeCtrlPanel(0) ;'>Notes Up</A> - Move notes onto the image<BR>" ;
  notes.innerHTML = "&nbsp; <A HREF='javascript:loadFrame(-1,gHomeFrame)'>Start Over</A> - Return to the beginning of the demo<BR>" +
                    middle +
                    "&nbsp; <A HREF='javascript:changeCtrlPanel(2) ;'>Presentation Mode</A> - Hide notes and Red Boxes" ;
  // A frame without a note of its own left the panel faded.
  notes.style.opacity = gSpeakerNoteOpacity ;
  placeSpeakerNotes() ;
}

// "Present Demo" on the splash: frame 0 once its pictures are in.
function presentDemo()
{
  var k ;
  if (!stripLoaded(document.getElementById("p" + encodeLVal(gEnoughImgLoadNum)))) {
    alert("Still Loading - please try again shortly") ;
    return ;
  }
  if (frameToBufCanvas(0) != 0) {
    alert("Unknown Error 003") ;
    return ;
  }
  gSplashShowing = 0 ;
  // The splash took the borders off its click areas.
  for (k = 1 ; k <= gMaxHScount ; k++) document.getElementById("hs" + k).style.border = "" ;
  loadFrame(-1, 0) ;
}

// Every frame change goes through here. A request from a frame that is no
// longer on show (a late timer, a slow handler) is ignored.
function loadFrame(prevfnum, fnum)
{
  var k, hs, hsArgs ;
  if (!(fnum >= 0)) return ;
  if ((prevfnum >= 0) && (gCurrFrame != prevfnum)) return ;
  if (window.console) console.log("from " + prevfnum + " to " + fnum) ;
  if (frameToBufCanvas(fnum) != 0) {
    alert("Frame " + fnum + " not loaded yet.") ;
    return ;
  }
  document.getElementById("imgCan").getContext("2d").drawImage(document.getElementById("bufCan"), 0, 0, gCanvasSizeX, gCanvasSizeY) ;
  gCurrFrame = fnum ;
  for (k = 1 ; k <= gMaxHScount ; k++) {
    hs = document.getElementById("hs" + k) ;
    hs.onmouseover = null ;
    hs.onmouseleave = null ;
    hs.onclick = null ;
    hs.style.display = "none" ;
    // hs1 is the next step's box.
    hs.style.borderStyle = (k == 1) ? "solid" : "dotted" ;
  }
  document.getElementById("sntt").innerHTML = "<B>&#8634;</B>" ;
  gKtypeTarget = -1 ;
  gKtypeSource = -1 ;
  // A frame without a note of its own keeps the previous note, faded.
  document.getElementById("spkrNotes").style.opacity = 0.1 ;
  gSkipTo = gCurrFrame + 1 ;
  hsArgs = [fnum] ;
)JS";

// The rest of loadFrame after the hotspot divisions are gathered, up to
// where a page with analytics reports the home frame.
const char* const kHtml5LoadFrameTail = R"JS(  setFrameBehavior.apply(null, hsArgs) ;
  // Frames that wait for a click are the ones Left arrow goes back to; a
  // frame shown again in place (hint, options, notes placement) is not
  // pushed twice.
  if (document.getElementById("hs1").onclick) {
    if ((gHistoryCount == 0) || (gHistoryStack[gHistoryCount - 1] != gCurrFrame)) {
      gHistoryStack[gHistoryCount] = gCurrFrame ;
      gHistoryCount++ ;
    }
  }
)JS";

// The analytics loader: the service's asynchronous library is fetched once
// the page runs on, calls made before it arrives wait in a queue.
const char* const kHtml5AnalyticsLoader = R"JS(  (function(w, d, src, name) {
    var tag, first ;
    w["GoogleAnalyticsObject"] = name ;
    w[name] = w[name] || function() { (w[name].q = w[name].q || []).push(arguments) ; } ;
    w[name].l = 1 * new Date() ;
    tag = d.createElement("script") ;
    first = d.getElementsByTagName("script")[0] ;
    tag.async = 1 ;
    tag.src = src ;
    first.parentNode.insertBefore(tag, first) ;
)JS";

// drawSplashOnCanvas after its per-page values (packageName, splashFoot,
// packagedOn, noteLineCount, nLines).
const char* const kHtml5SplashBody = R"JS(  var can = document.getElementById("imgCan") ;
  var ctx = can.getContext("2d") ;
  var hs1 = document.getElementById("hs1") ;
  var hs2 = document.getElementById("hs2") ;
  var S = gSplashTextSize ;
  var W = gCanvasSizeX ;
  var H = gCanvasSizeY ;
  var panelW = 30 * S ;
  var panelH = 20 * S ;
  var panelTop = (H - panelH) / 2 ;
  var linkY, x ;
  hideSplashArea(hs1) ;
  hideSplashArea(hs2) ;
  ctx.globalAlpha = 1.0 ;
  ctx.fillStyle = "#000000" ;
  ctx.fillRect(0, 0, W, H) ;
  if (frameToBufCanvas(0) == 0) {
    ctx.globalAlpha = 0.4 ;
    ctx.drawImage(document.getElementById("bufCan"), 0, 0, W, H) ;
    ctx.globalAlpha = 1.0 ;
  }
  ctx.fillStyle = gSplashBackground ;
  ctx.fillRect((W - panelW) / 2, panelTop, panelW, panelH) ;
  ctx.textAlign = "center" ;
  ctx.fillStyle = gSplashFontColor ;
  ctx.font = splashFont(0.7 * S) ;
  ctx.fillText(splashFoot + " - packaged " + packagedOn, W / 2, panelTop + 19 * S) ;

  if (sType == 2) {
    ctx.font = splashFont(1.3 * S) ;
    ctx.fillText("Vantorile Help", W / 2, panelTop + 3 * S) ;
    ctx.textAlign = "left" ;
    ctx.font = splashFont(1.0 * S) ;
    x = gWindowPad + W / 2 - 7.5 * S ;
    ctx.fillText("- Red Boxes show where to click", x, panelTop + 6 * S) ;
    ctx.fillText("- Speaker Notes explain details", x, panelTop + 7.5 * S) ;
    ctx.textAlign = "center" ;
    ctx.fillText("the Options tab on the Speaker Notes panel lets you:", W / 2, panelTop + 10.5 * S) ;
    ctx.textAlign = "left" ;
    ctx.font = splashFont(0.8 * S) ;
    if (gDemoMode == 1) {
      x = gWindowPad + W / 2 - 8.0 * S ;
      ctx.fillText("1. Re-start the demo", x, panelTop + 12 * S) ;
      ctx.fillText("2. Move the Speaker Notes", x, panelTop + 13 * S) ;
      ctx.fillText("3. Hide boxes and notes (Presentation mode)", x, panelTop + 14 * S) ;
    } else {
      x = gWindowPad + W / 2 - 10.5 * S ;
      ctx.fillText("1. Re-start the demo -- or use keyboard: Shift + LeftArrow", x, panelTop + 12 * S) ;
      ctx.fillText("2. Move the Speaker Notes", x, panelTop + 13 * S) ;
      ctx.fillText("3. Hide boxes and notes (Presentation mode) -- or F2 key", x, panelTop + 14 * S) ;
    }
    ctx.textAlign = "center" ;
    ctx.fillStyle = gSplashLinkColor ;
    ctx.font = splashFont(1.0 * S) ;
    ctx.fillText("Ok", W / 2, panelTop + 16.5 * S) ;
    placeSplashArea(hs1, 1.5 * S, 1.2 * S, panelTop + 16.5 * S, function() { drawSplashOnCanvas(1) ; }) ;
    // An unlabelled square at the panel's top left switches tablet and
    // desktop behaviour, unless the settings lock it.
    if ((gLockDemoMode != 1) && (gLockDemoMode != 2)) {
      hs2.style.left = (gCanvasPosX + (W - panelW) / 2) + "px" ;
      hs2.style.top = (gWindowPad + panelTop) + "px" ;
      hs2.style.width = (2 * S) + "px" ;
      hs2.style.height = (2 * S) + "px" ;
      hs2.style.opacity = 1.0 ;
      hs2.style.display = "block" ;
      hs2.onclick = function() { gDemoMode = (gDemoMode == 1) ? 2 : 1 ; drawSplashOnCanvas(2) ; } ;
    }
    gSplashShowing = 2 ;
    return ;
  }

  ctx.font = splashFont(1.3 * S) ;
  ctx.fillText(packageName, W / 2, panelTop + 3 * S) ;
  ctx.font = splashFont(1.0 * S) ;
  for (i = 0 ; i < noteLineCount ; i++) ctx.fillText(nLines[i], W / 2, panelTop + (8 + 1.2 * i - noteLineCount / 2) * S) ;
  linkY = panelTop + 14 * S ;
  ctx.fillStyle = gSplashLinkColor ;
  ctx.font = splashFont(1.1 * S) ;
  if (stripLoaded(document.getElementById("p" + encodeLVal(gEnoughImgLoadNum)))) {
    ctx.fillText("Present Demo", W / 2, linkY) ;
    placeSplashArea(hs1, 7.0 * S, 1.2 * S, linkY, function() { presentDemo() ; }) ;
  } else {
    ctx.fillText("Loading - please wait...", W / 2, linkY) ;
  }
  ctx.font = splashFont(0.9 * S) ;
  ctx.fillText("Help", W / 2, panelTop + 16.5 * S) ;
  placeSplashArea(hs2, 2.1 * S, 1.1 * S, panelTop + 16.5 * S, function() { drawSplashOnCanvas(2) ; }) ;
  gSplashShowing = 1 ;
}
)JS";

// Second script, after the run table: everything else the player does.
const char* const kHtml5FixedFunctions = R"JS(
// Runs 500 ms after the page is read: refuses old browsers, fits the picture
// to the window and waits for the first pictures.
function startInit()
{
  checkBrowserOkay() ;
  if (gDemoMode == -1) {
    document.getElementById("DefStart").innerHTML = "<H2> &nbsp; Error: Incompatible Browser</H2>" ;
    alert("Browser is not compatible.  Please use a recent version of Chrome, Firefox, Safari or IE.") ;
    return ;
  }
  document.body.style.fontFamily = gDemoFont ;
  document.getElementById("DefStart").style.display = "none" ;
  setDemoScales() ;
  gLoadAttemptMsec = 0 ;
  setTimeout("checkLoadStatus()", 700) ;
  if (gHideSplashPage != 1) drawSplashOnCanvas(1) ;
}

// Sizes and places the picture, the hint band and the notes once; the page
// does not follow later changes of the window size.
function setDemoScales()
{
  var buf = document.getElementById("bufCan") ;
  var can = document.getElementById("imgCan") ;
  var hint = document.getElementById("clickHintDiv") ;
  var notes = document.getElementById("spkrNotes") ;
  var tab = document.getElementById("spkrNotesTab") ;
  var sntt = document.getElementById("sntt") ;
  var innerW = window.innerWidth ;
  var innerH = window.innerHeight ;
  var availX = innerW - 2 * gWindowPad ;
  var availY = innerH - 2 * gWindowPad ;
  var noteSize, pad, k ;
  buf.width = gFrameSizeX ;
  buf.height = gFrameSizeY ;
  buf.style.width = gFrameSizeX + "px" ;
  buf.style.height = gFrameSizeY + "px" ;
  gImageScale = Math.min(availX / gFrameSizeX, availY / gFrameSizeY) ;
  if (gDemoMode == 2) {
    if (gScaleMode == 2) gImageScale = 1.0 ;
    if ((gScaleMode == 1) && (gImageScale >= 0.98) && (gImageScale <= 1.25)) gImageScale = 1.0 ;
  }
  // A window with no room yet still gets a picture to draw on.
  if (!(gImageScale > 0.01)) gImageScale = 0.01 ;
  gCanvasSizeX = Math.floor(0.5 + gFrameSizeX * gImageScale) ;
  gCanvasSizeY = Math.floor(0.5 + gFrameSizeY * gImageScale) ;
  // Whole pixels: a canvas placed at a half pixel is drawn blurred.
  gCanvasPosX = Math.floor((innerW - gCanvasSizeX) / 2) ;
  gCanvasPosY = gWindowPad ;
  can.width = gCanvasSizeX ;
  can.height = gCanvasSizeY ;
  can.style.width = gCanvasSizeX + "px" ;
  can.style.height = gCanvasSizeY + "px" ;
  can.style.position = "absolute" ;
  can.style.left = gCanvasPosX + "px" ;
  can.style.top = gCanvasPosY + "px" ;
  can.style.display = "block" ;
  hint.style.left = gCanvasPosX + "px" ;
  hint.style.top = gCanvasPosY + "px" ;
  hint.style.width = gCanvasSizeX + "px" ;
  hint.style.height = gHintTopHeight + "px" ;
  gSplashTextSize = 12 ;
  while (20 * gSplashTextSize < 0.75 * gCanvasSizeY) gSplashTextSize++ ;
  noteSize = gNoteSizeMultFactor * gSplashTextSize ;
  notes.style.fontSize = noteSize + "px" ;
  tab.style.fontSize = (1.4 * noteSize) + "px" ;
  tab.style.borderBottomLeftRadius = "0px" ;
  tab.style.borderBottomRightRadius = "0px" ;
  sntt.style.position = "absolute" ;
  sntt.style.left = (0.30 * noteSize) + "px" ;
  sntt.style.top = (-0.10 * noteSize) + "px" ;
  sntt.style.color = "#AAAAAA" ;
  pad = parseFloat(window.getComputedStyle(notes, null).paddingLeft) || 0 ;
  notes.style.left = (gCanvasPosX + gWindowPad) + "px" ;
  notes.style.width = Math.max(0, gCanvasSizeX - 2 * gWindowPad - 2 * pad) + "px" ;
  notes.style.height = "auto" ;
  tab.style.padding = "0px" ;
  tab.style.borderTopLeftRadius = "8px" ;
  tab.style.left = notes.style.left ;
  tab.style.width = (1.8 * noteSize) + "px" ;
  tab.style.height = (1.8 * noteSize + 1) + "px" ;
  for (k = 1 ; k <= gMaxHScount ; k++) document.getElementById("hs" + k).style.backgroundColor = "rgba(0,0,0,0)" ;
  hint.style.backgroundColor = "rgba(0,0,0,0)" ;
}

// Polls every 500 ms until the strip that must be in before the demo can
// start has arrived.
function checkLoadStatus()
{
  if (!stripLoaded(document.getElementById("p" + encodeLVal(gEnoughImgLoadNum)))) {
    if (window.console) console.log("LoadCheck: " + (gLoadAttemptMsec / 1000)) ;
    if (gLoadAttemptMsec / 1000 < gLoadAttemptTimeout) setTimeout("checkLoadStatus()", 500) ;
    else alert("Fatal Error - Excessively slow load") ;
    gLoadAttemptMsec += 500 ;
    return ;
  }
  frameToBufCanvas(0) ;
  if ((gHideSplashPage != 1) && (gSplashShowing > 0)) drawSplashOnCanvas(gSplashShowing) ;
  else presentDemo() ;
}

// A strip image counts once the browser has it decoded.
function stripLoaded(img)
{
  return (img != null) && img.complete && (img.naturalWidth > 0) ;
}

// Composes frame fnum at crop size in bufCan from its row runs: 0 done,
// -1 no such frame, -2 a strip it needs has not arrived yet.
function frameToBufCanvas(fnum)
{
  var runs, ctx, y, g, img, ps, pl ;
  if (!(fnum >= 0) || (fnum >= gFrameCount)) return -1 ;
  runs = gFrameList[fnum] ;
  for (g = 0 ; g + 6 <= runs.length ; g += 6) {
    if (!stripLoaded(document.getElementById("p" + runs.substr(g, 2)))) return -2 ;
  }
  ctx = document.getElementById("bufCan").getContext("2d") ;
  y = 0 ;
  for (g = 0 ; g + 6 <= runs.length ; g += 6) {
    img = document.getElementById("p" + runs.substr(g, 2)) ;
    ps = decodeLVal(runs.substr(g + 2, 2)) ;
    pl = decodeLVal(runs.substr(g + 4, 2)) ;
    ctx.drawImage(img, 0, ps, gFrameSizeX, pl, 0, y, gFrameSizeX, pl) ;
    y += pl ;
  }
  return 0 ;
}

// Two letters to their base-52 value: A..Z are 0..25, a..z 26..51.
function decodeLVal(lv)
{
  var hi = lv.charCodeAt(0) - 65 ;
  var lo = lv.charCodeAt(1) - 65 ;
  if (hi > 25) hi -= 6 ;
  if (lo > 25) lo -= 6 ;
  return hi * 52 + lo ;
}

function encodeLVal(nv)
{
  var hi = Math.floor(nv / 52) ;
  var lo = nv - 52 * hi ;
  return String.fromCharCode(hi < 26 ? 65 + hi : 71 + hi) + String.fromCharCode(lo < 26 ? 65 + lo : 71 + lo) ;
}

// A hotspot over the picture, in crop pixels. In presentation mode the box
// is invisible but still takes clicks.
function positionRedBox(divObj, left, top, wid, hgt)
{
  var allowance = 2 ;
  if (gHideMode == 2) {
    divObj.style.opacity = 0.0 ;
    allowance = 0 ;
  } else {
    divObj.style.opacity = 1.0 ;
  }
  divObj.style.left = (gCanvasPosX + gImageScale * left) + "px" ;
  divObj.style.top = (gCanvasPosY + gImageScale * top) + "px" ;
  divObj.style.width = Math.max(0, Math.floor(0.5 + gImageScale * (wid - allowance))) + "px" ;
  divObj.style.height = Math.max(0, Math.floor(0.5 + gImageScale * (hgt - allowance))) + "px" ;
  divObj.style.display = "block" ;
}

// Puts the notes panel and its tab where the notes placement wants them:
// over the bottom of the picture, below it, or out of sight.
function placeSpeakerNotes()
{
  var notes = document.getElementById("spkrNotes") ;
  var tab = document.getElementById("spkrNotesTab") ;
  var pad = parseFloat(window.getComputedStyle(notes, null).paddingLeft) || 0 ;
  var h = notes.offsetHeight ;
  var th = tab.offsetHeight + 2 * pad ;
  var ts = th - 2 * pad ;
  var top ;
  if (gHideMode == 1) top = gCanvasPosY + gCanvasSizeY + gWindowPad ;
  else if (gHideMode == 2) top = gCanvasPosY + gCanvasSizeY + th + gWindowPad ;
  else top = gCanvasPosY + gCanvasSizeY - h - gWindowPad ;
  notes.style.top = top + "px" ;
  tab.style.top = (top - ts) + "px" ;
}

function setSpeakerNotes(snText)
{
  var notes = document.getElementById("spkrNotes") ;
  var tab = document.getElementById("spkrNotesTab") ;
  notes.style.opacity = gSpeakerNoteOpacity ;
  notes.innerHTML = snText ;
  notes.style.display = "block" ;
  tab.style.display = "block" ;
  placeSpeakerNotes() ;
  if (gHideMode == 2) {
    notes.style.display = "none" ;
    if (gDemoMode == 2) tab.style.display = "none" ;
  }
}

function handleKeypress(e)
{
  var ev = e || window.event ;
  var code = ev.keyCode ;
  var back ;
  if (code == 37) {
    if (ev.shiftKey) {
      loadFrame(-1, gHomeFrame) ;
      return ;
    }
    if (gHistoryCount > 0) gHistoryCount-- ;
    if (gHistoryCount > 0) gHistoryCount-- ;
    back = gHistoryStack[gHistoryCount] ;
    if (typeof back == "number") loadFrame(-1, back) ;
    return ;
  }
  if (code == 39) {
    if (gSkipTo >= 0) loadFrame(-1, gSkipTo) ;
    return ;
  }
  if (code == 113) {
    if (gHideMode == 2) {
      gHideMode = 0 ;
      loadFrame(gCurrFrame, gCurrFrame) ;
    } else {
      changeCtrlPanel(2) ;
    }
    return ;
  }
  if (code == 16) return ;
  if (window.console) console.log("Keypress:" + code + "," + ev.which + "," + ev.shiftKey + "," + ev.ctrlKey) ;
  loadFrame(gKtypeSource, gKtypeTarget) ;
}

// A click in the band over the top of the picture flashes the next box.
function showClickHint(chFlag)
{
  var hs ;
  if ((gSplashShowing != 0) || (gDisableClickHints == 1)) return ;
  if (chFlag == 1) {
    hs = document.getElementById("hs1") ;
    hs.style.opacity = (parseFloat(hs.style.opacity) < 0.5) ? 1.0 : 0.0 ;
    setTimeout("showClickHint(-1)", 300) ;
  } else if (chFlag < 0) {
    loadFrame(gCurrFrame, gCurrFrame) ;
  }
}

// Notes placement: 0 on the picture, 1 below it, 2 presentation mode (no
// boxes, no notes, a band that says how to come back).
function changeCtrlPanel(newHideMode)
{
  var tab = document.getElementById("spkrNotesTab") ;
  var ctx, S, x, y ;
  if (newHideMode != 2) {
    gHideMode = newHideMode ;
    loadFrame(gCurrFrame, gCurrFrame) ;
    return ;
  }
  tab.style.display = "none" ;
  gHideMode = 2 ;
  loadFrame(gCurrFrame, gCurrFrame) ;
  ctx = document.getElementById("imgCan").getContext("2d") ;
  S = gSplashTextSize ;
  x = gWindowPad ;
  y = gWindowPad + gCanvasSizeY - 4.0 * S ;
  ctx.globalAlpha = 1.0 ;
  ctx.fillStyle = gSplashBackground ;
  ctx.fillRect(x, y, gCanvasSizeX - 2 * gWindowPad, 2.6 * S) ;
  ctx.fillStyle = gSplashFontColor ;
  ctx.font = splashFont(0.8 * S) ;
  ctx.textAlign = "left" ;
  if (gDemoMode == 1) ctx.fillText("entering Presentation Mode - scroll down for button to return to Learning Mode", 20, y + 0.9 * S) ;
  else ctx.fillText("entering Presentation Mode - use F2 keyboard key to return to Learning Mode", 20, y + 0.9 * S) ;
  ctx.fillText("    click near the image top to flash the next click location hint and to close this note", 20, y + 2.25 * S) ;
  tab.style.display = "none" ;
}

// The splash's font at a size in pixels.
function splashFont(size)
{
  return size + "px '" + gDemoFont + "'" ;
}

// A click area of the splash: w x h pixels centred over the picture, its
// top one text size above the line of text it belongs to.
function placeSplashArea(hs, w, h, lineY, action)
{
  hs.style.left = (gCanvasPosX + (gCanvasSizeX - w) / 2) + "px" ;
  hs.style.top = (lineY - gSplashTextSize + gWindowPad) + "px" ;
  hs.style.width = w + "px" ;
  hs.style.height = h + "px" ;
  hs.style.opacity = 1.0 ;
  hs.style.display = "block" ;
  hs.onclick = action ;
}

function hideSplashArea(hs)
{
  hs.style.border = "none" ;
  hs.style.display = "none" ;
  hs.onclick = null ;
  hs.onmouseover = null ;
  hs.onmouseleave = null ;
}

)JS";

// The page globals after the three values the writer puts in front of them
// (gFrameSizeX, gFrameSizeY, gMaxHScount), ending with the start-up timer.
const char* const kHtml5PageGlobals = R"JS(var gHomeFrame = 0 ;
var gSkipTo = -1 ;
var gHistoryCount = 0 ;
var gHistoryStack = [] ;
var gCanvasSizeX, gCanvasSizeY, gCanvasPosX, gCanvasPosY, gImageScale, gSplashTextSize ;
var gSplashShowing, gDemoMode, gLoadAttemptMsec, gKtypeTarget, gKtypeSource ;
var gCurrFrame = -1 ;
var gFrameList = document.getElementById("iLookup").innerHTML.replace(/\s/g, "").split("0") ;
var gFrameCount = gFrameList.length - 1 ;
gSplashShowing = 0 ;
gKtypeTarget = -1 ;
gKtypeSource = -1 ;
setTimeout("startInit()", 500) ;
)JS";
