// Small fixtures shared by the unit tests: throwaway folders and files in the
// test prefix, and registry keys removed again after each test.
#pragma once

#include <windows.h>

#include <string>

namespace vt_test {

// A fresh folder under the temporary folder, removed with its files on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // Path of a name inside the folder.
    std::string File(const std::string& name) const { return m_path + "\\" + name; }
    // Writes a file (creating subfolders), returning its full path.
    std::string Write(const std::string& name, const std::string& contents) const;

private:
    std::string m_path;
};

std::string ReadFile(const std::string& path);

// A registry key under HKEY_CURRENT_USER, named after subkey and this process so
// that tests running side by side do not meet, deleted with everything below it
// when the test ends.
class TempRegKey {
public:
    explicit TempRegKey(const std::string& subkey);
    ~TempRegKey();
    TempRegKey(const TempRegKey&) = delete;
    TempRegKey& operator=(const TempRegKey&) = delete;

    const std::string& Subkey() const { return m_subkey; }
    // Sets a value of the key, or of a subkey of it ("" = the key itself).
    void SetText(const std::string& below, const char* name, const std::string& text) const;
    void SetBinary(const std::string& below, const char* name, const void* data, DWORD size) const;

private:
    std::string m_subkey;
};

} // namespace vt_test
