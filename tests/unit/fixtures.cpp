/*
 * Gives each test real folders, files and registry keys, created in a constructor and removed in
 * the destructor by the recursive helpers. A failed creation throws, while cleanup ignores errors.
 * TempDir numbers its folders, so a test can hold several; TempRegKey adds only the process id, so
 * a second one for the same subkey in one process would clear the first.
 */
#include "tests/unit/fixtures.h"

#include <cstdio>
#include <stdexcept>

namespace vt_test {

namespace {

void RemoveTree(const std::string& path)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string child = path + "\\" + name;
            // A read-only file cannot be deleted, so the attributes are reset first.
            SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
                DeleteFileA(child.c_str());
        } while (FindNextFileA(find, &data));
        // The folder cannot go while its search handle is open.
        FindClose(find);
    }
    RemoveDirectoryA(path.c_str());
}

void DeleteRegTree(HKEY root, const std::string& subkey)
{
    HKEY key;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        char name[512];
        // Index 0 is asked for each time because deleting a subkey moves the next one into its
        // place.
        while (RegEnumKeyA(key, 0, name, sizeof name) == ERROR_SUCCESS)
            DeleteRegTree(root, subkey + "\\" + name);
        RegCloseKey(key);
    }
    RegDeleteKeyA(root, subkey.c_str());
}

HKEY CreateKey(const std::string& subkey)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create registry key " + subkey);
    return key;
}

} // namespace

TempDir::TempDir()
{
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    static unsigned counter = 0;
    for (;;) {
        char name[64];
        std::snprintf(name, sizeof name, "vt%lu_%u", GetCurrentProcessId(), ++counter);
        m_path = std::string(base) + name;
        if (CreateDirectoryA(m_path.c_str(), nullptr))
            break;
        // A name left by an earlier process with the same id only moves the counter on; any other
        // error would repeat forever, so it throws.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            throw std::runtime_error("cannot create " + m_path);
    }
}

TempDir::~TempDir()
{
    RemoveTree(m_path);
}

std::string TempDir::Write(const std::string& name, const std::string& contents) const
{
    const std::string path = File(name);
    // The search starts behind the fixture's own folder: "Sys\vtusb.sys" creates Sys, and a
    // failure because it already exists does not matter.
    for (size_t pos = path.find('\\', m_path.size() + 1); pos != std::string::npos;
         pos = path.find('\\', pos + 1))
        CreateDirectoryA(path.substr(0, pos).c_str(), nullptr);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        throw std::runtime_error("cannot write " + path);
    std::fwrite(contents.data(), 1, contents.size(), f);
    std::fclose(f);
    return path;
}

std::string ReadFile(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    // A text of its own tells a missing file from an empty one in a failed comparison.
    if (f == nullptr)
        return "<missing>";
    std::string data;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        data.append(chunk, n);
    std::fclose(f);
    return data;
}

TempRegKey::TempRegKey(const std::string& subkey)
    : m_subkey(subkey + "_" + std::to_string(GetCurrentProcessId()))
{
    DeleteRegTree(HKEY_CURRENT_USER, m_subkey);
    RegCloseKey(CreateKey(m_subkey));
}

TempRegKey::~TempRegKey()
{
    DeleteRegTree(HKEY_CURRENT_USER, m_subkey);
}

void TempRegKey::SetText(const std::string& below, const char* name, const std::string& text) const
{
    SetBinary(below, name, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

void TempRegKey::SetBinary(const std::string& below, const char* name, const void* data,
                           DWORD size) const
{
    HKEY key = CreateKey(below.empty() ? m_subkey : m_subkey + "\\" + below);
    // The type is REG_SZ even for raw bytes, and size is stored as given, so a test can leave out
    // the terminator that SetText counts in.
    RegSetValueExA(key, name, 0, REG_SZ, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

} // namespace vt_test
