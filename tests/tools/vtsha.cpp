// vtsha FILE...: each file's SHA-256 by the project's own code, one line per
// file as the host's sha256sum writes it ("HEX  NAME"), so that a test can
// compare the two outputs byte for byte. A file that cannot be read gets a line
// on stderr and makes the exit code 1.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/sha256.h"
#include "platform/system_error.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: vtsha FILE...\n", stderr);
        return 2;
    }
    // Lines end in "\n" alone, as the host's tool ends them.
    _setmode(_fileno(stdout), _O_BINARY);
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        vt::Sha256Digest digest;
        DWORD error = 0;
        char hex[vt::kSha256HexSize];
        if (!vt::HashFileSha256(argv[i], &digest, &error) || !vt::FormatSha256Hex(digest, hex, sizeof hex)) {
            std::fprintf(stderr, "vtsha: %s: %s (error %lu)\n", argv[i], vt::SystemErrorText(error).c_str(),
                         static_cast<unsigned long>(error));
            status = 1;
            continue;
        }
        std::printf("%s  %s\n", hex, argv[i]);
    }
    return status;
}
