// The files the run record is never written into: the update's own files,
// which a LogFile naming one of them would change under the run. The program
// and the library each keep the record out of them; Vtcheck warns of them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/control_reader.h"
#include "common/staging_claims.h"
#include "platform/files.h"
#include "platform/mbcs.h"

namespace vt {

class CRecordGuard {
public:
    explicit CRecordGuard(const CCharRules& rules) : m_rules(rules) {}

    // path, in words what it is ("the control file"); an empty path is no file.
    void Forbid(const std::string& path, const std::string& what);

    // What the record at path would be written into, in words; empty when it
    // may be written (or path is empty).
    std::string Forbids(const std::string& path) const;

private:
    struct CFile {
        std::string path;
        std::string what;
    };
    CCharRules m_rules;
    std::vector<CFile> m_files;
};

// The update's files known before any section is decided: the control file
// control reads (by a full path); the program that reads it (programPath, and the program the
// control file's name belongs to: Name.exe for Name.ini); libraryFile, the file
// its DllName loads, as whoever asks knows it (empty: none); each File item of
// every entry section joined with the control file's folder; the About file in
// the product folder registered under machineRoot; and Wininit.ini and the
// staging list in windowsDir (none when it is empty). The targets are added by
// the library once it has planned.
CRecordGuard UpdateFilesGuard(const CControlReader& control, const std::string& programPath,
                              const std::string& libraryFile, const std::string& windowsDir,
                              HKEY machineRoot, const CCharRules& rules);

} // namespace vt
