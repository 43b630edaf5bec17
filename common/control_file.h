// Names in the control file that both binaries read.
#pragma once

namespace vt {

constexpr const char kControlSection[] = "Control";
constexpr const char kKeyTitle[] = "Title";
constexpr const char kKeyDllName[] = "DllName";
constexpr const char kKeyVersionAddChar[] = "VersionAddChar";
constexpr const char kKeyReboot[] = "Reboot";
constexpr const char kDefaultDllName[] = "Vtswap.dll";

// Entry-section keys.
constexpr const char kKeyMethod[] = "Method";
constexpr const char kKeyOs[] = "OS";
constexpr const char kKeyAvailableVer[] = "AvailableVer";
constexpr const char kKeyPort[] = "Port";
constexpr const char kKeyMdl[] = "MDL";
constexpr const char kKeyModel[] = "Model";
constexpr const char kKeyFile[] = "File";

} // namespace vt
