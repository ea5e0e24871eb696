// sonvale-devsim: the simulated device on a pseudo-terminal, linked as COM<n> in a folder.

#include "tools/devsim/CPseudoTerminal.h"
#include "tools/devsim/CSimulatedDevice.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Printed whole to standard output by --help and to standard error after every usage error; the
// ranges it names match the bounds checked by parseLong and parseRate.
const char* const kUsage =
    "Usage: sonvale-devsim --ports-dir DIR --port N [options]\n"
    "\n"
    "Simulates the loudspeaker processor on a pseudo-terminal (raw, 38400 baud, 8N1) and\n"
    "links it as DIR/COM<N>, so that the application finds it as port N when SONVALE_PORTS\n"
    "names DIR. Runs until SIGINT or SIGTERM, then removes the link and exits with 0.\n"
    "\n"
    "Options:\n"
    "  --ports-dir DIR      folder of the port links; created when missing\n"
    "  --port N             port number 1..100; the link is DIR/COM<N>\n"
    "  --log FILE           write every frame to FILE: time in seconds, RX (request),\n"
    "                       TX (reply) or TX-NOISE, the bytes in hex, and why a request\n"
    "                       was ignored or not answered\n"
    "  --silent             answer nothing (the device hears nothing)\n"
    "  --late-ms N          write every reply N milliseconds late\n"
    "  --bad-checksum       send every reply with a wrong checksum\n"
    "  --noise              send noise bytes before every reply\n"
    "  --fail-command CODE  never answer (nor act on) command CODE; may be repeated\n"
    "  --fault-rate P       hit each request with probability P (0..1) by a random fault:\n"
    "                       lost, wrong checksum or noise before the reply\n"
    "  --seed S             seed of the random faults (default 1)\n"
    "  --help               show this text and exit\n";

// Filled by parseOptions and copied into the device settings by main; a port of 0 means --port was
// never given.
struct Options
{
    std::string portsDir;
    int port = 0;
    std::string logFile;
    bool silent = false;
    int lateMs = 0;
    bool badChecksum = false;
    bool noise = false;
    // Duplicate codes are kept; each one is passed to setCommandFailing in turn.
    std::vector<int> failCommands;
    double faultRate = 0.0;
    unsigned long seed = 1;
};

int usageError(const std::string& message)
{
    std::fprintf(stderr, "sonvale-devsim: %s\n\n%s", message.c_str(), kUsage);
    return 2;
}

// Base 0 lets strtol read decimal, 0x hex or leading-zero octal, so "0x10" gives 16 and "010"
// gives 8. The whole text must be used up and lie within [min, max]; on any failure value is left
// untouched.
bool parseLong(const char* text, long min, long max, long& value)
{
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || parsed < min || parsed > max)
        return false;
    value = parsed;
    return true;
}

bool parseRate(const char* text, double& value)
{
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text, &end);
    // The negated range test also rejects NaN, because every comparison with NaN is false; "1e-1"
    // passes as 0.1 while "1.5" and "nan" fail.
    if (errno != 0 || end == text || *end != '\0' || !(parsed >= 0.0 && parsed <= 1.0))
        return false;
    value = parsed;
    return true;
}

// Parses the command line; returns -1 to go on, otherwise the exit code.
int parseOptions(int argc, char** argv, Options& options)
{
    // Flags without a value are tested first; every other word takes the next argument as its
    // value, so a valued option at the very end fails with a usage error.
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--silent")
        {
            options.silent = true;
            continue;
        }
        if (arg == "--bad-checksum")
        {
            options.badChecksum = true;
            continue;
        }
        if (arg == "--noise")
        {
            options.noise = true;
            continue;
        }
        if (i + 1 >= argc)
            return usageError("unknown option or missing value: " + arg);
        const char* value = argv[++i];
        long number = 0;
        // An unknown option or a value out of range falls through to the last branch, which
        // reports the option and its value. A repeated option replaces the earlier value, except
        // --fail-command, which adds another code. --fault-rate writes into options only when the
        // rate parses.
        if (arg == "--ports-dir")
            options.portsDir = value;
        else if (arg == "--log")
            options.logFile = value;
        else if (arg == "--port" && parseLong(value, 1, 100, number))
            options.port = int(number);
        else if (arg == "--late-ms" && parseLong(value, 0, 600000, number))
            options.lateMs = int(number);
        else if (arg == "--fail-command" && parseLong(value, 0, 127, number))
            options.failCommands.push_back(int(number));
        else if (arg == "--seed" && parseLong(value, 0, 0xFFFFFFFFL, number))
            options.seed = static_cast<unsigned long>(number);
        else if (arg == "--fault-rate" && parseRate(value, options.faultRate))
            continue;
        else
            return usageError("bad option or value: " + arg + " " + value);
    }
    // port can only still be 0 when --port never appeared, because parseLong accepts nothing below
    // 1 for it.
    if (options.portsDir.empty() || options.port == 0)
        return usageError("--ports-dir and --port are required");
    return -1;
}

// Points linkPath at target, replacing an older link (never any other kind of file).
bool createLink(const std::string& target, const std::string& linkPath)
{
    struct stat info;
    // lstat examines the name itself rather than what it points at, so even a dangling old link is
    // replaced, while a plain file or folder with that name is left alone.
    if (lstat(linkPath.c_str(), &info) == 0 && !S_ISLNK(info.st_mode))
    {
        std::fprintf(stderr, "sonvale-devsim: %s exists and is not a link\n", linkPath.c_str());
        return false;
    }
    // The link is made under a per-process temporary name and then renamed over linkPath, so an
    // old link is replaced in one step. Any leftover under the temporary name is removed first,
    // because symlink fails on an existing name.
    const std::string temporary = linkPath + ".new." + std::to_string(getpid());
    unlink(temporary.c_str());
    if (symlink(target.c_str(), temporary.c_str()) != 0 || rename(temporary.c_str(), linkPath.c_str()) != 0)
    {
        std::fprintf(stderr, "sonvale-devsim: cannot link %s: %s\n", linkPath.c_str(), std::strerror(errno));
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Removes the link only while it still points at our terminal (a newer instance may own it).
void removeLink(const std::string& target, const std::string& linkPath)
{
    char buffer[4096];
    // readlink does not add a terminator, hence the size minus one and the explicit '\0' below; a
    // name that is gone or not a link makes it fail and nothing is removed.
    const ssize_t length = readlink(linkPath.c_str(), buffer, sizeof buffer - 1);
    if (length < 0)
        return;
    buffer[length] = '\0';
    if (target == buffer)
        unlink(linkPath.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    const int parsed = parseOptions(argc, argv, options);
    // -1 means carry on; 0 after --help and 2 after a usage error are returned as the exit code.
    if (parsed >= 0)
        return parsed;

    // The signals are taken by sigwait below; every thread started from here blocks them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    // The signals are blocked before the terminal and device exist, so no default action can end
    // the process before sigwait collects them. SIGHUP also ends the run, although the usage text
    // names only SIGINT and SIGTERM.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Only the last folder level is created; an existing folder counts as success.
    if (mkdir(options.portsDir.c_str(), 0755) != 0 && errno != EEXIST)
    {
        std::fprintf(stderr, "sonvale-devsim: cannot create %s: %s\n", options.portsDir.c_str(),
                     std::strerror(errno));
        return 1;
    }

    CPseudoTerminal terminal;
    std::string error;
    if (!terminal.open(&error))
    {
        std::fprintf(stderr, "sonvale-devsim: %s\n", error.c_str());
        return 1;
    }

    // The device works on the master side; the application opens the slave side through the link
    // made below.
    CSimulatedDevice device(terminal.masterFd());
    if (!options.logFile.empty() && !device.setLogFile(options.logFile))
    {
        std::fprintf(stderr, "sonvale-devsim: cannot write %s\n", options.logFile.c_str());
        return 1;
    }
    device.setSilent(options.silent);
    device.setLateReplyMs(options.lateMs);
    device.setBadChecksum(options.badChecksum);
    device.setNoise(options.noise);
    for (int cmd : options.failCommands)
        device.setCommandFailing(cmd, true);
    // The seed fits in 32 bits because parseOptions accepts nothing above 0xFFFFFFFF.
    device.setRandomFaults(options.faultRate, std::uint32_t(options.seed));
    if (!device.start())
    {
        std::fprintf(stderr, "sonvale-devsim: cannot start the device\n");
        return 1;
    }

    const std::string linkPath = options.portsDir + "/COM" + std::to_string(options.port);
    // The link is made only after the device has started, so a program that finds the port gets
    // answers from the start. If linking fails, the running device is stopped before exiting.
    if (!createLink(terminal.slavePath(), linkPath))
    {
        device.stop();
        return 1;
    }
    std::printf("sonvale-devsim: ready on %s (%s)\n", linkPath.c_str(), terminal.slavePath().c_str());
    // When stdout is a pipe it is fully buffered, so the ready line is flushed at once for a
    // parent process waiting to read it.
    std::fflush(stdout);

    int signal = 0;
    // sigwait returns nonzero only on error, in which case the loop waits again; the first blocked
    // signal it takes ends the wait.
    while (sigwait(&signals, &signal) != 0)
    {
    }
    // The device is stopped before the link is removed, and removeLink leaves the link alone when
    // it points somewhere else.
    device.stop();
    removeLink(terminal.slavePath(), linkPath);
    return 0;
}
