// Vtcheck [--json] [--all] [control-file]: what the update would do on this machine, and
// what is wrong with its control file; Vtcheck --undo: what taking it back would do.
// Reads only.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "engine/run_context.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/fs_redirection.h"
#include "platform/mbcs.h"
#include "platform/path_parts.h"
#include "platform/text.h"
#include "tools/vtcheck/detection/detect.h"
#include "tools/vtcheck/detection/detection_script.h"
#include "tools/vtcheck/hashes/write_hashes.h"
#include "tools/vtcheck/matrix/matrix.h"
#include "tools/vtcheck/matrix/matrix_output.h"
#include "tools/vtcheck/options.h"
#include "tools/vtcheck/report/json_output.h"
#include "tools/vtcheck/report/report_builder.h"
#include "tools/vtcheck/report/text_output.h"
#include "tools/vtcheck/undo/undo_report.h"

namespace {

constexpr char kUsage[] =
    "usage: Vtcheck [--json] [--all] [control-file]\n"
    "       Vtcheck --write-hashes [control-file]\n"
    "       Vtcheck --detect [control-file]\n"
    "       Vtcheck --detection-script [control-file] > detect.ps1\n"
    "       Vtcheck --matrix [--json] [--html page.html] [control-file]\n"
    "       Vtcheck --undo [--json] [control-file]\n"
    "  Shows what the update of control-file (default: Vtrefresh.ini beside Vtcheck.exe)\n"
    "  would do on this machine, and what is wrong with the control file. Changes nothing.\n"
    "  Exit code: 0 clean, 1 warnings, 2 unreadable or a section would fail.\n"
    "  More than a screenful of skipped sections are told by reason; --all lists each.\n"
    "  --write-hashes writes [Hashes] into control-file: the SHA-256 of the source of every\n"
    "  item of every entry section. Exit code: 0 written, 2 nothing written.\n"
    "  --detect answers a detection rule: exit code 0 and one line when running the\n"
    "  update would change nothing here, 1 and nothing on standard output otherwise.\n"
    "  --detection-script writes a PowerShell detection rule that needs no update files:\n"
    "  it checks each target's size and SHA-256 from [Hashes]. Exit code: 0 written, 2 not.\n"
    "  --matrix shows every kind of Windows and installed product at once: which entry\n"
    "  sections apply where, what the update does there, and the machines it forgets.\n"
    "  --html also writes it as one page. Reads nothing of this machine. Exit code: 0\n"
    "  clean, 1 findings, 2 unreadable, or a machine on which the update fails.\n"
    "  --undo shows what Vtrefresh /undo would do here: the undo set the update kept, and\n"
    "  what becomes of each of its targets. Exit code: 0 it would take the update back,\n"
    "  1 nothing is kept to take back, 2 it would stop.\n";
constexpr char kDefaultControlName[] = "Vtrefresh.ini";
constexpr DWORD kPathSize = MAX_PATH;

bool DefaultControlFile(char* out, size_t outSize)
{
    char program[kPathSize];
    if (!vt::GetModulePath(nullptr, program, sizeof program))
        return false;
    std::string folder;
    if (!vt::GetFolderOf(program, vt::CCharRules(), folder))
        return false;
    return vt::CopyText(out, outSize, (folder + "\\" + kDefaultControlName).c_str());
}

// A console shows the OEM code page; a file or pipe gets the ANSI bytes the
// control file and registry hold.
void WriteOut(std::string text)
{
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR && !text.empty())
        CharToOemBuffA(&text[0], &text[0], static_cast<DWORD>(text.size()));
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// The page in one piece, or nothing: a page cut short would still open. The
// system's code of the step that failed, taken before the cleaning up; 0 when
// written.
DWORD WritePage(const char* path, const std::string& page)
{
    vt::CKernelHandle file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return GetLastError();
    DWORD written = 0;
    const BOOL ok = WriteFile(file.Get(), page.data(), static_cast<DWORD>(page.size()), &written,
                              nullptr);
    if (ok && written == page.size())
        return ERROR_SUCCESS;
    // A short write that the system called done is a full disk.
    const DWORD error = ok ? static_cast<DWORD>(ERROR_DISK_FULL) : GetLastError();
    file.Reset();
    DeleteFileA(path);
    return error;
}

int RunMatrix(const char* controlFile, bool json, const char* htmlPath)
{
    vt::CRunContext context;
    vtcheck::CCheckReport report;
    if (!vtcheck::OpenControlFile(controlFile, vt::CRunEnvironment(), context, report)) {
        WriteOut("Vtcheck: " + report.controlFile + "\ncannot read the control file: " +
                 report.error + "\n");
        return 2;
    }
    const vtcheck::CMatrix matrix = vtcheck::BuildMatrix(context);
    const UINT codePage = context.rules.CodePage();
    const DWORD error = htmlPath != nullptr
                            ? WritePage(htmlPath, vtcheck::RenderMatrixHtml(matrix, codePage))
                            : static_cast<DWORD>(ERROR_SUCCESS);
    if (error != ERROR_SUCCESS) {
        std::fputs(("Vtcheck: cannot write " + std::string(htmlPath) + " (error " +
                    std::to_string(error) + ")\n").c_str(), stderr);
        return 2;
    }
    if (htmlPath != nullptr)
        std::fputs(vtcheck::PagePlaceWarning(htmlPath, context).c_str(), stderr);
    WriteOut(json ? vtcheck::RenderMatrixJson(matrix, codePage) : vtcheck::RenderMatrixText(matrix));
    return matrix.ExitCode();
}

// The context is the one Vtrefresh /undo runs in, and its files are named as
// the run names them, with the system folder's redirection off.
int RunUndo(const char* controlFile, bool json)
{
    vt::CRunEnvironment environment;
    environment.undoAsk = vt::UndoAsk::Undo;
    vt::CRunContext context;
    vtcheck::CCheckReport opened;
    vtcheck::CUndoReport report;
    std::unique_ptr<vt::CRealFileSystem> realFiles;
    if (vtcheck::OpenControlFile(controlFile, environment, context, opened)) {
        realFiles = std::make_unique<vt::CRealFileSystem>();
        report = vtcheck::BuildUndoReport(context);
    } else {
        report.controlFile = opened.controlFile;
        report.error = opened.error;
    }
    WriteOut(json ? vtcheck::RenderUndoJson(report, context.rules.CodePage())
                  : vtcheck::RenderUndoText(report));
    return report.ExitCode();
}

} // namespace

int main(int argc, char** argv)
{
    bool json = false;
    bool listAll = false;
    bool writeHashes = false;
    bool detect = false;
    bool detectionScript = false;
    bool matrix = false;
    bool undo = false;
    const char* htmlPath = nullptr;
    const char* controlFile = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--all") == 0) {
            listAll = true;
        } else if (std::strcmp(argv[i], "--write-hashes") == 0) {
            writeHashes = true;
        } else if (std::strcmp(argv[i], "--detect") == 0) {
            detect = true;
        } else if (std::strcmp(argv[i], "--detection-script") == 0) {
            detectionScript = true;
        } else if (std::strcmp(argv[i], "--matrix") == 0) {
            matrix = true;
        } else if (std::strcmp(argv[i], "--undo") == 0) {
            undo = true;
        } else if (std::strcmp(argv[i], "--html") == 0 && i + 1 < argc && htmlPath == nullptr) {
            htmlPath = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "/?") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (argv[i][0] == '-' || controlFile != nullptr) {
            std::fputs((vtcheck::CommandLineProblem(argv[i], controlFile != nullptr) + "\n").c_str(),
                       stderr);
            std::fputs(kUsage, stderr);
            return 2;
        } else {
            controlFile = argv[i];
        }
    }
    char defaultPath[kPathSize] = {};
    if (controlFile == nullptr) {
        if (!DefaultControlFile(defaultPath, sizeof defaultPath)) {
            std::fputs("Vtcheck: cannot tell its own folder\n", stderr);
            return 2;
        }
        controlFile = defaultPath;
    }

    if (int(json) + int(writeHashes) + int(detect) + int(detectionScript) > 1 ||
        int(matrix) + int(undo) + int(writeHashes) + int(detect) + int(detectionScript) > 1 ||
        (htmlPath != nullptr && !matrix) || (listAll && undo)) {
        // Which options were given, so that the line names what does not go together.
        std::string given;
        const std::pair<bool, const char*> options[] = {
            {json, "--json"},     {listAll, "--all"},   {writeHashes, "--write-hashes"},
            {detect, "--detect"}, {detectionScript, "--detection-script"},
            {matrix, "--matrix"}, {htmlPath != nullptr, "--html"}, {undo, "--undo"}};
        for (const auto& option : options) {
            if (option.first)
                given += std::string(given.empty() ? "" : " with ") + option.second;
        }
        std::fputs(("Vtcheck: " + given + ": these options do not go together\n").c_str(), stderr);
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (matrix)
        return RunMatrix(controlFile, json, htmlPath);
    if (undo)
        return RunUndo(controlFile, json);

    vt::CRunContext context;
    vtcheck::CCheckReport report;
    if (writeHashes) {
        if (!vtcheck::OpenControlFile(controlFile, vt::CRunEnvironment(), context, report)) {
            WriteOut("Vtcheck: " + report.controlFile + "\ncannot read the control file: " +
                     report.error + "\n");
            return 2;
        }
        const vtcheck::CHashWriteResult written = vtcheck::WriteHashes(context);
        WriteOut("Vtcheck: " + context.controlFile + "\n" + written.message + "\n");
        return written.written ? 0 : 2;
    }
    // The run's plans name files where they really are, and are checked so,
    // as the library checks them: on 64-bit Windows with the system folder's
    // redirection off, once the control file (named as the user sees it) is read.
    std::unique_ptr<vt::CRealFileSystem> realFiles;
    if (vtcheck::OpenControlFile(controlFile, vt::CRunEnvironment(), context, report)) {
        realFiles = std::make_unique<vt::CRealFileSystem>();
        // The updater is started from its own folder, beside the control file: a
        // relative destination, or the root of the current drive, is judged from there.
        std::string folder = context.controlDir;
        if (!folder.empty() && folder.back() == ':')
            folder += '\\';  // the drive's root, not its current folder
        SetCurrentDirectoryA(folder.c_str());
        vtcheck::BuildReport(context, report);
    }
    if (detect) {
        // Standard output is the rule's answer: only a line that says nothing
        // would change may reach it.
        const vtcheck::CDetection detection = vtcheck::Detect(context, report);
        if (!detection.unchanged) {
            std::fputs(("Vtcheck: " + detection.line + "\n").c_str(), stderr);
            return 1;
        }
        WriteOut("Vtcheck: " + detection.line + "\n");
        return 0;
    }
    if (detectionScript) {
        const vtcheck::CDetectionScript script =
            vtcheck::WriteDetectionScript(context, report, vtcheck::ThisMachinesFolders());
        if (!script.written) {
            std::fputs(("Vtcheck: no detection script: " + script.why + "\n").c_str(), stderr);
            return 2;
        }
        // The script's bytes as they are, its line ends included: it names no
        // file in any other code page.
        DWORD written = 0;
        const BOOL ok = WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), script.text.data(),
                                  static_cast<DWORD>(script.text.size()), &written, nullptr);
        return ok && written == script.text.size() ? 0 : 2;
    }
    WriteOut(json ? vtcheck::RenderJson(report, context.rules.CodePage(), listAll)
                  : vtcheck::RenderText(report, listAll));
    return report.ExitCode();
}
