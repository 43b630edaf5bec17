// The matrix, Vtcheck on a machine and the run on that machine are three
// askers of one planner: for every control file of a generated corpus and every
// machine the matrix shows of it (a scratch registry and folders standing for
// it), all three must come to the same result and the same restart.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/product_keys.h"
#include "engine/update_run.h"
#include "tests/unit/restart.h"
#include "tests/unit/run_fixture.h"
#include "tests/unit/sha256_text.h"
#include "tools/vtcheck/matrix/matrix.h"
#include "tools/vtcheck/matrix/matrix_output.h"
#include "tools/vtcheck/report/report_builder.h"

namespace {

using vt_test::RunFixture;

// The same corpus on every run: a failure names its seed and control file.
class CCorpus {
public:
    explicit CCorpus(uint32_t seed) : m_state(seed) {}

    // Steps a linear generator, whose unsigned arithmetic wraps by definition, so a seed gives the
    // same draws on every machine. The result lies in 0 to count - 1, and count must not be 0.
    // From seed 1 the first step gives 1015568748, shifted 3967065, so Pick(2) is 1 and that
    // control file says Reboot=1.
    size_t Pick(size_t count)
    {
        m_state = m_state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after a few steps, so the lowest eight are
        // dropped before the remainder is taken.
        return static_cast<size_t>((m_state >> 8) % count);
    }
    // N comes from the array itself, so a choice can be added without touching a count. An entry
    // listed twice is drawn twice as often. Adding or moving entries changes what existing seeds
    // produce.
    template <size_t N>
    const char* OneOf(const char* const (&choices)[N])
    {
        return choices[Pick(N)];
    }

private:
    uint32_t m_state;
};

const char kGoodHash[] = "a.dll";  // the item [Hashes] gives its right hash

// Each draw stands in a statement of its own, in a fixed order: destination, OS, version, files.
// Reordering them gives every seed a different control file.
std::string Section(CCorpus& corpus, int number, int sections)
{
    static const char* const kDestinations[] = {
        "Method=path\r\npath=%APPDIR%\r\n",
        "Method=path\r\npath=%APPDIR%\\Sub\r\n",
        // The run's resolution fails: the matrix's must too.
        "Method=path\r\npath=%WINDIR\\Vt\r\n",
        "Method=registry\r\nregistry=HKEY_LOCAL_MACHINE,Software\\VtDest,Folder\r\n",
        "Method=path\r\n",
        "",
    };
    // Most sections apply on some machine, so that many cells carry files out.
    static const char* const kOs[] = {"", "", "OS=ALL\r\n", "OS=XP\r\n", "OS=98\r\n",
                                      "OS=95, 98\r\n", "OS=NT, 2K, XP\r\n", "OS=ALL\r\n",
                                      // Names no system: the section never applies.
                                      "OS=W2K, WinXP\r\n"};
    static const char* const kVersions[] = {"AvailableVer=*\r\n", "AvailableVer=*\r\n",
                                            "AvailableVer=4*\r\n", "AvailableVer=3*\r\n",
                                            "AvailableVer=4.0.1.*\r\n", "AvailableVer=4010\r\n",
                                            ""};
    // The test writes no gone.dll, so an item naming it has no source. The pattern c*.dll has
    // c1.dll to match.
    static const char* const kFiles[] = {"a.dll", "Sub\\b.dll", "gone.dll", "c*.dll", "a.dll, Sub\\b.dll"};
    std::string text = "[" + std::to_string(number) + "]\r\n";
    // About one section in six takes its folder from the next one, as section 1 of 3 with
    // path=%2%. The reference only points forward and never past the last section, so references
    // cannot form a loop or name a missing section.
    text += corpus.Pick(6) == 0 && number < sections
                ? "Method=path\r\npath=%" + std::to_string(number + 1) + "%\r\n"
                : std::string(corpus.OneOf(kDestinations));
    text += corpus.OneOf(kOs);
    text += corpus.OneOf(kVersions);
    text += std::string("File=") + corpus.OneOf(kFiles) + "\r\n";
    return text;
}

std::string ControlFile(CCorpus& corpus)
{
    std::string text = "[Control]\r\nReboot=" + std::to_string(corpus.Pick(2)) + "\r\n";
    const bool hashes = corpus.Pick(3) == 0;
    // The second draw is made only when there are hashes, so RequireHashes=1 never appears without
    // a [Hashes] section.
    if (hashes && corpus.Pick(2) == 0)
        text += "RequireHashes=1\r\n";
    const int sections = 1 + static_cast<int>(corpus.Pick(3));
    for (int n = 1; n <= sections; ++n)
        text += Section(corpus, n, sections);
    if (hashes) {
        // The hash is taken of "new a", the text the test writes into the source a.dll. Change
        // both together, or the right hash becomes a wrong one.
        text += std::string("[Hashes]\r\n") + kGoodHash + "=" + vt_test::HexOf("new a") + "\r\n";
        // A damaged source, now and then.
        if (corpus.Pick(2) == 0)
            text += "Sub\\b.dll=" + std::string(64, '0') + "\r\n";
    }
    return text;
}

// The scratch registry and folders of the machine a column stands for.
void InstallProduct(RunFixture& f, const vtcheck::CProductState& state, const std::string& folder)
{
    // Generation 0, the machine without a product, falls to the default and leaves the registry as
    // it is.
    switch (state.generation) {
    case 1:
        f.Reg(vt::kGen1VersionKey, "", state.version);
        f.Reg(vt::kGen1RootDirectoryKey, "", folder);
        break;
    case 2:
        f.Reg(vt::kGen2VersionKey, "", state.version);
        f.Reg(vt::kGen2RootDirectoryKey, "", folder);
        break;
    case 3:
        // The version is not written here for generation 3: the caller puts it into VtAbout.ini in
        // the folder registered below.
        f.Reg(std::string(vt::kGen3InstallVersionsKey) + "\\installed", "", "");
        f.Reg(vt::kGen3CommonKey, vt::kProgramFolderValue, folder);
        break;
    default: break;
    }
}

// Windows keeps moves delayed until a restart in these two values. They are deleted whole after
// each run, so that its queue does not carry over to the next machine. A value that is not there
// makes the deletion fail, which is ignored.
void ForgetDelayedMoves()
{
    if (vt::CRegKey session =
            vt::OpenRegKey(HKEY_LOCAL_MACHINE, vt_test::kSessionManager, KEY_ALL_ACCESS)) {
        RegDeleteValueA(session.Get(), "PendingFileRenameOperations");
        RegDeleteValueA(session.Get(), "PendingFileRenameOperations2");
    }
}

// What a cell's outcome says of a result and a restart flag.
vtcheck::CellOutcome OutcomeOf(int result, int restartFlag)
{
    // The restart flag counts only when everything was applied. A run that applied nothing or
    // failed has the same outcome whatever the flag holds.
    if (result == vt::kNothingApplied)
        return vtcheck::CellOutcome::Nothing;
    if (result != vt::kAllApplied)
        return vtcheck::CellOutcome::Fail;
    return restartFlag != 0 ? vtcheck::CellOutcome::AtRestart : vtcheck::CellOutcome::Now;
}

// The id finds the row in the matrix, and the query makes the run and Vtcheck see that same
// system. The two must describe one system, or the comparison is meaningless.
struct CRow {
    const char* id;
    vt::VersionQuery query;
};

// Each seed first yields its columns, then every pair of row and column gets a machine of its own.
// That makes at most 80 * 2 * 4 = 640 machines.
TEST(PlanAgreementTest, TheMatrixVtcheckAndTheRunComeToTheSameOutcomeOnEveryMachine)
{
    const CRow rows[] = {{"xp", vt_test::WindowsXp}, {"98", vt_test::Windows98}};
    constexpr uint32_t kControlFiles = 80;
    constexpr size_t kColumnsEach = 3;  // besides "no product"
    for (uint32_t seed = 1; seed <= kControlFiles; ++seed) {
        CCorpus corpus(seed);
        const std::string control = ControlFile(corpus);
        // The columns come from the control file: read them from its matrix.
        std::vector<std::string> columns = {"none"};
        {
            // The inner scope ends this fixture before the machines below set up theirs.
            RunFixture f;
            f.dir.Write("a.dll", "new a");
            f.Control(control);
            vt::CRunContext context;
            ASSERT_TRUE(vt::MakeRunContext(f.context.controlFile.c_str(), "", f.Environment(), context));
            const vtcheck::CMatrix matrix = vtcheck::BuildMatrix(context);
            std::vector<std::string> products;
            for (const vtcheck::CProductState& state : matrix.states) {
                // Generation 0 is already in the list as "none". States with a device are left out
                // because InstallProduct registers no device.
                if (state.generation != 0 && !state.HasDevice())
                    products.push_back(state.id);
            }
            // Draws without repeats: a chosen product is erased, and the loop stops early when
            // fewer than three exist. The emptiness check also keeps Pick from being called with
            // 0.
            for (size_t i = 0; i < kColumnsEach && !products.empty(); ++i) {
                const size_t at = corpus.Pick(products.size());
                columns.push_back(products[at]);
                products.erase(products.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
        for (const CRow& row : rows) {
            for (const std::string& column : columns) {
                // The run replaces files, so each machine starts from fresh folders and a fresh
                // fixture.
                RunFixture f;
                vt_test::TempDir product;
                vt_test::TempDir registered;
                f.dir.Write("a.dll", "new a");
                f.dir.Write("Sub\\b.dll", "new b");
                f.dir.Write("c1.dll", "new c");
                f.dir.Write("Vtswap.dll", "library");
                product.Write("a.dll", "old a");
                f.Reg("Software\\VtDest", "Folder", registered.Path());
                f.Control(control);
                vt::CRunEnvironment environment = f.Environment();
                // Must be set before the context is made and before Vtcheck and the run receive
                // the environment, as all of them are to see this row's system.
                environment.versionQuery = row.query;

                vt::CRunContext context;
                ASSERT_TRUE(vt::MakeRunContext(f.context.controlFile.c_str(), "", environment, context));
                // Built before the product is installed, because the state to install is taken
                // from it.
                const vtcheck::CMatrix matrix = vtcheck::BuildMatrix(context);
                size_t r = 0, c = 0;
                while (r < matrix.machines.size() && matrix.machines[r].id != row.id)
                    ++r;
                while (c < matrix.states.size() && matrix.states[c].id != column)
                    ++c;
                // A search that found nothing ends at the size, so these checks stop the test
                // before an index out of range is used.
                ASSERT_LT(r, matrix.machines.size());
                ASSERT_LT(c, matrix.states.size());
                const vtcheck::CProductState& state = matrix.states[c];
                InstallProduct(f, state, product.Path());
                if (state.generation == 3)
                    product.Write("VtAbout.ini", "[Version]\r\nRelease=" + state.version + "\r\n");
                const vtcheck::CMatrixCell& cell = matrix.Cell(r, c);

                // Vtcheck has to look before the run does its work: afterwards it would judge a
                // machine already updated.
                vtcheck::CCheckReport report;
                vt::CRunContext checked;
                ASSERT_TRUE(vtcheck::OpenControlFile(f.context.controlFile.c_str(), environment,
                                                     checked, report));
                vtcheck::BuildReport(checked, report);

                // Neither 0 nor 1, so a successful run that left the flag unwritten would count as
                // AtRestart and disagree with a cell that says Now.
                int restart = -1;
                const int result = vt::CUpdateLibrary(environment).SetUpdateFiles(
                    f.context.controlFile.c_str(), "t", &restart);
                ForgetDelayedMoves();

                const std::string where = "seed " + std::to_string(seed) + ", " + row.id + " / " +
                                          column + "\n" + control + "\n" +
                                          vtcheck::RenderMatrixText(matrix);
                // Both askers are held against the cell, so agreement with it means agreement with
                // each other. A mismatch does not end the test, and the remaining machines are
                // still compared.
                EXPECT_EQ(report.result, cell.result) << "Vtcheck and the matrix, " << where;
                EXPECT_EQ(result, cell.result) << "the run and the matrix, " << where;
                EXPECT_EQ(OutcomeOf(report.result, report.restartFlag), cell.outcome)
                    << "Vtcheck's restart and the matrix's, " << where;
                EXPECT_EQ(OutcomeOf(result, restart), cell.outcome)
                    << "the run's restart and the matrix's, " << where;
            }
        }
    }
}

} // namespace
