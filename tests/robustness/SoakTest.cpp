// A soak of the application's core against the simulated device on a pseudo-terminal with
// random faults: edits of every kind, stores, recalls, presets, output copies and deletes, in
// rounds. Before each long operation and at the end of each round, once the engine has
// finished everything posted, every parameter where the model and the device's working
// program differ must have a record behind it that the device never acknowledged (parameter
// commands are not repeated beyond their tries, by design). At the end of each round, with
// the faults off, a reconnect reads the working program back and the two agree completely.
#include "CoreOnSimulatedDevice.h"
#include "ImageValues.h"

#include "tests/e2e/RemoteDeviceSupport.h"

#include "device/CLocalDevice.h"
#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "device/ProgramBlock.h"
#include "display/ValueCodes.h"
#include "tools/devsim/CSimulatedDevice.h"

#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <tuple>

namespace {

constexpr int kPort = 9;
// A long operation under faults may take many tries.
constexpr int kLongTimeoutMs = 120000;
// While the faults are on, records wait the application's time: the checks allow for an edit
// whose reply came too late.
constexpr double kNoAnswerWaitScale = 1.0;
constexpr std::uint32_t kSeed = 777;
constexpr int kRounds = 4;
constexpr int kOperationsPerRound = 90;
constexpr double kFaultRate = 0.4;
constexpr int kPresetOutputs = 4; // a preset sets outputs 1 to 4

using Finished = FinishedRecords::Finished;

using Parameter = std::tuple<int, int, int>; // command code, output or input, band
const Parameter kOutputLink{-1, -1, -1};      // no command sets it

bool isParameterCommand(int cmd)
{
    return (cmd >= CMD_INPUT_LINK && cmd <= CMD_OUT_SOURCE) || cmd == CMD_EQ_POINT;
}

// The parameters a record may leave different between model and device when it got no
// answer: its own, its stereo partner's, and those the device's rules tie to it.
std::vector<Parameter> touchedBy(const Finished& r, const IDEVICE& model)
{
    std::vector<Parameter> touched;
    if (r.cmd == CMD_INPUT_LINK || r.cmd == CMD_IN_GAIN)
    {
        touched = {{CMD_IN_GAIN, 0, -1}, {CMD_IN_GAIN, 1, -1}};
        if (r.cmd == CMD_INPUT_LINK)
            touched.push_back({CMD_INPUT_LINK, -1, -1});
        return touched;
    }
    const int ch = r.data.empty() ? -1 : r.data[0];
    const bool banded = r.cmd == CMD_EQ_FREQ || r.cmd == CMD_EQ_GAIN || r.cmd == CMD_EQ_Q ||
                        r.cmd == CMD_EQ_TYPE || r.cmd == CMD_EQ_BYPASS || r.cmd == CMD_EQ_POINT;
    const int band = banded && r.data.size() > 1 ? r.data[1] : -1;
    std::vector<int> kinds = {r.cmd};
    if (r.cmd == CMD_HPF_FREQ || r.cmd == CMD_LPF_FREQ)
        kinds = {CMD_HPF_FREQ, CMD_LPF_FREQ}; // the high-pass never lies above the low-pass
    else if (r.cmd == CMD_EQ_TYPE)
        kinds = {CMD_EQ_TYPE, CMD_EQ_FREQ}; // the shelf rule moves the frequency
    else if (r.cmd == CMD_EQ_POINT)
        kinds = {CMD_EQ_FREQ, CMD_EQ_GAIN};
    for (int output : {ch, model.pairedOutput(ch)})
        if (output >= 0)
            for (int kind : kinds)
                touched.push_back({kind, output, band});
    return touched;
}

// What may differ between model and device, worked out from the records in finishing order.
class CSuspects
{
public:
    void take(const std::vector<Finished>& records, const IDEVICE& model)
    {
        for (const Finished& r : records)
        {
            if (isParameterCommand(r.cmd))
            {
                ++(r.failed ? failedEdits : answeredEdits);
                // While the output link may differ, even an acknowledged edit may have been
                // mirrored on one side only.
                const bool linkSuspect = m_parameters.count(kOutputLink) != 0;
                for (const Parameter& p : touchedBy(r, model))
                    if (r.failed || (linkSuspect && std::get<1>(p) != r.data[0]))
                        m_parameters.insert(p);
                continue;
            }
            switch (r.cmd)
            {
            case CMD_RECALL_CHAIN: // success: the model holds the working program read back
                if (r.failed)
                    m_everything = true;
                else
                    clear();
                ++(r.failed ? failedLongOperations : answeredLongOperations);
                break;
            case CMD_RECALL_PRESET: // unanswered, the device may still have recalled it
                forgetPresetOutputs();
                if (r.failed)
                    suspectPresetOutputs();
                ++(r.failed ? failedLongOperations : answeredLongOperations);
                break;
            case CMD_COPY_OUTPUT: // unanswered, the device may still have copied
                if (r.failed)
                    suspectOutput(r.data[1]);
                else
                    copySuspicion(r.data[0], r.data[1]);
                ++(r.failed ? failedLongOperations : answeredLongOperations);
                break;
            case CMD_STORE_PROGRAM:
            case CMD_DELETE_PROGRAM:
                ++(r.failed ? failedLongOperations : answeredLongOperations);
                break;
            default:
                break;
            }
        }
    }

    bool explains(const ImageValue& v) const
    {
        return m_everything || m_parameters.count({v.cmd, v.unit, v.band}) != 0 ||
               (v.band >= 0 && m_parameters.count({v.cmd, v.unit, -1}) != 0);
    }
    bool none() const { return !m_everything && m_parameters.empty(); }
    void clear()
    {
        m_everything = false;
        m_parameters.clear();
    }

    int answeredEdits = 0;
    int failedEdits = 0;
    int answeredLongOperations = 0;
    int failedLongOperations = 0;

private:
    // A preset sets the input gains, the first four outputs and the output link on both
    // sides by the same rules.
    void forgetPresetOutputs()
    {
        for (auto it = m_parameters.begin(); it != m_parameters.end();)
        {
            const int cmd = std::get<0>(*it);
            const int unit = std::get<1>(*it);
            const bool reset = cmd == CMD_IN_GAIN || *it == kOutputLink ||
                               (cmd != CMD_INPUT_LINK && unit >= 0 && unit < kPresetOutputs);
            it = reset ? m_parameters.erase(it) : std::next(it);
        }
    }

    void suspectOutput(int ch)
    {
        for (int cmd : {CMD_OUT_GAIN, CMD_OUT_MUTE, CMD_OUT_PHASE, CMD_OUT_DELAY, CMD_HPF_FREQ, CMD_HPF_SLOPE,
                        CMD_LPF_FREQ, CMD_LPF_SLOPE, CMD_LIM_THRESHOLD, CMD_LIM_ATTACK, CMD_LIM_HOLD,
                        CMD_LIM_RELEASE, CMD_OUT_NAME, CMD_OUT_SOURCE})
            m_parameters.insert({cmd, ch, -1});
        for (int cmd : {CMD_EQ_FREQ, CMD_EQ_GAIN, CMD_EQ_Q, CMD_EQ_TYPE, CMD_EQ_BYPASS})
            for (int band = 0; band < kEqBandCount; ++band)
                m_parameters.insert({cmd, ch, band});
    }

    void suspectPresetOutputs()
    {
        for (int ch = 0; ch < kPresetOutputs; ++ch)
            suspectOutput(ch);
        m_parameters.insert({CMD_IN_GAIN, 0, -1});
        m_parameters.insert({CMD_IN_GAIN, 1, -1});
        m_parameters.insert(kOutputLink);
    }

    void copySuspicion(int from, int to)
    {
        std::vector<Parameter> copied;
        for (const Parameter& p : m_parameters)
            if (std::get<1>(p) == from && std::get<0>(p) != CMD_OUT_NAME && std::get<0>(p) != CMD_OUT_SOURCE &&
                std::get<0>(p) != CMD_IN_GAIN && std::get<0>(p) != CMD_INPUT_LINK)
                copied.push_back({std::get<0>(p), to, std::get<2>(p)});
        m_parameters.insert(copied.begin(), copied.end());
    }

    bool m_everything = false;
    std::set<Parameter> m_parameters;
};

class CoreSoak : public CoreOnSimulatedDevice
{
protected:
    CoreSoak() : CoreOnSimulatedDevice(kPort) {}

    void SetUp() override
    {
        CoreOnSimulatedDevice::SetUp();
        if (HasFatalFailure())
            return;
        device()->addObserver(&log);
        device()->setCommStatus(&log);
    }

    void TearDown() override
    {
        if (device())
        {
            device()->removeObserver(&log);
            device()->setCommStatus(nullptr);
        }
        CoreOnSimulatedDevice::TearDown();
    }

    bool runUntil(const std::function<void()>& operation, const std::string& event)
    {
        log.clear();
        operation();
        return QTest::qWaitFor([&] { return log.contains(event); }, kLongTimeoutMs);
    }

    void reconnect()
    {
        ASSERT_TRUE(runUntil([&] { device()->setConnected(0); }, "text Disconnected!"));
        ASSERT_TRUE(runUntil([&] { device()->setConnected(1); }, "text Device Connected!"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return device()->isIdle(); }, kLongTimeoutMs));
    }

    // The device's working program as parameters, unpacked by the model's own rules.
    std::vector<ImageValue> deviceValues()
    {
        CLocalDevice scratch;
        const CSimulatedMemory::Program working = sim().program(0);
        for (int b = 0; b < kProgramBlockCount; ++b)
            scratch.setProgramBlock(0, b, working[std::size_t(b)].data());
        scratch.recallProgram(0);
        return imageValues(scratch);
    }

    // Every record the engine has taken so far is finished, answered or not.
    void drainEngine()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return device()->isIdle(); }, kLongTimeoutMs));
        ASSERT_TRUE(waitForEngine());
    }

    // Once the engine is drained, every parameter where the model and the device's working
    // program differ has a record behind it that the device never acknowledged. Returns how
    // many differ.
    int expectOnlyLostEditsApart(CSuspects& suspects)
    {
        drainEngine();
        if (HasFatalFailure())
            return 0;
        suspects.take(finished().takeNew(), *device());
        const std::vector<ImageValue> apart = differences(imageValues(*device()), deviceValues());
        for (const ImageValue& v : apart)
            EXPECT_TRUE(suspects.explains(v)) << v.name() << ": the model holds " << v.value
                                              << " though every edit of it was acknowledged";
        return int(apart.size());
    }

    // One parameter edit of a random kind, as the panels and the graph make them.
    void randomEdit(std::mt19937& random)
    {
        auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        const int ch = pick(0, kOutputCount - 1);
        const int band = pick(0, kEqBandCount - 1);
        switch (pick(0, 24))
        {
        case 0: device()->setInputGain(pick(0, 1), pick(0, kGainCodeMax)); break;
        case 1: device()->setInputLink(pick(0, 1)); break;
        case 2: device()->setOutputName(ch, pick(0, kChannelNameIndexMax)); break;
        case 3: device()->setOutputSource(ch, pick(0, kOutputSourceMax)); break;
        case 4: device()->setOutputGain(ch, pick(0, kGainCodeMax)); break;
        case 5: device()->setOutputMute(ch, pick(0, 1)); break;
        case 6: device()->setOutputPhase(ch, pick(0, 1)); break;
        case 7: device()->setOutputDelay(ch, pick(0, kDelayCodeMax)); break;
        case 8: device()->setHPFFreq(ch, pick(0, kHpfFreqIndexMax)); break;
        case 9: device()->setHPFSlope(ch, pick(0, kSlopeCodeMax)); break;
        case 10: device()->setLPFFreq(ch, pick(kLpfFreqIndexMin, kFrequencyIndexMax)); break;
        case 11: device()->setLPFSlope(ch, pick(0, kSlopeCodeMax)); break;
        case 12: device()->setEQFreq(ch, band, pick(kEqFreqIndexMin, kFrequencyIndexMax)); break;
        case 13: device()->setEQGain(ch, band, pick(0, kEqGainCodeMax)); break;
        case 14: device()->setEQQ(ch, band, pick(0, kQIndexMax)); break;
        case 15: device()->setEQType(ch, band, pick(0, kEqTypeMax)); break;
        case 16: device()->setEQBypass(ch, band, pick(0, 1)); break;
        case 17: device()->setLimiterThreshold(ch, pick(0, kLimiterThresholdMax)); break;
        case 18: device()->setLimiterAttack(ch, pick(0, kLimiterAttackMax)); break;
        case 19: device()->setLimiterHold(ch, pick(0, kLimiterHoldMax)); break;
        case 20: device()->setLimiterRelease(ch, pick(0, kLimiterReleaseMax)); break;
        case 21: // a graph drag of a band point, sent on the tick
            device()->setEQPoint(ch, band, pick(kEqFreqIndexMin, kFrequencyIndexMax), pick(0, kEqGainCodeMax),
                               device()->eqQ(ch, band));
            device()->sendEQPoint(ch, band, device()->eqFreq(ch, band), device()->eqGain(ch, band));
            break;
        case 22: // a graph drag of the high-pass point
            device()->setHPFFreqLocal(ch, pick(0, kHpfFreqIndexMax));
            device()->sendHPFFreq(ch, device()->hpfFreq(ch));
            break;
        case 23:
            device()->setLPFFreqLocal(ch, pick(kLpfFreqIndexMin, kFrequencyIndexMax));
            device()->sendLPFFreq(ch, device()->lpfFreq(ch));
            break;
        default:
            device()->requestLevels();
            break;
        }
    }

    // A long operation; like the user interface, the next edit waits until it has finished().
    void randomLongOperation(std::mt19937& random, CSuspects& suspects)
    {
        auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        const int program = pick(kFirstStoredProgram, kLastStoredProgram);
        const int kind = pick(0, 4);
        switch (kind)
        {
        case 0:
        {
            char name[kProgramNameLength + 1];
            std::snprintf(name, sizeof name, "Soak %-11d", program);
            device()->storeProgram(program, name);
            break;
        }
        case 1: device()->recallProgram(pick(0, kLastStoredProgram)); break;
        case 2: device()->recallPreset(pick(0, 3), pick(0, 1), pick(0, 1)); break;
        case 3:
        {
            const int from = pick(0, kOutputCount - 1);
            device()->copyOutput(from, (from + pick(1, kOutputCount - 1)) % kOutputCount);
            break;
        }
        default: device()->deleteProgram(program); break;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return device()->isIdle(); }, kLongTimeoutMs));

        // The stored program on both sides: identical when nothing could differ, and at least
        // valid and named after an acknowledged store; empty after an acknowledged delete.
        const std::vector<Finished> records = finished().takeNew();
        suspects.take(records, *device());
        if (kind != 0 && kind != 4)
            return;
        const auto last = std::find_if(records.rbegin(), records.rend(), [](const Finished& f) {
            return f.cmd == CMD_STORE_PROGRAM || f.cmd == CMD_DELETE_PROGRAM;
        });
        if (last == records.rend() || last->failed)
            return;
        SCOPED_TRACE("program " + std::to_string(program));
        if (kind == 4)
        {
            EXPECT_FALSE(sim().isProgramValid(program));
            EXPECT_FALSE(device()->isProgramValid(program));
            return;
        }
        EXPECT_TRUE(sim().isProgramValid(program));
        EXPECT_TRUE(device()->isProgramValid(program));
        m_storesComparedWhole += suspects.none() ? 1 : 0;
        for (int b = 0; b < kProgramBlockCount; ++b)
        {
            if (b != kNameBlock && !suspects.none())
                continue;
            CSimulatedMemory::Block model{};
            device()->programBlock(program, b, model.data());
            EXPECT_EQ(model, sim().programBlock(program, b)) << "block " << b;
        }
    }

    CEventLog log;
    int m_storesComparedWhole = 0;
};

} // namespace

TEST_F(CoreSoak, ModelAndDeviceAgreeAfterEditsUnderRandomFaults)
{
    ASSERT_TRUE(runUntil([&] { device()->setConnected(1); }, "text Device Connected!"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return device()->isIdle(); }, kLongTimeoutMs));
    finished().takeNew();

    std::mt19937 random(kSeed);
    CSuspects totals;
    int divergent = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        CSuspects suspects;
        sim().setRandomFaults(kFaultRate, kSeed + std::uint32_t(round));
        SimulatedDeviceLine::setWaitScale(kNoAnswerWaitScale);
        for (int op = 0; op < kOperationsPerRound; ++op)
        {
            if (std::uniform_int_distribution<int>(0, 29)(random) == 0)
            {
                // A recall or preset would cover what lost edits left apart: look before it.
                divergent += expectOnlyLostEditsApart(suspects);
                ASSERT_FALSE(HasFatalFailure());
                randomLongOperation(random, suspects);
            }
            else
                randomEdit(random);
            ASSERT_FALSE(HasFatalFailure());
        }
        divergent += expectOnlyLostEditsApart(suspects);
        ASSERT_FALSE(HasFatalFailure());
        sim().setRandomFaults(0.0, 0);
        SimulatedDeviceLine::setWaitScale(SimulatedDeviceLine::kDefaultWaitScale);

        // A reconnect reads the device's working program: then the two agree in everything.
        reconnect();
        ASSERT_FALSE(HasFatalFailure());
        finished().takeNew();
        const std::vector<ImageValue> after = differences(imageValues(*device()), deviceValues());
        EXPECT_TRUE(after.empty()) << after.front().name();
        for (int b = 0; b < kProgramBlockCount; ++b)
        {
            CSimulatedMemory::Block model{};
            device()->programBlock(0, b, model.data());
            EXPECT_EQ(model, sim().programBlock(0, b)) << "block " << b << " of the working program";
        }
        totals.answeredEdits += suspects.answeredEdits;
        totals.failedEdits += suspects.failedEdits;
        totals.answeredLongOperations += suspects.answeredLongOperations;
        totals.failedLongOperations += suspects.failedLongOperations;
    }
    std::printf("edits: %d acknowledged, %d unanswered; long operations: %d acknowledged, %d failed; "
                "%d parameters found apart in the checks; %d stored programs compared whole\n",
                totals.answeredEdits, totals.failedEdits, totals.answeredLongOperations,
                totals.failedLongOperations, divergent, m_storesComparedWhole);
    EXPECT_GT(totals.failedEdits, 0) << "the faults never cost an edit: the soak proves little";
    EXPECT_GT(divergent, 0) << "no lost edit ever left model and device apart: the check proves little";
    EXPECT_GT(totals.answeredLongOperations, 0);
    EXPECT_FALSE(log.calledFromOtherThread());
}
