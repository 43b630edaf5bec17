/*
 * Tests the matrix that vtcheck builds from one control file: a row for each Windows system, a
 * column for each product state, and in each cell the sections that apply and their result. The
 * fixture writes the update's files and the control file, makes a run context from them and builds
 * the matrix; the tests then read cells by machine and state id, and findings in order. One test
 * installs each column's product in a fixture and compares every cell with the plans and decision
 * of the run's engine. The remaining tests cover version neighbours, the 64-bit row, and the text,
 * HTML and JSON renderings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/product_keys.h"
#include "engine/decide/run_decision.h"
#include "tests/unit/run_fixture.h"
#include "tools/vtcheck/matrix/matrix.h"
#include "tools/vtcheck/matrix/matrix_output.h"
#include "tools/vtcheck/report/report_builder.h"
#include "tools/vtcheck/matrix/matrix_states.h"

namespace {

using vt_test::RunFixture;

// The matrix of a control file written beside the update's files a.dll and b.dll.
struct MatrixFixture : RunFixture {
    // Builds the matrix from files that really exist, since a source missing from the folder turns
    // a cell into a failure. The two x.dll files differ in content and share a name, so sections
    // can aim different files at one target. No test writes gone.dll, which is how the cases get a
    // missing source.
    vtcheck::CMatrix Matrix(const std::string& control)
    {
        dir.Write("a\\x.dll", "a");
        dir.Write("b\\x.dll", "b");
        dir.Write("a.dll", "a");
        // As Vtcheck makes it: Reboot and the rest read from the control file.
        Control(control);
        // The path is copied out first because MakeRunContext fills the same context that holds
        // it; a pointer into the context's own string could be left dangling.
        const std::string path = context.controlFile;
        // An ASSERT macro returns without a value and so cannot be used in a function that returns
        // a matrix; a failure here is recorded and the build goes on.
        EXPECT_TRUE(vt::MakeRunContext(path.c_str(), "", Environment(), context));
        return vtcheck::BuildMatrix(context);
    }
};

// Finds a row by its id, so the tests do not depend on the order of the machines. An unknown id
// records a failure and yields row 0, so a mismatch reported after "no machine" concerns the wrong
// row and can be ignored.
size_t Row(const vtcheck::CMatrix& matrix, const std::string& id)
{
    for (size_t r = 0; r < matrix.machines.size(); ++r) {
        if (matrix.machines[r].id == id)
            return r;
    }
    ADD_FAILURE() << "no machine " << id;
    return 0;
}

size_t Column(const vtcheck::CMatrix& matrix, const std::string& id)
{
    for (size_t c = 0; c < matrix.states.size(); ++c) {
        if (matrix.states[c].id == id)
            return c;
    }
    ADD_FAILURE() << "no product state " << id;
    return 0;
}

// "R 1,2" and the like, for the cell of that machine and product.
std::string At(const vtcheck::CMatrix& matrix, const std::string& machine, const std::string& state)
{
    return vtcheck::CellText(matrix, matrix.Cell(Row(matrix, machine), Column(matrix, state)), 100);
}

// Joins the kinds in the order the matrix holds them, with single spaces, so one comparison checks
// number, kind and order at once. No findings give an empty string.
std::string Kinds(const vtcheck::CMatrix& matrix)
{
    std::string kinds;
    for (const vtcheck::CMatrixFinding& finding : matrix.findings)
        kinds += std::string(kinds.empty() ? "" : " ") + vtcheck::FindingKindName(finding.kind);
    return kinds;
}

TEST(VtcheckMatrixTest, VersionsNearAnItem)
{
    struct Case { const char* item; int generation; std::vector<std::string> versions; };
    // Generation 3 writes versions without dots, so 4.0.1.* becomes 401*: 4009 lies just below it,
    // 4010, 4011 and 4019 are inside, 401 is the star matching nothing and 40110 the star matching
    // two digits. Generations 1 and 2 keep the dots. A step up or down keeps the width and
    // carries: 3.10 gives 3.09 and 3.11, and 9.9 gives 10.0.
    const Case cases[] = {
        // Beside the version named, the edges of what the check accepts.
        {"4.0.1.*", 3, {"4009", "4010", "4011", "4019", "401", "40110"}},
        {"4.0.1.*", 1, {"4.0.0.9", "4.0.1.0", "4.0.1.1", "4.0.1.9", "4.0.1.", "4.0.1.10"}},
        {"3.10", 2, {"3.09", "3.10", "3.11", "3.100"}},
        {"9.9", 1, {"9.8", "9.9", "10.0", "9.90"}},
        {"0", 3, {"0", "1", "00"}},  // nothing below 0
        {"ALL", 1, {"ALL"}},         // no digit: no version beside it
        {"ALL", 3, {}},              // the About file's version is digits only
        {"...", 3, {"", }},          // only dots: the empty version, nothing beside it
        {"", 1, {}},                 // an empty item matches nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.versions, vtcheck::VersionsNear(c.item, c.generation)) << c.item;
    // The parts between dots compare as numbers. As plain text 4.10 would sort before 4.9, and the
    // columns and the gaps between them would come out wrong.
    EXPECT_TRUE(vtcheck::VersionBefore("4.9", "4.10"));
    EXPECT_FALSE(vtcheck::VersionBefore("4.10", "4.9"));
    EXPECT_TRUE(vtcheck::VersionBefore("31", "4009"));
}

// What each machine gets, and what is wrong, for small control files.
TEST(VtcheckMatrixTest, CellsAndFindingsOfControlFiles)
{
    // Reboot=1 is what makes successful cells read R. A control file without the key gives R as
    // well, as the case with the misspelt Rebot shows; cases that want N bring their own
    // [Control].
    const std::string head = "[Control]\nReboot=1\n";
    struct Expect { const char* machine; const char* state; const char* cell; };
    // The cells are a sample of the matrix, while the findings must be complete: an unexpected
    // extra finding fails the case even when every listed cell is right.
    struct Case {
        const char* what;
        std::string control;
        std::vector<Expect> cells;
        const char* findings;  // their kinds in order
    };
    // A cell starts with its result: R replaced at the restart, N replaced now, F failed, G a gap,
    // and a lone dot where no section applies; the section names follow. For the three sections
    // with one target, [3] is carried out last and names a\X.dll. [1] names the same file in
    // another case and does not count, [2] names b\x.dll and does, so there is one conflict. The
    // trailing backslash in the path of [3] does not make it another target.
    const Case cases[] = {
        {"one section everywhere: replaced at the restart, nothing without the product",
         head + "[1]\nMethod=path\npath=%APPDIR%\nAvailableVer=4.0.1.*\nFile=a.dll\n",
         {{"95", "g3-4010", "R 1"}, {"later", "g3-4011", "R 1"}, {"xp", "g3-4009", "."},
          {"xp", "none", "."}, {"xp", "g1-4.0.1.0", "R 1"},
          // What the author may not have meant is shown: Release 40110a (4.0.11.0),
          // Release 401 and the registry's 4.0.1.10 all pass.
          {"xp", "g3-40110", "R 1"}, {"xp", "g3-401", "R 1"}, {"xp", "g3-4019", "R 1"},
          {"xp", "g1-4.0.1.10", "R 1"}},
         ""},
        {"Reboot=0: replaced now",
         "[Control]\nReboot=0\n[1]\nMethod=path\npath=%APPDIR%\nAvailableVer=4*\nFile=a.dll\n",
         {{"98", "g2-40", "N 1"}},
         ""},
        {"Me forgotten between 98 and NT",
         head + "[1]\nMethod=path\npath=%APPDIR%\nOS=95,98\nAvailableVer=4*\nFile=a.dll\n"
                "[2]\nMethod=path\npath=%APPDIR%\nOS=NT,2K,XP\nAvailableVer=4*\nFile=a.dll\n",
         {{"me", "g3-40", "G"}, {"98", "g3-40", "R 1"}, {"nt4", "g3-40", "R 2"},
          {"later", "g3-40", "G"}},
         "gap gap"},
        {"the systems after XP, which only ALL names, forgotten",
         head + "[1]\nMethod=path\npath=%APPDIR%\nOS=95,98,ME,NT,2K,XP\nAvailableVer=4*\n"
                "File=a.dll\n",
         {{"later", "g3-40", "G"}, {"xp", "g3-40", "R 1"}},
         "gap"},
        {"a version between two updated ones",
         head + "[1]\nMethod=path\npath=%APPDIR%\nAvailableVer=4.00\nFile=a.dll\n"
                "[2]\nMethod=path\npath=%APPDIR%\nAvailableVer=4.02\nFile=a.dll\n",
         {{"xp", "g1-4.01", "G"}, {"xp", "g1-4.00", "R 1"}, {"xp", "g1-4.02", "R 2"},
          {"xp", "g3-401", "G"}},
         "gap gap gap"},
        {"versions apart, not next to each other: no gap",
         head + "[1]\nMethod=path\npath=%APPDIR%\nAvailableVer=3.*\nFile=a.dll\n"
                "[2]\nMethod=path\npath=%APPDIR%\nAvailableVer=4.0.1.*\nFile=a.dll\n",
         {{"xp", "g3-31", "R 1"}, {"xp", "g3-4009", "."}},
         ""},
        {"a section that applies nowhere",
         head + "[1]\nMethod=path\npath=%APPDIR%\nAvailableVer=4*\nFile=a.dll\n"
                "[2]\nMethod=path\npath=%APPDIR%\nFile=a.dll\n",
         {{"xp", "g3-40", "R 1"}},
         "dead-section"},
        {"two sections, one target, different files: the later one stays",
         head + "[1]\nMethod=path\npath=%WINSYSDIR%\nOS=XP\nAvailableVer=4*\nFile=a\\x.dll\n"
                "[2]\nMethod=path\npath=%WINSYSDIR%\\\nOS=XP\nAvailableVer=4*\nFile=b\\x.dll\n",
         {{"xp", "g3-40", "R 1,2"}},
         "conflict"},
        {"three sections, one target: only a file other than the last one's conflicts",
         head + "[1]\nMethod=path\npath=%APPDIR%\nAvailableVer=4*\nFile=a\\x.dll\n"
                "[2]\nMethod=path\npath=%APPDIR%\nAvailableVer=4*\nFile=b\\x.dll\n"
                "[3]\nMethod=path\npath=%APPDIR%\\\nAvailableVer=4*\nFile=a\\X.dll\n",
         {{"95", "g1-40", "R 1,2,3"}},
         "conflict"},
        {"two sections, one target, the same file: no conflict",
         head + "[1]\nMethod=path\npath=%APPDIR%\nAvailableVer=4*\nFile=a\\x.dll\n"
                "[2]\nMethod=path\npath=%APPDIR%\nAvailableVer=4*\nFile=A\\X.DLL\n",
         {{"xp", "g3-40", "R 1,2"}},
         ""},
        {"a source missing from the update folder fails where the section applies",
         head + "[1]\nMethod=path\npath=%APPDIR%\nOS=XP\nAvailableVer=4*\nFile=gone.dll\n",
         {{"xp", "g3-40", "F 1"}, {"2k", "g3-40", "."}},
         ""},
        {"a list cut by its buffer fails on every machine, the product or none",
         head + "[1]\nMethod=path\npath=%APPDIR%\nAvailableVer=" + std::string(300, '4') +
             "\nFile=a.dll\n",
         {{"95", "none", "F 1"}, {"later", "none", "F 1"}},
         ""},
        {"no key gives the destination Method names: fails where it applies",
         head + "[1]\nMethod=path\nAvailableVer=4*\nFile=a.dll\n",
         {{"xp", "g3-40", "F 1"}},
         ""},
        // The run's own resolution: it fails on the machine, so the cell fails.
        {"a '%' never closed: the destination is not found wherever the section applies",
         "[Control]\nReboot=0\n[1]\nMethod=path\npath=%WINDIR\\Vt\nAvailableVer=4.0.1.*\n"
         "File=a.dll\n",
         {{"xp", "g1-4.0.1.0", "F 1"}, {"95", "g2-4.0.1.1", "F 1"}, {"98", "g3-4010", "F 1"},
          {"xp", "none", "."}},
         ""},
        // The values Vtcheck finds wrong whatever the machine are findings too.
        {"an OS list of names no system knows: each item told, and the section dead",
         head + "[1]\nMethod=path\npath=%APPDIR%\nOS=W2K, WinXP\nAvailableVer=4*\nFile=a.dll\n",
         {{"xp", "g3-40", "."}, {"2k", "g3-40", "."}},
         "os-item os-item dead-section"},
        {"one unknown OS item beside a known one: the section applies where the known one says",
         head + "[1]\nMethod=path\npath=%APPDIR%\nOS=W2K, XP\nAvailableVer=4*\nFile=a.dll\n",
         {{"xp", "g3-40", "R 1"}, {"2k", "g3-40", "."}},
         "os-item"},
        {"a key nothing reads, in a section and in [Control]: the section applies as without it",
         "[Control]\nRebot=0\n[1]\nMethod=path\npath=%APPDIR%\nAvailableVer=4*\nFile=a.dll\n"
         "Fille=b.dll\n",
         {{"xp", "g3-40", "R 1"}},
         "unknown-key unknown-key"},
        {"a key nothing reads in a section only a destination refers to",
         head + "[1]\nMethod=path\npath=%Dest%\\Vt\nAvailableVer=4*\nFile=a.dll\n"
                "[Dest]\nMethod=path\npath=C:\\Dest\nOS=XP\n",
         {{"xp", "g3-40", "R 1"}},
         "unknown-key"},
        // The run checks every source it copies before the first copy.
        {"a source that fails its [Hashes] check fails every machine the section applies on",
         head + "[Hashes]\na.dll=" + std::string(64, '0') +
             "\n[1]\nMethod=path\npath=%WINDIR%\\Vt\nAvailableVer=4*\nFile=a.dll\n",
         {{"xp", "g3-40", "F 1"}, {"98", "g2-40", "F 1"}, {"xp", "none", "."}},
         ""},
        {"a port: the section applies only with a device on it",
         head + "[1]\nMethod=path\npath=%APPDIR%\nAvailableVer=4*\nPort=USB\nFile=a.dll\n",
         {{"xp", "g3-40", "."}, {"xp", "g3-40-port-usb", "R 1"}, {"xp", "g1-40-port-usb", "R 1"},
          {"xp", "g3-39", "."}},
         ""},
        {"models by MDL and by name, each as its generation registers it",
         head + "[1]\nMethod=path\npath=%APPDIR%\nAvailableVer=4*\nMDL=VT-420\nFile=a.dll\n"
                "[2]\nMethod=path\npath=%APPDIR%\nAvailableVer=4*\nModel=Vantrel 42\n"
                "File=a.dll\n",
         {{"xp", "g3-40-mdl-vt_420", "R 1"}, {"xp", "g2-40-mdl-vt_420", "R 1"},
          {"xp", "g3-40-model-vantrel_42", "R 2"}, {"xp", "g1-40-model-vantrel_42", "R 2"},
          {"xp", "g3-40", "."}},
         ""},
    };
    for (const Case& c : cases) {
        // A new fixture for each case keeps the files and control file of one from reaching the
        // next.
        MatrixFixture f;
        const vtcheck::CMatrix matrix = f.Matrix(c.control);
        for (const Expect& e : c.cells)
            EXPECT_EQ(e.cell, At(matrix, e.machine, e.state))
                << c.what << ": " << e.machine << " / " << e.state << "\n"
                << vtcheck::RenderMatrixText(matrix);
        // The whole rendered matrix goes into the message, since a wrong finding usually makes
        // sense only beside the cells around it.
        EXPECT_EQ(c.findings, Kinds(matrix)) << c.what << "\n" << vtcheck::RenderMatrixText(matrix);
    }
}

TEST(VtcheckMatrixTest, AKeyNothingReadsIsTheSameFindingAsVtchecksWarning)
{
    MatrixFixture f;
    const vtcheck::CMatrix matrix = f.Matrix(
        "[1]\nMethod=path\npath=%APPDIR%\nAvailableVersion=4*\nAvailableVer=4*\nFile=a.dll\n");
    // This has to be an ASSERT: the lines below index the first finding, which must exist.
    ASSERT_EQ("unknown-key", Kinds(matrix)) << vtcheck::RenderMatrixText(matrix);
    EXPECT_EQ("[1] key \"AvailableVersion\" is read by nothing (did you mean \"AvailableVer\"?)",
              matrix.findings[0].text);
    EXPECT_EQ(std::vector<std::string>{"1"}, matrix.findings[0].sections);
}

TEST(VtcheckMatrixTest, FindingsSayWhatAndWhere)
{
    MatrixFixture f;
    // On XP both [2] and [3] apply and put different x.dll files in one folder, which is the
    // conflict. [1] has the same target but applies only on 95 and 98, where [2] and [3] do not,
    // so it must stay out of it. The gaps are Me, between 98 and NT, and the systems after XP,
    // which no list here names.
    const vtcheck::CMatrix matrix = f.Matrix(
        "[1]\nMethod=path\npath=%WINSYSDIR%\nOS=95,98\nAvailableVer=4*\nFile=a\\x.dll\n"
        "[2]\nMethod=path\npath=%WINSYSDIR%\nOS=NT,2K,XP\nAvailableVer=4*\nFile=b\\x.dll\n"
        "[3]\nMethod=path\npath=%WINSYSDIR%\nOS=XP\nAvailableVer=4*\nFile=a\\x.dll\n");
    ASSERT_EQ("gap gap conflict", Kinds(matrix)) << vtcheck::RenderMatrixText(matrix);
    const vtcheck::CMatrixFinding& gap = matrix.findings[0];
    EXPECT_NE(std::string::npos, gap.text.find("Me is left out")) << gap.text;
    EXPECT_NE(std::string::npos, gap.text.find("98 and NT 4.0 are updated")) << gap.text;
    // Each cell of a finding is a pair whose first member is the machine's row. Every cell of the
    // first gap must lie in the Me row, whatever its product state.
    for (const auto& cell : gap.cells)
        EXPECT_EQ("me", matrix.machines[cell.first].id);
    EXPECT_NE(std::string::npos, matrix.findings[1].text.find("an OS list without ALL"));
    const vtcheck::CMatrixFinding& conflict = matrix.findings[2];
    // Naming [1] here would mean that sections were compared without asking whether they ever
    // apply on the same machine.
    EXPECT_EQ(std::string::npos, conflict.text.find("[1]")) << conflict.text;
    EXPECT_EQ((std::vector<std::string>{"2", "3"}), conflict.sections);
    EXPECT_NE(std::string::npos, conflict.text.find("[3] is carried out last")) << conflict.text;
    for (const auto& cell : conflict.cells)
        EXPECT_EQ("xp", matrix.machines[cell.first].id);
}

// 64-bit Windows is a row of its own only where a target's folder maps there.
TEST(VtcheckMatrixTest, SixtyFourBitWindowsIsShownApartWhereTheSystemFolderMaps)
{
    // A null landsIn means that no separate 64-bit row is expected; otherwise it is the folder
    // that row must show in place of the one written.
    struct Case { const char* path; const char* os; const char* landsIn; };
    const Case cases[] = {
        {"%WINSYSDIR%", "ALL", "%WINDIR%\\SysWOW64"},
        {"%WINSYSDIR%\\drivers", "ALL", "%WINDIR%\\SysWOW64\\drivers"},
        {"C:\\Windows\\System32", "ALL", "%WINDIR%\\SysWOW64"},
        {"%WINSYSDIR%\\drivers\\etc", "ALL", nullptr},  // never redirected
        {"%APPDIR%\\Bin", "ALL", nullptr},
        {"%WINSYSDIR%", "95,98,ME", nullptr},  // applies on no 64-bit system
    };
    for (const Case& c : cases) {
        MatrixFixture f;
        const vtcheck::CMatrix matrix =
            f.Matrix(std::string("[1]\nMethod=path\npath=") + c.path + "\nOS=" + c.os +
                     "\nAvailableVer=4*\nFile=a.dll\n");
        // The 64-bit row, when there is one, comes last with its 32-bit counterpart directly
        // before it. The index arithmetic below relies on that order.
        const bool apart = matrix.machines.back().id == "later64";
        EXPECT_EQ(c.landsIn != nullptr, apart) << c.path;
        // Also skips the cell checks when the row was expected but is missing, so that they do not
        // read some other machine's cell.
        if (!apart)
            continue;
        const vtcheck::CMatrixCell& cell = matrix.Cell(matrix.machines.size() - 1,
                                                       Column(matrix, "g3-40"));
        ASSERT_EQ(1u, cell.sections.size()) << c.path;
        EXPECT_EQ(c.landsIn, cell.sections[0].landsIn) << c.path;
        // The 32-bit row beside it names the folder as written.
        EXPECT_EQ("", matrix.Cell(matrix.machines.size() - 2, Column(matrix, "g3-40"))
                          .sections[0].landsIn);
    }
}

// The product of a column written where a real run reads it.
void InstallProduct(RunFixture& f, const vtcheck::CProductState& state)
{
    const std::string folder = f.windows.Path();  // any folder of the test's own
    const bool first = state.generation == 1;
    if (state.generation == 3) {
        // This subkey is the same for every generation 3 state. The version under test goes into
        // the Release line of VtAbout.ini, in the folder that ProgramFolder names.
        f.Reg(std::string(vt::kGen3InstallVersionsKey) + "\\4.0.1.0", "", "");
        f.Reg(vt::kGen3CommonKey, "ProgramFolder", folder);
        f.windows.Write("VtAbout.ini", "[Version]\nRelease=" + state.version + "\n");
        if (state.HasDevice()) {
            // Generation 3 registers a model in one of two ways. A state matched by Model uses the
            // model as the name of the device's key and leaves MDL empty; a state matched by MDL
            // uses the neutral key name "device" and puts the model in the MDL value. A state with
            // only a port gets the neutral name and an empty MDL.
            const std::string device = std::string(vt::kDevicesKey) + "\\" +
                (state.modelStyle == vtcheck::ModelStyle::Model ? state.model : "device");
            f.Reg(device, "MDL", state.modelStyle == vtcheck::ModelStyle::Mdl ? state.model : "");
            f.Reg(device, "Port", state.port);
        }
        return;
    }
    // The older generations keep each fact under a key of its own, and the two sets of keys
    // differ, so each write below picks its key by generation.
    f.Reg(first ? vt::kGen1VersionKey : vt::kGen2VersionKey, "", state.version);
    f.Reg(first ? vt::kGen1RootDirectoryKey : vt::kGen2RootDirectoryKey, "", folder);
    if (state.modelStyle == vtcheck::ModelStyle::Mdl)
        f.Reg(first ? vt::kGen1ModelNameKey : vt::kGen2ModelNameKey, "", state.model);
    if (state.modelStyle == vtcheck::ModelStyle::Model)
        f.Reg(first ? vt::kGen1ModelKey : vt::kGen2ModelKey, "", state.model);
    // The port key is written only for a state that has a port, so that a state without one looks
    // to the run like a machine with no device.
    if (!state.port.empty())
        f.Reg(first ? vt::kGen1PortTypeKey : vt::kGen2PortTypeKey, "", state.port);
}

// Every cell against the run's own plans on a machine whose registry and About
// file really hold that product: the matrix and the run never disagree.
TEST(VtcheckMatrixTest, EveryCellIsWhatTheRunDecidesOnThatMachine)
{
    const std::string control =
        "[Control]\nReboot=1\n"
        "[1]\nMethod=path\npath=%APPDIR%\nAvailableVer=4.0.1.*\nFile=a.dll\n"
        "[2]\nMethod=path\npath=%APPDIR%\nOS=95,98\nAvailableVer=3.1*,4.0.2\nFile=a.dll\n"
        "[3]\nMethod=path\npath=%APPDIR%\nOS=NT,2K,XP\nAvailableVer=4.0.1.*\nPort=USB,LPT\n"
        "File=a.dll\n"
        "[4]\nMethod=path\npath=%APPDIR%\nAvailableVer=4*\nMDL=VT-420\nFile=gone.dll\n"
        "[5]\nMethod=path\npath=%APPDIR%\nOS=ME,ALL\nAvailableVer=3.10\nModel=Vantrel\nPort=USB\n"
        "File=a.dll\n";
    MatrixFixture described;
    const vtcheck::CMatrix matrix = described.Matrix(control);
    // Without a lower bound, a matrix that came out nearly empty would pass, because the loops
    // below would have little or nothing to compare.
    ASSERT_GT(matrix.states.size(), 20u) << vtcheck::RenderMatrixText(matrix);
    for (size_t c = 0; c < matrix.states.size(); ++c) {
        // One fixture for each product state: registry values left over from the previous product
        // would otherwise be found along with the new ones.
        MatrixFixture real;
        real.dir.Write("a.dll", "a");
        real.Control(control);
        InstallProduct(real, matrix.states[c]);
        // The facts are read after the product is installed and serve every row, because the rows
        // differ only in the Windows version and platform set in the context.
        const vt::CMachineFacts facts = real.Machine();
        for (size_t r = 0; r < matrix.machines.size(); ++r) {
            real.context.winVer = matrix.machines[r].winVer;
            real.context.ntPlatform = matrix.machines[r].ntPlatform;
            std::vector<vt::CSectionPlan> plans;
            std::string applies;
            // Created once the context describes this row's system; a planner made outside the
            // loop would have to cope with the context changing under it.
            vt::CRunPlanner planner(real.context, facts);
            real.context.control.VisitEntrySections([&](const std::string& name) {
                plans.push_back(planner.Plan(real.Entry(name), real.Reader()));
                // A failed section counts as applying, just as the matrix lists it in an F cell.
                // Only skipped sections are left out of the names, though their plans still go to
                // the decision.
                if (plans.back().Outcome() != vt::SectionOutcome::Skipped)
                    applies += (applies.empty() ? "" : ",") + name;
            });
            // The plans are moved away here, so the names of the applying sections have to be
            // collected before this point.
            const vt::CRunDecision decision =
                vt::DecideRun(vt::CSectionPlans(std::move(plans)), true, {}, real.context.reboot);
            const vtcheck::CMatrixCell& cell = matrix.Cell(r, c);
            std::string shown;
            // A cell refers to its sections by index into the matrix's own list. The names are
            // joined with commas like those above, so that the two strings can be compared
            // directly.
            for (const vtcheck::CCellSection& section : cell.sections)
                shown += (shown.empty() ? "" : ",") + matrix.sections[section.section].entry.name;
            EXPECT_EQ(applies, shown) << vtcheck::CellName(matrix, r, c);
            EXPECT_EQ(decision.result, cell.result) << vtcheck::CellName(matrix, r, c);
        }
    }
}

TEST(VtcheckMatrixTest, TheTextFitsATerminal)
{
    MatrixFixture f;
    std::string control;
    // The twelve even versions from 4.0.2 to 4.0.24, with the ports P1, P2 and P0 in turn, produce
    // far more columns than fit side by side, which forces the table into several blocks.
    for (int n = 1; n <= 12; ++n)
        control += "[" + std::to_string(n) + "]\nMethod=path\npath=%APPDIR%\nAvailableVer=4.0." +
                   std::to_string(n * 2) + "\nPort=P" + std::to_string(n % 3) + "\nFile=a.dll\n";
    const vtcheck::CMatrix matrix = f.Matrix(control);
    const std::string text = vtcheck::RenderMatrixText(matrix);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Lets the last line be measured even if the text does not end in a newline; start then
        // passes the end and the loop stops.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        // Findings, failures and what the machines stand for are sentences; the
        // rest, the table above all, must not wrap.
        if (line.rfind("warning", 0) != 0 && line.find("Vtcheck --matrix") != 0 &&
            line.find("fails on") == std::string::npos && line.rfind("  ", 0) != 0) {
            EXPECT_LE(line.size(), 79u) << line;
        }
        start = end + 1;
    }
    // Every product state has a column in some block.
    for (const vtcheck::CProductState& state : matrix.states) {
        // Generation 0 is the machine without the product, which has no version to look for.
        if (state.generation != 0) {
            EXPECT_NE(std::string::npos, text.find(state.version)) << state.id;
        }
    }
}

TEST(VtcheckMatrixTest, ThePageLoadsNothingAndHoldsEveryCellAndFinding)
{
    MatrixFixture f;
    // [1] and [2] leave Me and the systems after XP out, which gives the two gaps expected below.
    // [3] carries accented bytes and angle brackets for the page to escape. [4] has no OS list and
    // targets the system folder, so it is the section that brings in the 64-bit row and its
    // landsIn.
    const vtcheck::CMatrix matrix = f.Matrix(
        "[1]\nMethod=path\npath=%WINSYSDIR%\nOS=95,98\nAvailableVer=4*\nFile=a\\x.dll\n"
        "[2]\nMethod=path\npath=%WINSYSDIR%\nOS=NT,2K,XP\nAvailableVer=4*\nFile=b\\x.dll\n"
        "[3]\nMethod=path\npath=C:\\D\xE9j\xE0 <here>\nOS=XP\nAvailableVer=4*\nFile=a.dll\n"
        "[4]\nMethod=path\npath=%WINSYSDIR%\nAvailableVer=5*\nFile=a.dll\n");
    const std::string page = vtcheck::RenderMatrixHtml(matrix, 1252);
    // Each of these could make a browser fetch something, so the page must contain none of them,
    // not even as text.
    for (const char* outside : {"http:", "https:", "src=", "<link", "<script", "url(", "@import"})
        EXPECT_EQ(std::string::npos, page.find(outside)) << outside;
    // The loop variable is unsigned because a signed char of 0x80 or more would be negative and
    // pass the comparison.
    for (unsigned char c : page)
        ASSERT_LT(c, 0x80u) << "the page is ASCII";
    // The bytes E9 and E0 of code page 1252 become decimal references, 233 and 224.
    EXPECT_NE(std::string::npos, page.find("D&#233;j&#224; &lt;here&gt;"));
    size_t cells = 0;
    // Stepping one past each hit keeps find from returning it again. The space that ends the
    // pattern is part of the class attribute, so only elements with a further class after "cell"
    // are counted.
    for (size_t at = 0; (at = page.find("<td class=\"cell ", at)) != std::string::npos; ++at)
        ++cells;
    EXPECT_EQ(matrix.machines.size() * matrix.states.size(), cells);
    size_t findings = 0;
    for (size_t at = 0; (at = page.find("<li class=\"finding ", at)) != std::string::npos; ++at)
        ++findings;
    EXPECT_EQ(matrix.findings.size(), findings);
    // Equal counts would also hold for a matrix with no findings at all, so the control file must
    // yield at least two.
    EXPECT_GE(findings, 2u);
    const std::string json = vtcheck::RenderMatrixJson(matrix, 1252);
    EXPECT_NE(std::string::npos, json.find("\"kind\": \"gap\""));
    EXPECT_NE(std::string::npos, json.find("\"landsIn\": \"%WINDIR%\\\\SysWOW64\""));
}

// The page, the text and the JSON say which update they are about; a page
// written where the update ships is warned of.
TEST(VtcheckMatrixTest, TheUpdatesTitleIsShownAndAPageInTheUpdateIsWarnedOf)
{
    MatrixFixture f;
    f.dir.Write("a.dll", "a");
    // The angle brackets in the title show the difference between the outputs: the page has to
    // escape them, while the text and the JSON keep them as written.
    f.dir.Write("u.ini", "[Control]\nTitle=Vt <4.0.1> fix\n[1]\nMethod=path\npath=%APPDIR%\n"
                         "AvailableVer=4*\nFile=a.dll\n");
    vt::CRunContext context;
    vtcheck::CCheckReport report;
    // Opens the file through vtcheck's own entry point into a separate context instead of the
    // fixture's; the title and the place of the update both come from that context.
    ASSERT_TRUE(vtcheck::OpenControlFile(f.dir.File("u.ini").c_str(), vt::CRunEnvironment(),
                                         context, report));
    const vtcheck::CMatrix matrix = vtcheck::BuildMatrix(context);
    EXPECT_EQ("Vt <4.0.1> fix", matrix.title);
    const std::string page = vtcheck::RenderMatrixHtml(matrix, 1252);
    EXPECT_NE(std::string::npos, page.find("<h1>Every machine at once: Vt &lt;4.0.1&gt; fix</h1>"));
    EXPECT_NE(std::string::npos, page.find("<title>Vtcheck matrix: Vt &lt;4.0.1&gt; fix ("));
    EXPECT_NE(std::string::npos,
              vtcheck::RenderMatrixText(matrix).find("\nTitle: Vt <4.0.1> fix\n"));
    EXPECT_NE(std::string::npos,
              vtcheck::RenderMatrixJson(matrix, 1252).find("\"title\": \"Vt <4.0.1> fix\""));

    // The update's folder is the one that holds u.ini. A page in a folder below it is warned of as
    // well, while a path in an unrelated temporary folder must give an empty string, meaning no
    // warning.
    EXPECT_NE(std::string::npos,
              vtcheck::PagePlaceWarning(f.dir.File("page.html"), context).find("ships whole"));
    EXPECT_NE(std::string::npos,
              vtcheck::PagePlaceWarning(f.dir.File("sub\\page.html"), context).find("warning"));
    vt_test::TempDir elsewhere;
    EXPECT_EQ("", vtcheck::PagePlaceWarning(elsewhere.File("page.html"), context));
}

} // namespace
