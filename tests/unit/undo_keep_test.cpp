// What a run keeps in its undo set, decided with its plans: which file of the
// run keeps what a target held, by a second name or a copy, and when a run
// keeps none at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/product_keys.h"
#include "common/undo_record.h"
#include "engine/decide/undo_keep.h"
#include "platform/disk_space.h"
#include "platform/path_parts.h"
#include "tests/unit/fixtures.h"

namespace {

using vt_test::TempDir;

vt::CFilePlan FileOnto(const std::string& target, vt::ReplaceMechanism mechanism, bool found)
{
    vt::CFilePlan file;
    file.target = target;
    file.item = target.substr(target.rfind('\\') + 1);
    file.mechanism = mechanism;
    file.targetFound = found;
    return file;
}

// A section for each group of files, each landing in its first file's folder.
vt::CSectionPlans PlansOf(std::vector<std::vector<vt::CFilePlan>> groups)
{
    std::vector<vt::CSectionPlan> sections;
    for (std::vector<vt::CFilePlan>& files : groups) {
        vt::CSectionPlan section;
        section.section = std::to_string(sections.size() + 1);
        section.applies = true;
        section.destinationFound = true;
        const std::string& first = files.front().target;
        section.landingFolder = first.substr(0, first.rfind('\\'));
        section.files = std::move(files);
        sections.push_back(std::move(section));
    }
    return vt::CSectionPlans(std::move(sections));
}

struct Machine {
    TempDir windows;
    TempDir product;
    vt::CRunContext context;

    explicit Machine(int winVer, const std::string& control = "[Control]\r\nUndo=1\r\n")
    {
        context.winVer = winVer;
        context.ntPlatform = (winVer & vt::kWinNtFamily) != 0;
        context.windowsDir = windows.Path();
        context.controlFile = product.Write("update\\Vtrefresh.ini", control);
        context.control = vt::CControlReader(context.controlFile);
        context.undoAsked = true;
    }
};

TEST(UndoKeepTest, TheFirstFileOntoEachTargetKeepsItByTheWayTheSystemAllows)
{
    const struct Case {
        const char* what;
        int winVer;
        vt::ReplaceMechanism mechanism;
        bool secondName;  // where the volume is NTFS
    } cases[] = {
        {"XP, now", vt::kWinXp, vt::ReplaceMechanism::MoveNow, true},
        {"XP, at the restart", vt::kWinXp, vt::ReplaceMechanism::MoveAtRestart, true},
        {"NT 4.0, now: it made no second names", vt::kWinNt4, vt::ReplaceMechanism::MoveNow, false},
        {"98, now", vt::kWin98, vt::ReplaceMechanism::DeleteAndMoveNow, false},
        {"98, at the restart", vt::kWin98, vt::ReplaceMechanism::WininitRename, false},
    };
    for (const Case& c : cases) {
        Machine m(c.winVer);
        const std::string a = m.product.Write("a.dll", "old a");
        const std::string added = m.product.File("new.dll");
        vt::CSectionPlans plans = PlansOf({{FileOnto(a, c.mechanism, true),
                                            FileOnto(added, c.mechanism, false),
                                            FileOnto(a, c.mechanism, true)}});
        const vt::CKeptSetPlan set = vt::PlanKeptSet(plans, m.context);
        ASSERT_TRUE(set.keeps) << c.what << ": " << set.why;
        const std::vector<vt::CFilePlan>& files = plans.Whole(0)->files;
        EXPECT_EQ(vt::UndoKeep::Kept, files[0].undo) << c.what;
        const bool ntfs = vt::VolumeFileSystem(vt::VolumeRoot(a)) == "NTFS";
        EXPECT_EQ(c.secondName && ntfs ? vt::KeepBy::SecondName : vt::KeepBy::Copy,
                  files[0].keptBy)
            << c.what;
        // In the set's own folder in the Windows folder, never beside the target.
        EXPECT_EQ(m.windows.Path() + "\\VtUndo\\" + vt::UndoSetName(set.key) + "\\1_a.dll",
                  files[0].keptAs)
            << c.what;
        EXPECT_EQ(vt::UndoKeep::Added, files[1].undo) << c.what;
        // The second file onto a.dll would keep the first one's bytes.
        EXPECT_EQ(vt::UndoKeep::None, files[2].undo) << c.what;
        EXPECT_EQ(m.windows.Path() + "\\VtUndo", set.folders.front()) << c.what;
    }
}

TEST(UndoKeepTest, ARunKeepsNoneWhereItCannotOrNeedNot)
{
    const struct Case {
        const char* what;
        bool asked;
        bool setThere;      // a set of this update is kept already
        bool onShare;       // a target of the run is on a share
        const char* why;    // in the reason, when asked
    } cases[] = {
        {"not asked", false, false, false, ""},
        {"a set of this update kept already", true, true, false, "an earlier run of this update"},
        {"a target on a share", true, false, true, "is on a share"},
    };
    for (const Case& c : cases) {
        Machine m(vt::kWinXp);
        m.context.undoAsked = c.asked;
        const std::string a = m.product.Write("a.dll", "old a");
        std::vector<std::vector<vt::CFilePlan>> groups = {
            {FileOnto(a, vt::ReplaceMechanism::MoveNow, true)}};
        if (c.onShare)
            groups.push_back(
                {FileOnto("\\\\server\\share\\b.dll", vt::ReplaceMechanism::MoveNow, true)});
        vt::CSectionPlans plans = PlansOf(groups);
        if (c.setThere) {
            vt::Sha256Digest key{};
            ASSERT_TRUE(vt::UndoKeyOf(m.context, key));
            vt::CUndoRecord record;
            record.key = key;
            record.control = m.context.controlFile;
            record.state = vt::UndoSetState::Kept;
            m.windows.Write("VtUndo\\" + vt::UndoSetName(key) + ".txt", vt::UndoRecordText(record));
        }
        const vt::CKeptSetPlan set = vt::PlanKeptSet(plans, m.context);
        EXPECT_FALSE(set.keeps) << c.what;
        EXPECT_NE(std::string::npos, set.why.find(c.why)) << c.what << ": " << set.why;
        // No plan is marked: a run that keeps no set replaces as it always did.
        for (size_t i = 0; i < plans.size(); ++i) {
            for (const vt::CFilePlan& file : plans.Whole(i)->files) {
                EXPECT_EQ(vt::UndoKeep::None, file.undo) << c.what;
                EXPECT_TRUE(file.keptAs.empty()) << c.what;
            }
        }
    }
}

TEST(UndoKeepTest, TheAboutFileThatWaitsForTheRestartKeepsACopy)
{
    // The letter is stamped on the live About file after the run: a second
    // name would take it in, and the kept content would no longer be the old.
    Machine m(vt::kWinXp, "[Control]\r\nUndo=1\r\nVersionAddChar=b\r\n");
    vt_test::TempRegKey root("Software\\VtTest\\UndoKeep");
    root.SetText(vt::kGen3CommonKey, vt::kProgramFolderValue, m.product.Path());
    HKEY machine = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, root.Subkey().c_str(), 0,
                                           KEY_ALL_ACCESS, &machine));
    m.context.machineRoot = machine;
    const std::string about = m.product.Write("VtAbout.ini", "[Version]\r\nRelease=\"4010\"\r\n");
    const std::string core = m.product.Write("VtCore.dll", "old core");
    vt::CSectionPlans plans = PlansOf({{FileOnto(about, vt::ReplaceMechanism::MoveAtRestart, true),
                                        FileOnto(core, vt::ReplaceMechanism::MoveAtRestart, true)}});
    const vt::CKeptSetPlan set = vt::PlanKeptSet(plans, m.context);
    RegCloseKey(machine);
    ASSERT_TRUE(set.keeps) << set.why;
    const std::vector<vt::CFilePlan>& files = plans.Whole(0)->files;
    EXPECT_EQ(vt::KeepBy::Copy, files[0].keptBy);
    if (vt::VolumeFileSystem(vt::VolumeRoot(core)) == "NTFS") {
        EXPECT_EQ(vt::KeepBy::SecondName, files[1].keptBy);
    }
}

} // namespace
