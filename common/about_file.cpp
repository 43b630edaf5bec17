#include "common/about_file.h"

#include "common/product_keys.h"
#include "platform/text.h"

namespace vt {

bool MakeAboutFilePath(const char* folder, char* out, size_t outSize)
{
    if (!CopyText(out, outSize, folder))
        return false;
    if ((LastByte(out) != '\\' && !AppendText(out, outSize, "\\")) ||
        !AppendText(out, outSize, kAboutFileName)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

} // namespace vt
