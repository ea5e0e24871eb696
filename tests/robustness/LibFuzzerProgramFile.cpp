// libFuzzer entry point for open-ended runs of the program-file checks (see CMakeLists.txt).
#include "ProgramFileFuzz.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    const std::string broken = filefuzz::check(data, size, folder.path());
    if (!broken.empty())
    {
        std::fprintf(stderr, "program files: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
