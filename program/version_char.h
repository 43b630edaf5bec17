// The build-version letter of a fully applied update, and of one taken back.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/mbcs.h"

namespace vt {

// What became of the letter, for the run record.
enum class LetterStamp {
    Stamped,
    NoLetter,           // VersionAddChar names none
    AlreadyLast,        // the build version already ends with it
    NoBuildVersion,     // no build version to append to (or none that can be read)
    NoRoom,             // the build version would be longer than 258 characters
    WriteFailed,
    TakenOff,           // taken off the end of the build version
    NotLast,            // the build version does not end with it: nothing to take off
    NotStampedByIt,     // the build version ended with it before the update: it stays
};

// A copy of the About file that the next restart puts in place, and what
// became of the letter on it.
struct CAboutCopy {
    std::string path;
    LetterStamp stamp = LetterStamp::NoLetter;
};

// Appends letter (the one the control file's VersionAddChar names; 0 for none)
// to the installed product's build version: the "Build Version" key of
// generations 1 and 2, else the About file's Release; and tells what became of
// it. machineRoot is HKEY_LOCAL_MACHINE except in tests. Where the letter goes to the
// About file, the copies of it that an update left for the next restart to put
// in place are stamped too (else the restart would put a file without the
// letter over the stamped one), each only when the staging list at stagingList
// proves it is the copy this updater made; its claim is then written anew, its
// size and time having changed. copies, unless null, receives them.
LetterStamp StampVersionChar(char letter, HKEY machineRoot = HKEY_LOCAL_MACHINE,
                             const CCharRules& rules = CCharRules(),
                             const std::string& stagingList = std::string(),
                             std::vector<CAboutCopy>* copies = nullptr);

// Takes letter off the end of the installed product's build version, from the
// one place StampVersionChar puts it, and tells what became of it: TakenOff,
// NotLast (another update's letter follows it, or it was never stamped),
// NoLetter, NoBuildVersion or WriteFailed. The About file's copies that the
// next restart puts in place are left as they are: a restart that puts back
// what an update replaced puts the About file back too.
[[nodiscard]] LetterStamp UnstampVersionChar(char letter, HKEY machineRoot = HKEY_LOCAL_MACHINE,
                                             const CCharRules& rules = CCharRules());

} // namespace vt
