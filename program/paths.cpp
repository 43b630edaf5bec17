#include "program/paths.h"

#include <cstring>

#include "platform/text.h"

namespace vt {

namespace {

constexpr size_t kLibraryNameMax = 259;

} // namespace

bool MakeControlFilePath(const char* programPath, char* out, size_t outSize)
{
    if (!CopyText(out, outSize, programPath))
        return false;
    const size_t len = std::strlen(out);
    size_t dot = len;  // the position of the '.' whose extension is replaced
    if (len >= 4 && out[len - 4] == '.') {
        dot = len - 4;
    } else if (const char* last = std::strrchr(out, '.')) {
        dot = static_cast<size_t>(last - out);
    }
    if (dot == len)
        return true;
    out[dot + 1] = '\0';
    if (!AppendText(out, outSize, "ini")) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool ResolveLibraryPath(const char* dllName, const char* programPath, char* out, size_t outSize,
                        const CCharRules& rules)
{
    if (out == nullptr || outSize == 0)
        return false;
    out[0] = '\0';
    if (dllName == nullptr || dllName[0] == '\0' || std::strlen(dllName) > kLibraryNameMax)
        return false;
    const bool hasFolder = rules.FindChar(dllName, '\\') != nullptr ||
                           rules.FindChar(dllName, '/') != nullptr ||
                           rules.FindChar(dllName, ':') != nullptr;
    if (hasFolder)
        return CopyText(out, outSize, dllName);

    const char* slash = rules.FindLastChar(programPath, '\\');
    if (slash == nullptr)
        return CopyText(out, outSize, dllName);
    const size_t folderLen = static_cast<size_t>(slash - programPath) + 1;  // with the '\'
    if (folderLen >= outSize)
        return false;
    std::memcpy(out, programPath, folderLen);
    out[folderLen] = '\0';
    if (!AppendText(out, outSize, dllName)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

} // namespace vt
