#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/sha256.h"
#include "tests/unit/vtcheck_fixture.h"
#include "tools/vtcheck/hashes/write_hashes.h"
#include "tools/vtcheck/report/json_output.h"
#include "tools/vtcheck/report/text_output.h"
#include "tests/unit/sha256_text.h"

namespace {

using vt_test::CheckFixture;
using vt_test::ReadFile;
using vt_test::HexOf;

std::multiset<std::string> Kinds(const vtcheck::CCheckReport& report)
{
    std::multiset<std::string> kinds;
    for (const vtcheck::CWarning& warning : report.warnings)
        kinds.insert(vtcheck::WarningKindName(warning.kind));
    return kinds;
}

// [1] applies here and copies a.dll; [2] never applies here (another product
// version) and copies b.dll.
std::string Sections(const std::string& dest)
{
    return "[1]\r\nMethod=path\r\npath=" + dest + "\r\nAvailableVer=3\r\nFile=a.dll\r\n"
           "[2]\r\nMethod=path\r\npath=" + dest + "\r\nAvailableVer=9\r\nFile=Sub\\b.dll\r\n";
}

TEST(VtcheckHashesTest, TellsPerFileWhetherTheSourceMatchesAndWarnsAboutTheList)
{
    const std::string a = "a.dll=" + HexOf("new a") + "\r\n";
    const std::string b = "sub\\B.dll=" + HexOf("new b") + "\r\n";
    struct Case {
        const char* what;
        std::string control;  // before the entry sections
        std::multiset<std::string> kinds;
        const char* line;     // of the text, or null
        const char* status;   // of [1]'s file in the JSON
        int exitCode;
    };
    const Case cases[] = {
        {"no hashes", "", {}, nullptr, "\"status\": \"off\"", 0},
        {"every item hashed", "[Hashes]\r\n" + a + b, {}, "hash: matches ",
         "\"status\": \"matches\"", 0},
        {"a source that differs", "[Hashes]\r\na.dll=" + HexOf("old") + "\r\n" + b,
         {"hash-failed"}, "hash: does not match: expected ", "\"status\": \"mismatch\"", 2},
        {"not required, one missing", "[Hashes]\r\n" + a, {}, "hash: matches ",
         "\"status\": \"matches\"", 0},
        {"required, one missing (in a section that does not apply here)",
         "[Control]\r\nRequireHashes=1\r\n[Hashes]\r\n" + a, {"hash-missing"}, nullptr,
         "\"status\": \"matches\"", 1},
        {"required, none at all", "[Control]\r\nRequireHashes=1\r\n",
         {"hash-missing", "hash-missing"}, "hash: none in [Hashes], not checked",
         "\"status\": \"not-listed\"", 2},
        {"a hash that names no item", "[Hashes]\r\n" + a + b + "gone.dll=" + HexOf("x") + "\r\n",
         {"hash-unused"}, nullptr, "\"status\": \"matches\"", 1},
    };
    for (const Case& c : cases) {
        CheckFixture f;
        f.dir.Write("a.dll", "new a");
        f.dir.Write("Sub\\b.dll", "new b");
        const vtcheck::CCheckReport report = f.Check(c.control + Sections(f.product.Path()));
        ASSERT_TRUE(report.readable) << c.what;
        const std::string text = vtcheck::RenderText(report);
        EXPECT_EQ(c.kinds, Kinds(report)) << c.what << "\n" << text;
        EXPECT_EQ(c.exitCode, report.ExitCode()) << c.what << "\n" << text;
        if (c.line != nullptr)
            EXPECT_NE(std::string::npos, text.find(c.line)) << c.what << "\n" << text;
        else
            EXPECT_EQ(std::string::npos, text.find("hash: none")) << c.what << "\n" << text;
        EXPECT_NE(std::string::npos, vtcheck::RenderJson(report, 1252).find(c.status)) << c.what;
    }
}

// --write-hashes keeps every other byte where it was, puts [Hashes] just before
// the entry sections, and writes the same file again when run again.
TEST(VtcheckHashesTest, PlaceHashesKeepsTheRestByteForByte)
{
    const vt::CCharRules rules;
    const std::vector<std::string> lines = {"a.dll=" + HexOf("a")};
    const std::string block = "[Hashes]\r\n" + lines[0] + "\r\n\r\n";
    struct Case { const char* what; std::string before; std::string after; };
    const Case cases[] = {
        {"none yet", "; note\r\n[Control]\r\nTitle = \"x\" \r\n\r\n[1]\r\nFile=a.dll\r\n[2]\r\n",
         "; note\r\n[Control]\r\nTitle = \"x\" \r\n\r\n" + block + "[1]\r\nFile=a.dll\r\n[2]\r\n"},
        {"an old one at the end, another case",
         "[Control]\r\nTitle=x\r\n[1]\r\nFile=a.dll\r\n [hashes] \r\na.dll=00\r\n",
         "[Control]\r\nTitle=x\r\n" + block + "[1]\r\nFile=a.dll\r\n"},
        {"two old ones", "[Hashes]\r\nx=1\r\n[Control]\r\n[HASHES]\r\ny=2\r\n\r\n[1]\r\n",
         "[Control]\r\n" + block + "[1]\r\n"},
        {"entry sections out of order", "[Control]\r\n[2]\r\nMethod=x\r\n[1]\r\n",
         "[Control]\r\n" + block + "[2]\r\nMethod=x\r\n[1]\r\n"},
        {"no entry section, no last line end", "[Control]\r\nTitle=x",
         "[Control]\r\nTitle=x\r\n" + block},
        {"lines ending in LF alone", "[Control]\nTitle=x\n[1]\n",
         "[Control]\nTitle=x\n[Hashes]\n" + lines[0] + "\n\n[1]\n"},
        {"a section named [1a] is no entry section", "[1a]\r\n[1]\r\n",
         "[1a]\r\n" + block + "[1]\r\n"},
    };
    for (const Case& c : cases) {
        const std::string placed = vtcheck::PlaceHashes(c.before, lines, rules);
        EXPECT_EQ(c.after, placed) << c.what;
        EXPECT_EQ(placed, vtcheck::PlaceHashes(placed, lines, rules)) << c.what;
    }
}

// In a double-byte code page a trail byte can equal ']': the header of [1] below
// ends at the first ']', since the character after it is one katakana (0x83
// 0x5D), not a bracket; read byte by byte, it would be a section "1]\x83". The
// headers are read in the code page of the run, as the run reads them: this
// test runs again under code page 932 (unit.control_reader_cp932).
TEST(VtcheckHashesTest, PlaceHashesReadsSectionHeadersByWholeCharacters)
{
    const std::string before = "[Control]\r\n[1]\x83]\r\nMethod=x\r\n";
    const std::string expected = GetACP() == 932
                                     ? "[Control]\r\n[Hashes]\r\na=b\r\n\r\n[1]\x83]\r\nMethod=x\r\n"
                                     : before + "[Hashes]\r\na=b\r\n\r\n";
    EXPECT_EQ(expected, vtcheck::PlaceHashes(before, {"a=b"}, vt::CCharRules()));
}

TEST(VtcheckHashesTest, WriteHashesHashesEveryItemOfEverySectionAndRefusesWhenASourceIsMissing)
{
    CheckFixture f;
    f.dir.Write("a.dll", "new a");
    f.dir.Write("Sub\\b.dll", "new b");
    const std::string head = "[Control]\r\nRequireHashes=1\r\n\r\n";
    const std::string control = head + Sections(f.product.Path());
    const std::string ini = f.dir.Write("Vtrefresh.ini", control);
    vtcheck::CCheckReport report;
    vt::CRunContext context;
    ASSERT_TRUE(vtcheck::OpenControlFile(ini.c_str(), f.Environment(), context, report));

    const vtcheck::CHashWriteResult written = vtcheck::WriteHashes(context);
    ASSERT_TRUE(written.written) << written.message;
    EXPECT_EQ(2u, written.items);
    EXPECT_EQ(head + "[Hashes]\r\na.dll=" + HexOf("new a") + "\r\nSub\\b.dll=" + HexOf("new b") +
                  "\r\n\r\n" + Sections(f.product.Path()),
              ReadFile(ini));
    const vtcheck::CCheckReport checked = f.CheckFile(ini);
    EXPECT_EQ(0, checked.ExitCode()) << vtcheck::RenderText(checked);

    // A source that is gone: the file stays exactly as it was, and no new file is left.
    const std::string before = ReadFile(ini);
    ASSERT_TRUE(DeleteFileA(f.dir.File("Sub\\b.dll").c_str()));
    const vtcheck::CHashWriteResult refused = vtcheck::WriteHashes(context);
    EXPECT_FALSE(refused.written);
    EXPECT_NE(std::string::npos, refused.message.find("\"Sub\\b.dll\": " + f.dir.File("Sub\\b.dll") +
                                                      " is missing"))
        << refused.message;
    EXPECT_EQ(before, ReadFile(ini));
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(f.dir.File("*.tmp").c_str(), &found);
    EXPECT_EQ(INVALID_HANDLE_VALUE, search);
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

// Each key is written only when [Hashes] reads it back as that very item, so
// that a RequireHashes run finds every hash that was written; otherwise nothing
// is, and the reason names the item.
TEST(VtcheckHashesTest, WriteHashesWritesOnlyKeysThatReadBackAsTheirItem)
{
    struct Case {
        const char* what;
        const char* files;   // the value of File=
        const char* key;     // the key written, or null when refused
        const char* reason;  // part of the refusal
    };
    const Case cases[] = {
        {"a plain item", "a.dll", "a.dll", nullptr},
        {"an inner blank", "My File.dll", "My File.dll", nullptr},
        {"a leading blank, which the list drops", "b.dll,  a.dll", "a.dll", nullptr},
        {"a trailing blank, which the last item keeps", "\"b.dll,a.dll \"", nullptr,
         "the item \"a.dll \" cannot be a key of [Hashes]: it ends in a blank or tab"},
        {"a trailing tab", "\"b.dll,a.dll\t\"", nullptr,
         "the item \"a.dll\t\" cannot be a key of [Hashes]: it ends in a blank or tab"},
        {"a trailing vertical tab, a blank to the reader only", "\"b.dll,a.dll\v\"", nullptr,
         "the item \"a.dll\v\" cannot be a key of [Hashes]: it would be read back as \"a.dll\""},
        {"an equals sign", "a=b.dll", nullptr, "the item \"a=b.dll\" cannot be a key of [Hashes]"},
        {"a leading semicolon", "b.dll,;a.dll", nullptr,
         "the item \";a.dll\" cannot be a key of [Hashes]"},
        {"a leading bracket", "[a].dll", nullptr,
         "the item \"[a].dll\" cannot be a key of [Hashes]"},
    };
    for (const Case& c : cases) {
        CheckFixture f;
        for (const char* name : {"a.dll", "b.dll", "My File.dll", "a=b.dll", ";a.dll", "[a].dll"})
            f.dir.Write(name, name);
        const std::string control = "[Control]\r\nRequireHashes=1\r\n[1]\r\nMethod=path\r\n"
                                    "path=" + f.product.Path() + "\r\nAvailableVer=3\r\n"
                                    "File=" + c.files + "\r\n";
        const std::string ini = f.dir.Write("Vtrefresh.ini", control);
        vtcheck::CCheckReport opened;
        vt::CRunContext context;
        ASSERT_TRUE(vtcheck::OpenControlFile(ini.c_str(), f.Environment(), context, opened))
            << c.what;

        const vtcheck::CHashWriteResult result = vtcheck::WriteHashes(context);
        if (c.key == nullptr) {
            EXPECT_FALSE(result.written) << c.what;
            EXPECT_NE(std::string::npos, result.message.find(c.reason))
                << c.what << ": " << result.message;
            EXPECT_EQ(control, ReadFile(ini)) << c.what;
            continue;
        }
        ASSERT_TRUE(result.written) << c.what << ": " << result.message;
        const std::string line = std::string(c.key) + "=" + HexOf(c.key) + "\r\n";
        EXPECT_NE(std::string::npos, ReadFile(ini).find(line)) << c.what << "\n" << ReadFile(ini);
        // The run requires a hash of every item: it finds each one written.
        const vtcheck::CCheckReport checked = f.CheckFile(ini);
        EXPECT_EQ(0, checked.ExitCode()) << c.what << "\n" << vtcheck::RenderText(checked);
    }
}

} // namespace
