// libFuzzer entry point for open-ended runs of the reply-parser checks (see CMakeLists.txt).
#include "ReplyParserFuzz.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string broken = replyfuzz::check(data, size);
    if (!broken.empty())
    {
        std::fprintf(stderr, "reply parser: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
