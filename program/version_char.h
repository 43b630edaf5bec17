// The build-version letter of a fully applied update.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/mbcs.h"

namespace vt {

// Appends letter (the one the control file's VersionAddChar names) to the
// installed product's build version: the "Build Version" key of generations 1
// and 2, else the About file's Release. 1 when written or when there is no
// letter (0); 0 otherwise (the letter already last, nothing to append to, no
// room for it, or a failed write). machineRoot is HKEY_LOCAL_MACHINE except in tests.
int AddVersionChar(char letter, HKEY machineRoot = HKEY_LOCAL_MACHINE,
                   const CCharRules& rules = CCharRules());

// What became of the letter, for the run record.
enum class LetterStamp {
    Stamped,
    NoLetter,           // VersionAddChar names none
    AlreadyLast,        // the build version already ends with it
    NoBuildVersion,     // no build version to append to (or none that can be read)
    NoRoom,             // the build version would be longer than 258 characters
    WriteFailed,
};

// A copy of the About file that the next restart puts in place, and what
// became of the letter on it.
struct CAboutCopy {
    std::string path;
    LetterStamp stamp = LetterStamp::NoLetter;
};

// AddVersionChar, telling why nothing was written. Where the letter goes to the
// About file, the copies of it that an update left for the next restart to put
// in place are stamped too (else the restart would put a file without the
// letter over the stamped one), each only when the staging list at stagingList
// proves it is the copy this updater made; its claim is then written anew, its
// size and time having changed. copies, unless null, receives them.
LetterStamp StampVersionChar(char letter, HKEY machineRoot = HKEY_LOCAL_MACHINE,
                             const CCharRules& rules = CCharRules(),
                             const std::string& stagingList = std::string(),
                             std::vector<CAboutCopy>* copies = nullptr);

// The generation-3 product folder ("ProgramFolder"): its length when it could be
// read, copied into buffer only when shorter than size; 0 when it cannot be read.
int GetProgramFolder(char* buffer, int size, HKEY machineRoot = HKEY_LOCAL_MACHINE);

} // namespace vt
