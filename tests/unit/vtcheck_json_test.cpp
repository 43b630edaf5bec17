/*
 * Checks vtcheck's JSON at three levels: the quoting of a single text, the layout the writer gives
 * nested values, and whole documents rendered from a check report. The quoting and layout tests
 * and the unreadable-file test compare exact output, so a changed space or member order fails
 * them. The test on a real report looks for fragments instead, because the report holds temporary
 * paths that differ between runs.
 */
#include <gtest/gtest.h>
#include <string>

#include "tests/unit/vtcheck_fixture.h"
#include "tools/vtcheck/json_writer.h"
#include "tools/vtcheck/report/json_output.h"

namespace {

TEST(VtcheckJsonTest, TextsAreEscapedIntoPlainAscii)
{
    struct Case { const char* text; UINT codePage; const char* json; };
    // In the 932 case the bytes after the colon's backslash are 95 5C 5C 61: the first 5C belongs
    // to the character U+8868, and only the second is a backslash to double. Escaping byte by byte
    // would double both.
    const Case cases[] = {
        {"", 1252, R"("")"},
        {"C:\\Program Files\\a.dll", 1252, R"("C:\\Program Files\\a.dll")"},
        {"say \"hi\"", 1252, R"("say \"hi\"")"},
        {"\r\n\t\b\f", 1252, R"("\r\n\t\b\f")"},
        {"\x01\x1f\x7f", 1252, R"("\u0001\u001f\u007f")"},
        {"caf\xe9", 1252, R"("caf\u00e9")"},
        {"\x80", 1252, R"("\u20ac")"},  // the euro sign of 1252, not U+0080
        // A double-byte character whose trail byte is a backslash stays one character.
        {"C:\\\x95\x5c\\a", 932, R"("C:\\\u8868\\a")"},
        {"\xe9", 1251, R"("\u0439")"},  // the code page decides
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.json, vtcheck::JsonQuote(c.text, c.codePage)) << c.json;
}

TEST(VtcheckJsonTest, TheWriterSeparatesAndIndentsNestedValues)
{
    vtcheck::CJsonWriter json(1252);
    json.BeginObject();
    json.Member("a", 1);
    json.Member("list", std::vector<std::string>{"x", "y"});
    // An empty list, like the empty object below, must close on the line that opens it.
    json.Member("none", std::vector<std::string>{});
    // Key leaves a value owing, so the next Begin call or Null supplies it, with no comma in
    // between.
    json.Key("inner");
    json.BeginObject();
    json.EndObject();
    json.Key("objects");
    json.BeginArray();
    json.BeginObject();
    json.Member("ok", true);
    json.Key("n");
    json.Null();
    json.EndObject();
    json.EndArray();
    json.EndObject();
    EXPECT_EQ("{\n"
              "  \"a\": 1,\n"
              "  \"list\": [\n"
              "    \"x\",\n"
              "    \"y\"\n"
              "  ],\n"
              "  \"none\": [],\n"
              "  \"inner\": {},\n"
              "  \"objects\": [\n"
              "    {\n"
              "      \"ok\": true,\n"
              "      \"n\": null\n"
              "    }\n"
              "  ]\n"
              "}\n",
              json.Text());
}

TEST(VtcheckJsonTest, TheDocumentCarriesTheVerdictAndEscapesWhatTheMachineHolds)
{
    vt_test::CheckFixture f;
    f.dir.Write("a.dll", "new");
    f.Reg("Software\\VtDest", "Folder", f.product.Path() + "\\sub");
    f.product.Write("sub\\a.dll", "old");
    // The quoted item decodes to quoted"name, which is not in the folder, hence source-missing and
    // exit code 2. Files is not a key that is read, so b.dll only yields a warning.
    const vtcheck::CCheckReport report = f.Check(
        "[1]\nMethod=registry\nregistry=HKEY_LOCAL_MACHINE,Software\\VtDest,Folder\n"
        "AvailableVer=3\nFile=a.dll, \"quoted\"\"name\"\nFiles=b.dll\n");
    const std::string text = vtcheck::RenderJson(report, 1252);
    // Where char is signed, a byte of 0x80 or more is negative and fails the lower bound; where it
    // is unsigned, it fails the upper one.
    for (char c : text)
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << "byte " << static_cast<int>(c);
    for (const char* member : {"\"exitCode\": 2", "\"result\": 2", "\"restartFlag\": 0",
                               "\"endsAt\": \"2\"", "\"applies\": true",
                               "\"mechanism\": \"move-at-restart\"",
                               "\"problemKind\": \"source-missing\"", "\\\\sub\\\\a.dll\"",
                               "\"item\": \"quoted\\\"\\\"name\\\"\"",
                               "\"kind\": \"missing-file\"", "\"kind\": \"unknown-key\"",
                               "\"text\": \"[1] key \\\"Files\\\" is read by nothing (did you mean "
                               "\\\"File\\\"?)\""})
        EXPECT_NE(std::string::npos, text.find(member)) << member << "\nin\n" << text;
}

TEST(VtcheckJsonTest, AnUnreadableControlFileStillGivesADocument)
{
    // Only the path and the error are set here, so both exit codes in the document must appear
    // without a check having run.
    vtcheck::CCheckReport report;
    report.controlFile = "C:\\x\\Vtrefresh.ini";
    report.error = "the file cannot be opened (error 2)";
    EXPECT_EQ("{\n"
              "  \"format\": 1,\n"
              "  \"controlFile\": \"C:\\\\x\\\\Vtrefresh.ini\",\n"
              "  \"readable\": false,\n"
              "  \"error\": \"the file cannot be opened (error 2)\",\n"
              "  \"exitCode\": 2,\n"
              "  \"runExitCode\": 1619,\n"
              "  \"warnings\": []\n"
              "}\n",
              vtcheck::RenderJson(report, 1252));
}

} // namespace
