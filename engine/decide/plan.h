// What an entry section will do on this machine, decided before anything is
// done. The executor carries out exactly these decisions; Vtcheck and the run
// record tell them in words.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "engine/control/entry_section.h"
#include "engine/decide/destination_trace.h"
#include "engine/decide/sweep_plan.h"
#include "engine/run_tally.h"
#include "platform/files.h"
#include "platform/sha256.h"

namespace vt {

enum class ReplaceMechanism {
    MoveNow,        // the staging copy is moved over the target at once
    MoveAtRestart,  // a move registered for the next restart
    WininitRename,  // a [Rename] line of Wininit.ini, carried out at the next restart
    // Where no file can be moved over another (Windows 95, 98, Me): the target
    // is deleted and the staging copy moved in at once, the old file kept
    // first with a [Rename] line that brings it back should the run stop between.
    DeleteAndMoveNow,
};

// The staging copy takes the target's place only at the next restart: until
// then the old file stays, and the copy waits beside it under its claim.
inline bool WaitsForRestart(ReplaceMechanism mechanism)
{
    switch (mechanism) {
    case ReplaceMechanism::MoveAtRestart:
    case ReplaceMechanism::WininitRename: return true;
    case ReplaceMechanism::MoveNow:
    case ReplaceMechanism::DeleteAndMoveNow: return false;
    }
    return false;
}

// Why a file fails before anything is done for it.
enum class FileProblem {
    None,
    SourcePathTooLong,
    TargetPathTooLong,
    Wildcard,        // in the file name: existence tests would match other files
    NoStagingName,
    SourceMissing,
    TargetIsFolder,  // a folder has the target's name: it is never replaced
    // The target is a copy an earlier run made for the next restart to move:
    // replaced, the restart would move the wrong file.
    TargetIsPendingCopy,
    // Work pending for the next restart (another installer's, or an earlier
    // update's) moves or deletes the target: replaced, the product's new file
    // would be carried over another or taken away.
    TargetIsPendingSource,
    // Work pending for the next restart whose source is no claimed staging copy
    // of this updater's (another installer's, or what a target held that a
    // failed run left for the restart to put back) moves a file onto the
    // target: replaced now, the restart would put that file back over the new one.
    TargetIsPendingTarget,
    HashMissing,     // RequireHashes is set and [Hashes] names no hash for it
    HashFailed,      // its source fails the check against [Hashes]
};

// How a file's source stands against [Hashes].
enum class HashStatus {
    Off,         // the control file checks no hashes: copied as it always was
    NotListed,   // [Hashes] gives it no hash: copied unchecked, unless hashes are required
    Matches,     // its source has the hash [Hashes] gives
    Mismatch,    // its source has another hash
    Unreadable,  // its source cannot be read to be hashed
    Malformed,   // the value [Hashes] gives is not 64 hexadecimal digits
    Conflicting, // [Hashes] names it more than once, with different values
    // [Hashes] gives it a hash, which the run checks its staging copy against:
    // a run reads each source once, to copy it.
    Listed,
};

struct CSourceHash {
    HashStatus status = HashStatus::Off;
    std::string listed;   // the value [Hashes] gives, as written
    Sha256Digest expected{};  // when listed is 64 hexadecimal digits
    Sha256Digest actual{};    // when the source was read
    DWORD error = 0;          // why the source could not be read

    // The source may be copied only after the whole run has been checked.
    bool Failed() const
    {
        return status == HashStatus::Mismatch || status == HashStatus::Unreadable ||
               status == HashStatus::Malformed || status == HashStatus::Conflicting;
    }
};

// The destination folder as the copy will find it.
enum class FolderState {
    Present,
    WillBeMade,    // its parent is there, and it is made one level deep before the copy
    CannotBeMade,  // its parent is missing, or a file has its name: the copy fails
};

// How what a target replaced now holds is kept until the run ends.
enum class KeepBy {
    Nothing,     // nothing is there, or the target waits for the restart
    // A second name for the same file; a copy where the volume has none, or a
    // program holds the target (the second name, held too, could not be
    // removed again), so the room a copy takes is counted for it all the same.
    SecondName,
    Copy,
};

// What an undo set keeps of a file, so that the update can be taken back.
enum class UndoKeep {
    None,   // nothing: the run keeps no undo set, or a file before it in the run has the target
    Kept,   // what the target held stays under keptAs, in the undo set, past the run
    Added,  // no target was there: taking the update back removes the file
};

struct CFilePlan {
    std::string item;     // as the File list gives it
    std::string folder;   // the destination folder
    std::string source;
    std::string target;
    std::string staging;  // the free name it takes
    // A target replaced now (MoveNow, DeleteAndMoveNow) that is there: the free
    // name what it holds is kept under until the run ends, to be put back
    // should a later step of the run fail.
    std::string keptAs;
    KeepBy keptBy = KeepBy::Nothing;
    bool sourceFound = false;
    DWORD sourceSize = 0;
    DWORD sourceAttributes = INVALID_FILE_ATTRIBUTES;
    bool targetFound = false;
    DWORD targetAttributes = INVALID_FILE_ATTRIBUTES;  // as they are before the run
    // What the target holds when this file reaches it (low 32 bits): the disk
    // now, or what an earlier file of the run puts there; 0 when it will be made.
    DWORD targetSize = 0;
    // Size and last-write time as the plan saw them, the target's on the disk
    // as planned, which the claims of the copies take (a copy keeps both):
    // known from the folders' listings, so that claiming a file costs no call
    // of its own.
    CFileStamp sourceStamp;
    CFileStamp targetStamp;
    ReplaceMechanism mechanism = ReplaceMechanism::MoveNow;
    // Why the file fails before anything is done for it; None when it can be tried.
    FileProblem problem = FileProblem::None;
    // TargetIsPendingSource: the first work pending for the restart that moves
    // or deletes the target; TargetIsPendingTarget: the first that moves
    // another file onto it.
    CPendingMovePair pendingWork;
    // Not a problem the library stops at: the copy is tried and fails.
    FolderState folderState = FolderState::Present;
    // A later file of the run names the same target (MarkReplacedAgain): its
    // section and item, [2] "B\f01.dll". The target ends with that file; this
    // one's copy is made and put in place all the same, and goes again.
    std::string replacedBy;
    // What the run's undo set keeps of it. Kept: keptAs is in the set (never
    // beside the target), made by keptBy for every mechanism, the restart's too,
    // and it stays when the run is through.
    UndoKeep undo = UndoKeep::None;
    // Its source against [Hashes]; a copy beside the target of a source that
    // matches is checked against the same hash before it is used.
    CSourceHash hash;

    // Nothing known stops the copy from being tried.
    bool WillBeTried() const { return problem == FileProblem::None; }
};

struct CSectionPlan {
    std::string section;
    CEntrySection entry;  // the section as it was read
    // A value of the section that does not fit its buffer, in words: the section
    // fails without being checked, since a cut list could match what its author
    // never wrote. Empty when every value was read whole.
    std::string unreadable;
    // The three checks passed: the section applies to this machine.
    bool applies = false;
    // When it does not: the reason the first failed check gives.
    std::string whySkipped;
    bool destinationFound = false;
    std::string destination;
    // Where the files really land: the destination, or on 64-bit Windows the
    // 32-bit system folder that a destination in the system folder leads to.
    // Every path of the files' plans is in it.
    std::string landingFolder;
    // How the destination was found: each registry read and each replaced reference.
    CDestinationTrace destinationTrace;
    std::vector<CFilePlan> files;

    // Read whole, applies here and found its destination: its files are tried.
    bool FilesWillBeTried() const { return unreadable.empty() && applies && destinationFound; }

    // Nothing known now stops the section from being applied.
    bool CanSucceed() const
    {
        if (!FilesWillBeTried())
            return false;
        for (const CFilePlan& file : files) {
            if (!file.WillBeTried() || file.folderState == FolderState::CannotBeMade)
                return false;
        }
        return true;
    }

    // What applying the section would come to, as far as is known now.
    SectionOutcome Outcome() const
    {
        if (!unreadable.empty())
            return SectionOutcome::Failed;
        if (!applies)
            return SectionOutcome::Skipped;
        return CanSucceed() ? SectionOutcome::Applied : SectionOutcome::Failed;
    }
};

} // namespace vt
