// The editor's help pages: the page frame, the fixed pages about the left
// panel, and page 1, which describes the shown frame.
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/edit/editor_help.h"
#include "editor/editor_globals.h"
#include "engine/boxes_notes.h"
#include "engine/demo_model.h"

namespace {

// Draws the editor's help pages into buffer 0. drawEdHelp paints the page panel and then picks a
// page by number: fixed pages come from the HelpItem tables through drawItems, while page 1 is put
// together from the current frame's record and instructions. heading and paragraph place all page
// text relative to the page's left edge, but its y values are plain buffer positions. No text
// height is measured between items, so a longer paragraph needs the y values below it moved by
// hand.
const int kHeadingColour = 0xDADF11;
const int kTextColour = 0xFFFFFF;
// The panel starts at y 10, so it ends at 700 and text has to stay above that; the lowest heading,
// on page 1, is at 659.
const int kPageWidth = 620, kPageHeight = 690;

// One heading and the paragraph under it; right is the paragraph's right
// edge from the page's left (0: the usual 580).
struct HelpItem {
    // Buffer y of the heading; the paragraph starts 30 below it. Items without a heading leave
    // this at 0, and their position comes from a separate list.
    int y;
    // Null for a further paragraph under the same heading. drawItems skips such an item when it is
    // given no list of positions.
    const char* heading;
    // Null for a heading that stands alone, like the first one of kPage60.
    const char* paragraph;
    int right;
};

// Each y has to leave room for the wrapped text above it: the first paragraph starts at 65 and the
// next heading stands at 191, which leaves 126 pixels.
const HelpItem kPage10[] = {
    {35, "Yellow '<' and '>' Buttons",
     "The yellow '<' and '>' buttons move to the previous and to the next step. The keyboard's "
     "Left and Right arrows do the same, and Shift with Left or Right goes to the first or the "
     "last step. The Up and Down arrows move one frame at a time.", 0},
    {191, "Exit",
     "Exit returns to the demo's start screen. When there are unsaved changes, Vantorile asks "
     "whether to save them first.", 0},
    {303, "Save",
     "Save writes your changes to the demo. It works only when there are unsaved changes, and "
     "it turns red when many changes have piled up.", 0},
    {437, "TestRun",
     "TestRun plays the demo inside the editor, starting just before the current frame, so that "
     "you can try your changes at once.", 0},
    {593, "Standard / Advanced tabs",
     "The Standard tab holds the common edits. The Advanced tab shows the frame's instruction "
     "codes.", 0},
};

// The first entry runs to 590 instead of 580. A wider edge can save a wrapped line where the next
// heading is close.
const HelpItem kPage20[] = {
    {25, "Mouseover + Set button",
     "A Click frame may have a Mouseover frame just before it, showing the object before the "
     "mouse is over it. The Mouseover frame shares the Click frame's speaker note. Type the "
     "Mouseover frame's number and press Set.", 590},
    {170, "Frame speed (wait): \"-\" and \"+\" buttons",
     "A frame that waits has four speed settings: Slowest, Slow, Fast and Fastest. The \"-\" "
     "button makes the wait longer, the \"+\" button shorter.", 0},
    {271, "keypress + Set button",
     "A frame that waits for a key holds a key code: 0 accepts any key; any other number is the "
     "virtual key code of the one key the presenter must press. Type the code and press Set.", 0},
    {394, "Hide (or 'H' keyboard key)",
     "Hide takes the frame out of the demo. Show All brings hidden frames back.", 0},
    {473, "Edit Note (or 'N' keyboard key)",
     "Edit Note opens the speaker note editor: write the note, move it, stop sharing it with "
     "other frames, or put it back in its usual place.", 0},
    {618, "Set Name", "Set Name gives the frame a new name.", 0},
};

const HelpItem kPage30[] = {
    {35, "Range of Frames",
     "Range commands act on the frames from 'From frame#' to 'To frame#', both included. Frame "
     "numbers are the numbers in the frame list.", 590},
    {139, "Hide All", "Hide All hides every frame of the range.", 0},
    {221, "Show All",
     "Show All shows every frame of the range, hidden frames too. Use 0 as the first number for "
     "frames before the first shown frame, and leave the second number empty for frames after "
     "the last one.", 0},
    {347, "Set Keyboard Typing",
     "Set Keyboard Typing makes every frame of the range wait for a key press. All of them share "
     "one speaker note.", 0},
    {473, "10% Faster, 10% Slower",
     "10% Faster and 10% Slower shorten or lengthen the waits of the range by 10 percent.", 0},
    {577, "Set All to Match First",
     "Set All to Match First needs a wait frame as 'From frame#' and copies its wait to every "
     "wait frame of the range.", 0},
};

// The two entries without a heading explain the sample lines that drawPage40 draws at 145 and 165,
// so the 891, the 472 and the rectangle quoted here must agree with those samples.
const HelpItem kPage40[] = {
    {35, "Instruction Examples ",
     "Every frame has at least one instruction. The Advanced tab shows them as text, one "
     "instruction per line, for example:", 0},
    {0, nullptr,
     "The first example waits 891 milliseconds and then goes to the next frame, because it names "
     "no target frame.", 0},
    {0, nullptr,
     "The second example goes to frame 472 when the presenter clicks inside the rectangle from "
     "120,73 to 267,97.", 0},
    {378, "The Seven Instruction Types",
     "Two types take one number: T waits that many milliseconds, and K waits for a key (0 for "
     "any key, or a virtual key code). Five types take a rectangle: L a click, R a right click, "
     "U a release of the mouse button, M the mouse entering and E the mouse leaving it.", 0},
    {575, "Instruction Target",
     "Without a \">\" and a frame number, VT shows the next frame.", 0},
};
// Where the two paragraphs about the examples start.
const int kPage40ExampleParagraphs[] = {201, 277};

// The last entry has no heading; drawPage50 supplies its y, 379.
const HelpItem kPage50[] = {
    {60, "ExportPNG",
     "ExportPNG writes the frame as a .png file, named by its frame number, into the demo's "
     "folder, for editing in an image tool.", 0},
    {238, "ImportPNG",
     "WARNING: ImportPNG makes large changes to the demo that cannot be undone. Save a copy of "
     "the demo first.", 0},
    {0, nullptr,
     "With only 'From frame#' set to the number of a .png file in the demo's folder, ImportPNG "
     "replaces that frame's image. With a higher 'To frame#' it applies the changed rectangle to "
     "every frame of the range, hidden frames included.", 0},
};

// The first entry is only a title for the page, so the next heading can follow 60 pixels below it.
const HelpItem kPage60[] = {
    {45, "Behind the 'More >' button...", nullptr, 0},
    {105, "Jump to Frame", "Jump to Frame goes to the shown frame nearest the number you type.", 0},
    {229, "Save as",
     "Save as saves the demo under a new name and opens the copy; the other demo stays as it "
     "was.", 0},
    {375, "Home Frame Number",
     "The Home frame is the frame that Shift and the Left arrow go to while presenting. It is "
     "normally the first shown frame, and can be set here.", 0},
    {521, "Window Top Corner Rounding",
     "Square top corners suit demos of applications with older window styles.", 0},
};

void heading(int left, int y, const char* text)
{
    pag_DrawTextOnBuff(0, left + 15, y, text, 3, kHeadingColour);
}

// The wrap measures a line only where a blank follows it: the blank added
// at the end makes the last word count too, so it cannot run off the page.
void paragraph(int left, int y, const char* text, int right, int colour = kTextColour, int indent = 25)
{
    // The string is a named local so that the pointer from c_str() stays valid through the call
    // below.
    const std::string wrapped = std::string(text) + " ";
    // right counts from the page's left edge, not from the indent: with the defaults the text runs
    // from 25 to 580 and so has 555 pixels to wrap in.
    demoBreakTextToBox(wrapped.c_str(), left + indent, y, left + (right > 0 ? right : 580), 2, colour);
}

// Items without a heading follow at the given y positions, in order.
void drawItems(int left, const HelpItem* items, int count, const int* looseY = nullptr)
{
    // Counts only the items without a heading. looseY carries no length, so it must hold at least
    // as many positions as the table has such items: two for kPage40, one for kPage50.
    int loose = 0;
    for (int i = 0; i < count; i++) {
        const HelpItem& it = items[i];
        if (it.heading) {
            heading(left, it.y, it.heading);
            if (it.paragraph) paragraph(left, it.y + 30, it.paragraph, it.right);
        } else if (looseY) {
            paragraph(left, looseY[loose++], it.paragraph, it.right);
        }
    }
}

void drawPage40(int left)
{
    drawItems(left, kPage40, (int)(sizeof kPage40 / sizeof kPage40[0]), kPage40ExampleParagraphs);
    // The samples fill the gap between the first paragraph, which starts at 65, and the
    // explanation at 201.
    pag_DrawTextOnBuff(0, left + 30, 145, "T 891", 2, kHeadingColour);
    pag_DrawTextOnBuff(0, left + 30, 165, "120,73,267,97 L  >472", 2, kHeadingColour);
    // The indent of 75 sets the note apart from the other paragraphs and leaves it 505 pixels of
    // width, up to 580.
    paragraph(left, 655, "NOTE: Target frames must be visible in the current demo.", 580, kHeadingColour, 75);
}

void drawPage50(int left)
{
    const int loose[] = {379};
    const int count = (int)(sizeof kPage50 / sizeof kPage50[0]);
    drawItems(left, kPage50, count, loose);
}

// The values index kKindHeadings and kKindSentences, so a new kind needs an entry at the same
// place in both arrays.
enum FrameKind { KIND_CLICK, KIND_TYPING, KIND_ANIMATION, KIND_EDITED };

// Only rectangle types, only key presses or only timed waits; anything else
// (a mixture, or no instruction at all) counts as edited.
FrameKind shownFrameKind()
{
    // Refills the shared gCurrInstrList for the current frame, so the answer does not depend on
    // which frame's list was loaded before. Callers must expect that list to be replaced.
    demoLoadFrameInstructionsToMemory(gCurrEditFrame);
    bool rects = false, keys = false, waits = false, other = false;
    for (int i = 0; i < DEMO_INSTR_LIST && gCurrInstrList[i] != -1; i++) {
        const int r = gCurrInstrList[i];
        // An entry outside the instruction table is passed over without setting a flag, so a frame
        // with nothing but such entries ends up as edited.
        if (r < 0 || r >= gInstrCount) continue;
        switch (gInstrData[r].type) {
        case 'E': case 'L': case 'M': case 'R': case 'U': rects = true; break;
        case 'K': keys = true; break;
        case 'T': waits = true; break;
        default: other = true; break;
        }
    }
    // The flags add up to the number of different families present. Two L instructions still give
    // 1 and count as a click frame, L with T gives 2, and an empty list gives 0; both of the
    // latter are edited.
    if (other || (int)rects + (int)keys + (int)waits != 1) return KIND_EDITED;
    return rects ? KIND_CLICK : keys ? KIND_TYPING : KIND_ANIMATION;
}

// The order follows FrameKind. edHelpKindHeading hands out these pointers, which are string
// literals: they stay valid and must not be freed.
const char* const kKindHeadings[] = {
    "This frame has Instructions for a Click sequence",
    "This frame has Instructions for a Typing sequence",
    "This frame has Instructions for an Animation sequence",
    "This frame's Instructions have been edited",
};

// What each kind adds to the sentence that every kind shares.
const char* const kKindSentences[] = {
    " This frame waits for the presenter's mouse. Red boxes mark where to click (solid) or where "
    "to move the mouse (dashed). Drag a red box's corners to change its size.",
    " This frame is part of a simulated typing sequence. Each key the presenter presses shows the "
    "next frame. A frame can wait for any key, or for exactly the key that was recorded.",
    " This frame is part of an animation sequence. It shows for a set time and then the next "
    "frame follows by itself. The speed buttons make the animation faster or slower.",
    "  This frame's instructions appear to have been edited.",
};

void drawPage1(int left)
{
    const int index = gCurrEditFrame;
    // Starts empty, and number and noteSlot start at 0, so a frame index outside the table still
    // gives a complete page: frame 0, no name and no note.
    char name[DEMO_TEXT_BYTES] = "";
    long long number = 0;
    int64_t noteSlot = 0;
    if (index >= 0 && index < gFrameCount) {
        const FrameRecord& fr = gFrameData[index];
        number = (long long)fr.frameNumber;
        noteSlot = fr.noteText;
        // The slot is checked against the text store's limits before it is cast to int. A nonzero
        // answer from demoGetTextValue is a failure, after which the name is emptied in case
        // something was left in the buffer.
        if (fr.nameText >= DEMO_TEXT_FIRST && fr.nameText <= DEMO_TEXT_LAST &&
            demoGetTextValue((int)fr.nameText, name) != 0)
            name[0] = 0;
    }
    // The 80 extra bytes hold the fixed words, the number and the end mark: 33 characters of
    // wording, up to 20 for the number and 1 for the end make 54. The buffer is used again for the
    // step heading and the kind's paragraph, so each text is drawn before the next is written.
    char text[DEMO_TEXT_BYTES + 80];
    snprintf(text, sizeof text, "You are editing frame # %lld named '%s'", number, name);
    heading(left, 25, text);
    paragraph(left, 55,
              "A Vantorile demo is a series of screenshots, called frames. Each frame has one or "
              "more instructions that tell Vantorile which frame to show next, depending on what "
              "the presenter does. This editor changes the frames and their instructions.",
              585);

    // The step is taken as it stands in gCurrEditStep, which drawEditor sets; it is not worked out
    // again for this frame here.
    snprintf(text, sizeof text, "This frame is in step %d", gCurrEditStep);
    heading(left, 178, text);
    paragraph(left, 208,
              "Frames are grouped into steps. A step ends with a frame that waits for the "
              "presenter's click.",
              0);

    // Worked out once and used for both the heading and the sentence, so the two cannot disagree.
    const FrameKind kind = shownFrameKind();
    heading(left, 287, kKindHeadings[kind]);
    // snprintf cuts the text at the buffer's end, so a longer sentence in kKindSentences would
    // lose its tail if it outgrew the buffer.
    snprintf(text, sizeof text, "Instructions react to key presses, mouse clicks and mouse movement.%s",
             kKindSentences[kind]);
    paragraph(left, 317, text, 0);

    // Slot 0 stands for no note, so only a positive slot counts; the note's text itself is not
    // looked up.
    heading(left, 484, noteSlot > 0 ? "This frame has a Speaker Note" : "This frame has no Speaker Note");
    paragraph(left, 514,
              "Speaker notes are yellow boxes that only the presenter sees; the F4 key shows or "
              "hides them while presenting. They are mostly used on frames that wait for a click "
              "or for typing.",
              0);
    heading(left, 659, "For help with any command in the left panel, mouse over it...");
}

}  // namespace

const char* edHelpKindHeading() { return kKindHeadings[shownFrameKind()]; }

void drawEdHelp(int page)
{
    const int left = edHelpLeft();
    // Painted before any text, so the panel covers whatever page was drawn there before.
    pag_FillGradientRoundedRect(0, left, 10, kPageWidth, kPageHeight, 0x000000, 0x444444);
    pag_DrawTextOnBuff(0, left + 606, 5, "x", 3, 0xDDDDDD);
    switch (page) {
    case 1: drawPage1(left); break;
    // The count comes from the table's size, so an added item is drawn without a change here.
    case 10: drawItems(left, kPage10, (int)(sizeof kPage10 / sizeof kPage10[0])); break;
    case 20: drawItems(left, kPage20, (int)(sizeof kPage20 / sizeof kPage20[0])); break;
    case 30: drawItems(left, kPage30, (int)(sizeof kPage30 / sizeof kPage30[0])); break;
    case 40: drawPage40(left); break;
    case 50: drawPage50(left); break;
    case 60: drawItems(left, kPage60, (int)(sizeof kPage60 / sizeof kPage60[0])); break;
    default: break;
    }
}
