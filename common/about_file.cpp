#include "common/about_file.h"

#include "common/product_folder.h"
#include "common/product_keys.h"
#include "platform/text.h"

namespace vt {

bool MakeAboutFilePath(const char* folder, char* out, size_t outSize, const CCharRules& rules)
{
    // Without a folder the name would be \VtAbout.ini on the current drive: no
    // product's file.
    if (folder == nullptr || folder[0] == '\0' || !CopyText(out, outSize, folder)) {
        if (out != nullptr && outSize > 0)
            out[0] = '\0';
        return false;
    }
    if ((!rules.EndsWith(out, '\\') && !AppendText(out, outSize, "\\")) ||
        !AppendText(out, outSize, kAboutFileName)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

std::string LetterAboutFile(HKEY machineRoot, const CCharRules& rules)
{
    // The folder is taken only whole, and the path made only when it fits.
    const CProductFolder folder = ReadProgramFolder(machineRoot);
    char path[kAboutPathSize];
    if (folder.status != RegRead::Ok || folder.text.size() >= kAboutPathSize ||
        !MakeAboutFilePath(folder.text.c_str(), path, sizeof path, rules))
        return std::string();
    return path;
}

} // namespace vt
