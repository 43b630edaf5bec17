// What an entry section would do on this machine, decided before anything is
// done. The library acts on these decisions; a diagnosis reads them.
#pragma once

#include <windows.h>

#include <vector>

#include "engine/run_tally.h"
#include "platform/app.h"

namespace vt {

enum class ReplaceMechanism {
    MoveNow,        // the staging copy is moved over the target at once
    MoveAtRestart,  // a move registered for the next restart
    WininitRename,  // a [Rename] line of Wininit.ini, carried out at the next restart
    CopyNow,        // copied over the target at once, then deleted
};

// Why a file fails before anything is done for it.
enum class FileProblem {
    None,
    SourcePathTooLong,
    TargetPathTooLong,
    Wildcard,        // in the file name: existence tests would match other files
    NoStagingName,
    SourceMissing,
};

inline const char* FileProblemText(FileProblem problem)
{
    switch (problem) {
    case FileProblem::None: return "";
    case FileProblem::SourcePathTooLong:
        return "the source path would be longer than 259 characters";
    case FileProblem::TargetPathTooLong:
        return "the target path would be longer than 259 characters";
    case FileProblem::Wildcard: return "the file name holds a wildcard character";
    case FileProblem::NoStagingName:
        return "no free staging name: 0_ to 1023_ are taken, or the path would be longer than "
               "259 characters";
    case FileProblem::SourceMissing: return "the source file is missing";
    }
    return "";
}

// The destination folder as the copy will find it.
enum class FolderState {
    Present,
    WillBeMade,    // its parent is there, and it is made one level deep before the copy
    CannotBeMade,  // its parent is missing, or a file has its name: the copy fails
};

struct CFilePlan {
    CString item;     // as the File list gives it
    CString folder;   // the destination folder
    CString source;
    CString target;
    CString staging;  // the free name it would take now
    bool sourceFound = false;
    DWORD sourceSize = 0;
    bool targetFound = false;
    ReplaceMechanism mechanism = ReplaceMechanism::MoveNow;
    // Why the file fails before anything is done for it; empty when it can be tried.
    CString problem;
    FileProblem problemKind = FileProblem::None;
    // Not a problem the library stops at: the copy is tried and fails.
    FolderState folderState = FolderState::Present;

    void SetProblem(FileProblem kind)
    {
        problemKind = kind;
        problem = FileProblemText(kind);
    }
};

struct CSectionPlan {
    CString section;
    // The three checks passed: the section applies to this machine.
    bool fits = false;
    // When it does not: the reason the first failed check gives.
    CString whySkipped;
    bool destinationFound = false;
    CString destination;
    // How the destination was found: each registry read and each replaced reference.
    CStringArray destinationNotes;
    std::vector<CFilePlan> files;

    // Nothing known now stops the section from being applied.
    bool CanSucceed() const
    {
        if (!fits || !destinationFound)
            return false;
        for (const CFilePlan& file : files) {
            if (!file.problem.empty() || file.folderState == FolderState::CannotBeMade)
                return false;
        }
        return true;
    }

    // What applying the section would come to, as far as is known now.
    SectionOutcome Outcome() const
    {
        if (!fits)
            return SectionOutcome::Skipped;
        return CanSucceed() ? SectionOutcome::Applied : SectionOutcome::Failed;
    }
};

} // namespace vt
