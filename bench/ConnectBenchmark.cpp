// Connecting the application's core to the simulated device over a pseudo-terminal, with the
// real waits. The time is also reported as a ratio to the protocol's floor: the sum of the
// connection records' waits plus the time their request and reply frames take at 38400 baud.

#include "device/CProtocol.h"
#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/CommandPacket.h"
#include "device/ICommStatus.h"
#include "device/IPROTOCOL.h"
#include "device/ISerialPort.h"
#include "tools/devsim/CPseudoTerminal.h"
#include "tools/devsim/CSimulatedDevice.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kPort = 3;
constexpr double kBytesPerSecond = 38400.0 / 10.0; // 8N1: ten bits a byte
constexpr int kFrameOverhead = 8;                  // start, two fixed bytes, address, code, length, checksum, end

// An engine that keeps what is posted, to read the connection chain the device builds.
class CChainRecorder : public IPROTOCOL
{
public:
    ~CChainRecorder()
    {
        for (CommandPacket* record : posted)
            CommandPacket::deleteChain(record);
    }
    void setSerialPort(ISerialPort*) override {}
    ISerialPort* serialPort() const override { return nullptr; }
    void addListener(IProtocolEvent*) override {}
    void removeListener(IProtocolEvent*) override {}
    void postCommand(CommandPacket* record) override { posted.push_back(record); }

    std::vector<CommandPacket*> posted;
};

// The floor of a connection in seconds, from the chain the device builds for it.
double connectFloorSeconds()
{
    CChainRecorder recorder;
    CRemoteDevice device;
    device.setProtocol(&recorder);
    device.setDeviceAddress(1);
    device.setConnected(1);
    double seconds = 0.0;
    for (const CommandPacket* member = recorder.posted.front()->next; member; member = member->next)
    {
        const int bytes = 2 * kFrameOverhead + member->length + member->replyLength;
        seconds += member->waitMs / 1000.0 + bytes / kBytesPerSecond;
    }
    device.setProtocol(nullptr);
    return seconds;
}

class CConnectWatch : public ICommStatus
{
public:
    void setStatusText(const QString& text) override
    {
        if (text == QLatin1String("Device Connected!"))
            connected = true;
        else if (text == QLatin1String("Device Connect Failed!"))
            failed = true;
        else if (text == QLatin1String("Disconnected!"))
            disconnected = true;
    }
    void reset() { connected = failed = disconnected = false; }

    bool connected = false;
    bool failed = false;
    bool disconnected = false;
};

void turnEventLoopUntil(const bool& flag)
{
    while (!flag)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void BM_ConnectToSimulatedDevice(benchmark::State& state)
{
    QTemporaryDir ports;
    CPseudoTerminal terminal;
    if (!ports.isValid() || !terminal.open() ||
        !QFile::link(QString::fromStdString(terminal.slavePath()), QDir(ports.path()).filePath(QStringLiteral("COM%1").arg(kPort))))
    {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    qputenv("SONVALE_PORTS", QFile::encodeName(ports.path()));
    CProtocol::setWaitScale(1);
    CSimulatedDevice sim(terminal.masterFd());
    if (!sim.start())
    {
        state.SkipWithError("the simulated device does not start");
        return;
    }

    {
        CQuilla6 core;
        CConnectWatch watch;
        core.device()->setCommStatus(&watch);
        core.serialPort()->setPortNumber(kPort);
        core.serialPort()->open();

        const double floor = connectFloorSeconds();
        double total = 0.0;
        for (auto _ : state)
        {
            watch.reset();
            const auto start = std::chrono::steady_clock::now();
            core.device()->setConnected(1);
            while (!watch.connected && !watch.failed)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (watch.failed)
            {
                state.SkipWithError("the connection failed");
                break;
            }
            total += seconds;

            state.PauseTiming();
            core.device()->setConnected(0);
            turnEventLoopUntil(watch.disconnected);
            state.ResumeTiming();
        }
        if (state.iterations() > 0)
        {
            state.counters["floor_s"] = floor;
            state.counters["ratio_to_floor"] = total / double(state.iterations()) / floor;
        }
        core.device()->setCommStatus(nullptr);
    }
    sim.stop();
    qunsetenv("SONVALE_PORTS");
}

BENCHMARK(BM_ConnectToSimulatedDevice)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

// The device hands finished records to the thread of the application object.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
