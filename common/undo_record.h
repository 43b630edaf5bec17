// The record of an undo set: what one update's run kept so that the update can
// be taken back later (Vtrefresh /undo). The set of an update lives under the
// hidden folder VtUndo in the Windows folder: its record is VtUndo\KEY.txt,
// where KEY is the first 16 hex digits of the SHA-256 of the control file's
// bytes, and what a target held is kept as VtUndo\KEY\N_NAME (N a number, NAME
// the target's), or, for a target on another local volume, as
// X:\VtUndo\KEY\N_NAME on that volume: a second name on the same volume costs
// no bytes, and a move back stays on its volume.
// Nothing is ever kept beside a target, where a product that loads every file
// of its folder would find it.
//
// The record is text, one line each, a TAB between fields:
//   Vtrefresh undo set 1
//   state TAB making | kept
//   key TAB 64 hex digits (the control file's SHA-256)
//   control TAB the control file's path at the run
//   title TAB [Control] Title
//   letter TAB the letter VersionAddChar names (empty: none)
//   time TAB YYYY-MM-DD HH:MM:SS, local time
//   build TAB the build version before the run (may be empty)
//   file TAB target TAB how TAB kept TAB old size TAB old SHA-256 TAB new SHA-256
//        [TAB old attributes: read-only 1, hidden 2, system 4, in hex; only when any]
//   folder TAB a folder the run made for a target
//   end TAB the number of file and folder lines
// how is "second" (a second name of the old file), "copy" (a copy of it) or
// "added" (no target was there: kept, old size and old SHA-256 are empty, and
// taking the update back removes the file). "making" is written before the
// first target changes and "kept" once the run is through: a set still
// "making" is what a run stopped part-way left, and every entry of it still
// tells what its target held.
// Each line, the last one too, ends in CR LF, as the staging list's do. A field
// holds any byte but TAB, CR and LF (double-byte text too); letter is one ASCII
// letter or empty, sizes are decimal, and the control file's path, a target, a
// kept file's path (second, copy) and a folder are never empty.
#pragma once

#include <string>
#include <vector>

#include "platform/sha256.h"
#include "platform/system_error.h"

namespace vt {

constexpr const char kUndoFolderName[] = "VtUndo";
// The most of a record that is read: far more lines than any update makes.
constexpr DWORD kUndoRecordMaxSize = 16 * 1024 * 1024;

enum class UndoSetState { Making, Kept };

enum class KeptHow { SecondName, Copy, Added };

struct CKeptFile {
    std::string target;
    KeptHow how = KeptHow::Copy;
    std::string kept;       // empty for Added
    DWORD oldSize = 0;      // 0 for Added
    Sha256Digest oldSha{};  // zeros for Added
    Sha256Digest newSha{};
    // Read-only, hidden and system as the target had them, which taking the
    // update back gives back; 0 for none, and for Added.
    DWORD oldAttributes = 0;
};

struct CUndoRecord {
    UndoSetState state = UndoSetState::Making;
    Sha256Digest key{};
    std::string control;
    std::string title;
    char letter = '\0';
    std::string time;
    std::string buildVersion;
    std::vector<CKeptFile> files;
    std::vector<std::string> madeFolders;  // the deepest last, as they were made
};

struct CUndoRecordRead {
    bool ok = false;
    // When not ok: what is wrong, naming the line ("line 9: the old SHA-256 is
    // not 64 hexadecimal digits", "the record ends before its end line").
    std::string problem;
    CUndoRecord record;
};

// text as a field of one line: each TAB, CR and LF a blank. A Title or a build
// version may hold them, and a record of it must still read back.
std::string OneLineField(std::string text);

// The record's text; ParseUndoRecord gives back the same record.
std::string UndoRecordText(const CUndoRecord& record);

// A record read whole; a damaged or cut one is not ok and names its fault. Lines
// end in CR LF or LF. Every key but file and folder comes once; a field that
// does not parse, a key not known, a line of no key, an end whose count is not
// the lines before it, or any line after the end, damages the record. A last
// line with no line end is one a stop cut ("end TAB 1" of "end TAB 12").
CUndoRecordRead ParseUndoRecord(const std::string& text);

// The first 16 hex digits of key: the name of a set's record and folder.
std::string UndoSetName(const Sha256Digest& key);

// windowsDir\VtUndo, windowsDir\VtUndo\NAME.txt and windowsDir\VtUndo\NAME;
// empty when windowsDir is. A windowsDir ending in '\' (in the system's code
// page: never a trail byte) gets no second one.
std::string UndoFolderIn(const std::string& windowsDir);
std::string UndoRecordPath(const std::string& windowsDir, const Sha256Digest& key);
std::string UndoSetFolder(const std::string& windowsDir, const Sha256Digest& key);

// The file a record is written into before it takes the record's name: one a
// stop left is removed with its set.
std::string UndoRecordScratch(const std::string& recordPath);

// Writes the record whole or not at all: into a file beside it (path.new), then
// moved over it, so that a stop between leaves the record it had. Where the
// system moves no file over another (Windows 95, 98, Me) the old record goes
// only once the new one is whole, and should the move then fail the new one
// stays as path.new. A record whose text would not read back as a record (a
// field holding a TAB or a line end, a letter that is none) is refused with
// ERROR_INVALID_DATA, the file there untouched. On any other failure path.new
// is removed and the record there stays as it was.
[[nodiscard]] CSysResult WriteUndoRecord(const std::string& path, const CUndoRecord& record);

// The record at path; not ok, problem naming the system's error, when it cannot be read.
CUndoRecordRead ReadUndoRecord(const std::string& path);

} // namespace vt
