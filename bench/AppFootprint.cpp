// Start-up time, idle CPU and memory of the application, built as main() builds it.
//
//   bench_app [--runs N] [--idle-seconds S]
//
// Start-up: the time from just before the process is started until the main window's first
// paint has finished, including loading the program, the scan of the 100 ports and building
// every panel; N runs, each a fresh process. Idle: a fresh process connects to the simulated
// device (run in this process, on a pseudo-terminal) with the real waits, settles, then runs
// S seconds with the 150 ms tick and the level polling while its CPU time and resident
// memory are taken from the kernel. Prints one "name value" line per figure.
#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "device/IDISPWIDGET.h"
#include "device/ISerialPort.h"
#include "resources/SonvaleResources.h"
#include "tools/devsim/CPseudoTerminal.h"
#include "tools/devsim/CSimulatedDevice.h"
#include "ui/CMainWindow.h"
#include "ui/Startup.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSimulatorPort = 1;
constexpr int kConnectTimeoutMs = 30000;
constexpr int kSettleMs = 2000;

double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A line of /proc/self/status such as "VmRSS:   41236 kB", in megabytes.
double statusMegabytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, std::strlen(key), key) == 0)
            return std::atof(line.c_str() + std::strlen(key)) / 1024.0;
    return 0.0;
}

// Turns the event loop (sleeping between events) until the condition holds or time is up.
// A message box that opens meanwhile (the connection's result) is closed as a user would.
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            box->accept();
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(20);
    loop.exec();
    return condition();
}

// Turns the event loop for a while with no timer of its own but the one that ends it, so the
// application's own timers are all that wake it.
void idleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Notes the moment the window's first paint, and everything painted with it, has finished.
class CFirstPaint : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen)
        {
            m_seen = true;
            QTimer::singleShot(0, this, [this] { paintedAtMs = monotonicMs(); });
        }
        return false;
    }
    double paintedAtMs = 0.0;

private:
    bool m_seen = false;
};

// Counts the level readings that reach the panels.
class CLevelCount : public IDISPWIDGET
{
public:
    void refresh(int cmd, int, int) override { count += cmd == CMD_LEVELS ? 1 : 0; }
    void timeOut() override {}
    int count = 0;
};

// The child process: main() up to the first paint, then optionally the idle measurement.
int runChild(int argc, char** argv, double startedAtMs, int idleSeconds)
{
    alarm(unsigned(idleSeconds) + 120); // a run that hangs ends as a failed run
    initSonvaleResources();
    g_core = new CQuilla6;
    int result = 0;
    {
        QApplication app(argc, argv);
        {
            CMainWindow window;
            CFirstPaint firstPaint;
            window.installEventFilter(&firstPaint);
            showMainWindow(&window);
            if (waitFor([&] { return firstPaint.paintedAtMs > 0.0; }, 60000))
                std::printf("first_paint_ms %.1f\n", firstPaint.paintedAtMs - startedAtMs);
            else
                result = 1;

            if (result == 0 && idleSeconds > 0)
            {
                CRemoteDevice* device = g_core->device();
                CLevelCount levels;
                device->addObserver(&levels);
                const double connectStart = monotonicMs();
                g_core->serialPort()->setPortNumber(kSimulatorPort);
                g_core->serialPort()->open();
                device->setConnected(1);
                const auto ready = [&] {
                    return device->isConnected() > 0 && device->isIdle() &&
                           !qobject_cast<QDialog*>(QApplication::activeModalWidget());
                };
                if (!waitFor(ready, kConnectTimeoutMs))
                {
                    std::fprintf(stderr, "bench_app: the connection to the simulated device failed\n");
                    result = 1;
                }
                else
                {
                    std::printf("connect_s %.2f\n", (monotonicMs() - connectStart) / 1000.0);
                    idleFor(kSettleMs);
                    const int levelsBefore = levels.count;
                    const double cpuBefore = cpuSeconds();
                    const double wallBefore = monotonicMs();
                    idleFor(idleSeconds * 1000);
                    const double cpu = cpuSeconds() - cpuBefore;
                    const double wall = (monotonicMs() - wallBefore) / 1000.0;
                    std::printf("idle_cpu_percent %.2f\n", 100.0 * cpu / wall);
                    std::printf("rss_mb %.1f\n", statusMegabytes("VmRSS:"));
                    std::printf("peak_rss_mb %.1f\n", statusMegabytes("VmHWM:"));
                    std::printf("level_readings_per_s %.2f\n", (levels.count - levelsBefore) / wall);
                    device->setConnected(0);
                    waitFor([&] { return device->isConnected() == 0; }, kConnectTimeoutMs);
                }
                device->removeObserver(&levels);
            }
        }
        delete g_core;
        g_core = nullptr;
    }
    std::fflush(stdout);
    return result;
}

// Starts this program again as a child and returns what it printed.
std::string runChildProcess(const char* self, const std::vector<std::string>& arguments)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    std::vector<std::string> all = {self};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const double startedAt = monotonicMs();
    const std::string stamp = std::to_string(startedAt);
    argv.insert(argv.begin() + 1, const_cast<char*>(stamp.c_str()));
    const pid_t pid = fork();
    if (pid == 0)
    {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv(self, argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[512];
    ssize_t n = 0;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, std::size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : std::string();
}

double valueOf(const std::string& text, const std::string& name)
{
    const std::size_t at = text.find(name + " ");
    return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + name.size() + 1);
}

} // namespace

int main(int argc, char** argv)
{
    // Child: bench_app <start stamp> --child <idle seconds>
    if (argc >= 4 && std::strcmp(argv[2], "--child") == 0)
        return runChild(argc, argv, std::atof(argv[1]), std::atoi(argv[3]));

    int runs = 5;
    int idleSeconds = 10;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--idle-seconds") == 0)
            idleSeconds = std::max(1, std::atoi(argv[i + 1]));
    }
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return 1;
    self[length] = '\0';

    std::vector<double> startups;
    for (int run = 0; run < runs; ++run)
    {
        const double ms = valueOf(runChildProcess(self, {"--child", "0"}), "first_paint_ms");
        if (ms < 0)
        {
            std::fprintf(stderr, "bench_app: a start-up run failed\n");
            return 1;
        }
        startups.push_back(ms);
    }
    std::sort(startups.begin(), startups.end());
    std::printf("startup_ms_median %.1f\n", startups[startups.size() / 2]);
    std::printf("startup_ms_max %.1f\n", startups.back());

    // The simulated device, here, as port COM1 of a private ports folder.
    char folder[] = "/tmp/sonvale-bench-XXXXXX";
    CPseudoTerminal terminal;
    std::string error;
    if (!mkdtemp(folder) || !terminal.open(&error))
    {
        std::fprintf(stderr, "bench_app: no pseudo-terminal: %s\n", error.c_str());
        return 1;
    }
    const std::string link = std::string(folder) + "/COM" + std::to_string(kSimulatorPort);
    CSimulatedDevice sim(terminal.masterFd());
    if (symlink(terminal.slavePath().c_str(), link.c_str()) != 0 || !sim.start())
    {
        std::fprintf(stderr, "bench_app: the simulated device does not start\n");
        return 1;
    }
    setenv("SONVALE_PORTS", folder, 1);
    const std::string idle = runChildProcess(self, {"--child", std::to_string(idleSeconds)});
    sim.stop();
    unlink(link.c_str());
    rmdir(folder);
    if (idle.empty())
    {
        std::fprintf(stderr, "bench_app: the idle run failed\n");
        return 1;
    }
    for (const char* name : {"connect_s", "idle_cpu_percent", "rss_mb", "peak_rss_mb", "level_readings_per_s"})
        std::printf("%s %.2f\n", name, valueOf(idle, name));
    return 0;
}
