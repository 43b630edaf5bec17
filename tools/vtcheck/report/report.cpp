#include "tools/vtcheck/report/report.h"

#include "common/exit_codes.h"

namespace vtcheck {

int CCheckReport::ExitCode() const
{
    if (!readable || result == vt::kSomethingFailed)
        return 2;
    return warnings.empty() ? 0 : 1;
}

int CCheckReport::RunExitCode() const
{
    if (!readable || !control.libraryFound)
        return vt::kExitNoControlFile;
    if (result == vt::kAllApplied)
        return restartFlag != 0 ? vt::kExitRestartPending : vt::kExitDone;
    return result == vt::kNothingApplied ? vt::kExitDone : vt::kExitFailed;
}

std::string RunExitCodeText(const CCheckReport& report)
{
    const int code = report.RunExitCode();
    switch (code) {
    case vt::kExitDone: return "0 (done; no restart waits)";
    case vt::kExitRestartPending:
        return "3010 (a restart is needed; 1641 once it is requested and accepted)";
    case vt::kExitNoControlFile:
        return "1619 (" + std::string(report.readable ? "the library cannot be loaded"
                                                      : "the control file cannot be read") +
               ")";
    default: return std::to_string(code) + " (the update fails)";
    }
}

const char* WarningKindName(WarningKind kind)
{
    switch (kind) {
    case WarningKind::NeverRead: return "never-read";
    case WarningKind::NoAvailableVer: return "no-available-ver";
    case WarningKind::OsItem: return "os-item";
    case WarningKind::MacroCase: return "macro-case";
    case WarningKind::ReferenceWithoutMethod: return "reference-without-method";
    case WarningKind::ReferenceLoop: return "reference-loop";
    case WarningKind::UnclosedMacro: return "unclosed-macro";
    case WarningKind::MissingFile: return "missing-file";
    case WarningKind::PathTooLong: return "path-too-long";
    case WarningKind::Wildcard: return "wildcard";
    case WarningKind::SameTarget: return "same-target";
    case WarningKind::Library: return "library";
    case WarningKind::VersionAddChar: return "version-add-char";
    case WarningKind::ValueTooLong: return "value-too-long";
    case WarningKind::NoProductFolder: return "no-product-folder";
    case WarningKind::TargetIsFolder: return "target-is-folder";
    case WarningKind::TargetIsPendingCopy: return "target-is-pending-copy";
    case WarningKind::TargetIsPendingSource: return "target-is-pending-source";
    case WarningKind::TargetIsPendingTarget: return "target-is-pending-target";
    case WarningKind::LogFile: return "log-file";
    case WarningKind::HashFailed: return "hash-failed";
    case WarningKind::HashMissing: return "hash-missing";
    case WarningKind::HashUnused: return "hash-unused";
    case WarningKind::DiskSpace: return "disk-space";
    case WarningKind::UnknownKey: return "unknown-key";
    }
    return "";
}

const char* MechanismName(vt::ReplaceMechanism mechanism)
{
    switch (mechanism) {
    case vt::ReplaceMechanism::MoveNow: return "move-now";
    case vt::ReplaceMechanism::MoveAtRestart: return "move-at-restart";
    case vt::ReplaceMechanism::WininitRename: return "wininit-rename";
    case vt::ReplaceMechanism::DeleteAndMoveNow: return "copy-now";
    }
    return "";
}

const char* FileProblemName(vt::FileProblem problem)
{
    switch (problem) {
    case vt::FileProblem::None: return "none";
    case vt::FileProblem::SourcePathTooLong: return "source-path-too-long";
    case vt::FileProblem::TargetPathTooLong: return "target-path-too-long";
    case vt::FileProblem::Wildcard: return "wildcard";
    case vt::FileProblem::NoStagingName: return "no-staging-name";
    case vt::FileProblem::SourceMissing: return "source-missing";
    case vt::FileProblem::TargetIsFolder: return "target-is-folder";
    case vt::FileProblem::TargetIsPendingCopy: return "target-is-pending-copy";
    case vt::FileProblem::TargetIsPendingSource: return "target-is-pending-source";
    case vt::FileProblem::TargetIsPendingTarget: return "target-is-pending-target";
    case vt::FileProblem::HashMissing: return "hash-missing";
    case vt::FileProblem::HashFailed: return "hash-failed";
    }
    return "";
}

const char* FolderStateName(vt::FolderState state)
{
    switch (state) {
    case vt::FolderState::Present: return "present";
    case vt::FolderState::WillBeMade: return "will-be-made";
    case vt::FolderState::CannotBeMade: return "cannot-be-made";
    }
    return "";
}

const char* HashStatusName(vt::HashStatus status)
{
    switch (status) {
    case vt::HashStatus::Off: return "off";
    case vt::HashStatus::NotListed: return "not-listed";
    case vt::HashStatus::Matches: return "matches";
    case vt::HashStatus::Mismatch: return "mismatch";
    case vt::HashStatus::Unreadable: return "unreadable";
    case vt::HashStatus::Malformed: return "malformed";
    case vt::HashStatus::Conflicting: return "conflicting";
    case vt::HashStatus::Listed: return "listed";
    }
    return "";
}

const char* OutcomeName(vt::SectionOutcome outcome)
{
    switch (outcome) {
    case vt::SectionOutcome::Skipped: return "skipped";
    case vt::SectionOutcome::Applied: return "applied";
    case vt::SectionOutcome::Failed: return "failed";
    }
    return "";
}

} // namespace vtcheck
