/*
 * Runs the simulated device tool as a child process and checks it from outside. spawnTool starts
 * it with standard output and error on pipes, readText collects what it prints with a poll timeout
 * on each byte, and finish reaps it and closes both pipes, so every spawned Tool needs exactly one
 * finish. The tests cover the help text, refusal of bad arguments, the COM<n> link it makes and
 * removes, stale links and the fault options. Each test works inside its own TempDir.
 */
#include "SimulatedDeviceLink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the tool inherits the test's environment.
extern char** environ;

namespace {

// A running sonvale-devsim with pipes on its standard output and error.
struct Tool
{
    // Stays -1 when creating the pipes or spawning fails; tests assert it is positive before they
    // use the pipes.
    pid_t pid = -1;
    // Read ends only. The parent closes the write ends, so end of file arrives once the tool
    // exits.
    int out = -1;
    int err = -1;
};

// Returns a Tool with every field -1 when a pipe cannot be made. It returns pids of -1 with open
// read ends when only the spawn fails.
Tool spawnTool(const std::vector<std::string>& args)
{
    Tool tool;
    int out[2], err[2];
    // O_CLOEXEC keeps the pipe descriptors out of the tool. dup2 onto the standard descriptors
    // gives the tool copies without that flag, so only those copies survive the exec.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return tool;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // The executable is argv[0]. The pointers point into args, which outlives the spawn; the
    // const_cast only fits posix_spawn's signature.
    std::vector<char*> argv = {const_cast<char*>(SONVALE_DEVSIM_EXECUTABLE)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // posix_spawn reports failure through its return value, not errno, so a nonzero result is
    // recorded as pid -1.
    if (posix_spawn(&tool.pid, SONVALE_DEVSIM_EXECUTABLE, &actions, nullptr, argv.data(), environ) != 0)
        tool.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Without these closes the parent would stay a writer, and a read to end of file would last
    // until the poll timeout.
    close(out[1]);
    close(err[1]);
    tool.out = out[0];
    tool.err = err[0];
    return tool;
}

// Reads up to end of file or a newline (when `line`), waiting generously for each byte.
std::string readText(int fd, bool line)
{
    std::string text;
    for (;;)
    {
        pollfd wait = {fd, POLLIN, 0};
        // A timeout or a poll error returns what has arrived so far, so a silent tool gives short
        // text instead of hanging the test.
        if (poll(&wait, 1, int(kGenerousTimeout.count())) <= 0)
            return text;
        char c;
        // One byte per read, so reading a line never consumes bytes past its newline.
        const ssize_t count = read(fd, &c, 1);
        // 0 means end of file and a negative count means an error; both end the text.
        if (count <= 0)
            return text;
        text += c;
        if (line && c == '\n')
            return text;
    }
}

// Waits for the tool to end; its exit code, or -1 when it did not exit normally.
int finish(Tool& tool)
{
    int status = 0;
    // Retried only when interrupted by a signal.
    while (waitpid(tool.pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    close(tool.out);
    close(tool.err);
    // A tool killed by a signal it does not handle gives -1. Tests that expect 0 after SIGTERM or
    // SIGINT therefore check that the tool handles those signals.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A scratch folder removed with everything in it.
class TempDir
{
public:
    TempDir()
    {
        // mkdtemp fills in the XXXXXX in place, so pattern then holds the created folder. On
        // failure the path is empty.
        char pattern[] = "/tmp/sonvale-devsim-test-XXXXXX";
        m_path = mkdtemp(pattern) ? pattern : "";
    }
    ~TempDir()
    {
        // An empty path means no folder was created, so nothing is removed.
        if (!m_path.empty())
            std::system(("rm -rf '" + m_path + "'").c_str());
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

bool exists(const std::string& path)
{
    struct stat info;
    // lstat does not follow links, so a link to a missing target still counts as existing.
    return lstat(path.c_str(), &info) == 0;
}

bool isLink(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::string fileText(const std::string& path)
{
    // A file that cannot be opened yields an empty string.
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Starts the tool on COM<port> in a folder and waits for its ready line.
Tool startOnPort(const std::string& portsDir, int port, std::vector<std::string> extra = {})
{
    std::vector<std::string> args = {"--ports-dir", portsDir, "--port", std::to_string(port)};
    args.insert(args.end(), extra.begin(), extra.end());
    Tool tool = spawnTool(args);
    if (tool.pid > 0)
    {
        // The tests that follow use the COM<n> link only after this ready line, and check the link
        // right away.
        EXPECT_NE(readText(tool.out, true).find("ready"), std::string::npos);
    }
    return tool;
}

int openPort(const std::string& path)
{
    // O_NOCTTY keeps the tool's terminal from becoming the test process's controlling terminal.
    return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

} // namespace

TEST(SimulatedDeviceTool, HelpDocumentsEveryOption)
{
    Tool tool = spawnTool({"--help"});
    ASSERT_GT(tool.pid, 0);
    // Reading to end of file before finish keeps a full pipe from stalling the tool while the test
    // waits for it.
    const std::string help = readText(tool.out, false);
    EXPECT_EQ(finish(tool), 0);
    for (const char* option :
         {"--ports-dir DIR", "--port N", "--log FILE", "--silent", "--late-ms N", "--bad-checksum", "--noise",
          "--fail-command CODE", "--fault-rate P", "--seed S", "--help", "SIGTERM"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(SimulatedDeviceTool, RefusesIncompleteOrBadArguments)
{
    TempDir dir;
    // Cases: no arguments, no folder, no port, ports 0 and 101, a port that is not a number, a
    // fault rate of 1.5, a negative delay, command code 200, an unknown option and --port without
    // a value.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--port", "3"},
        {"--ports-dir", dir.path()},
        {"--ports-dir", dir.path(), "--port", "0"},
        {"--ports-dir", dir.path(), "--port", "101"},
        {"--ports-dir", dir.path(), "--port", "x"},
        {"--ports-dir", dir.path(), "--port", "3", "--fault-rate", "1.5"},
        {"--ports-dir", dir.path(), "--port", "3", "--late-ms", "-1"},
        {"--ports-dir", dir.path(), "--port", "3", "--fail-command", "200"},
        {"--ports-dir", dir.path(), "--port", "3", "--unknown"},
        {"--ports-dir", dir.path(), "--port"},
    };
    for (const auto& args : cases)
    {
        std::string line;
        for (const std::string& arg : args)
            line += arg + " ";
        SCOPED_TRACE(line);
        Tool tool = spawnTool(args);
        ASSERT_GT(tool.pid, 0);
        const std::string error = readText(tool.err, false);
        // Every case must exit with 2 and print the usage text on standard error.
        EXPECT_EQ(finish(tool), 2);
        EXPECT_NE(error.find("Usage:"), std::string::npos);
    }
    // None of the refused runs naming port 3 may have created its link.
    EXPECT_FALSE(exists(dir.path() + "/COM3"));
}

// The tool links its terminal as COM<n>, answers through the link, and removes the link
// and exits with 0 when it is stopped by either signal.
TEST(SimulatedDeviceTool, LinksThePortUntilStopped)
{
    for (int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signal);
        TempDir dir;
        // The ports subfolder is not created here, so the tool has to make it.
        const std::string portsDir = dir.path() + "/ports";
        const std::string link = portsDir + "/COM7";
        const std::string logFile = dir.path() + "/frames.log";
        Tool tool = startOnPort(portsDir, 7, {"--log", logFile});
        ASSERT_GT(tool.pid, 0);
        ASSERT_TRUE(isLink(link));

        const int fd = openPort(link);
        ASSERT_GE(fd, 0);
        writeBytes(fd, requestFrame(1));
        // The reply to the first request is compared byte for byte; the second reply is compared
        // with expectedReply.
        EXPECT_EQ(hex(readReplyFrom(fd)), "F7 21 4A 01 01 00 6D F1");
        writeBytes(fd, requestFrame(8, {0, 92}));
        EXPECT_EQ(hex(readReplyFrom(fd)), hex(expectedReply(8)));
        close(fd);

        kill(tool.pid, signal);
        EXPECT_EQ(finish(tool), 0);
        // The link must be gone after either signal.
        EXPECT_FALSE(exists(link));
        const std::string log = fileText(logFile);
        // The log records each frame received and sent, as RX or TX with its bytes in hex.
        EXPECT_NE(log.find("RX F1 21 4A 01 01 00 6D F7"), std::string::npos) << log;
        EXPECT_NE(log.find("TX F7 21 4A 01 01 00 6D F1"), std::string::npos) << log;
        EXPECT_NE(log.find("RX F1 21 4A 01 08 02 00 5C 52 F7"), std::string::npos) << log;
    }
}

TEST(SimulatedDeviceTool, ReplacesAStaleLinkButNoOtherFile)
{
    TempDir dir;
    const std::string stale = dir.path() + "/COM2";
    // A dangling link stands in for one left by an earlier run.
    ASSERT_EQ(symlink("/dev/pts/nonexistent", stale.c_str()), 0);
    Tool tool = startOnPort(dir.path(), 2);
    ASSERT_GT(tool.pid, 0);
    char target[256] = {};
    // readlink does not write a terminating zero. The zeroed buffer and the size minus one keep
    // target terminated.
    ASSERT_GT(readlink(stale.c_str(), target, sizeof target - 1), 0);
    EXPECT_STRNE(target, "/dev/pts/nonexistent");
    kill(tool.pid, SIGTERM);
    EXPECT_EQ(finish(tool), 0);
    EXPECT_FALSE(exists(stale));

    const std::string file = dir.path() + "/COM3";
    std::ofstream(file) << "keep";
    Tool refused = spawnTool({"--ports-dir", dir.path(), "--port", "3"});
    ASSERT_GT(refused.pid, 0);
    // A regular file at COM3 is refused with exit code 1, not the usage code 2, and its content is
    // left as it was.
    EXPECT_EQ(finish(refused), 1);
    EXPECT_EQ(fileText(file), "keep");
}

// Each fault option of the command line reaches the device.
TEST(SimulatedDeviceTool, FaultOptionsReachTheDevice)
{
    TempDir dir;
    {
        SCOPED_TRACE("--fail-command");
        // The option is given twice, in decimal and in hex (0x23 is 35). The first reply read must
        // be the one for request 2, so neither failed command may produce a reply that
        // readReplyFrom returns.
        Tool tool = startOnPort(dir.path(), 4, {"--fail-command", "1", "--fail-command", "0x23"});
        const int fd = openPort(dir.path() + "/COM4");
        ASSERT_GE(fd, 0);
        writeBytes(fd, requestFrame(1));
        writeBytes(fd, requestFrame(35));
        writeBytes(fd, requestFrame(2));
        EXPECT_EQ(hex(readReplyFrom(fd)), hex(expectedReply(2, {0, 0, 0, 0})));
        close(fd);
        kill(tool.pid, SIGTERM);
        EXPECT_EQ(finish(tool), 0);
    }
    {
        SCOPED_TRACE("--bad-checksum --noise");
        Tool tool = startOnPort(dir.path(), 5, {"--bad-checksum", "--noise"});
        const int fd = openPort(dir.path() + "/COM5");
        ASSERT_GE(fd, 0);
        writeBytes(fd, requestFrame(1));
        Bytes skipped;
        // skipped collects the bytes readReplyFrom passed over before the frame; with --noise it
        // must not be empty.
        const Bytes reply = readReplyFrom(fd, &skipped);
        EXPECT_FALSE(skipped.empty());
        ASSERT_EQ(reply.size(), 8u);
        // The clean reply to request 1 has 0x6D at index 6, as shown in LinksThePortUntilStopped;
        // with --bad-checksum this byte must differ.
        EXPECT_NE(reply[6], 0x6D);
        close(fd);
        kill(tool.pid, SIGTERM);
        EXPECT_EQ(finish(tool), 0);
    }
    {
        SCOPED_TRACE("--late-ms");
        Tool tool = startOnPort(dir.path(), 6, {"--late-ms", "250"});
        const int fd = openPort(dir.path() + "/COM6");
        ASSERT_GE(fd, 0);
        const auto sent = std::chrono::steady_clock::now();
        writeBytes(fd, requestFrame(1));
        EXPECT_EQ(hex(readReplyFrom(fd)), hex(expectedReply(1)));
        // Only a lower bound, with a margin for the device's own timer: a slow machine makes
        // the reply later, never earlier.
        EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(200));
        close(fd);
        kill(tool.pid, SIGTERM);
        EXPECT_EQ(finish(tool), 0);
    }
    {
        SCOPED_TRACE("--silent, --fault-rate and --seed are taken");
        // These options leave no mark the test can see, so it only checks that the tool accepts
        // them, links the port and stops cleanly.
        Tool tool = startOnPort(dir.path(), 8, {"--silent", "--fault-rate", "0.25", "--seed", "9"});
        ASSERT_GT(tool.pid, 0);
        EXPECT_TRUE(isLink(dir.path() + "/COM8"));
        kill(tool.pid, SIGTERM);
        EXPECT_EQ(finish(tool), 0);
    }
}
