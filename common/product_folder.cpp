#include "common/product_folder.h"

#include "common/product_keys.h"

namespace vt {

namespace {

constexpr DWORD kFolderValueSize = 260;

// The first key that opens is the only one read, even when its value is missing.
CProductFolder ReadFolderValue(const CFirstRegKey& first, const char* value)
{
    CProductFolder folder;
    if (!first.key)
        return folder;
    folder.key = first.subkey;
    char text[kFolderValueSize];
    folder.status = ReadRegText(first.key.Get(), value, text, sizeof text, &folder.error);
    if (folder.status == RegRead::Ok)
        folder.text = text;
    return folder;
}

} // namespace

CProductFolder ReadAppDirectory(HKEY machineRoot)
{
    const CFirstRegKey first = OpenFirstRegKey(
        machineRoot, {kGen1RootDirectoryKey, kGen2RootDirectoryKey, kGen3CommonKey}, KEY_READ);
    return ReadFolderValue(first, first.index < 2 ? "" : kProgramFolderValue);
}

CProductFolder ReadProgramFolder(HKEY machineRoot)
{
    return ReadFolderValue(OpenFirstRegKey(machineRoot, {kGen3CommonKey}, KEY_READ),
                           kProgramFolderValue);
}

} // namespace vt
