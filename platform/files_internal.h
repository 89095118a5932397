// The hooks through which the shared folder delete and file copy reach the
// system: opening a folder's listing, telling folders from links, removing
// entries, and 64-bit positions in an open file. Each binding's files
// service provides them (prefix palsys_). The listing itself is read with
// the C runtime's readdir and closedir, which both systems have.
#pragma once

#include <dirent.h>

#include <cstdint>
#include <cstdio>

// Opens the listing of a folder, never through a link named as the folder;
// null when it cannot be opened.
DIR* palsys_OpenFolder(const char* path);

// A folder itself, not a link to one: the walk goes down into it.
bool palsys_IsRealFolder(const char* path);
// Removes one entry of a folder being emptied; a link goes itself, never
// what it points to, and an empty folder goes too.
bool palsys_RemoveEntry(const char* path);
// Removes an empty folder.
bool palsys_RemoveFolder(const char* path);
// A link that the system lets stand for the folder named for deletion (a
// Windows junction or folder link): the delete removes the link alone.
bool palsys_IsFolderStandIn(const char* path);

// Both paths name one existing file (the same path, a link, another spelling
// of it): a copy between them would empty the file before reading it.
bool palsys_SameFile(const char* a, const char* b);

// fseek and ftell with 64-bit offsets, for files beyond 2 GB.
int palsys_FileSeek(FILE* file, int64_t offset, int whence);
int64_t palsys_FileTell(FILE* file);
