/*
 * Holds the check's report to three things: the verdict and exit codes it foretells, the machine
 * it describes, and the text and JSON rendered from it. Most tests write a small control file into
 * a fixture, get a report and compare its fields or look for fragments in the output. One test
 * also lets the update library carry out the same control file and expects the same result and
 * restart flag. Where a test does the steps itself, OpenControlFile must succeed before
 * BuildReport is given the context and report it filled.
 */
#include <gtest/gtest.h>
#include <string>

#include "tests/unit/hostile_control.h"
#include "tests/unit/restart.h"
#include "tests/unit/sha256_text.h"
#include "tests/unit/vtcheck_fixture.h"
#include "tools/vtcheck/report/json_output.h"
#include "tools/vtcheck/report/text_output.h"

namespace {

using vt_test::CheckFixture;

// The text in lines must end with a newline, since callers append the next section straight after
// it.
std::string Section(int n, const std::string& lines)
{
    return "[" + std::to_string(n) + "]\nMethod=path\n" + lines;
}

TEST(VtcheckReportTest, ExitCodeFollowsTheWorstFinding)
{
    // The two numbers differ: result 1 (everything that applies would succeed) gives exit code 0,
    // as does result 0 (nothing applies). A warning raises the exit code to 1 while result stays
    // 0, and result 2 gives exit code 2.
    struct Case { const char* what; std::string control; int result; int exitCode; };
    const Case cases[] = {
        {"clean, applies", Section(1, "path=DEST\nAvailableVer=3\nFile=a.dll\n"), 1, 0},
        {"clean, nothing applies here", Section(1, "path=DEST\nAvailableVer=4\nFile=a.dll\n"), 0, 0},
        {"a warning about a section skipped here",
         Section(1, "path=DEST\nAvailableVer=4\nFile=gone.dll\n"), 0, 1},
        {"a section that applies and would fail",
         Section(1, "path=DEST\nAvailableVer=3\nFile=gone.dll\n"), 2, 2},
        {"a destination that is not found, without any warning",
         Section(1, "registry=HKEY_LOCAL_MACHINE,Software\\Absent,Folder\nAvailableVer=3\n"), 2, 2},
    };
    for (const Case& c : cases) {
        CheckFixture f;
        f.dir.Write("a.dll", "new");
        std::string control = c.control;
        // The product folder is known only once the fixture exists, so DEST stands in for it in
        // the table. The registry case has no DEST, and replace with npos would throw.
        if (control.find("DEST") != std::string::npos)
            control.replace(control.find("DEST"), 4, f.product.Path());
        const vtcheck::CCheckReport report = f.Check(control);
        EXPECT_EQ(c.result, report.result) << c.what;
        EXPECT_EQ(c.exitCode, report.ExitCode()) << c.what << "\n" << vtcheck::RenderText(report);
    }
}

TEST(VtcheckReportTest, AControlFileThatCannotBeReadGivesTwo)
{
    CheckFixture f;
    // Two ways to be unreadable: a file that does not exist, and a path that names a folder.
    for (const std::string& path : {f.dir.File("absent.ini"), f.dir.Path()}) {
        // Fresh objects for each path, so that the second failure cannot pass on fields set by the
        // first.
        vtcheck::CCheckReport report;
        vt::CRunContext context;
        EXPECT_FALSE(vtcheck::OpenControlFile(path.c_str(), f.Environment(), context, report))
            << path;
        EXPECT_FALSE(report.readable);
        EXPECT_FALSE(report.error.empty());
        EXPECT_EQ(2, report.ExitCode());
    }
}

// What Vtrefresh.exe would end with, which a distribution tool acts on.
TEST(VtcheckReportTest, TheProgramsExitCodeIsForetold)
{
    // runExitCode is the code of the program, not of the check. The same section gives 0 with
    // Reboot=0 and 3010 with Reboot=1; a section that would fail gives 1603, and a missing library
    // gives 1619 although the section itself is fine.
    struct Case { const char* what; std::string control; bool library; int runExitCode; };
    const Case cases[] = {
        {"done", "[Control]\nReboot=0\n" + Section(1, "path=DEST\nAvailableVer=3\nFile=a.dll\n"),
         true, 0},
        {"a restart waits", "[Control]\nReboot=1\n" + Section(1, "path=DEST\nAvailableVer=3\nFile=a.dll\n"),
         true, 3010},
        {"nothing applies", Section(1, "path=DEST\nAvailableVer=4\nFile=a.dll\n"), true, 0},
        {"a section would fail", Section(1, "path=DEST\nAvailableVer=3\nFile=gone.dll\n"), true, 1603},
        {"no library to load", Section(1, "path=DEST\nAvailableVer=3\nFile=a.dll\n"), false,
         1619},
    };
    for (const Case& c : cases) {
        CheckFixture f;
        f.dir.Write("a.dll", "new");
        // The library is looked for beside the control file, so deleting it there is enough to
        // make the last case.
        if (!c.library)
            DeleteFileA(f.dir.File("Vtswap.dll").c_str());
        std::string control = c.control;
        if (control.find("DEST") != std::string::npos)
            control.replace(control.find("DEST"), 4, f.product.Path());
        const vtcheck::CCheckReport report = f.Check(control);
        EXPECT_EQ(c.runExitCode, report.RunExitCode()) << c.what << "\n" << vtcheck::RenderText(report);
        // The " (" after the number makes the whole number match: without it, an expected 0 would
        // also be found at the start of a longer number beginning with 0.
        EXPECT_NE(std::string::npos,
                  vtcheck::RenderText(report).find("the program's exit code: " +
                                                   std::to_string(c.runExitCode) + " ("))
            << c.what;
        EXPECT_NE(std::string::npos,
                  vtcheck::RenderJson(report, CP_ACP).find("\"runExitCode\": " + std::to_string(c.runExitCode)))
            << c.what;
    }
    // No control file was ever opened into this report, and it must foretell the same code as a
    // missing library.
    vtcheck::CCheckReport unreadable;
    EXPECT_EQ(1619, unreadable.RunExitCode());
}

// The verdict must be the library's: each control file is checked, then really
// applied by the library (files replaced at once, into throwaway folders).
TEST(VtcheckReportTest, TheVerdictIsWhatTheLibraryThenDoes)
{
    struct Case { const char* what; std::string sections; };
    // The cases aim at rules where check and library could drift apart. In "the list ends early"
    // the numbers jump from 1 to 3, so the list stops at the missing 2 and [3] must not count,
    // though it would apply by itself.
    const Case cases[] = {
        {"everything applies", Section(1, "path=DEST\nAvailableVer=3\nFile=a.dll, b.dll\n")},
        {"nothing fits", Section(1, "path=DEST\nAvailableVer=3.2\nFile=a.dll\n")},
        {"one of two fails",
         Section(1, "path=DEST\nAvailableVer=3\nFile=a.dll\n") +
             Section(2, "path=DEST\\none\\deeper\nAvailableVer=3\nFile=b.dll\n")},
        {"a missing file", Section(1, "path=DEST\nAvailableVer=3*1\nFile=a.dll, c.dll\n")},
        {"a loop", Section(1, "path=%2%\nAvailableVer=3\nFile=a.dll\n") +
                       Section(2, "path=%1%\nAvailableVer=3\n")},
        {"the list ends early", Section(1, "path=DEST\nAvailableVer=9\nFile=a.dll\n") +
                                    Section(3, "path=DEST\nAvailableVer=3\nFile=a.dll\n")},
        {"OS lists, this system's own", Section(1, "path=DEST\nOS=95,98,ME,NT,2K,XP\nAvailableVer=3\n"
                                                   "File=a.dll\n")},
        // One source fails its hash: nothing is copied, and a clean section
        // after it fails too, with no restart to offer.
        {"a source fails [Hashes]",
         "[Hashes]\na.dll=" + std::string(64, '0') + "\n" +
             Section(1, "path=DEST\nAvailableVer=3\nFile=a.dll\n") +
             Section(2, "path=DEST\nAvailableVer=3\nFile=b.dll\n")},
        {"every source matches [Hashes]",
         "[Hashes]\nb.dll=" + vt_test::HexOf("new b") + "\n" +
             Section(1, "path=DEST\nAvailableVer=3\nFile=b.dll\n")},
    };
    // The restart flag follows Reboot only where something would be applied.
    for (const char* reboot : {"0", "1"})
    for (const Case& c : cases) {
        // Names the case and the Reboot value in each failure below, including those without a
        // message of their own.
        SCOPED_TRACE(std::string(c.what) + ", Reboot=" + reboot);
        CheckFixture f;
        f.dir.Write("a.dll", "new a");
        f.dir.Write("b.dll", "new b");
        f.product.Write("a.dll", "old a");
        std::string control = "[Control]\nReboot=" + std::string(reboot) + "\n" + c.sections;
        // Some cases have two sections with DEST in each, so every occurrence is replaced, not
        // just the first.
        for (size_t at = control.find("DEST"); at != std::string::npos; at = control.find("DEST", at))
            control.replace(at, 4, f.product.Path());

        // Both on the same machine, told by the same seam: Windows 98, so that a
        // restart's work lands in the fixture's own Wininit.ini, never in the
        // delayed moves the machine tests share.
        vt::CRunEnvironment environment = f.Environment();
        environment.versionQuery = vt_test::Windows98;
        const std::string path = f.dir.Write("Vtrefresh.ini", control);
        vtcheck::CCheckReport report;
        vt::CRunContext context;
        ASSERT_TRUE(vtcheck::OpenControlFile(path.c_str(), environment, context, report));
        // The report has to be complete before the library runs, because the run replaces the very
        // files the verdict is drawn from.
        vtcheck::BuildReport(context, report);

        vt::CUpdateLibrary run(environment);
        // Neither 0 nor 1, so a run that leaves the flag unset cannot agree with the report by
        // chance.
        int restart = -1;
        const int result = run.SetUpdateFiles(path.c_str(), "", &restart);
        EXPECT_EQ(result, report.result) << c.what << "\n" << vtcheck::RenderText(report);
        EXPECT_EQ(restart, report.restartFlag) << c.what;
        // No section is said to succeed in a run that fails before its first copy.
        if (report.hashesFail) {
            EXPECT_EQ(std::string::npos, vtcheck::RenderText(report).find("would succeed"));
        }
    }
}

TEST(VtcheckReportTest, AHostileControlFileIsReadToTheEndAsTheLibraryReadsIt)
{
    CheckFixture f;
    const std::string path = f.dir.Write("Vtrefresh.ini", vt_test::HostileControlFile(400));
    vtcheck::CCheckReport report;
    vt::CRunContext context;
    ASSERT_TRUE(vtcheck::OpenControlFile(path.c_str(), f.Environment(), context, report));
    vtcheck::BuildReport(context, report);
    EXPECT_EQ(400u, report.sections.size());
    EXPECT_EQ(2, report.result);  // the sections that refer to themselves fail
    EXPECT_EQ(0, report.restartFlag);
    EXPECT_EQ(2, report.ExitCode());
    // Junk bytes of every value reach the outputs: the JSON stays plain ASCII.
    const std::string json = vtcheck::RenderJson(report, 1252);
    // Newline is the one control character let through. A byte above 0x7f fails whether char is
    // signed (it is negative, so below 0x20) or unsigned (it is not below 0x7f).
    for (char c : json)
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << "byte " << static_cast<int>(c);
    EXPECT_FALSE(vtcheck::RenderText(report).empty());
}

TEST(VtcheckReportTest, TheMachineIsDescribedFromWhatTheChecksRead)
{
    CheckFixture f;  // generation 2, version 3.10
    f.Reg(vt::kGen2ModelKey, "", "AB730");
    // The port type sits under the generation 1 key although the product is generation 2; the
    // report must find it and name the key it came from.
    f.Reg(vt::kGen1PortTypeKey, "", "PARALLEL");
    f.Reg(std::string(vt::kDevicesKey) + "\\VT-420", "MDL", "VT-420");
    f.Reg(std::string(vt::kDevicesKey) + "\\VT-420", "Port", "LPT1");
    // A second device key whose name has 40 letters. Only VT-420 may be left in the list, so the
    // size expected below is 1, not 2.
    f.Reg(std::string(vt::kDevicesKey) + "\\" + std::string(40, 'L'), "MDL", "too long a name");
    f.Reg(vt::kGen2RootDirectoryKey, "", f.product.Path());
    // Overrides the fixture's usual system with Windows 98. %APPDIR% must lead to the root
    // directory registered above, which the last check compares with the section's destination.
    const vtcheck::CCheckReport report = f.Check(Section(1, "path=%APPDIR%\nAvailableVer=3\n"), 0x02, false);
    const vtcheck::CMachineReport& m = report.machine;
    EXPECT_EQ(2, m.winVer);
    EXPECT_EQ("98", m.winName);
    EXPECT_FALSE(m.ntPlatform);
    EXPECT_EQ(2, m.installed.generation);
    EXPECT_EQ(vt::kGen2VersionKey, m.installed.key);
    EXPECT_EQ("3.10", m.compared.version);
    EXPECT_EQ("registry", m.compared.source);
    EXPECT_EQ(f.product.Path(), m.productFolder.text);
    // Only the model key was registered, so the model name has to be reported as not found and not
    // filled from the key.
    EXPECT_FALSE(m.legacyModelName.found);
    EXPECT_EQ("AB730", m.legacyModelKey.value);
    EXPECT_EQ(vt::kGen2ModelKey, m.legacyModelKey.key);
    EXPECT_EQ("PARALLEL", m.legacyPortType.value);
    EXPECT_EQ(vt::kGen1PortTypeKey, m.legacyPortType.key);
    ASSERT_EQ(1u, m.devices.size());  // a name the checks cannot read is passed over by both
    EXPECT_EQ("VT-420", m.devices[0].mdl);
    EXPECT_EQ("LPT1", m.devices[0].port);
    // The destination the plan found is the folder described.
    ASSERT_EQ(1u, report.sections.size());
    EXPECT_EQ(f.product.Path(), report.sections.At(0).destination);
}

TEST(VtcheckReportTest, Generation3ComparesTheAboutFilesRelease)
{
    // versions is how many installed versions are registered, and a null release means that no
    // About file is written. The letter at the end of a Release is dropped for comparing, so
    // "4010a" compares as "4010", while source keeps the text as it was read.
    struct Case { int versions; const char* release; const char* compared; const char* source; };
    const Case cases[] = {
        {1, "4010a", "4010", "VtAbout.ini Release \"4010a\""},
        {1, nullptr, "", "VtAbout.ini Release \"\""},
        {2, "4010", "", ""},  // two versions: nothing is compared
    };
    for (const Case& c : cases) {
        // Not a CheckFixture, which comes with a generation 2 product; here generation 3 has to be
        // the one found.
        vt_test::RunFixture f;
        for (int i = 0; i < c.versions; ++i)
            f.Reg(std::string(vt::kGen3InstallVersionsKey) + "\\4.0." + std::to_string(i), "", "");
        f.Reg(vt::kGen3CommonKey, vt::kProgramFolderValue, f.dir.Path());
        if (c.release != nullptr)
            f.dir.Write("VtAbout.ini", std::string("[Version]\nRelease=") + c.release + "\n");
        // The section only makes the control file a readable one; the expectations below look at
        // the machine alone.
        const std::string path = f.dir.Write("Vtrefresh.ini", "[1]\nMethod=path\n");
        vtcheck::CCheckReport report;
        vt::CRunContext context;
        ASSERT_TRUE(vtcheck::OpenControlFile(path.c_str(), f.Environment(), context, report));
        vtcheck::BuildReport(context, report);
        EXPECT_EQ(3, report.machine.installed.generation);
        // With two versions nothing is compared, yet both must still be listed.
        EXPECT_EQ(static_cast<size_t>(c.versions), report.machine.installed.versions.size());
        EXPECT_EQ(c.compared, report.machine.compared.version);
        EXPECT_EQ(c.source, report.machine.compared.source);
    }
}

TEST(VtcheckReportTest, TheTextGivesEachSectionsVerdictInItsDocumentedLines)
{
    CheckFixture f;
    f.dir.Write("a.dll", "new");
    f.product.Write("a.dll", "old");
    // [2] needs no path, as its OS list already rules it out on XP. There is no [3], which is why
    // the text must say that the list ends there.
    const std::string control = "[Control]\nReboot=1\n" +
                                Section(1, "path=" + f.product.Path() + "\nAvailableVer=3\nFile=a.dll\n") +
                                Section(2, "OS=95, 98\nAvailableVer=3\n");
    const std::string text = vtcheck::RenderText(f.Check(control));
    // Each fragment is searched for by itself. The text is cut where figures depend on the disk,
    // such as the free bytes, so those are never compared. The first three characters of the
    // product path are its drive, as in "C:\", and "3 bytes" is the length of "new".
    const std::string lines[] = {
        "Vtcheck: " + f.dir.File("Vtrefresh.ini") + "\n",
        "\n  Windows: code 19 (XP), NT platform: yes\n",
        "\n  product: generation 2, key HKEY_LOCAL_MACHINE\\" + std::string(vt::kGen2VersionKey) + "\n",
        "\n  [1] applies\n    destination: " + f.product.Path() + "\n",
        "\n    file \"a.dll\"\n      source: " + f.dir.File("a.dll") + " (present, 3 bytes)\n"
        "      target: " + f.product.File("a.dll") + " (present)\n"
        "      staging: " + f.product.File("0_a.dll") + "\n"
        "      replaced: at restart by delayed move\n    would succeed\n",
        "\n  [2] skipped: OS list \"95\", \"98\" does not name this system (XP, code 19)\n"
        "  [3] ends the list: no Method\n"
        "space\n  " + f.product.Path().substr(0, 3) + ": ",
        " for 1 file's copies, ",
        " bytes free\n"
        "order: every copy beside its target first, then the replacements; a step that fails "
        "takes back every step before it\n"
        "result: 1 (every section that applies would succeed), restart flag 1\n"
        "the program's exit code: 3010 (a restart is needed; 1641 once it is requested and accepted)\n"
        "warnings: none\nexit code: 0\n",
    };
    for (const std::string& line : lines)
        EXPECT_NE(std::string::npos, text.find(line)) << line << "\nin\n" << text;
}

} // namespace

namespace {

// 30 sections skipped here, for two reasons (interleaved with one that
// applies), and the one that applies.
std::string ManySkipped(const std::string& destination)
{
    std::string control;
    for (int n = 1; n <= 31; ++n) {
        // On the fixture's XP neither 95 nor 98 fits. The even numbers 2 to 30 make 15 sections
        // for 95; the odd ones 1 to 31 make 16, less [7], so 15 for 98.
        const std::string body =
            n == 7 ? "path=" + destination + "\nAvailableVer=3\nFile=a.dll\n"
                   : "path=" + destination + "\nOS=" + (n % 2 == 0 ? "95" : "98") +
                         "\nAvailableVer=3\nFile=a.dll\n";
        control += Section(n, body);
    }
    return control;
}

} // namespace

TEST(VtcheckReportTest, MoreThanAScreenfulOfSkippedSectionsAreToldByReason)
{
    CheckFixture f;
    f.dir.Write("a.dll", "new");
    const vtcheck::CCheckReport report = f.Check(ManySkipped(f.product.Path()));
    ASSERT_EQ(31u, report.sections.size());
    EXPECT_EQ(1, report.result);
    // The plan of the section that applies is whole; each skipped one says why.
    EXPECT_TRUE(report.sections.At(6).applies);
    // Index 6 is [7]: At counts from zero, the section numbers from one.
    ASSERT_EQ(1u, report.sections.At(6).files.size());
    EXPECT_EQ("2", report.sections.At(1).section);
    EXPECT_NE(std::string::npos, report.sections.At(1).whySkipped.find("\"95\""));

    const std::string text = vtcheck::RenderText(report);
    EXPECT_NE(std::string::npos, text.find("  [7] applies\n")) << text;
    // A skipped section has no line of its own here; it is only counted under its reason.
    EXPECT_EQ(std::string::npos, text.find("[8] skipped")) << text;
    EXPECT_NE(std::string::npos, text.find("  30 sections skipped, for 2 reasons (--all lists each)\n"))
        << text;
    // No two of these numbers are neighbours, so each is a run by itself: 15 runs, 8 shown and 7
    // left to count.
    EXPECT_NE(std::string::npos, text.find("    15 sections skipped: OS list \"98\"")) << text;
    // Odd numbers but [7]: eight runs shown, the rest counted.
    EXPECT_NE(std::string::npos,
              text.find("      [1], [3], [5], [9], [11], [13], [15], [17] and 7 more runs\n"))
        << text;
    // The end of the list is still told on its own line and is not counted among the 30 skipped.
    EXPECT_NE(std::string::npos, text.find("  [32] ends the list: no Method\n")) << text;

    // The second argument lists every skipped section, as --all does, and the summary by reason
    // must then be gone.
    const std::string all = vtcheck::RenderText(report, true);
    EXPECT_NE(std::string::npos, all.find("  [8] skipped: OS list \"95\"")) << all;
    EXPECT_EQ(std::string::npos, all.find("sections skipped, for")) << all;

    // The JSON groups in the same way by default, with the 98 group first because [1] is the first
    // section skipped.
    const std::string json = vtcheck::RenderJson(report, 1252);
    EXPECT_NE(std::string::npos, json.find("\"skippedGroups\": [\n    {\n      \"whySkipped\": "
                                           "\"OS list \\\"98\\\" does not name this system"))
        << json;
    EXPECT_NE(std::string::npos, json.find("\"count\": 15")) << json;
    EXPECT_EQ(std::string::npos, json.find("\"section\": \"8\"")) << json;
    // With everything listed, skippedGroups stays in the output as an empty array, so a reader
    // finds the field in both forms.
    const std::string jsonAll = vtcheck::RenderJson(report, 1252, true);
    EXPECT_NE(std::string::npos, jsonAll.find("\"section\": \"8\"")) << jsonAll;
    EXPECT_NE(std::string::npos, jsonAll.find("\"skippedGroups\": []")) << jsonAll;
}
