// Vtcheck --undo on undo sets laid out by hand in a scratch Windows folder: what
// it tells of each target and of the stop, and the exit code a script reads.
#include <gtest/gtest.h>

#include <string>

#include "common/undo_record.h"
#include "platform/sha256.h"
#include "tests/unit/vtcheck_fixture.h"
#include "tools/vtcheck/report/report_builder.h"
#include "tools/vtcheck/undo/undo_report.h"

namespace {

vt::Sha256Digest DigestOf(const std::string& bytes)
{
    vt::CSha256 hasher;
    hasher.Update(bytes.data(), bytes.size());
    return hasher.Final();
}

// Every %A%, %B% and %R% of pattern as the path of a.dll, b.dll and the record.
std::string WithPaths(std::string pattern, const std::string& a, const std::string& b,
                      const std::string& record)
{
    const std::pair<const char*, const std::string*> marks[] = {{"%A%", &a}, {"%B%", &b}, {"%R%", &record}};
    for (const auto& mark : marks) {
        for (size_t at = pattern.find(mark.first); at != std::string::npos;
             at = pattern.find(mark.first, at + mark.second->size()))
            pattern.replace(at, 3, *mark.second);
    }
    return pattern;
}

TEST(VtcheckUndoTest, TellsWhatTakingTheUpdateBackWouldDoToEachTarget)
{
    // The update put "new a" over a.dll's "old a", the set keeping a copy of it,
    // and (withAdded) made b.dll, which holds "new b".
    struct Case {
        const char* what;
        bool kept;            // the set's record is there
        const char* aNow;     // what a.dll holds now
        const char* aKept;    // what the set's copy of it holds
        bool withAdded;
        const char* damaged;  // the record's text instead of the one written, unless null
        int exitCode;
        const char* says;     // a line of the text; %A%, %B%, %R% the paths
        const char* json;     // part of the JSON
    };
    const Case cases[] = {
        {"nothing kept", false, "new a", "old a", false, nullptr, 1,
         "nothing to take back: no undo set of this update is kept here (%R%)",
         "\"stop\": \"nothing-kept\""},
        {"every target holds the update's content", true, "new a", "old a", false, nullptr, 0,
         "  %A%: put back now\n    kept: ", "\"keptMatches\": true"},
        {"a target already put back", true, "old a", "old a", false, nullptr, 0,
         "  %A%: already as before the update\n", "\"step\": \"already-back\""},
        {"a file the update added", true, "new a", "old a", true, nullptr, 0,
         "  %B%: removed (the update added it)\n", "\"step\": \"remove\""},
        {"a target changed since", true, "other a", "old a", true, nullptr, 2,
         "would stop, nothing changed: %A% has changed since the update",
         "\"stop\": \"target-changed\""},
        {"a kept file whose bytes changed", true, "new a", "old A", false, nullptr, 2,
         "would stop, nothing changed: what is kept of %A% (", "\"stop\": \"kept-damaged\""},
        {"a record cut short", true, "new a", "old a", false, "Vtrefresh undo set 1\r\nstate\tkept\r\n", 2,
         "would stop, nothing changed: the undo set's record %R% is damaged: the record ends "
         "before its end line",
         "\"record\": null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vt_test::CheckFixture f;
        const std::string control =
            f.dir.Write("Vtrefresh.ini", "[Control]\r\nTitle=Sample fix\r\nUndo=1\r\n");
        vt::CRunContext context;
        vtcheck::CCheckReport opened;
        ASSERT_TRUE(vtcheck::OpenControlFile(control.c_str(), f.Environment(), context, opened));
        DWORD error = 0;
        vt::Sha256Digest key{};
        ASSERT_TRUE(vt::HashFileSha256(control.c_str(), &key, &error));
        const std::string set = std::string(vt::kUndoFolderName) + "\\" + vt::UndoSetName(key);
        const std::string recordPath = vt::UndoRecordPath(f.windows.Path(), key);

        vt::CUndoRecord record;
        record.state = vt::UndoSetState::Kept;
        record.key = key;
        record.control = control;
        record.title = "Sample fix";
        record.time = "2024-05-06 07:08:09";
        record.buildVersion = "4010";
        vt::CKeptFile a;
        a.target = f.product.Write("a.dll", c.aNow);
        a.how = vt::KeptHow::Copy;
        a.kept = f.windows.Write(set + "\\0_a.dll", c.aKept);
        a.oldSize = 5;
        a.oldSha = DigestOf("old a");
        a.newSha = DigestOf("new a");
        record.files.push_back(a);
        vt::CKeptFile b;
        b.target = f.product.File("b.dll");
        b.how = vt::KeptHow::Added;
        b.newSha = DigestOf("new b");
        if (c.withAdded) {
            f.product.Write("b.dll", "new b");
            record.files.push_back(b);
        }
        if (c.damaged != nullptr) {
            f.windows.Write(set + ".txt", c.damaged);
        } else if (c.kept) {
            ASSERT_TRUE(vt::WriteUndoRecord(recordPath, record));
        }

        const vtcheck::CUndoReport report = vtcheck::BuildUndoReport(context);
        const std::string text = vtcheck::RenderUndoText(report);
        const std::string json = vtcheck::RenderUndoJson(report, context.rules.CodePage());
        EXPECT_EQ(c.exitCode, report.ExitCode()) << text;
        EXPECT_NE(std::string::npos, text.find(WithPaths(c.says, a.target, b.target, recordPath)))
            << text;
        EXPECT_NE(std::string::npos, text.find("exit code: " + std::to_string(c.exitCode) + "\n"))
            << text;
        if (c.kept) {
            EXPECT_EQ(0u, text.find("Vtcheck: " + control + "\nundo set: " + recordPath + "\n"))
                << text;
        }
        EXPECT_NE(std::string::npos, json.find(c.json)) << json;
        EXPECT_NE(std::string::npos, json.find("\"exitCode\": " + std::to_string(c.exitCode)))
            << json;
        EXPECT_NE(std::string::npos,
                  json.find(c.exitCode == 0 ? "\"takesBack\": true" : "\"takesBack\": false"))
            << json;
    }
}

} // namespace
