#include "tools/vtcheck/hashes/write_hashes.h"

#include <algorithm>
#include <set>
#include <vector>

#include "common/control_file.h"
#include "common/control_index.h"
#include "common/quote.h"
#include "common/control_reader.h"
#include "engine/control/entry_section.h"
#include "engine/control/hash_list.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/sha256.h"
#include "platform/system_error.h"
#include "platform/text.h"
#include "tools/vtcheck/section_names.h"

namespace vtcheck {

namespace {

// A control file Vtcheck rewrites is read whole, up to this size.
constexpr DWORD kMaxControlBytes = 64u * 1024u * 1024u;
constexpr size_t kPathSize = MAX_PATH;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Writes data into a new file beside path and puts it in place of path by a
// rename, so that path is whole, old or new, whatever happens meanwhile.
vt::CSysResult ReplaceWhole(const std::string& path, const std::string& folder,
                            const std::string& data)
{
    char fresh[kPathSize];
    if (GetTempFileNameA(folder.c_str(), "vth", 0, fresh) == 0)
        return vt::CSysResult::Failed(GetLastError());
    vt::CSysResult written;
    {
        vt::CKernelHandle file(CreateFileA(fresh, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD done = 0;
        if (!file)
            written = vt::CSysResult::Failed(GetLastError());
        else if (!WriteFile(file.Get(), data.data(), static_cast<DWORD>(data.size()), &done,
                            nullptr) ||
                 done != data.size() || !FlushFileBuffers(file.Get()))
            written = vt::CSysResult::Failed(GetLastError());
    }
    if (written) {
        written = vt::MoveFileWithFlags(fresh, path.c_str(),
                                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        // Windows 95, 98 and Me move no file over another: the old one goes
        // first, and a stop between leaves the new one under its temporary name.
        if (!written && written.Error() == ERROR_CALL_NOT_IMPLEMENTED) {
            written = vt::DeleteFileAt(path.c_str());
            if (written)
                return vt::MoveFileTo(fresh, path.c_str());  // on failure, the new file stays
        }
    }
    // The write's own failure is the one told; a temporary file that will not
    // go either is left beside the control file, which stays as it was.
    if (!written)
        static_cast<void>(vt::DeleteFileAt(fresh));
    return written;
}

CHashWriteResult Refused(const std::string& why)
{
    CHashWriteResult result;
    result.message = "nothing written: " + why;
    return result;
}

// The line of [Hashes] that gives item its hash.
std::string HashLine(const std::string& item, const vt::Sha256Digest& digest)
{
    return item + "=" + vt::Sha256Hex(digest);
}

// Whether the [Hashes] lookup finds item in line, read as the section's one
// line by the control file's own reader; read receives the key it takes from
// the line (empty when none). The reader decides, rather than a list of what a
// key cannot hold, so that no key is written that the run would not find.
bool FindsItem(const std::string& line, const std::string& item, const vt::CCharRules& rules,
               std::string& read)
{
    const vt::CControlIndex index("[" + std::string(vt::kHashesSection) + "]\r\n" + line +
                                  "\r\n");
    const vt::CHashList hashes = vt::HashListOfLines(index.Lines(vt::kHashesSection), rules);
    read = hashes.Entries().empty() ? std::string() : hashes.Entries().front().item;
    return hashes.Find(item) != nullptr;
}

// Why item cannot be a key of [Hashes]; empty when it can.
std::string KeyFault(const std::string& item, const vt::CCharRules& rules)
{
    const std::string cannot = "the item " + vt::Quote(item) + " cannot be a key of [Hashes]";
    if (item.empty() || item[0] == ';' || item[0] == '[' ||
        rules.FindChar(item.c_str(), '=') != nullptr)
        return cannot;
    // Any digest leaves the key where it is: the key ends at the first '='.
    std::string read;
    if (FindsItem(HashLine(item, vt::Sha256Digest{}), item, rules, read))
        return std::string();
    // The last item of a list keeps what trails it; a key never does.
    if (IsBlank(item.back()))
        return cannot + ": it ends in a blank or tab, which a key cannot keep; "
                        "remove it from the end of the item in File";
    return cannot + ": it would be read back as " +
           (read.empty() ? std::string("no key at all") : vt::Quote(read)) + "; rename its file";
}

} // namespace

std::string PlaceHashes(const std::string& text, const std::vector<std::string>& lines,
                        const vt::CCharRules& rules)
{
    const std::string eol = text.find("\r\n") != std::string::npos || text.find('\n') == std::string::npos
                                ? "\r\n"
                                : "\n";
    std::string block = "[" + std::string(vt::kHashesSection) + "]" + eol;
    for (const std::string& line : lines)
        block += line + eol;
    block += eol;

    std::string kept;
    bool inHashes = false;
    bool placed = false;
    size_t begin = 0;
    while (begin < text.size()) {
        // A line ends at a CR, an LF or both, as the control file's reader reads it.
        const size_t lineEnd = std::min(text.find_first_of("\r\n", begin), text.size());
        size_t end = lineEnd;
        if (end < text.size())
            end += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        std::string name;
        if (vt::CControlIndex::HeadsSection(text.substr(begin, lineEnd - begin), name)) {
            inHashes = rules.EqualNoCase(name.c_str(), vt::kHashesSection);
            if (!placed && AllDigits(name)) {
                kept += block;
                placed = true;
            }
        }
        if (!inHashes)
            kept.append(text, begin, end - begin);
        begin = end;
    }
    if (!placed) {
        if (!kept.empty() && kept.back() != '\n')
            kept += eol;
        kept += block;
    }
    return kept;
}

CHashWriteResult WriteHashes(const vt::CRunContext& context)
{
    std::string text;
    if (!vt::ReadWholeFile(context.controlFile.c_str(), kMaxControlBytes, text))
        return Refused("the control file cannot be read whole");
    if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0 ||
        text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return Refused("the control file is Unicode text; Vtcheck writes only ANSI text");

    // Every item of every entry section, once, in the order they come.
    const vt::CControlReader& control = context.control;
    std::vector<std::string> items;
    std::set<std::string> seen;
    std::string cut;
    control.VisitEntrySections([&](const std::string& section) {
        const vt::CEntrySection entry = vt::ReadEntrySection(control, section, context.rules);
        if (!entry.file.fits && cut.empty())
            cut = section;
        for (const std::string& item : entry.file.items) {
            if (seen.insert(context.rules.FoldAsciiUpper(item)).second)
                items.push_back(item);
        }
    });
    if (!cut.empty())
        return Refused("[" + cut + "] File is too long to be read whole");

    std::vector<std::string> lines;
    for (const std::string& item : items) {
        if (const std::string fault = KeyFault(item, context.rules); !fault.empty())
            return Refused(fault);
        char source[kPathSize];
        if (!vt::FormatText(source, sizeof source, "%s\\%s", context.controlDir.c_str(),
                            item.c_str()))
            return Refused(vt::Quote(item) + ": the source path would be longer than 259 characters");
        vt::Sha256Digest digest{};
        DWORD error = 0;
        if (!vt::HashFileSha256(source, &digest, &error))
            return Refused(vt::Quote(item) + ": " + source +
                           (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                                ? std::string(" is missing")
                                : " cannot be read") +
                           " (error " + std::to_string(error) + ": " + vt::SystemErrorText(error) +
                           ")");
        lines.push_back(HashLine(item, digest));
    }

    const std::string placed = PlaceHashes(text, lines, context.rules);
    std::string folder = context.controlDir;
    if (folder.empty() || folder.back() == ':')
        folder += '\\';
    if (const vt::CSysResult written = ReplaceWhole(context.controlFile, folder, placed); !written)
        return Refused("the new control file cannot be put in place (error " +
                       std::to_string(written.Error()) + ": " +
                       vt::SystemErrorText(written.Error()) + ")");
    CHashWriteResult result;
    result.written = true;
    result.items = items.size();
    result.message = "[Hashes] written: " + std::to_string(items.size()) + " item" +
                     (items.size() == 1 ? "" : "s");
    return result;
}

} // namespace vtcheck
