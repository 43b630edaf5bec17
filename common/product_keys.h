// Where the installed product is registered, under the machine's registry root.
// Generation 1 is the "Desktop Manager" layout, 2 the later one, 3 the newest.
#pragma once

namespace vt {

#define VT_GEN1_ROOT "Software\\Qelvar Information Systems\\Vantrel Desktop Manager"
#define VT_GEN2_ROOT "Software\\Qelvar Information Systems\\Vantrel"
#define VT_GEN3_ROOT "Software\\Qelvar\\Vantrel4"

constexpr const char kGen1VersionKey[] = VT_GEN1_ROOT "\\Shared\\Common\\Version";
constexpr const char kGen2VersionKey[] = VT_GEN2_ROOT "\\Shared\\Common\\Version";
constexpr const char kGen3InstallVersionsKey[] = VT_GEN3_ROOT "\\Shared\\Common\\InstallVersions";

constexpr const char kGen1BuildVersionKey[] = VT_GEN1_ROOT "\\Shared\\Common\\Build Version";
constexpr const char kGen2BuildVersionKey[] = VT_GEN2_ROOT "\\Shared\\Common\\Build Version";

constexpr const char kGen1RootDirectoryKey[] = VT_GEN1_ROOT "\\Shared\\Common\\Root Directory";
constexpr const char kGen2RootDirectoryKey[] = VT_GEN2_ROOT "\\Shared\\Common\\Root Directory";
constexpr const char kGen3CommonKey[] = VT_GEN3_ROOT "\\Shared\\Common";
constexpr const char kProgramFolderValue[] = "ProgramFolder";

constexpr const char kGen1ModelNameKey[] = VT_GEN1_ROOT "\\Server\\setup\\ModelName";
constexpr const char kGen2ModelNameKey[] = VT_GEN2_ROOT "\\Server\\setup\\ModelName";
constexpr const char kGen1ModelKey[] = VT_GEN1_ROOT "\\Shared\\Common\\Model Key";
constexpr const char kGen2ModelKey[] = VT_GEN2_ROOT "\\Shared\\Common\\Model Key";
constexpr const char kGen1PortTypeKey[] = VT_GEN1_ROOT "\\Shared\\device\\PortType";
constexpr const char kGen2PortTypeKey[] = VT_GEN2_ROOT "\\Shared\\device\\PortType";
constexpr const char kDevicesKey[] = VT_GEN3_ROOT "\\Devices";

// The About file of the installed product and its build-version text.
constexpr const char kAboutFileName[] = "VtAbout.ini";
constexpr const char kAboutSection[] = "Version";
constexpr const char kAboutRelease[] = "Release";

} // namespace vt
