// A control file of many entry sections that never apply (installed version
// 3.10): absurdly long items, binary junk in values, lists of thousands of items,
// and sections that fit but whose destination refers to itself.
#pragma once

#include <string>

namespace vt_test {

inline std::string HostileControlFile(int sections)
{
    std::string junk;
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n' && b != '[' && b != ']' && b != '=')
            junk += static_cast<char>(b);
    }
    std::string manyItems;
    for (int i = 0; i < 3000; ++i)
        manyItems += "X" + std::to_string(i) + ",";
    const std::string absurd(5000, '9');

    std::string text = "[Control]\r\nReboot=1\r\n";
    for (int n = 1; n <= sections; ++n) {
        const std::string name = std::to_string(n);
        // The bulky values in every tenth section keep the file at a few megabytes.
        const bool bulky = n % 10 == 0;
        const std::string& items = bulky ? manyItems : junk;
        text += "[" + name + "]\r\nMethod=path\r\npath=%" + name + "%\\%WINDIR%\r\n";
        switch (n % 4) {
        case 0: text += "OS=" + items + "\r\nAvailableVer=9.9\r\n"; break;
        case 1: text += "AvailableVer=" + (bulky ? absurd : junk) + "\r\n"; break;
        case 2: text += "AvailableVer=" + junk + "\r\nOS=" + junk + "\r\n"; break;
        // Fits this machine, but its destination refers to itself.
        default: text += "OS=ALL\r\nAvailableVer=3.1*," + items + "\r\nFile=" + junk + "\r\n"; break;
        }
    }
    return text;
}

} // namespace vt_test
