/*
 * Answers whether an update is already in place on this machine, with a sentence that says why or
 * why not. Detect goes through a fixed row of questions and returns at the first that settles the
 * matter: the finished check report comes first, then the work pending for the restart, the target
 * files and last the build version. Files and build version are judged as they will be after the
 * restart, through one CAfterRestart that both share. The helpers read the build version, compare
 * one target with its source and word the reasons.
 */
#include "tools/vtcheck/detection/detect.h"

#include <vector>

#include "common/about_file.h"
#include "common/about_release.h"
#include "common/product_keys.h"
#include "common/version_letter.h"
#include "engine/decide/after_restart.h"
#include "engine/decide/sweep_plan.h"
#include "engine/restart/pending_work.h"
#include "engine/tell/outcome_text.h"
#include "platform/file_compare.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "tools/vtcheck/detection/update_files.h"

namespace vtcheck {

namespace {

// The negative answer: the run would change something, would fail, or cannot be judged.
CDetection Changes(std::string why) { return CDetection{false, std::move(why)}; }

// Where the letter goes, and the build version there now (after the restart,
// for an About file a restart is to replace).
struct CBuildVersion {
    // False leaves text out of the judgement: WouldStamp then expects no stamp.
    bool read = false;
    std::string text;
    // Names the place in the message: the registry key's path or the About file's.
    std::string where;
    std::string aboutFile;  // when the letter goes to an About file
};

// A registry key that opens settles the place, even when its value cannot be read: the About file
// is not tried then, and aboutFile stays empty. The About file serves when neither key opens.
CBuildVersion ReadBuildVersion(const vt::CRunContext& context, const vt::CAfterRestart& after)
{
    CBuildVersion version;
    char text[vt::kBuildVersionSize];
    const vt::CFirstRegKey key = vt::OpenFirstRegKey(
        context.machineRoot, {vt::kGen1BuildVersionKey, vt::kGen2BuildVersionKey}, KEY_READ);
    if (key.key) {
        version.where = key.subkey;
        version.read = vt::ReadRegText(key.key.Get(), "", text, sizeof text) == vt::RegRead::Ok;
    } else {
        version.aboutFile = vt::LetterAboutFile(context.machineRoot, context.rules);
        version.where = version.aboutFile;
        // Its from is the file that will lie there after the restart, which may be a replacement
        // still waiting under another name.
        const vt::CFileAfterRestart about = after.Of(version.aboutFile);
        // Read as the run's stamp reads it.
        if (!version.aboutFile.empty() && about.present)
            version.text = vt::ReadAboutRelease(about.from);
        // An About file without a Release counts as unread, so no letter is expected on it.
        version.read = !version.text.empty();
        return version;
    }
    if (version.read)
        version.text = text;
    return version;
}

// Whether a stamp of letter would change the build version. One that cannot be
// read, or has no room for it, is left as it is by the run too.
bool WouldStamp(const CBuildVersion& version, char letter, const vt::CCharRules& rules)
{
    // The sum leaves room for the letter and the closing zero: were the size 16, a text of 14
    // characters would still take a letter (15 < 16) and one of 15 would not.
    return letter != '\0' && version.read && !vt::CarriesLetter(version.text.c_str(), letter, rules) &&
           version.text.size() + 1 < vt::kBuildVersionSize;
}

// Names the first cause found, the section's own before those of its files.
std::string WhyItFails(const vt::CSectionPlan& plan)
{
    const std::string section = "[" + plan.section + "] would fail: ";
    if (!plan.unreadable.empty())
        return section + plan.unreadable;
    if (!plan.destinationFound)
        return section + "its destination cannot be found";
    for (const vt::CFilePlan& file : plan.files) {
        if (!file.WillBeTried())
            return section + file.item + ": " + vt::FileProblemText(file);
        if (file.folderState == vt::FolderState::CannotBeMade)
            return section + file.item + ": its folder cannot be made";
    }
    // Reached when none of the causes above fits, so that a failing section still gets a reason.
    return section + "it cannot be carried out";
}

// target, and the file the restart is to put there when that is another.
std::string AfterRestart(const std::string& target, const std::string& installed)
{
    // With a.dll to be replaced by a.tmp this gives "a.dll (after the restart: a.tmp)"; without a
    // replacement, the target alone.
    return target + (installed == target ? "" : " (after the restart: " + installed + ")");
}

// An empty answer means the target holds the update's content; any other is the reason it does
// not.
std::string InPlaceAnswer(const vt::CFilePlan& file, const std::string& installed,
                          const std::string& aboutFile, const vt::CCharRules& rules)
{
    if (!vt::PathExists(installed.c_str()))
        return AfterRestart(file.target, installed) + " is not there";
    // The stamp itself changes this file, so a byte comparison would never find it in place: 4010
    // in the update and 4010a here count as the same. If either file cannot be read here, the
    // plain comparison below decides.
    if (!aboutFile.empty() && vt::SameFile(file.target, aboutFile, rules)) {
        std::string update;
        std::string there;
        if (vt::ReadWholeFile(file.source.c_str(), vt::kAboutMaxSize, update) &&
            vt::ReadWholeFile(installed.c_str(), vt::kAboutMaxSize, there))
            return vt::SameAboutFileButLetters(update, there)
                       ? std::string()
                       : file.target + " differs from " + file.source +
                             " (its Release letters left aside)";
    }
    switch (vt::CompareFileContents(file.source.c_str(), installed.c_str())) {
    case vt::ContentMatch::Same: return std::string();
    case vt::ContentMatch::Differ:
        return AfterRestart(file.target, installed) + " differs from " + file.source;
    // Goes on to the last return: files that cannot be compared are not taken as equal.
    case vt::ContentMatch::Unreadable: break;
    }
    return file.target + " or " + file.source + " cannot be read to be compared";
}

} // namespace

CDetection Detect(const vt::CRunContext& context, const CCheckReport& report)
{
    if (!report.readable)
        return Changes("the control file cannot be read: " + report.error);
    const CUpdateFiles update = FilesOfTheUpdate(report);
    // Asked before the count of applying sections, so that a failure is not told as "nothing to
    // update".
    if (update.failing != nullptr)
        return Changes(WhyItFails(*update.failing));
    // With no section applying the answer is positive, whatever the hashes or the stop below would
    // say.
    if (update.applying == 0)
        return CDetection{true, "nothing to update: no entry section applies to this machine"};
    // A run that would fail is never answered as in place, even if the targets already hold the
    // content.
    if (report.hashesFail)
        return Changes("a source fails its check against [Hashes]: the run would fail");
    if (report.stop != vt::RunStop::None)
        return Changes(vt::RunStopText(report.stop, report.volumes) + ": the run would fail");

    const vt::CPendingWork pending = vt::PendingWorkAfterSweep(context);
    if (!pending.unreadable.empty())
        return Changes("the work pending for the restart cannot be read: " + pending.unreadable);
    const vt::CAfterRestart after(pending, context.rules);
    const char letter = report.control.settings.letter;
    const CBuildVersion version = ReadBuildVersion(context, after);

    const std::vector<const vt::CFilePlan*>& targets = update.files;
    for (const vt::CFilePlan* file : targets) {
        // The comparison uses the file that will be at the target after the restart, so a
        // replacement still pending counts as installed.
        const vt::CFileAfterRestart there = after.Of(file->target);
        if (!there.present)
            return Changes(file->target + " will be gone after the restart");
        const std::string differs = InPlaceAnswer(*file, there.from, version.aboutFile, context.rules);
        if (!differs.empty())
            return Changes(differs);
    }
    // Comes after the files: right content without the update's letter still leaves the run
    // something to do.
    if (WouldStamp(version, letter, context.rules))
        return Changes("the build version " + version.text + " (" + version.where +
                       ") does not carry the letter " + std::string(1, letter));
    std::string line = "the update is in place: " + std::to_string(targets.size()) +
                       (targets.size() == 1 ? " file holds" : " files hold") + " its content";
    if (letter != '\0' && version.read)
        line += ", and the build version " + version.text + " carries its letter " + letter;
    return CDetection{true, line};
}

} // namespace vtcheck
