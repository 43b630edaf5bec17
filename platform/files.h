// File-system queries used by both binaries.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/mbcs.h"

namespace vt {

// True when a directory search for path finds an entry (file or folder).
// False for a null or empty path.
bool PathExists(const char* path);

// What a file's directory entry says of it: enough to tell a copy this updater
// made from another file that later took its name.
struct CFileStamp {
    ULONGLONG size = 0;
    ULONGLONG lastWrite = 0;  // FILETIME units
};

// The stamp of the file a search found; zeros for a folder.
CFileStamp StampOfFound(const WIN32_FIND_DATAA& data);

// The stamp of the file at path. False when nothing is there, a folder is, or
// the path holds a wildcard (a search would then answer for another file).
bool ReadFileStamp(const char* path, CFileStamp& stamp);

// The whole of a file of at most maxSize bytes into text. False (text empty)
// when it cannot be opened or read, or is larger.
bool ReadWholeFile(const char* path, DWORD maxSize, std::string& text);

// Moves the file's pointer to offset bytes from its start; false when it cannot.
bool SeekFileTo(HANDLE file, ULONGLONG offset);

// At most size bytes of the file at path from offset on into bytes (fewer at
// its end). False when it cannot be opened, or read from there.
bool ReadBytesAt(const char* path, ULONGLONG offset, DWORD size, std::string& bytes);

// Writes size bytes of data at the end of path (made when absent); with flush,
// makes them reach the disk before it returns. False when the file cannot be
// opened or not all of it was written.
[[nodiscard]] bool AppendToEnd(const char* path, const char* data, DWORD size, bool flush);

// The full path of path (relative parts, '/', '.' and '..' resolved by the
// system); empty when it cannot be had or would be 260 characters or more.
std::string FullPath(const std::string& path);

// The short (8.3) form of an existing file's path; empty when it cannot be had.
std::string ShortPath(const std::string& path);

// The one spelling of a folder that plans, records and the system's lists are
// compared in: full (relative parts, '/', '.' and '..' resolved), each run of
// separators one '\\', and no '\\' at the end but a drive's own ("C:\\"). A
// folder whose full form cannot be had (too long) keeps its own spelling, its
// separators made one, so that a later length check still sees all of it.
std::string NormalFolder(const std::string& folder, const CCharRules& rules);

// Whether a and b name one file: their full paths equal without regard to case,
// or, where both exist, their short (8.3) forms equal (Wininit.ini and some
// installers store short forms). Many paths against one another: CFileSet.
bool SameFile(const std::string& a, const std::string& b, const CCharRules& rules);

// Whether a and b are two names of one file, both there: the same volume and
// the same file on it, as a second name (a hard link) and its file are.
bool SameFileObject(const std::string& a, const std::string& b);

// Whether path is folder itself or lies anywhere below it, each folder above
// path compared with folder as SameFile compares them.
bool IsInFolder(const std::string& path, const std::string& folder, const CCharRules& rules);

// Writes text's bytes from offset from on over the file at path, which holds
// text's bytes before from already. The file takes text's length before any
// byte is written: a longer one is cut, and one that grows does so before
// anything is overwritten, so that a full disk leaves it as it was. It must
// exist and be writable (a read-only file is not); false when not all of it
// could be written.
[[nodiscard]] bool WriteFileFrom(const char* path, const std::string& text, size_t from);

// Makes folder and every missing folder above it; true when it is a folder
// afterwards. Nothing above a drive's root or a network share is made.
[[nodiscard]] bool MakeFolderPath(const std::string& folder, const CCharRules& rules);

// The full path of a module's file (null: the process's program). False, with an
// empty buffer, when it cannot be had or does not fit.
bool GetModulePath(HMODULE module, char* buffer, DWORD size);

// Another program holds the file so that it cannot be replaced now: on the NT
// family, a handle that does not share deletion (a running program's image
// among them); elsewhere, any handle at all. A file that is not there, or
// cannot be asked for another reason, is not held.
bool HeldByAnother(const char* path, bool ntPlatform);

} // namespace vt
