#include "common/undo_record.h"

#include "common/tab_fields.h"
#include "common/version_letter.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/mbcs.h"
#include "platform/text.h"

namespace vt {

namespace {

constexpr char kFirstLine[] = "Vtrefresh undo set 1";
constexpr char kLineEnd[] = "\r\n";  // as the staging list's lines end
constexpr char kFreshSuffix[] = ".new";
constexpr char kCut[] = "the record ends before its end line";
constexpr unsigned long long kMaxSize = 0xFFFFFFFFULL;

constexpr char kState[] = "state";
constexpr char kKey[] = "key";
constexpr char kControl[] = "control";
constexpr char kTitle[] = "title";
constexpr char kLetter[] = "letter";
constexpr char kTime[] = "time";
constexpr char kBuild[] = "build";
constexpr char kFile[] = "file";
constexpr char kFolder[] = "folder";
constexpr char kEnd[] = "end";

constexpr char kMaking[] = "making";
constexpr char kKept[] = "kept";
constexpr char kSecond[] = "second";
constexpr char kCopy[] = "copy";
constexpr char kAdded[] = "added";

// The keys that come once, in the order a record writes them.
constexpr const char* kSingleKeys[] = {kState, kKey, kControl, kTitle, kLetter, kTime, kBuild};
constexpr size_t kSingleCount = sizeof kSingleKeys / sizeof kSingleKeys[0];

// A file line's fields after its key; the old attributes, last, only where
// there are any.
enum FileField {
    kTarget,
    kHow,
    kKeptPath,
    kOldSize,
    kOldSha,
    kNewSha,
    kFileFields,
    kOldAttributes = kFileFields,
};

// The attributes a target had that a put-back gives back: the rest follow the file.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// A number in base 10, written here rather than by a printf, whose forms for
// large numbers the oldest C runtimes lack.
std::string Decimal(unsigned long long value)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
        value /= 10;
    } while (value != 0);
    return digits;
}

std::string Line(const char* key, const std::string& value)
{
    return std::string(key) + "\t" + value + kLineEnd;
}

const char* HowWord(KeptHow how)
{
    switch (how) {
    case KeptHow::SecondName: return kSecond;
    case KeptHow::Copy: return kCopy;
    case KeptHow::Added: return kAdded;
    }
    return kCopy;
}

std::string LineFault(size_t number, const std::string& what)
{
    return "line " + Decimal(number) + ": " + what;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

bool ParseSize(const std::string& text, unsigned long long& value)
{
    return ParseNumber(text, 10, value) && value <= kMaxSize;
}

// The fault of a file line's fields; empty when they make file.
std::string ParseFileFields(const std::vector<std::string>& fields, CKeptFile& file)
{
    // The old attributes come last, and only where there are any to give back.
    if (fields.size() != kFileFields && fields.size() != kFileFields + 1)
        return "the file line holds " + Decimal(fields.size()) + " fields after its key, not " +
               Decimal(kFileFields) + " or " + Decimal(kFileFields + 1);
    if (fields[kTarget].empty())
        return "the target is empty";
    file.target = fields[kTarget];
    const std::string& how = fields[kHow];
    if (how == kSecond)
        file.how = KeptHow::SecondName;
    else if (how == kCopy)
        file.how = KeptHow::Copy;
    else if (how == kAdded)
        file.how = KeptHow::Added;
    else
        return "the way the file was kept, " + Quoted(how) + ", is none of second, copy, added";
    if (file.how == KeptHow::Added) {
        if (!fields[kKeptPath].empty())
            return "an added file has a kept file";
        if (!fields[kOldSize].empty())
            return "an added file has an old size";
        if (!fields[kOldSha].empty())
            return "an added file has an old SHA-256";
    } else {
        if (fields[kKeptPath].empty())
            return "the kept file's path is empty";
        file.kept = fields[kKeptPath];
        unsigned long long size = 0;
        if (!ParseSize(fields[kOldSize], size))
            return "the old size is not a decimal number of at most 4294967295";
        file.oldSize = static_cast<DWORD>(size);
        if (!ParseSha256Hex(fields[kOldSha].c_str(), &file.oldSha))
            return "the old SHA-256 is not 64 hexadecimal digits";
    }
    if (!ParseSha256Hex(fields[kNewSha].c_str(), &file.newSha))
        return "the new SHA-256 is not 64 hexadecimal digits";
    if (fields.size() > kOldAttributes) {
        unsigned long long attributes = 0;
        if (file.how == KeptHow::Added)
            return "an added file has old attributes";
        if (!ParseNumber(fields[kOldAttributes], 16, attributes) || attributes == 0 ||
            (attributes & ~static_cast<unsigned long long>(kKeptAttributes)) != 0)
            return "the old attributes are not read-only, hidden or system, in hexadecimal";
        file.oldAttributes = static_cast<DWORD>(attributes);
    }
    return std::string();
}

// The fault of a single key's value; empty when it goes into record.
std::string ParseSingle(const std::string& key, const std::string& value, CUndoRecord& record)
{
    if (key == kState) {
        if (value == kMaking)
            record.state = UndoSetState::Making;
        else if (value == kKept)
            record.state = UndoSetState::Kept;
        else
            return "the state " + Quoted(value) + " is neither making nor kept";
    } else if (key == kKey) {
        if (!ParseSha256Hex(value.c_str(), &record.key))
            return "the key is not 64 hexadecimal digits";
    } else if (key == kControl) {
        if (value.empty())
            return "the control file's path is empty";
        record.control = value;
    } else if (key == kTitle) {
        record.title = value;
    } else if (key == kLetter) {
        if (value.size() > 1 || (value.size() == 1 && !IsAsciiLetter(value[0])))
            return "the letter is not one ASCII letter";
        record.letter = value.empty() ? '\0' : value[0];
    } else if (key == kTime) {
        record.time = value;
    } else {
        record.buildVersion = value;
    }
    return std::string();
}

// The fault of the end line's count, or of a key the record lacks; empty when none.
std::string EndFault(const std::string& value, const CUndoRecord& record, const bool* seen)
{
    unsigned long long count = 0;
    if (!ParseNumber(value, 10, count))
        return "the end line's count is not a decimal number";
    const size_t lines = record.files.size() + record.madeFolders.size();
    if (count != lines)
        return "the end line counts " + Decimal(count) + " file and folder lines, the record holds " +
               Decimal(lines);
    for (size_t i = 0; i < kSingleCount; ++i) {
        if (!seen[i])
            return "the record has no " + std::string(kSingleKeys[i]) + " line";
    }
    return std::string();
}

CUndoRecordRead Damaged(const std::string& problem)
{
    CUndoRecordRead read;
    read.problem = problem;
    return read;
}

std::string JoinBelow(const std::string& windowsDir, const std::string& name)
{
    if (windowsDir.empty())
        return std::string();
    // The system's code page: a double-byte character whose trail byte is '\'
    // does not end the folder's name with a separator.
    return windowsDir + (CCharRules().EndsWith(windowsDir.c_str(), '\\') ? "" : "\\") + name;
}

} // namespace

std::string OneLineField(std::string text)
{
    for (char& c : text) {
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    }
    return text;
}

std::string UndoRecordText(const CUndoRecord& record)
{
    std::string text = std::string(kFirstLine) + kLineEnd;
    text += Line(kState, record.state == UndoSetState::Kept ? kKept : kMaking);
    text += Line(kKey, Sha256Hex(record.key));
    text += Line(kControl, record.control);
    text += Line(kTitle, record.title);
    text += Line(kLetter, record.letter == '\0' ? std::string() : std::string(1, record.letter));
    text += Line(kTime, record.time);
    text += Line(kBuild, record.buildVersion);
    for (const CKeptFile& file : record.files) {
        const bool added = file.how == KeptHow::Added;
        text += std::string(kFile) + "\t" + file.target + "\t" + HowWord(file.how) + "\t" +
                (added ? std::string() : file.kept) + "\t" +
                (added ? std::string() : Decimal(file.oldSize)) + "\t" +
                (added ? std::string() : Sha256Hex(file.oldSha)) + "\t" +
                Sha256Hex(file.newSha);
        const DWORD attributes = added ? 0 : file.oldAttributes & kKeptAttributes;
        if (attributes != 0) {
            char hex[16];
            if (FormatText(hex, sizeof hex, "%lx", static_cast<unsigned long>(attributes)))
                text += std::string("\t") + hex;
        }
        text += kLineEnd;
    }
    for (const std::string& folder : record.madeFolders)
        text += Line(kFolder, folder);
    text += Line(kEnd, Decimal(record.files.size() + record.madeFolders.size()));
    return text;
}

CUndoRecordRead ParseUndoRecord(const std::string& text)
{
    CUndoRecordRead read;
    CUndoRecord& record = read.record;
    bool seen[kSingleCount] = {};
    size_t start = 0;
    for (size_t number = 1;; ++number) {
        const size_t lf = text.find('\n', start);
        // A line with no line end is one a stop cut, whatever it holds: an end
        // line "end TAB 1" may be what is left of "end TAB 12".
        if (lf == std::string::npos)
            return Damaged(kCut);
        std::string line = text.substr(start, lf - start);
        start = lf + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find('\r') != std::string::npos)
            return Damaged(LineFault(number, "a CR that does not end the line"));
        if (number == 1) {
            if (line != kFirstLine)
                return Damaged(LineFault(number, "the first line is not " + Quoted(kFirstLine) +
                                                     ": not the record of an undo set"));
            continue;
        }
        std::vector<std::string> fields = SplitTabs(line);
        const std::string key = fields.front();
        fields.erase(fields.begin());
        if (key.empty())
            return Damaged(LineFault(number, "a line of no key"));
        size_t single = 0;
        while (single < kSingleCount && key != kSingleKeys[single])
            ++single;
        if (single == kSingleCount && key != kFile && key != kFolder && key != kEnd)
            return Damaged(LineFault(number, "the key " + Quoted(key) + " is not one a record has"));
        if (key == kFile) {
            CKeptFile file;
            const std::string fault = ParseFileFields(fields, file);
            if (!fault.empty())
                return Damaged(LineFault(number, fault));
            record.files.push_back(file);
            continue;
        }
        if (fields.size() != 1)
            return Damaged(LineFault(number, "the " + key + " line holds " + Decimal(fields.size()) +
                                                 " fields after its key, not 1"));
        const std::string& value = fields.front();
        if (key == kFolder) {
            if (value.empty())
                return Damaged(LineFault(number, "the folder is empty"));
            record.madeFolders.push_back(value);
            continue;
        }
        if (key == kEnd) {
            const std::string fault = EndFault(value, record, seen);
            if (!fault.empty())
                return Damaged(LineFault(number, fault));
            if (start != text.size())
                return Damaged(LineFault(number + 1, "text after the end line"));
            read.ok = true;
            return read;
        }
        if (seen[single])
            return Damaged(LineFault(number, "a second " + key + " line"));
        seen[single] = true;
        const std::string fault = ParseSingle(key, value, record);
        if (!fault.empty())
            return Damaged(LineFault(number, fault));
    }
}

std::string UndoSetName(const Sha256Digest& key)
{
    return Sha256Hex(key).substr(0, 16);
}

std::string UndoFolderIn(const std::string& windowsDir)
{
    return JoinBelow(windowsDir, kUndoFolderName);
}

std::string UndoRecordPath(const std::string& windowsDir, const Sha256Digest& key)
{
    return JoinBelow(windowsDir, std::string(kUndoFolderName) + "\\" + UndoSetName(key) + ".txt");
}

std::string UndoSetFolder(const std::string& windowsDir, const Sha256Digest& key)
{
    return JoinBelow(windowsDir, std::string(kUndoFolderName) + "\\" + UndoSetName(key));
}

std::string UndoRecordScratch(const std::string& recordPath)
{
    return recordPath + kFreshSuffix;
}

CSysResult WriteUndoRecord(const std::string& path, const CUndoRecord& record)
{
    const std::string text = UndoRecordText(record);
    // A record that would not read back (a field holding a TAB or a line end,
    // a letter that is none) is never written: the one there stays.
    if (path.empty() || text.find('\0') != std::string::npos || !ParseUndoRecord(text).ok)
        return CSysResult::Failed(ERROR_INVALID_DATA);
    const std::string fresh = UndoRecordScratch(path);
    const char* freshPath = fresh.c_str();
    // One a stopped write left would lend the new record its bytes.
    if (PathExists(freshPath)) {
        if (const CSysResult removed = DeleteFileAt(freshPath); !removed)
            return removed;
    }
    CSysResult written = AppendToFile(freshPath, text.c_str());
    if (written) {
        if (!PathExists(path.c_str())) {
            written = MoveFileTo(freshPath, path.c_str());
        } else {
            written = MoveFileWithFlags(freshPath, path.c_str(),
                                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
            // Windows 95, 98 and Me move no file over another: the old record
            // goes only now that the new one is whole beside it.
            if (!written && written.Error() == ERROR_CALL_NOT_IMPLEMENTED) {
                written = DeleteFileAt(path.c_str());
                if (written || written.Error() == ERROR_FILE_NOT_FOUND) {
                    // On failure the new record stays under its own name: the
                    // old one is gone, and it is all there is of the set's record.
                    return MoveFileTo(freshPath, path.c_str());
                }
            }
        }
    }
    // The write's own failure is the one told; the record there stays as it was.
    if (!written)
        static_cast<void>(DeleteFileAt(freshPath));
    return written;
}

CUndoRecordRead ReadUndoRecord(const std::string& path)
{
    std::string text;
    SetLastError(NO_ERROR);
    if (!ReadWholeFile(path.c_str(), kUndoRecordMaxSize, text)) {
        DWORD error = GetLastError();
        // Opened and sized, but larger than any record: the system gave no code.
        if (error == NO_ERROR)
            error = ERROR_FILE_TOO_LARGE;
        return Damaged("the record cannot be read (error " + Decimal(error) + ": " +
                       SystemErrorText(error) + ")");
    }
    return ParseUndoRecord(text);
}

} // namespace vt
