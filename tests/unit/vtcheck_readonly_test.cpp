/*
 * Takes a snapshot of files and registry values, runs the check, takes a second one and expects
 * the two maps to be equal. The folder walker and the registry walker fill the same map, and each
 * source has its own prefix so that entries stay apart. The report is looked at before the second
 * snapshot, so the test cannot pass merely because the check found no work.
 */
#include <gtest/gtest.h>
#include <map>
#include <string>

#include "platform/handles.h"
#include "platform/registry.h"
#include "tests/unit/vtcheck_fixture.h"

namespace {

using Snapshot = std::map<std::string, std::string>;

// Calls itself for each folder, growing the prefix as it goes down, so keys stay relative to the
// starting folder. A folder that cannot be listed adds nothing.
void AddFolder(const std::string& folder, const std::string& prefix, Snapshot& out)
{
    WIN32_FIND_DATAA data;
    vt::CFindHandle find(FindFirstFileA((folder + "\\*").c_str(), &data));
    if (!find)
        return;
    do {
        const std::string name = data.cFileName;
        // Following these two entries would walk the same folder or its parent again without end.
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The folder gets an entry of its own, so a new empty one shows up too: "product\new\"
            // would be a difference even with no file in it.
            out[prefix + name + "\\"] = "folder";
            AddFolder(path, prefix + name + "\\", out);
        } else {
            out[prefix + name] = std::to_string(data.dwFileAttributes) + ":" + vt_test::ReadFile(path);
        }
    } while (FindNextFileA(find.Get(), &data));
}

void AddKey(HKEY key, const std::string& prefix, Snapshot& out)
{
    for (DWORD i = 0;; ++i) {
        char name[256];
        // Both sizes are set again on each turn because RegEnumValueA overwrites them with the
        // lengths it found.
        DWORD nameSize = sizeof name;
        BYTE data[1024];
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        // Built with the length, so data after a zero byte is compared as well.
        out[prefix + "=" + name] = std::to_string(type) + ":" +
                                   std::string(reinterpret_cast<char*>(data), dataSize);
    }
    const DWORD count = vt::CountRegSubkeys(key);
    for (DWORD i = 0; i < count; ++i) {
        char name[256];
        if (!vt::EnumRegSubkey(key, i, name, sizeof name))
            continue;
        if (vt::CRegKey sub = vt::OpenRegKey(key, name, KEY_READ))
            AddKey(sub.Get(), prefix + "\\" + name, out);
    }
}

// Everything a run could touch: the update, the product, the restart renames
// of both platforms and the registry the library reads as the machine's.
Snapshot Take(const vt_test::CheckFixture& f, const std::string& windowsDir)
{
    Snapshot s;
    AddFolder(f.dir.Path(), "update\\", s);
    AddFolder(f.product.Path(), "product\\", s);
    AddKey(f.Root(), "machine", s);
    // This file lies in the real Windows folder, not in the fixture.
    s["wininit"] = vt_test::ReadFile(windowsDir + "\\Wininit.ini");
    if (vt::CRegKey session = vt::OpenRegKey(HKEY_LOCAL_MACHINE,
                                             "System\\CurrentControlSet\\Control\\Session Manager",
                                             KEY_READ)) {
        char pending[8192] = {};
        vt::ReadRegText(session.Get(), "PendingFileRenameOperations", pending, sizeof pending);
        s["pending"] = pending;
    }
    return s;
}

TEST(VtcheckReadOnlyTest, CheckingChangesNothingWhateverTheRunWouldDo)
{
    struct Case { const char* what; int winVer; bool nt; int reboot; vt::ReplaceMechanism way; };
    // The platform and Reboot together pick the mechanism, so the four cases cover each pairing
    // once.
    const Case cases[] = {
        {"XP, at restart", 0x13, true, 1, vt::ReplaceMechanism::MoveAtRestart},
        {"XP, now", 0x13, true, 0, vt::ReplaceMechanism::MoveNow},
        {"98, at restart", 0x02, false, 1, vt::ReplaceMechanism::WininitRename},
        {"98, now", 0x02, false, 0, vt::ReplaceMechanism::DeleteAndMoveNow},
    };
    char windowsDir[MAX_PATH];
    ASSERT_NE(0u, GetWindowsDirectoryA(windowsDir, sizeof windowsDir));
    for (const Case& c : cases) {
        vt_test::CheckFixture f;
        f.Reg(vt::kGen2BuildVersionKey, "", "3.10");
        f.dir.Write("a.dll", "new a");
        f.dir.Write("Bin\\b.dll", "new b");
        f.product.Write("a.dll", "old a");
        // [1] goes where an old a.dll lies, while [2] names a folder that is not there yet.
        const std::string control =
            "[Control]\nVersionAddChar=b\nReboot=" + std::to_string(c.reboot) + "\n" +
            "[1]\nMethod=path\npath=" + f.product.Path() + "\nAvailableVer=3\nFile=a.dll\n"
            "[2]\nMethod=path\npath=" + f.product.Path() + "\\new\nAvailableVer=3\nFile=Bin\\b.dll\n";
        // Written before the first snapshot, or the control file itself would count as a change.
        const std::string path = f.dir.Write("Vtrefresh.ini", control);
        const Snapshot before = Take(f, windowsDir);
        const vtcheck::CCheckReport report = f.CheckFile(path, c.winVer, c.nt);

        // The check saw a run that would replace, make a folder and mark the version.
        ASSERT_EQ(2u, report.sections.size()) << c.what;
        ASSERT_EQ(1u, report.sections.At(0).files.size()) << c.what;
        EXPECT_EQ(c.way, report.sections.At(0).files[0].mechanism) << c.what;
        EXPECT_EQ(vt::FolderState::WillBeMade, report.sections.At(1).files.at(0).folderState) << c.what;
        EXPECT_EQ(1, report.result) << c.what;
        EXPECT_EQ(before, Take(f, windowsDir)) << c.what;
    }
}

} // namespace
