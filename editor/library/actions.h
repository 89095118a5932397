// The pieces of the demo actions screen kept beside its handler: renaming
// and deleting the chosen demo, and the delete confirmation page.
#pragma once

// Renames gCurrDemoName to newName (the whole folder moves, extra files
// included; the three demo files take the new name). 1 when done, 0 when the
// screen stays (an alert has told why, or the old folder could not be opened).
int renameCurrentDemo(const char* newName);

// The confirmation page over the greyed window picture, with its two buttons.
void drawDeleteConfirmPage(int width, int height);

// Deletes gCurrDemoName's folder inside the demo folder with everything in
// it, never following a link; a name that is not a valid demo name deletes
// nothing. 1 when the folder is gone.
int deleteCurrentDemo();
// After a delete that failed: an alert naming the demo and what is still in
// its folder.
void reportDemoLeft();
