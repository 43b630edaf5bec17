// The examples of docs/control-file.md against the checks themselves: each
// section is read by the control reader, each machine is written to a scratch
// registry (and its About file to the product's folder) and read as a run reads
// its own, and the page's verdict must be the checks'.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/product_keys.h"
#include "engine/decide/checks.h"
#include "tests/unit/page_examples.h"
#include "tests/unit/run_fixture.h"

namespace {

using vt_test::PageExample;
using vt_test::PageMachine;
using vt_test::PageProduct;
using vt_test::PageRow;
using vt_test::RunFixture;

void RegisterProduct(RunFixture& f, const PageProduct& product)
{
    if (product.generation == 3) {
        // The names of InstallVersions' subkeys are not compared.
        f.Reg(vt::kGen3InstallVersionsKey, "Unrelated", "");
        for (int k = 0; k < product.installedVersions; ++k)
            f.Reg(std::string(vt::kGen3InstallVersionsKey) + "\\4.0." + std::to_string(k),
                  "Unrelated", "");
        f.Reg(vt::kGen3CommonKey, vt::kProgramFolderValue, f.dir.Path());
        if (product.release)
            f.dir.Write(vt::kAboutFileName, "[Version]\r\nRelease=" + *product.release + "\r\n");
        return;
    }
    const bool first = product.generation == 1;
    const char* versionKey = first ? vt::kGen1VersionKey : vt::kGen2VersionKey;
    if (product.version)
        f.Reg(versionKey, "", *product.version);
    else
        f.Reg(versionKey, "Unrelated", "");
    f.Reg(first ? vt::kGen1RootDirectoryKey : vt::kGen2RootDirectoryKey, "", f.dir.Path());
}

// The machine of a row, as its product and its devices register it.
void DescribePageMachine(RunFixture& f, const PageMachine& machine)
{
    f.context.winVer = machine.winVer;
    f.context.ntPlatform = machine.ntPlatform;
    int legacyGeneration = 0;
    if (machine.leftoverFolderGeneration != 0)
        f.Reg(machine.leftoverFolderGeneration == 1 ? vt::kGen1RootDirectoryKey
                                                    : vt::kGen2RootDirectoryKey,
              "", f.windows.Path());
    for (const PageProduct& product : machine.products) {
        RegisterProduct(f, product);
        if (legacyGeneration == 0 && product.generation < 3)
            legacyGeneration = product.generation;
    }
    // Generation 3 keeps no legacy values: a row that gives some anyway has them
    // where generation 2 keeps them.
    const bool first = legacyGeneration == 1;
    if (machine.modelName)
        f.Reg(first ? vt::kGen1ModelNameKey : vt::kGen2ModelNameKey, "", *machine.modelName);
    if (machine.modelKey)
        f.Reg(first ? vt::kGen1ModelKey : vt::kGen2ModelKey, "", *machine.modelKey);
    if (machine.portType)
        f.Reg(first ? vt::kGen1PortTypeKey : vt::kGen2PortTypeKey, "", *machine.portType);
    for (const vt_test::PageDevice& device : machine.devices) {
        const std::string key = std::string(vt::kDevicesKey) + "\\" + device.name;
        f.Reg(key, "Unrelated", "");
        if (device.mdl)
            f.Reg(key, "MDL", *device.mdl);
        if (device.port)
            f.Reg(key, "Port", *device.port);
    }
}

// Empty when the checks do what the row says; else what they do instead.
std::string Disagreement(const PageExample& example, const PageRow& row)
{
    RunFixture f;
    f.Control(example.control);
    DescribePageMachine(f, row.machine);
    const vt::CCheckVerdict verdict =
        vt::CheckEntrySection(f.Entry(example.section), f.context, f.Machine());
    if (verdict.passes == row.verdict.applies &&
        (verdict.passes || vt_test::ReasonMatches(row.verdict, verdict.why)))
        return std::string();
    return "line " + std::to_string(row.line) + " (" + row.machineText + " | " +
           row.devicesText + "): the page says \"" + row.verdictText + "\", the checks say " +
           (verdict.passes ? std::string("applies") : "skipped: " + verdict.why);
}

std::vector<PageExample> ExamplesOf(const std::string& page)
{
    std::vector<std::string> faults;
    std::vector<PageExample> examples = vt_test::ReadPageExamples(page, faults);
    for (const std::string& fault : faults)
        ADD_FAILURE() << "control-file.md " << fault;
    return examples;
}

TEST(ControlFilePageTest, EveryExampleIsWhatTheChecksDo)
{
    const std::string page = vt_test::ReadFile(std::string(VT_DOCS_DIR) + "\\control-file.md");
    ASSERT_NE("<missing>", page) << VT_DOCS_DIR;
    const std::vector<PageExample> examples = ExamplesOf(page);
    EXPECT_FALSE(examples.empty()) << "no example found on the page";
    for (const PageExample& example : examples) {
        EXPECT_FALSE(example.rows.empty()) << "control-file.md line " << example.line;
        for (const PageRow& row : example.rows) {
            const std::string disagreement = Disagreement(example, row);
            EXPECT_TRUE(disagreement.empty()) << "control-file.md " << disagreement;
        }
    }
}

// What the page may say, and what the test must refuse of it: a row the checks
// contradict, and a row it cannot read.
TEST(ControlFilePageTest, APageThatSaysWhatTheChecksDoNotIsCaught)
{
    const std::string block =
        "```ini\n[1]\nMethod=path\npath=%APPDIR%\nAvailableVer=4.0.1.*\nMDL=VT-420\n"
        "Port=USB\nFile=a.dll\n```\n\n"
        "| machine | devices | the section |\n|---|---|---|\n";
    const std::string device = " | `A`: MDL `VT-420`, Port `USB001` | ";
    struct Case {
        std::string row;
        bool agrees;
    };
    const Case cases[] = {
        {"generation 3, Release `4010`" + device + "applies", true},
        {"generation 3, Release `4009`" + device + "applies", false},
        {"generation 3, Release `4009`" + device + "skipped: installed version \"4009\" \xE2\x80\xA6",
         true},
        {"generation 3, Release `4009`" + device + "skipped: installed version \"4010\" \xE2\x80\xA6",
         false},
        // The reason is the checks' whole reason unless the page cuts it.
        {"generation 3, Release `4009`" + device + "skipped: installed version \"4009\"", false},
        {"generation 3, Release `4009`" + device +
             "skipped: \xE2\x80\xA6 matches none of \"4.0.1.*\"",
         true},
        {"generation 2, version `4.0.1.0` | ModelName `VT-420`, PortType `USB` | applies", true},
        {"generation 2, version `4.0.1.0` | ModelName `VT-420`, PortType `USB1` | applies", false},
        {"Windows 95, generation 1, version `4.0.1.0` | none | skipped: no device registry "
         "with MDL equal to one of \"VT-420\"",
         true},
    };
    for (const Case& c : cases) {
        const std::vector<PageExample> examples = ExamplesOf(block + "| " + c.row + " |\n");
        ASSERT_EQ(1u, examples.size()) << c.row;
        ASSERT_EQ(1u, examples[0].rows.size()) << c.row;
        EXPECT_EQ(c.agrees, Disagreement(examples[0], examples[0].rows[0]).empty()) << c.row;
    }
    const char* unreadable[] = {
        "generation 3, version `4.0.1.0` | none | applies",  // generation 3 has a Release
        "generation 4, Release `4010` | none | applies",
        "Windows 2003, generation 2, version `4.0.1.0` | none | applies",
        "generation 3, Release `4010` | MDL `VT-420` | applies",  // a device has a name
        "generation 3, Release `4010` | none | applies, mostly",
        "generation 3, Release `4010` | none",
    };
    for (const char* row : unreadable) {
        std::vector<std::string> faults;
        vt_test::ReadPageExamples(block + "| " + row + " |\n", faults);
        EXPECT_EQ(1u, faults.size()) << row;
    }
    std::vector<std::string> faults;
    vt_test::ReadPageExamples("| machine | devices | the section |\n|---|---|---|\n"
                              "| no product | none | applies |\n",
                              faults);
    EXPECT_EQ(1u, faults.size()) << "a table without its ini block";
}

} // namespace
