// The pieces of the demo actions screen kept beside its handler: renaming
// and deleting the chosen demo, and the delete confirmation page.
#pragma once

// Renames gCurrDemoName to newName (the whole folder moves, extra files
// included; the three demo files take the new name). 1 when done, 0 when the
// screen stays (an alert has told why, also when the files could not be put
// back, or the old folder could not be opened).
int renameCurrentDemo(const char* newName);

// The confirmation page over the greyed window picture, with its two buttons.
void drawDeleteConfirmPage(int width, int height);

// Deletes gCurrDemoName's folder inside the demo folder with everything in
// it, never following a link; a name that is not a valid demo name deletes
// nothing. The folder is first moved aside in one rename to a name the
// start-up clean-up removes, so no end of the editor leaves half a demo under
// its name. 1 when the folder is gone; when something stays it stays aside
// (the next start-up removes it), or, when nothing could be removed, the
// demo goes back under its name.
int deleteCurrentDemo();
// After a delete that failed: an alert naming the demo and what is still in
// the folder where the delete left it.
void reportDemoLeft();
