#include "engine/restart/move_value.h"

#include <cstddef>
#include <functional>

#include "platform/file_set.h"
#include "platform/files.h"

namespace vt {

namespace {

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

// The exact ANSI path of a text; false when the code page cannot spell it.
bool ExactPath(const std::wstring& text, bool target, UINT codePage, std::string& path)
{
    CPendingPath spelled = PendingMovePath(text, target, codePage);
    path = spelled.exact ? std::move(spelled.path) : std::string();
    return !path.empty();
}

// A pair that moves a file listed in ours onto target.
bool MovesOursOnto(const CPendingMove& move, const std::string& target,
                   const CFileSet& ours, const CCharRules& rules)
{
    std::string movedTo;
    std::string movedFrom;
    return !move.target.empty() && ExactPath(move.target, true, rules.CodePage(), movedTo) &&
           SameFile(movedTo, target, rules) &&
           ExactPath(move.source, false, rules.CodePage(), movedFrom) && ours.Holds(movedFrom);
}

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

std::vector<CPendingMove> ParsePendingMovesToTheEnd(const std::vector<BYTE>& value)
{
    // Two zero units after the last whole one end a text cut short and give a
    // lone source its empty target.
    std::vector<BYTE> ended(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(
                                                                value.size() / 2 * 2));
    ended.insert(ended.end(), 4, 0);
    return ParsePendingMoves(ended);
}

CPendingPath PendingMovePath(const std::wstring& text, bool target, UINT codePage)
{
    CPendingPath spelled;
    std::wstring wide = text;
    if (target && StartsWith(wide, L"!"))
        wide.erase(0, 1);
    if (StartsWith(wide, L"\\??\\"))
        wide.erase(0, 4);
    if (wide.empty())
        return spelled;
    const int length = static_cast<int>(wide.size());
    const int bytes =
        WideCharToMultiByte(codePage, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return spelled;
    spelled.path.assign(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), length, &spelled.path[0], bytes, nullptr,
                        nullptr);
    // Spelled exactly only when it reads back the same: a character the code
    // page lacks comes out as a default or a look-alike.
    const int units = MultiByteToWideChar(codePage, 0, spelled.path.data(), bytes, nullptr, 0);
    std::wstring back(static_cast<size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0)
        MultiByteToWideChar(codePage, 0, spelled.path.data(), bytes, &back[0], units);
    spelled.exact = back == wide;
    return spelled;
}

std::vector<BYTE> WithoutMovesOnto(const std::vector<BYTE>& value, const std::string& target,
                                   const std::vector<std::string>& ours, const CCharRules& rules,
                                   std::vector<std::string>* removed)
{
    const CFileSet listed(ours, rules);
    return Without(value, [&](const CPendingMove& move) {
        if (!MovesOursOnto(move, target, listed, rules))
            return false;
        if (removed != nullptr)
            removed->push_back(PendingMovePath(move.source, false, rules.CodePage()).path);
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
        if (move.target.empty() || !ExactPath(move.source, false, rules.CodePage(), source) ||
            !ExactPath(move.target, true, rules.CodePage(), target))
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

bool NothingLeft(const std::vector<BYTE>& value)
{
    for (BYTE b : value) {
        if (b != 0)
            return false;
    }
    return true;
}

} // namespace vt
