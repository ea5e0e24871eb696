#pragma once

#include <cstddef>
#include <poll.h>
#include <unistd.h>
#include <vector>

// Writes into a line through a non-blocking descriptor of its port side until the line takes
// no more, and returns the number of bytes it took. Full means that not even one byte goes
// in, as a port writes them: the kernel may still find room for a small write where a large
// one no longer fits. It also moves bytes towards the far end in the background, so a full
// line is one that stays full for half a second.
inline std::size_t fillLine(int fd, char fillByte)
{
    const std::vector<char> chunk(4096, fillByte);
    std::size_t taken = 0;
    for (;;)
    {
        ssize_t written = ::write(fd, chunk.data(), chunk.size());
        if (written <= 0)
            written = ::write(fd, chunk.data(), 1);
        if (written > 0)
        {
            taken += std::size_t(written);
            continue;
        }
        pollfd room{fd, POLLOUT, 0};
        if (::poll(&room, 1, 500) <= 0)
            return taken;
    }
}
