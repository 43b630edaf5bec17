#include "program/version_char.h"

#include <cstring>

#include "common/about_file.h"
#include "common/about_release.h"
#include "common/product_folder.h"
#include "common/product_keys.h"
#include "common/staging_claims.h"
#include "common/version_letter.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace vt {

namespace {

constexpr DWORD kVersionSize = kBuildVersionSize;

// Appends letter to version unless it is already its last character or there is
// no room for it in a buffer of kVersionSize.
LetterStamp AppendLetter(char* version, char letter, const CCharRules& rules)
{
    if (rules.EndsWith(version, letter))
        return LetterStamp::AlreadyLast;
    const char add[2] = {letter, '\0'};
    return AppendText(version, kVersionSize, add) ? LetterStamp::Stamped : LetterStamp::NoRoom;
}

// The letter appended to an About file's Release, and not a byte else changed:
// the profile functions would write the file anew in their own form (blanks,
// quotes, line ends), and detection could then never find the update's own
// About file in place again.
LetterStamp StampAboutFile(const char* path, char letter, const CCharRules& rules)
{
    // The 95 family's profile cache may hold a write not yet on the disk.
    FlushProfile(path);
    std::string text;
    if (!ReadWholeFile(path, kAboutMaxSize, text))
        return LetterStamp::NoBuildVersion;
    size_t at = 0;
    switch (StampRelease(text, letter, rules, &at)) {
    case ReleaseStamp::NoRelease: return LetterStamp::NoBuildVersion;
    case ReleaseStamp::AlreadyLast: return LetterStamp::AlreadyLast;
    case ReleaseStamp::NoRoom: return LetterStamp::NoRoom;
    case ReleaseStamp::Stamped: break;
    }
    // Only the bytes from the letter on are written; the file keeps its name,
    // its attributes and its rights.
    return WriteFileFrom(path, text, at) ? LetterStamp::Stamped : LetterStamp::WriteFailed;
}

// The letter taken off the About file's Release as StampAboutFile put it on:
// the bytes before it stay as they are, and the file is one byte shorter.
LetterStamp UnstampAboutFile(const char* path, char letter, const CCharRules& rules)
{
    // The 95 family's profile cache may hold a write not yet on the disk.
    FlushProfile(path);
    std::string text;
    if (!ReadWholeFile(path, kAboutMaxSize, text))
        return LetterStamp::NoBuildVersion;
    size_t from = 0;
    switch (UnstampRelease(text, letter, rules, &from)) {
    case ReleaseUnstamp::NoRelease: return LetterStamp::NoBuildVersion;
    case ReleaseUnstamp::NotStamped: return LetterStamp::NotLast;
    case ReleaseUnstamp::Unstamped: break;
    }
    // WriteFileFrom cuts the file to its new length first: the last byte goes.
    return WriteFileFrom(path, text, from) ? LetterStamp::TakenOff : LetterStamp::WriteFailed;
}

std::vector<CAboutCopy> StampAboutCopies(const std::string& aboutFile, char letter,
                                         const std::string& stagingList, const CCharRules& rules)
{
    std::vector<CAboutCopy> copies;
    std::string text;
    if (stagingList.empty() || !ReadWholeFile(stagingList.c_str(), kStagingListMaxSize, text))
        return copies;
    for (const CStagingClaim& claim : ParseStagingList(text, rules).claims) {
        CFileStamp found;
        if (!SameFile(claim.target, aboutFile, rules) ||
            !ReadFileStamp(claim.path.c_str(), found) || !AnswersToClaim(claim, found, rules))
            continue;
        CAboutCopy copy;
        copy.path = claim.path;
        copy.stamp = StampAboutFile(claim.path.c_str(), letter, rules);
        if (copy.stamp == LetterStamp::Stamped) {
            // The 95 family's profile cache holds the write until told.
            FlushProfile(claim.path.c_str());
            CStagingClaim fresh = claim;
            // A claim not brought up to date errs on the safe side: the stamped
            // copy no longer answers to it, so no sweep removes it; the
            // restart still moves it over the About file.
            if (ReadFileStamp(claim.path.c_str(), fresh.stamp))
                static_cast<void>(AppendToFile(
                    stagingList.c_str(), (WithdrawalLine(claim.path) + ClaimLine(fresh)).c_str()));
        }
        copies.push_back(copy);
    }
    return copies;
}

} // namespace

LetterStamp StampVersionChar(char letter, HKEY machineRoot, const CCharRules& rules,
                             const std::string& stagingList, std::vector<CAboutCopy>* copies)
{
    if (letter == '\0')
        return LetterStamp::NoLetter;

    char version[kVersionSize];
    CFirstRegKey buildVersion = OpenFirstRegKey(
        machineRoot, {kGen1BuildVersionKey, kGen2BuildVersionKey}, KEY_ALL_ACCESS);
    if (const CRegKey& key = buildVersion.key) {
        // A key that opens is the only place tried, even when it cannot be written.
        if (ReadRegText(key.Get(), "", version, sizeof version) != RegRead::Ok)
            return LetterStamp::NoBuildVersion;
        const LetterStamp appended = AppendLetter(version, letter, rules);
        if (appended != LetterStamp::Stamped)
            return appended;
        return WriteRegDefaultText(key.Get(), version) ? LetterStamp::Stamped
                                                       : LetterStamp::WriteFailed;
    }

    // Without a folder that can be read, or with one too long for the file name,
    // nothing is read or written.
    const std::string path = LetterAboutFile(machineRoot, rules);
    if (path.empty())
        return LetterStamp::NoBuildVersion;
    const LetterStamp stamp = StampAboutFile(path.c_str(), letter, rules);
    if (copies != nullptr && (stamp == LetterStamp::Stamped || stamp == LetterStamp::AlreadyLast))
        *copies = StampAboutCopies(path, letter, stagingList, rules);
    return stamp;
}

LetterStamp UnstampVersionChar(char letter, HKEY machineRoot, const CCharRules& rules)
{
    if (letter == '\0')
        return LetterStamp::NoLetter;

    CFirstRegKey buildVersion = OpenFirstRegKey(
        machineRoot, {kGen1BuildVersionKey, kGen2BuildVersionKey}, KEY_ALL_ACCESS);
    if (const CRegKey& key = buildVersion.key) {
        // The key the stamp would use is the only place tried, as for the stamp.
        char version[kVersionSize];
        if (ReadRegText(key.Get(), "", version, sizeof version) != RegRead::Ok)
            return LetterStamp::NoBuildVersion;
        if (!rules.EndsWith(version, letter))
            return LetterStamp::NotLast;
        version[std::strlen(version) - 1] = '\0';
        return WriteRegDefaultText(key.Get(), version) ? LetterStamp::TakenOff
                                                       : LetterStamp::WriteFailed;
    }

    const std::string path = LetterAboutFile(machineRoot, rules);
    if (path.empty())
        return LetterStamp::NoBuildVersion;
    return UnstampAboutFile(path.c_str(), letter, rules);
}

} // namespace vt
