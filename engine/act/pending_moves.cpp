#include "engine/act/pending_moves.h"

#include <cstddef>
#include <functional>

#include "engine/act/staging_list.h"
#include "engine/act/wininit.h"
#include "platform/file_ops.h"
#include "platform/file_set.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace vt {

namespace {

constexpr char kSessionManagerKey[] = "System\\CurrentControlSet\\Control\\Session Manager";
constexpr char kPendingName[] = "PendingFileRenameOperations";
constexpr wchar_t kPendingNameW[] = L"PendingFileRenameOperations";

// The UTF-16 unit at index of little-endian bytes.
wchar_t UnitAt(const std::vector<BYTE>& bytes, size_t index)
{
    return static_cast<wchar_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
}

// The text from unit at up to its terminating zero, at then past it; false when
// the bytes end before a zero does.
bool ReadText(const std::vector<BYTE>& bytes, size_t& at, std::wstring& text)
{
    text.clear();
    const size_t units = bytes.size() / 2;
    while (at < units) {
        const wchar_t unit = UnitAt(bytes, at++);
        if (unit == 0)
            return true;
        text += unit;
    }
    return false;
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, std::wstring(prefix).size(), prefix) == 0;
}

// A pair that moves a file listed in ours onto target.
bool MovesOursOnto(const CPendingMove& move, const std::string& target,
                   const CFileSet& ours, const CCharRules& rules)
{
    std::string movedTo;
    std::string movedFrom;
    return !move.target.empty() && PendingMovePath(move.target, rules.CodePage(), movedTo) &&
           SameFile(movedTo, target, rules) &&
           PendingMovePath(move.source, rules.CodePage(), movedFrom) &&
           ours.Holds(movedFrom);
}

bool AllZero(const std::vector<BYTE>& bytes)
{
    for (BYTE b : bytes) {
        if (b != 0)
            return false;
    }
    return true;
}

} // namespace

std::vector<CPendingMove> ParsePendingMoves(const std::vector<BYTE>& value)
{
    std::vector<CPendingMove> moves;
    const size_t units = value.size() / 2;
    size_t at = 0;
    while (at < units) {
        CPendingMove move;
        const size_t begin = at;
        if (!ReadText(value, at, move.source) || move.source.empty())
            break;
        if (!ReadText(value, at, move.target))
            break;
        move.begin = 2 * begin;
        move.end = 2 * at;
        moves.push_back(std::move(move));
    }
    return moves;
}

bool PendingMovePath(const std::wstring& text, UINT codePage, std::string& path)
{
    path.clear();
    std::wstring wide = text;
    if (StartsWith(wide, L"!"))
        wide.erase(0, 1);
    if (StartsWith(wide, L"\\??\\"))
        wide.erase(0, 4);
    if (wide.empty())
        return false;
    const int length = static_cast<int>(wide.size());
    const int bytes =
        WideCharToMultiByte(codePage, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return false;
    path.assign(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), length, &path[0], bytes, nullptr, nullptr);
    // Spelled exactly only when it reads back the same: a character the code
    // page lacks comes out as a default or a look-alike.
    const int units = MultiByteToWideChar(codePage, 0, path.data(), bytes, nullptr, 0);
    std::wstring back(static_cast<size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0)
        MultiByteToWideChar(codePage, 0, path.data(), bytes, &back[0], units);
    if (back != wide) {
        path.clear();
        return false;
    }
    return true;
}

namespace {

// The value without the pairs takesOut says go, every other byte as it was.
std::vector<BYTE> Without(const std::vector<BYTE>& value,
                          const std::function<bool(const CPendingMove&)>& takesOut)
{
    std::vector<BYTE> kept;
    kept.reserve(value.size());
    size_t copiedTo = 0;
    for (const CPendingMove& move : ParsePendingMoves(value)) {
        if (!takesOut(move))
            continue;
        kept.insert(kept.end(), value.begin() + static_cast<std::ptrdiff_t>(copiedTo),
                    value.begin() + static_cast<std::ptrdiff_t>(move.begin));
        copiedTo = move.end;
    }
    kept.insert(kept.end(), value.begin() + static_cast<std::ptrdiff_t>(copiedTo), value.end());
    return kept;
}

} // namespace

std::vector<BYTE> WithoutMovesOnto(const std::vector<BYTE>& value, const std::string& target,
                                   const std::vector<std::string>& ours, const CCharRules& rules,
                                   std::vector<std::string>* removed)
{
    const CFileSet listed(ours, rules);
    return Without(value, [&](const CPendingMove& move) {
        if (!MovesOursOnto(move, target, listed, rules))
            return false;
        if (removed != nullptr) {
            std::string source;
            PendingMovePath(move.source, rules.CodePage(), source);
            removed->push_back(source);
        }
        return true;
    });
}

std::vector<BYTE> WithoutPairs(const std::vector<BYTE>& value,
                               const std::vector<CPendingMovePair>& work, const CCharRules& rules,
                               size_t* taken)
{
    size_t count = 0;
    std::vector<BYTE> kept = Without(value, [&](const CPendingMove& move) {
        std::string source;
        std::string target;
        if (move.target.empty() || !PendingMovePath(move.source, rules.CodePage(), source) ||
            !PendingMovePath(move.target, rules.CodePage(), target))
            return false;
        for (const CPendingMovePair& pair : work) {
            if (!pair.wininit && SameFile(pair.source, source, rules) &&
                SameFile(pair.target, target, rules)) {
                ++count;
                return true;
            }
        }
        return false;
    });
    if (taken != nullptr)
        *taken = count;
    return kept;
}

namespace {

bool WithdrawDelayedMoves(const std::vector<CPendingMovePair>& work, const CCharRules& rules)
{
    DWORD opened = ERROR_SUCCESS;
    CRegKey session = OpenRegKey(HKEY_LOCAL_MACHINE, kSessionManagerKey,
                                 KEY_QUERY_VALUE | KEY_SET_VALUE, &opened);
    if (!session)
        return false;
    DWORD type = 0;
    std::vector<BYTE> value;
    if (const CSysResult read = ReadRegBytes(session.Get(), kPendingNameW, type, value); !read)
        return read.Error() == ERROR_FILE_NOT_FOUND;
    size_t taken = 0;
    const std::vector<BYTE> kept = WithoutPairs(value, work, rules, &taken);
    if (taken == 0)
        return true;
    return static_cast<bool>(AllZero(kept) ? DeleteRegValue(session.Get(), kPendingName)
                                           : WriteRegBytes(session.Get(), kPendingNameW, type, kept));
}

bool WithdrawWininitLines(const std::vector<CPendingMovePair>& work, const CRunContext& context)
{
    CWininit wininit(context);
    bool ok = true;
    for (const CPendingMovePair& pair : work) {
        // Only the line as this updater wrote it: the key's value is the pair's.
        if (pair.wininit && !pair.target.empty() &&
            context.rules.EqualNoCase(wininit.Source(pair.target).c_str(), pair.source.c_str()))
            ok = wininit.Withdraw(pair.target, true) && ok;
    }
    return ok;
}

} // namespace

bool WithdrawRestartWork(const std::vector<CPendingMovePair>& work, const CRunContext& context)
{
    bool moves = false;
    bool lines = false;
    for (const CPendingMovePair& pair : work) {
        moves = moves || !pair.wininit;
        lines = lines || pair.wininit;
    }
    bool ok = true;
    if (moves)
        ok = WithdrawDelayedMoves(work, context.rules);
    if (lines)
        ok = WithdrawWininitLines(work, context) && ok;
    return ok;
}

CPendingMoves::CPendingMoves(const CRunContext& context)
    : m_rules(context.rules),
      m_oursListed(CStagingList(context).Read(context.rules)),
      m_ours(m_oursListed, m_rules),
      m_targets({}, m_rules)
{
    if (!context.ntPlatform)
        return;
    CRegKey session = OpenRegKey(HKEY_LOCAL_MACHINE, kSessionManagerKey, KEY_QUERY_VALUE);
    DWORD type = 0;
    std::vector<BYTE> value;
    if (!session || !ReadRegBytes(session.Get(), kPendingNameW, type, value))
        return;
    const std::vector<CPendingMove> moves = ParsePendingMoves(value);
    if (moves.empty())
        return;
    std::vector<std::string> targets;
    for (const CPendingMove& move : moves) {
        std::string source;
        std::string target;
        if (!move.target.empty() && PendingMovePath(move.source, m_rules.CodePage(), source) &&
            m_ours.Holds(source) &&
            PendingMovePath(move.target, m_rules.CodePage(), target))
            targets.push_back(target);
    }
    m_targets = CFileSet(targets, m_rules);
}

CSysResult CPendingMoves::Supersede(const std::string& target, const std::string& keep)
{
    if (!m_targets.Holds(target))
        return CSysResult();
    DWORD opened = ERROR_SUCCESS;
    CRegKey session = OpenRegKey(HKEY_LOCAL_MACHINE, kSessionManagerKey,
                                 KEY_QUERY_VALUE | KEY_SET_VALUE, &opened);
    if (!session)
        return CSysResult::Failed(opened);
    // Read again: another installer may have changed the value since.
    DWORD type = 0;
    std::vector<BYTE> value;
    if (const CSysResult read = ReadRegBytes(session.Get(), kPendingNameW, type, value); !read)
        return read.Error() == ERROR_FILE_NOT_FOUND ? CSysResult() : read;
    std::vector<std::string> ours;
    for (const std::string& listed : m_oursListed) {
        if (keep.empty() || !SameFile(listed, keep, m_rules))
            ours.push_back(listed);
    }
    std::vector<std::string> sources;
    const std::vector<BYTE> kept = WithoutMovesOnto(value, target, ours, m_rules, &sources);
    if (sources.empty())
        return CSysResult();
    // The value goes with its last pair, as after a start that made them all.
    const CSysResult written = AllZero(kept) ? DeleteRegValue(session.Get(), kPendingName)
                                             : WriteRegBytes(session.Get(), kPendingNameW, type, kept);
    if (!written)
        return written;
    // Once no restart will use them: a stop before this leaves listed copies
    // that the next run's sweep removes.
    for (const std::string& source : sources) {
        const std::string* claimed = m_ours.Find(source);
        if (DeleteFileAt(source.c_str()))
            m_removed.push_back(claimed != nullptr ? *claimed : source);
    }
    return CSysResult();
}

void CPendingMoves::RemoveEarlierCopy(const std::string& path)
{
    // Wininit.ini names it by its short form; its claim is withdrawn as written.
    const std::string* claimed = m_ours.Find(path);
    if (claimed != nullptr && DeleteFileAt(path.c_str()))
        m_removed.push_back(*claimed);
}

std::vector<std::string> CPendingMoves::TakeRemoved()
{
    std::vector<std::string> removed;
    removed.swap(m_removed);
    return removed;
}

} // namespace vt
