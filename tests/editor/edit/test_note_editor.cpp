// The speaker note editor: what it offers for the shown frame, what OK
// stores (shared notes, removed notes, long texts), and the two actions that
// take effect at once, reset position and remove sharing.
#include "step_edits_fixture.h"

#include "editor/edit/note_editor_screen.h"

namespace {

using namespace stepfix;

// Shared steps for the note tests: open() leaves the editor on the note screen for one frame,
// choose() presses a button there by its label, and slotsInUse() shows whether an action took or
// gave back a text slot.
class NoteEditor : public StepDemo {
protected:
    // Opens the note editor on frame as the author does: "Edit Note" or N.
    void open(int frame, bool byKey)
    {
        // Set before start(), so that the editor comes up on this frame and the note screen opens
        // for it.
        gCurrEditFrame = frame;
        start();
        if (byKey)
            EXPECT_EQ(key('N'), 1);
        else
            EXPECT_EQ(press("Edit Note"), 1);
        ASSERT_EQ(gpal_CurrentEventHandler, editSpeakerNoteHandler);
    }
    // The screen's buttons by label (a narrow crop lets them overlap on the
    // window, so the press goes to the label itself); false when not offered.
    bool choose(const char* label)
    {
        if (findRect(label) < 0) return false;
        PalEvent ev = {101, 0, 0, 0};
        char name[PAL_NAME_MAX];
        snprintf(name, sizeof name, "%s", label);
        EXPECT_EQ(gpal_CurrentEventHandler(&ev, name), 1);
        return true;
    }
    int slotsInUse()
    {
        int n = 0;
        // A slot counts as used when its first byte is 1; the comparison adds 1 or 0, and the last
        // slot is included.
        for (int s = DEMO_TEXT_FIRST; s <= DEMO_TEXT_LAST; s++) n += gTxtRecData[s][0] == 1;
        return n;
    }
};

// A frame's starting state and what the screen must then offer. A coordinate of -999 means the
// note was not moved, so one coordinate with another value, as in 3 and -999, is enough for "Reset
// Position" to appear.
struct Offer {
    int frame;
    const char* note;     // its own new note, or null to keep the layout's
    int noteX, noteY;
    const char* field;
    bool reset, removeSharing;
};

// Frames 1 and 2 share a note in the layout, so both are offered "Remove Sharing". The standard
// text "Click in a red box" opens as an empty field although the frame does have a note.
TEST_F(NoteEditor, OpensOnTheShownNoteWithTheActionsThatApply)
{
    const char* const kShared = "Press the highlighted button to go on.";
    const Offer cases[] = {
        {2, nullptr, 5, 6, kShared, true, true},
        {1, nullptr, -999, -999, kShared, false, true},
        {5, nullptr, -999, -999, "", false, false},
        {5, "Click in a red box", 3, -999, "", true, false},
        {5, "Short", -999, 40, "Short", true, false},
    };
    int n = 0;
    for (const Offer& c : cases) {
        layout();
        // The new text gets a slot that no other frame uses, so these cases must not offer "Remove
        // Sharing".
        if (c.note) gFrameData[c.frame].noteText = demoStoreNewTextValue(c.note);
        gFrameData[c.frame].noteX = c.noteX;
        gFrameData[c.frame].noteY = c.noteY;
        // Alternates the two ways in: the first, third and fifth cases press the button, the
        // others the N key.
        open(c.frame, n++ % 2 == 1);
        // The field wraps the text to its width: line feeds stand for blanks.
        std::string shown = field("SpeakerNoteEditBox");
        for (char& ch : shown)
            if (ch == '\n') ch = ' ';
        EXPECT_EQ(shown, c.field) << c.frame;
        EXPECT_EQ(gpal_TextEditCurrSlot, findField("SpeakerNoteEditBox")) << "editing starts";
        EXPECT_EQ(findRect("Reset Position") >= 0, c.reset) << c.frame << c.noteX;
        EXPECT_EQ(findRect("Remove Sharing") >= 0, c.removeSharing) << c.frame;
        EXPECT_GE(findRect("OK"), 0);
        EXPECT_GE(findRect("Cancel"), 0);
        const int help = rgbAt(0, 230, 62);
        // A grey has equal top and bottom colour bytes: 0x444444 passes, while 0x004444 compares 0
        // with 0x44 and fails.
        EXPECT_TRUE((help >> 16) == (help & 0xFF)) << "the left panel is greyed";
        pal_TestDetach();
    }
}

struct Store {
    const char* name;
    int frame;
    std::string typed;
    std::string stored;    // frame's note afterwards ("" = no note)
    bool tooLong;
};

// The longest note kept whole is 996 characters: 997 loses its last one and raises the alert. Only
// line feeds at the end are dropped, so "a\nb\n" is stored as "a\nb".
TEST_F(NoteEditor, OKStoresTheTextWithoutTrailingLineFeedsAndCutsLongNotes)
{
    const Store cases[] = {
        {"new note", 5, "Hello\n\n", "Hello", false},
        {"inner line feeds stay", 5, "a\nb\n", "a\nb", false},
        {"996 characters", 5, std::string(996, 'a'), std::string(996, 'a'), false},
        {"997 characters", 5, std::string(997, 'b'), std::string(996, 'b'), true},
        {"1200 characters", 5, std::string(1200, 'c'), std::string(996, 'c'), true},
        {"a shared note rewritten", 2, "new words", "new words", false},
    };
    for (const Store& c : cases) {
        layout();
        // The alert log runs on over the cases, so each case checks only how much the count has
        // grown.
        const int alerts = alertCount("Note Too Long");
        open(c.frame, false);
        setField("SpeakerNoteEditBox", c.typed);
        EXPECT_TRUE(choose("OK"));
        EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler) << c.name;
        EXPECT_EQ(gPendingSave, 1) << c.name;
        EXPECT_EQ(noteOf(c.frame), c.stored) << c.name;
        EXPECT_EQ(alertCount("Note Too Long"), alerts + (c.tooLong ? 1 : 0)) << c.name;
        // Frames 1 and 2 use the same slot: OK rewrites the shared text in place and does not give
        // frame 2 its own.
        if (c.frame == 2) {
            EXPECT_EQ(noteOf(1), c.stored) << "every frame sharing it";
        }
        EXPECT_EQ(soundTables(), std::vector<std::string>{}) << c.name;
        pal_TestDetach();
    }
    EXPECT_NE(alertLogText().find("Note Too Long\tThis Speaker Note is too long.  It will be truncated."),
              std::string::npos);
}

TEST_F(NoteEditor, AnEmptyFieldRemovesTheNoteFromThisFrameOnly)
{
    // The standard mouseover note, shared by the pair, opens empty.
    const int64_t pair = demoStoreNewTextValue("Click in a red box");
    gFrameData[4].noteText = gFrameData[5].noteText = pair;
    open(5, false);
    EXPECT_EQ(field("SpeakerNoteEditBox"), "");
    choose("OK");
    EXPECT_EQ(gFrameData[5].noteText, 0);
    EXPECT_EQ(gFrameData[4].noteText, pair);
    EXPECT_TRUE(inUse(pair)) << "the other frame still shows it";
    pal_TestDetach();

    // Frame 4 is now the only user of the slot, so clearing its note must also free the slot.
    open(4, true);
    choose("OK");
    EXPECT_EQ(gFrameData[4].noteText, 0);
    EXPECT_FALSE(inUse(pair)) << "the last frame gave it up";
    EXPECT_EQ(gPendingSave, 2);
}

TEST_F(NoteEditor, RemoveSharingGivesTheFrameItsOwnCopyOnce)
{
    gFrameData[0].noteText = gFrameData[2].noteText;   // three frames share it
    const int64_t shared = gFrameData[2].noteText;
    open(2, false);
    // Counted with the screen already open, so that the difference comes from "Remove Sharing"
    // alone.
    const int before = slotsInUse();
    EXPECT_TRUE(choose("Remove Sharing"));
    EXPECT_EQ(gPendingSave, 1);
    EXPECT_NE(gFrameData[2].noteText, shared);
    EXPECT_EQ(noteOf(2), noteOf(1));
    EXPECT_EQ(slotsInUse(), before + 1);
    // The label is still found in the list of rectangles, so a second press reaches the handler;
    // it must see that the note is no longer shared and neither take a slot nor count an edit.
    choose("Remove Sharing");   // painted out, but still under the pointer
    EXPECT_EQ(slotsInUse(), before + 1) << "no second copy left behind";
    EXPECT_EQ(gPendingSave, 1);

    setField("SpeakerNoteEditBox", "only mine");
    choose("OK");
    EXPECT_EQ(noteOf(2), "only mine");
    EXPECT_EQ(noteOf(1), "Press the highlighted button to go on.");
    EXPECT_EQ(noteOf(0), noteOf(1));
    // One edit for the copy and one for OK.
    EXPECT_EQ(gPendingSave, 2);
    EXPECT_EQ(soundTables(), std::vector<std::string>{});
}

TEST_F(NoteEditor, ResetPositionMovesEverySharingFrameAndSurvivesCancel)
{
    // Sharing frames can stand at different positions: frame 1 gets its own here, and the reset
    // must still reach both.
    gFrameData[1].noteX = 30;
    gFrameData[3].noteText = demoStoreNewTextValue("elsewhere");
    gFrameData[3].noteX = gFrameData[3].noteY = 7;
    open(2, false);
    const int H = gEdSizes[7];
    EXPECT_TRUE(choose("Reset Position"));
    EXPECT_EQ(gPendingSave, 1);
    for (int f : {1, 2}) {
        EXPECT_EQ(gFrameData[f].noteX, -999) << f;
        EXPECT_EQ(gFrameData[f].noteY, -999) << f;
    }
    EXPECT_EQ(gFrameData[3].noteX, 7) << "another note stays";
    EXPECT_EQ(rgbAt(0, 433, H - 238 + 15), 0x444444) << "the message box";
    const PalRect r = gpal_ClickableRectList[findRect("Reset Position")];
    EXPECT_EQ(rgbAt(0, r.x + r.w / 2, r.y + 2), 0x000000) << "the button is painted out";

    // Cancel drops only the typed text. The reset was already made in the tables, so its position
    // and its one pending edit stay.
    setField("SpeakerNoteEditBox", "not stored");
    EXPECT_TRUE(choose("Cancel"));
    EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler);
    EXPECT_EQ(gFrameData[2].noteX, -999);
    EXPECT_EQ(noteOf(2), "Press the highlighted button to go on.");
    EXPECT_EQ(gPendingSave, 1);

    press("Save");
    EXPECT_EQ(demoCheckFolder(dir, "Edit"), std::vector<std::string>{});
}

}  // namespace
