/*
 * Writes down, before a run replaces its files, what is needed to undo that run: for each file
 * with an undo plan, the hash of the new bytes and, where a target is there, the hash, size and
 * attributes of the old ones. BeginKeptSet hashes the targets as they stand, so it has to run
 * before PlaceFile touches them. The record starts in the state Making; FinishKeptSet turns it to
 * Kept, and DropKeptSet takes the set away again. The list of folders made ties the first to the
 * last: what BeginKeptSet appends is what DropKeptSet can remove.
 */
#include "engine/act/undo_set.h"

#include "common/build_version.h"
#include "common/control_settings.h"
#include "common/undo_record.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/log_file.h"

namespace vt {

namespace {

// Folders are made in the order the plan lists them, parents first, which DropKeptSet relies on
// when it walks the list backwards. Those made before a failure are already in madeFolders, so the
// caller can still remove them.
CSysResult MakeSetFolders(const CKeptSetPlan& set, std::vector<std::string>& madeFolders)
{
    for (size_t i = 0; i < set.folders.size(); ++i) {
        const char* folder = set.folders[i].c_str();
        // A folder that was there already is not added to the list, so an undo of this run leaves
        // it, and its attributes stay as they are.
        if (PathExists(folder))
            continue;
        if (const CSysResult made = MakeFolderAt(folder); !made)
            return made;
        madeFolders.push_back(set.folders[i]);
        // The product never reads it, and no one browsing the disk should take
        // it for the product's: the VtUndo folder is hidden.
        const std::string& path = set.folders[i];
        const size_t last = path.rfind('\\');
        // Only the last part of the path counts: in C:\App\VtUndo the last backslash is at 6 and
        // the comparison starts at 7, while a folder below it is not hidden itself.
        if (last != std::string::npos && path.compare(last + 1, std::string::npos, kUndoFolderName) == 0)
            static_cast<void>(SetAttributesAt(folder, FILE_ATTRIBUTE_HIDDEN));
    }
    return CSysResult();
}

CSysResult HashOf(const std::string& path, Sha256Digest& digest)
{
    DWORD error = 0;
    return HashFileSha256(path.c_str(), &digest, &error) ? CSysResult() : CSysResult::Failed(error);
}

} // namespace

CSysResult BeginKeptSet(const CKeptSetPlan& set, const std::vector<const CFilePlan*>& files,
                        const CRunContext& context, std::vector<std::string>& made)
{
    // The stopped run's record tells what every target held before it.
    if (set.continues)
        return MakeSetFolders(set, made);
    CUndoRecord record;
    record.state = UndoSetState::Making;
    record.key = set.key;
    record.control = context.controlFile;
    record.title = OneLineField(ReadControlTitle(context.control));
    record.letter = ReadControlLetter(context.control, context.rules);
    record.time = LocalTimeStamp();
    const CBuildVersion build = ReadBuildVersion(context.machineRoot, context.rules);
    record.buildVersion = build.read ? OneLineField(build.text) : std::string();
    for (const CFilePlan* file : files) {
        if (file->undo == UndoKeep::None)
            continue;
        CKeptFile kept;
        kept.target = file->target;
        // Its staging copy is made from the source after this, and one that
        // [Hashes] lists is checked against that hash before it is used.
        if (file->hash.status == HashStatus::Listed || file->hash.status == HashStatus::Matches)
            kept.newSha = file->hash.expected;
        else if (const CSysResult hashed = HashOf(file->source, kept.newSha); !hashed)
            return hashed;
        if (file->undo == UndoKeep::Added) {
            kept.how = KeptHow::Added;
        } else {
            kept.how = file->keptBy == KeepBy::SecondName ? KeptHow::SecondName : KeptHow::Copy;
            kept.kept = file->keptAs;
            kept.oldSize = file->targetSize;
            // INVALID_FILE_ATTRIBUTES has every bit set, so masking it would record all three
            // attributes. A read-only target with the archive bit, 0x21, is recorded as 0x01.
            if (file->targetAttributes != INVALID_FILE_ATTRIBUTES)
                kept.oldAttributes = file->targetAttributes & (FILE_ATTRIBUTE_READONLY |
                                                               FILE_ATTRIBUTE_HIDDEN |
                                                               FILE_ATTRIBUTE_SYSTEM);
            if (const CSysResult hashed = HashOf(file->target, kept.oldSha); !hashed)
                return hashed;
        }
        record.files.push_back(kept);
        if (file->folderState == FolderState::WillBeMade)
            record.madeFolders.push_back(file->folder);
    }
    // Made only after every hash has succeeded, so an unreadable file fails the set before
    // anything is created on disk.
    if (const CSysResult folders = MakeSetFolders(set, made); !folders)
        return folders;
    return WriteUndoRecord(set.recordPath, record);
}

void FinishKeptSet(const CKeptSetPlan& set, const CRunContext& context)
{
    if (!context.ntPlatform)
        return;
    // Read back from disk rather than passed along, so that a continued set, whose record this run
    // never built, is finished the same way.
    const CUndoRecordRead read = ReadUndoRecord(set.recordPath);
    if (!read.ok)
        return;
    CUndoRecord record = read.record;
    record.state = UndoSetState::Kept;
    static_cast<void>(WriteUndoRecord(set.recordPath, record));
}

void DropKeptSet(const CKeptSetPlan& set, const std::vector<std::string>& keptFiles,
                 const std::vector<std::string>& folders)
{
    for (const std::string& path : keptFiles)
        static_cast<void>(DeleteFileAt(path.c_str()));
    // A continued set's record belongs to the stopped run and is still needed to undo it, so it
    // stays.
    if (!set.continues) {
        static_cast<void>(DeleteFileAt(set.recordPath.c_str()));
        static_cast<void>(DeleteFileAt(UndoRecordScratch(set.recordPath).c_str()));
    }
    // The deepest first; only a folder this run made goes, and only empty.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        static_cast<void>(RemoveFolderAt(it->c_str()));
}

} // namespace vt
