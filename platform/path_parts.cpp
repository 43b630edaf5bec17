#include "platform/path_parts.h"

#include <cstring>

namespace vt {

bool GetFolderOf(const char* path, const CCharRules& rules, std::string& folder)
{
    const char* slash = path != nullptr ? rules.FindLastChar(path, '\\') : nullptr;
    if (slash == nullptr)
        return false;
    folder.assign(path, static_cast<size_t>(slash - path));
    return true;
}

std::string FolderOf(const std::string& path, const CCharRules& rules)
{
    std::string folder;
    GetFolderOf(path.c_str(), rules, folder);
    return folder;
}

std::string FolderWithoutSeparator(const std::string& folder, const CCharRules& rules)
{
    if (rules.EndsWith(folder.c_str(), '\\'))
        return folder.substr(0, folder.size() - 1);
    return folder;
}

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

} // namespace

std::string WithOneSeparator(const char* path, const CCharRules& rules)
{
    std::string spelled;
    const char* p = path;
    if (IsSeparator(p[0]) && IsSeparator(p[1])) {
        spelled = "\\\\";
        while (IsSeparator(*p))
            ++p;
    }
    while (*p != '\0') {
        const char* next = rules.Next(p);
        if (next == p + 1 && IsSeparator(*p)) {
            spelled += '\\';
            // The separators after it add nothing.
            while (IsSeparator(*next))
                ++next;
        } else {
            spelled.append(p, static_cast<size_t>(next - p));
        }
        p = next;
    }
    return spelled;
}

std::string PathSyntaxProblem(const std::string& path, const CCharRules& rules)
{
    const char* start = path.c_str();
    for (const char* p = start; *p != '\0'; p = rules.Next(p)) {
        if (rules.IsLeadByte(*p))
            continue;
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool drive = c == ':' && p == start + 1;
        if (c < 0x20)
            return "it holds a control character (" + std::to_string(c) + "), which no file name holds";
        if (std::strchr("<>\"|?*", c) != nullptr || (c == ':' && !drive))
            return std::string("it holds '") + static_cast<char>(c) + "', which no file name holds";
    }
    return std::string();
}

} // namespace vt
