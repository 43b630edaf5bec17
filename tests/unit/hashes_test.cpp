#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

#include "common/product_keys.h"
#include "engine/act/staging_list.h"
#include "engine/control/hash_list.h"
#include "engine/decide/source_hashes.h"
#include "engine/update_run.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/sha256.h"
#include "tests/unit/fixtures.h"
#include "tests/unit/run_fixture.h"
#include "tests/unit/sha256_text.h"

namespace {

using vt_test::ReadFile;
using vt_test::RunFixture;
using vt_test::TempDir;
using vt_test::HexOf;

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return text;
}

void Append(const std::string& path, const char* bytes)
{
    ASSERT_TRUE(vt::AppendToEnd(path.c_str(), bytes, static_cast<DWORD>(strlen(bytes)), true));
}

// The [Hashes] lines of a control file, as the run reads them.
vt::CHashList ListOf(const std::string& control, UINT codePage = CP_ACP)
{
    TempDir dir;
    const std::string file = dir.Write("u.ini", control);
    return vt::ReadHashList(vt::CControlReader(file), vt::CCharRules(codePage));
}

TEST(HashListTest, ReadsEachItemsHashAsTheFileGivesIt)
{
    const std::string a = HexOf("a");
    const std::string b = HexOf("b");
    struct Case {
        const char* what;
        std::string lines;   // of [Hashes]
        const char* item;    // looked up
        bool found;
        bool wellFormed;
        bool conflicting;
    };
    const Case cases[] = {
        {"exact", "Bin\\a.dll=" + a, "Bin\\a.dll", true, true, false},
        {"item in another case", "bin\\A.DLL=" + a, "BIN\\a.dll", true, true, false},
        {"upper-case digits", "a.dll=" + Upper(a), "a.dll", true, true, false},
        {"quoted, blanks around", "  a.dll  =  \"" + a + "\"  ", "a.dll", true, true, false},
        {"another item", "b.dll=" + a, "a.dll", false, false, false},
        {"a folder is not the file", "a.dll=" + a, "Bin\\a.dll", false, false, false},
        {"one digit short", "a.dll=" + a.substr(1), "a.dll", true, false, false},
        {"one digit too many", "a.dll=" + a + "0", "a.dll", true, false, false},
        {"not hexadecimal", "a.dll=" + a.substr(1) + "g", "a.dll", true, false, false},
        {"a blank inside", "a.dll=" + a.substr(0, 32) + " " + a.substr(33), "a.dll", true, false, false},
        {"a prefix", "a.dll=0x" + a.substr(2), "a.dll", true, false, false},
        {"empty", "a.dll=", "a.dll", true, false, false},
        {"no '='", "a.dll", "a.dll", true, false, false},
        {"named twice alike", "a.dll=" + a + "\r\nA.dll=" + Upper(a), "a.dll", true, true, false},
        {"named twice differently", "a.dll=" + a + "\r\nA.DLL=" + b, "a.dll", true, true, true},
        {"named again, malformed", "a.dll=" + a + "\r\na.dll=x", "a.dll", true, true, true},
        {"a comment names no item", ";a.dll=" + a, ";a.dll", false, false, false},
    };
    for (const Case& c : cases) {
        const vt::CHashList list = ListOf("[Hashes]\r\n" + c.lines + "\r\n[1]\r\nMethod=path\r\n");
        const vt::CListedHash* listed = list.Find(c.item);
        ASSERT_EQ(c.found, listed != nullptr) << c.what;
        if (listed == nullptr)
            continue;
        EXPECT_EQ(c.wellFormed, listed->wellFormed) << c.what;
        EXPECT_EQ(c.conflicting, listed->conflicting) << c.what;
        if (c.wellFormed) {
            vt::Sha256Digest digest{};
            ASSERT_TRUE(vt::ParseSha256Hex(a.c_str(), &digest));
            EXPECT_EQ(digest, listed->digest) << c.what;
        }
    }
}

// A double-byte character whose trail byte is an ASCII letter is one character:
// its trail byte never folds, so two different characters never match.
TEST(HashListTest, ItemsMatchByWholeCharactersInADoubleByteCodePage)
{
    const std::string a = HexOf("a");
    // Code page 932: 0x83 0x41 and 0x83 0x61 are two different katakana.
    const std::string katakanaA = "Bin\\\x83\x41.dll";
    const std::string katakanaDi = "bin\\\x83\x61.DLL";
    vt::CHashList dbcs{vt::CCharRules(932)};
    dbcs.Add(katakanaA, a);
    EXPECT_NE(nullptr, dbcs.Find("BIN\\\x83\x41.DLL"));  // the ASCII letters still fold
    EXPECT_EQ(nullptr, dbcs.Find(katakanaDi));
    // Read byte by byte, the trail byte would be taken for the letter A.
    vt::CHashList single{vt::CCharRules(1252)};
    single.Add(katakanaA, a);
    EXPECT_NE(nullptr, single.Find(katakanaDi));
}

TEST(HashListTest, RequireHashesAndWhetherTheRunChecksAtAll)
{
    const std::string hashes = "[Hashes]\r\na.dll=" + HexOf("a") + "\r\n";
    struct Case { const char* what; std::string control; bool required; bool active; };
    const Case cases[] = {
        {"neither", "[Control]\r\nTitle=t\r\n", false, false},
        {"an empty [Hashes]", "[Hashes]\r\n[Control]\r\n", false, false},
        {"hashes only", hashes, false, true},
        {"RequireHashes=0", "[Control]\r\nRequireHashes=0\r\n" + hashes, false, true},
        {"RequireHashes empty", "[Control]\r\nRequireHashes=\r\n", false, false},
        {"RequireHashes=1 without hashes", "[Control]\r\nRequireHashes=1\r\n", true, true},
        {"RequireHashes=yes", "[Control]\r\nRequireHashes=yes\r\n" + hashes, true, true},
    };
    for (const Case& c : cases) {
        const vt::CHashList list = ListOf(c.control);
        EXPECT_EQ(c.required, list.Required()) << c.what;
        EXPECT_EQ(c.active, list.Active()) << c.what;
    }
}

// The staging copies damaged, right after each is made (the run's file
// operations tell each as it returns), by a byte appended: those whose name
// ends in g_damageOnly, or all when it is empty.
std::vector<std::string> g_damaged;
std::string g_damageOnly;

void DamageStagingCopies(const char* operation, const char* path)
{
    const std::string target = path;
    if (std::strcmp(operation, "CopyFileA") != 0 ||
        target.size() < g_damageOnly.size() ||
        target.compare(target.size() - g_damageOnly.size(), g_damageOnly.size(), g_damageOnly) != 0)
        return;
    g_damaged.push_back(target);
    Append(target, "!");
}

// A whole run on the test's machine (Windows NT family, files replaced at once),
// with an update folder, two destination folders and the run record beside the
// control file.
class HashedRun : public testing::Test {
protected:
    void SetUp() override
    {
        g_damaged.clear();
        g_damageOnly.clear();
        f.Reg(vt::kGen2VersionKey, "", "3.10");
        f.dir.Write("a.dll", "new a");
        f.dir.Write("Bin\\b.dll", "new b");
        first.Write("a.dll", "old a");
        second.Write("b.dll", "old b");
    }

    // [Control], [Hashes] with the given lines, [1] copying a.dll into the first
    // folder and [2] Bin\b.dll into the second.
    std::string Control(const std::string& hashLines, const std::string& control = "") const
    {
        return "[Control]\r\nReboot=0\r\nLogFile=run.log\r\n" + control + "[Hashes]\r\n" +
               hashLines + "[1]\r\nMethod=path\r\npath=" + first.Path() +
               "\r\nAvailableVer=3\r\nFile=a.dll\r\n[2]\r\nMethod=path\r\npath=" + second.Path() +
               "\r\nAvailableVer=3\r\nFile=Bin\\b.dll\r\n";
    }

    // damage, unless null, is told of each file operation of the run as it returns.
    int Run(const std::string& control, vt::FileOperationObserver damage = nullptr)
    {
        const std::string ini = f.dir.Write("u.ini", control);
        restart = -1;
        vt::SetFileOperationObserver(damage);
        const int result = vt::CUpdateLibrary(f.Environment()).SetUpdateFiles(ini.c_str(), "t", &restart);
        vt::SetFileOperationObserver(nullptr);
        return result;
    }

    std::string Record() const { return ReadFile(f.dir.File("run.log")); }

    // No target changed, no copy is left, and none is claimed; copied says
    // whether the run got as far as its copies, whose claims it wrote.
    bool Unchanged(bool copied = false) const
    {
        const bool listed = vt::PathExists(f.windows.File("VtStaged.lst").c_str());
        return ReadFile(first.File("a.dll")) == "old a" && ReadFile(second.File("b.dll")) == "old b" &&
               !vt::PathExists(first.File("0_a.dll").c_str()) &&
               !vt::PathExists(second.File("0_b.dll").c_str()) && listed == copied &&
               vt::CStagingList(f.context).Read(f.context.rules).empty() &&
               !vt::PathExists(f.windows.File("wininit.ini").c_str());
    }

    RunFixture f;
    TempDir first;
    TempDir second;
    int restart = -1;
    const std::string aLine = "a.dll=" + HexOf("new a") + "\r\n";
    const std::string bLine = "bin\\B.DLL=" + HexOf("new b") + "\r\n";
};

TEST_F(HashedRun, SourcesThatMatchAreCopied)
{
    EXPECT_EQ(1, Run(Control(aLine + bLine)));
    EXPECT_EQ("new a", ReadFile(first.File("a.dll")));
    EXPECT_EQ("new b", ReadFile(second.File("b.dll")));
    // The run reads each source once, to copy it: its staging copy is checked.
    EXPECT_NE(std::string::npos,
              Record().find("hash: expected " + HexOf("new a") + ", checked on its staging copy"));
}

// One source that fails its check, in any section: its staging copy fails, and
// nothing of any section is replaced; every copy is removed, and the record
// names the file and both hashes.
TEST_F(HashedRun, OneSourceThatFailsItsCheckReplacesNothingAnywhere)
{
    const std::string wrong = HexOf("damaged");
    struct Case { const char* what; std::string hashes; std::string recordLine; };
    const Case cases[] = {
        {"the second section's source differs", aLine + "Bin\\b.dll=" + wrong + "\r\n",
         "its SHA-256 is " + HexOf("new b") + ", expected " + wrong},
        {"the first section's source differs", "a.dll=" + wrong + "\r\n" + bLine,
         "its SHA-256 is " + HexOf("new a") + ", expected " + wrong},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(2, Run(Control(c.hashes))) << c.what;
        EXPECT_EQ(0, restart) << c.what;
        EXPECT_TRUE(Unchanged(true)) << c.what;
        const std::string record = Record();
        EXPECT_NE(std::string::npos, record.find(c.recordLine)) << c.what << "\n" << record;
        EXPECT_NE(std::string::npos,
                  record.find("nothing changed: a source of the update fails its check against "
                              "[Hashes]: nothing is replaced, and every copy is removed"))
            << c.what << "\n" << record;
        DeleteFileA(f.dir.File("run.log").c_str());
        DeleteFileA(f.windows.File("VtStaged.lst").c_str());
    }
}

// A hash the run can judge without reading a source stops it before its first
// copy: nothing of any section is copied, staged or listed.
TEST_F(HashedRun, AHashThatIsNoHashCopiesNothingAnywhere)
{
    const std::string wrong = HexOf("damaged");
    struct Case { const char* what; std::string hashes; std::string recordLine; };
    const Case cases[] = {
        {"a hash that is no hash", aLine + "Bin\\b.dll=" + wrong.substr(2) + "\r\n",
         "hash: [Hashes] gives \"" + wrong.substr(2) + "\", not 64 hexadecimal digits"},
        {"two hashes for one item", aLine + bLine + "BIN\\b.dll=" + wrong + "\r\n",
         "hash: [Hashes] names it more than once, with different values"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(2, Run(Control(c.hashes))) << c.what;
        EXPECT_EQ(0, restart) << c.what;
        EXPECT_TRUE(Unchanged()) << c.what;
        const std::string record = Record();
        EXPECT_NE(std::string::npos, record.find(c.recordLine)) << c.what << "\n" << record;
        EXPECT_NE(std::string::npos,
                  record.find("outcome: not tried: a source of the update fails the check "
                              "against [Hashes]: nothing is copied"))
            << c.what;
        DeleteFileA(f.dir.File("run.log").c_str());
    }
}

TEST_F(HashedRun, ASourceThatCannotBeReadReplacesNothing)
{
    // Held open by another without sharing: it cannot be read to be copied.
    vt::CKernelHandle held(CreateFileA(f.dir.File("Bin\\b.dll").c_str(), GENERIC_READ, 0, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held.IsValid());
    EXPECT_EQ(2, Run(Control(aLine + bLine)));
    EXPECT_TRUE(Unchanged(true));
    EXPECT_NE(std::string::npos,
              Record().find("nothing changed: a copy failed: every copy the run made was removed"))
        << Record();
}

TEST_F(HashedRun, ItemsWithoutAHashAreCopiedUncheckedUnlessHashesAreRequired)
{
    // Not required: copied as always, and the record says so.
    EXPECT_EQ(1, Run(Control(aLine)));
    EXPECT_EQ("new b", ReadFile(second.File("b.dll")));
    EXPECT_NE(std::string::npos, Record().find("hash: none in [Hashes], not checked"));

    // Required: the item fails its section, and the run copies nothing.
    second.Write("b.dll", "old b");
    first.Write("a.dll", "old a");
    EXPECT_EQ(2, Run(Control(aLine, "RequireHashes=1\r\n")));
    EXPECT_TRUE(Unchanged());
    EXPECT_EQ("old b", ReadFile(second.File("b.dll")));
    EXPECT_NE(std::string::npos,
              Record().find("problem: RequireHashes is set and [Hashes] gives no hash for it"));
}

TEST_F(HashedRun, WithoutHashesNothingIsCheckedOrSaid)
{
    const std::string control = "[Control]\r\nReboot=0\r\nLogFile=run.log\r\n[1]\r\nMethod=path\r\npath=" +
                                first.Path() + "\r\nAvailableVer=3\r\nFile=a.dll\r\n";
    g_damageOnly = "0_a.dll";
    EXPECT_EQ(1, Run(control, DamageStagingCopies));  // damage that nothing checks
    ASSERT_EQ(1u, g_damaged.size());
    EXPECT_EQ("new a!", ReadFile(first.File("a.dll")));
    EXPECT_EQ(std::string::npos, Record().find("hash:"));
}

// The staging copy of a source that matched is checked before it is used: one
// changed in between fails its file, and every copy of the run is removed.
TEST_F(HashedRun, AStagingCopyChangedBeforeItIsUsedIsRemovedAndItsFileFails)
{
    g_damageOnly = "0_b.dll";
    EXPECT_EQ(2, Run(Control(aLine + bLine), DamageStagingCopies));
    ASSERT_EQ(1u, g_damaged.size());
    EXPECT_FALSE(vt::PathExists(g_damaged[0].c_str()));
    EXPECT_EQ("old b", ReadFile(second.File("b.dll")));
    EXPECT_EQ("old a", ReadFile(first.File("a.dll")));  // its own copy was whole, but taken back
    EXPECT_FALSE(vt::PathExists(first.File("0_a.dll").c_str()));
    EXPECT_NE(std::string::npos,
              Record().find("outcome: failed at the check of the copy beside the target: its SHA-256 is " +
                            HexOf("new b!") + ", expected " + HexOf("new b")));
}

// Every copy of the run is made before the first replacement: a source that an
// earlier section of the run would make is missing when the run copies, and the
// run stops before its first copy.
TEST_F(HashedRun, ASourceAnEarlierSectionWouldMakeIsMissing)
{
    f.dir.Write("Made\\c.dll", "new c");
    const std::string control =
        "[Control]\r\nReboot=0\r\nLogFile=run.log\r\n[Hashes]\r\nMade\\c.dll=" + HexOf("new c") +
        "\r\nc.dll=" + HexOf("new c") + "\r\n[1]\r\nMethod=path\r\npath=" + f.dir.Path() +
        "\r\nAvailableVer=3\r\nFile=Made\\c.dll\r\n[2]\r\nMethod=path\r\npath=" + second.Path() +
        "\r\nAvailableVer=3\r\nFile=c.dll\r\n";
    EXPECT_EQ(2, Run(control));
    EXPECT_FALSE(vt::PathExists(f.dir.File("c.dll").c_str()));
    EXPECT_FALSE(vt::PathExists(second.File("c.dll").c_str()));
    EXPECT_NE(std::string::npos, Record().find("problem: the source file is missing"));
}

TEST(SourceHashesTest, EachSourceIsReadOncePerRunHoweverManySectionsCopyIt)
{
    RunFixture f;
    TempDir first;
    TempDir second;
    f.Reg(vt::kGen2VersionKey, "", "3.10");
    f.dir.Write("a.dll", "new a");
    const std::string hash = HexOf("new a");
    f.Control("[Hashes]\r\nA.DLL=" + hash + "\r\n[1]\r\nMethod=path\r\npath=" + first.Path() +
              "\r\nAvailableVer=3\r\nFile=a.dll\r\n[2]\r\nMethod=path\r\npath=" + second.Path() +
              "\r\nAvailableVer=3\r\nFile=a.dll,A.dll\r\n");
    vt::CSectionPlans plans(std::vector<vt::CSectionPlan>{f.PlanSection("1"), f.PlanSection("2")});
    const vt::CHashList list = vt::ReadHashList(f.Reader(), f.context.rules);
    vt::CSourceHashes hashes(f.context.rules);
    EXPECT_TRUE(vt::CheckSourcesBeforeCopy(plans, list, hashes));
    EXPECT_EQ(1u, hashes.ReadCount());
    for (const vt::CSectionPlan& plan : plans) {
        for (const vt::CFilePlan& file : plan.files)
            EXPECT_EQ(vt::HashStatus::Matches, file.hash.status) << file.item;
    }
}

// The run reads no source before its copies: each file's hash is what its
// staging copy is checked against.
TEST(SourceHashesTest, TheRunReadsNoSourceToCheckIt)
{
    RunFixture f;
    TempDir installed;
    f.Reg(vt::kGen2VersionKey, "", "3.10");
    f.dir.Write("a.dll", "new a");
    f.Control("[Hashes]\r\nA.DLL=" + HexOf("damaged") + "\r\n[1]\r\nMethod=path\r\npath=" +
              installed.Path() + "\r\nAvailableVer=3\r\nFile=a.dll\r\n");
    vt::CSectionPlans plans(std::vector<vt::CSectionPlan>{f.PlanSection("1")});
    const vt::CHashList list = vt::ReadHashList(f.Reader(), f.context.rules);
    vt::CSourceHashes hashes(f.context.rules);
    EXPECT_TRUE(vt::CheckSourcesBeforeCopy(plans, list, hashes, vt::HashRead::StagingCopies));
    EXPECT_EQ(0u, hashes.ReadCount());
    EXPECT_EQ(vt::HashStatus::Listed, plans.Whole(0)->files[0].hash.status);
}

} // namespace
