// The working folder's lock: one editor at a time on a folder, so that the
// start-up clean-up of one never removes what another is writing.
#pragma once

// Takes the advisory lock of folder for the life of the process: 1 when this
// process holds it (taken now or by an earlier call), 0 when another process
// holds it, -1 when it cannot be taken at all (the folder does not open, or
// its file system keeps no locks).
int editorLockWorkingFolder(const char* folder);

// The descriptor that holds the lock, -1 when this process holds none.
int editorWorkingFolderLockDescriptor();
