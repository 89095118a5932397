// The working folder's lock: one editor at a time on a folder, so that the
// start-up clean-up of one never removes what another is writing.
#pragma once

// The file of the working folder that carries the lock. It is made on the
// first start and kept: every editor on the folder locks the same file.
extern const char kWorkingFolderLockName[];

// The ways the lock may be taken: flock, or an fcntl write lock of the
// whole file where a file system keeps no flock locks.
enum { FOLDER_LOCK_FLOCK = 1, FOLDER_LOCK_FCNTL = 2, FOLDER_LOCK_ANY = 3 };

// Takes the advisory lock of folder for the life of the process: 1 when this
// process holds it (taken now or by an earlier call), 0 when another process
// holds it, -1 when it cannot be taken at all (the lock file does not open,
// or its file system keeps no locks).
int editorLockWorkingFolder(const char* folder);

// The same with only the given ways tried (FOLDER_LOCK_...), flock first.
int editorLockWorkingFolderBy(const char* folder, int ways);

// The descriptor that holds the lock, -1 when this process holds none.
int editorWorkingFolderLockDescriptor();
