/*
 * Translates the GUI's parameter and program requests into protocol records and applies the
 * finished records back to a CLocalDevice model that it owns. Each parameter setter changes the
 * model first and then, while connected, builds a record from the command table and posts it to
 * the engine. Long operations first take input away, then post a chain of records behind a head
 * built from the chain table. The engine reports each finished record through onProtocolEvent on
 * its worker thread. The record, or a copy when it is a chain member, goes through m_handoff to
 * handleRecord, which updates the model, the status text and the observers, then frees single
 * records and heads.
 */
#include "device/CRemoteDevice.h"
#include "device/LockType.h"

#include "device/CLocalDevice.h"
#include "device/CommandCode.h"
#include "device/CommandPacket.h"
#include "device/ICommStatus.h"
#include "device/IPROTOCOL.h"
#include "display/ValueCodes.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace {

// One row of the command table: how a record of that code is sent.
struct CommandSpec
{
    std::uint8_t cmd;
    // Number of request data bytes; newRecord copies it into the record, and sendPacket sends
    // exactly this many bytes of data whether or not the caller filled them all.
    std::uint8_t length;
    // Reply data bytes the parser expects; 0 makes the parser jump from the length byte straight
    // to the checksum state.
    std::uint8_t replyLength;
    // Attempts execute makes for a record before it counts as failed; readBlock can override it
    // per record.
    std::uint8_t tries;
    // Milliseconds receiveReply sleeps after each request before reading what has arrived; only
    // tests scale it.
    int waitMs;
};

// commandSpec finds rows here by linear search. Each code passed to newRecord must have a row,
// because the lookup result is dereferenced without a check. The long waits (10000 for a recall,
// 6000 for a preset, 5000 for a reset) give each attempt of those commands that long before the
// reply is read.
constexpr CommandSpec kCommands[] = {
    {CMD_STATUS, 0, 4, 2, 100},
    {CMD_DISCONNECT, 0, 1, 5, 100},
    {CMD_LOCK, 5, 1, 5, 100},
    {CMD_INPUT_LINK, 1, 1, 2, 50},
    {CMD_OUT_MUTE, 2, 0, 5, 100},
    {CMD_IN_GAIN, 2, 0, 2, 100},
    {CMD_OUT_GAIN, 2, 0, 2, 100},
    {CMD_OUT_PHASE, 2, 0, 5, 100},
    {CMD_OUT_DELAY, 3, 0, 5, 100},
    {CMD_HPF_FREQ, 3, 0, 2, 100},
    {CMD_HPF_SLOPE, 2, 0, 2, 100},
    {CMD_LPF_FREQ, 3, 0, 2, 100},
    {CMD_LPF_SLOPE, 2, 0, 2, 100},
    {CMD_EQ_FREQ, 4, 0, 2, 100},
    {CMD_EQ_GAIN, 4, 0, 5, 100},
    {CMD_EQ_Q, 3, 0, 5, 100},
    {CMD_EQ_BYPASS, 3, 0, 5, 100},
    {CMD_EQ_TYPE, 3, 0, 5, 100},
    {CMD_LIM_THRESHOLD, 2, 0, 5, 100},
    {CMD_LIM_ATTACK, 2, 0, 5, 100},
    {CMD_LIM_HOLD, 2, 0, 5, 100},
    {CMD_LIM_RELEASE, 2, 0, 5, 100},
    {CMD_OUT_NAME, 2, 0, 2, 50},
    {CMD_OUT_SOURCE, 2, 0, 2, 100},
    {CMD_WRITE_BLOCK, 18, 2, 5, 200},
    {CMD_READ_BLOCK, 2, 18, 5, 100},
    {CMD_STORE_PROGRAM, 17, 0, 5, 500},
    {CMD_RECALL_PROGRAM, 1, 0, 2, 10000},
    {CMD_PROGRAM_NAME, 17, 0, 2, 100},
    {CMD_RECALL_PRESET, 3, 0, 2, 6000},
    {CMD_DELETE_PROGRAM, 1, 0, 2, 100},
    {CMD_LEVELS, 0, 8, 1, 50},
    {CMD_COPY_OUTPUT, 2, 0, 2, 2000},
    {CMD_RESET_ALL, 0, 0, 2, 5000},
    {CMD_EQ_POINT, 6, 0, 2, 100},
    {CMD_DEVICE_TEXT1, 20, 0, 2, 100},
    {CMD_DEVICE_TEXT2, 20, 0, 2, 100},
};

// One row of the chain table: the head, which is never sent.
struct ChainSpec
{
    std::uint8_t cmd;
    // For a head, the number of passes executeChain allows. Each restart after a failed member
    // uses one pass, so 1 means the first failed member fails the whole chain, and 0 fails it
    // before any member runs.
    std::uint8_t tries;
    // Nonzero: a failed member sends the chain back to its first member. Zero: the failed member
    // is skipped and the chain can still end as answered.
    std::uint8_t restartChain;
};

// Heads are never sent; only their tries and restartChain steer executeChain, and cmd picks the
// handler. Example: CMD_ALL_FILE_TO_DEVICE with tries 5 may run its whole chain of block writes up
// to five times before it is reported as failed.
constexpr ChainSpec kChains[] = {
    {CMD_CONNECT, 1, 1},
    {CMD_RECALL_CHAIN, 2, 1},
    {CMD_REFRESH_PROGRAMS, 2, 0},
    {CMD_FILE_TO_DEVICE, 2, 1},
    {CMD_DEVICE_TO_FILE, 2, 1},
    {CMD_ALL_FILE_TO_DEVICE, 5, 1},
    {CMD_ALL_DEVICE_TO_FILE, 1, 1},
    {CMD_QUIT, 1, 1},
};

// recallPreset accepts presets 0 to this value, and checks it only while connected.
constexpr int kPresetMax = 3;
constexpr int kPasswordLength = 4;
constexpr int kLogoTextLength = 20;
constexpr int kLastBlockWaitMs = 500; // block 25 of a write
constexpr std::uint8_t kShortReadTries = 2; // block reads of the program list and a file save
// The literal fills the name field; storeProgram copies only kProgramNameLength bytes of it,
// without the terminator, so names on the wire carry no terminator.
constexpr char kUntitledName[kProgramNameLength + 1] = "    Untitled    ";

// Linear search of the command table. The caller must pass a code that has a row, since the end
// iterator would otherwise be dereferenced.
const CommandSpec& commandSpec(int cmd)
{
    const auto* row = std::find_if(std::begin(kCommands), std::end(kCommands),
                                   [cmd](const CommandSpec& spec) { return spec.cmd == cmd; });
    return *row; // every code built here has a row
}

// Same search over the chain table; only the head codes listed there may be passed.
const ChainSpec& chainSpec(int cmd)
{
    const auto* row = std::find_if(std::begin(kChains), std::end(kChains),
                                   [cmd](const ChainSpec& spec) { return spec.cmd == cmd; });
    return *row;
}

// clampCode's result narrowed to a byte. If a clamped value came out at 0x80 or more, sendPacket
// would refuse the whole record, so each max passed here decides whether the parameter can be sent
// at all.
std::uint8_t byteCode(int code, int max) { return std::uint8_t(clampCode(code, max)); }
// Any positive flag becomes 1; zero and negatives become 0. byteCode, in contrast, clamps into its
// range.
std::uint8_t flagByte(int flag) { return flag > 0 ? 1 : 0; }

// Bytes outside 0x20..0x7E become blanks: every text byte on the wire stays below 0x80.
void putText(CommandPacket& record, int at, const char* text, int length)
{
    for (int i = 0; i < length; ++i)
    {
        // A null text sends blanks for the whole field. Otherwise exactly length bytes are read
        // from text whatever its terminator, so the buffer must hold that many.
        const std::uint8_t c = text ? std::uint8_t(text[i]) : std::uint8_t(' ');
        record.data[at + i] = (c >= 0x20 && c <= 0x7E) ? c : std::uint8_t(' ');
    }
}

bool isOutput(int ch) { return ch >= 0 && ch < kOutputCount; }
bool isInput(int input) { return input >= 0 && input < kInputCount; }
// Both the output and the band must be in range before any EQ record goes out.
bool isOutputBand(int ch, int band) { return isOutput(ch) && band >= 0 && band < kEqBandCount; }
// Programs the device knows: the working program 0 and the stored programs 1..16.
bool isDeviceProgram(int program) { return program >= 0 && program <= kLastStoredProgram; }

// Progress after a block finishes, rounded down; the last block, count minus one, always gives
// 100. Example with a count of 4: block 1 gives 2*100/4 = 50.
int blockPercent(int block) { return (block + 1) * 100 / kProgramBlockCount; }

} // namespace

// The model lives as long as the device; every getter and most setters forward to it.
CRemoteDevice::CRemoteDevice() : m_model(std::make_unique<CLocalDevice>())
{
}

// The engine that reports here is destroyed before the device (CQuilla6 sees to it); records
// still waiting in the hand-over are freed with it.
CRemoteDevice::~CRemoteDevice() = default;

namespace {

// Builds a heap record from the command's table row. The address is clamped to seven bits, and
// autoDelete 1 marks a record that handleRecord frees after handling. Only the given bytes are
// copied into data; callers such as putText and writeBlock fill the rest of length.
CommandPacket* newRecord(int cmd, int address, std::initializer_list<std::uint8_t> data = {})
{
    const CommandSpec& spec = commandSpec(cmd);
    auto* record = new CommandPacket;
    record->cmd = spec.cmd;
    record->address = std::uint8_t(clampCode(address, 0x7F));
    record->length = spec.length;
    record->replyLength = spec.replyLength;
    record->tries = spec.tries;
    record->waitMs = spec.waitMs;
    record->autoDelete = 1;
    std::copy(data.begin(), data.end(), record->data);
    return record;
}

// A head has no length or reply of its own. Only tries and restartChain matter to the engine, and
// cmd picks the handler on the GUI side.
CommandPacket* newHead(int cmd, int address)
{
    const ChainSpec& spec = chainSpec(cmd);
    auto* head = new CommandPacket;
    head->cmd = spec.cmd;
    head->address = std::uint8_t(clampCode(address, 0x7F));
    head->tries = spec.tries;
    head->restartChain = spec.restartChain;
    head->autoDelete = 1;
    return head;
}

// The program number goes into data[0] so that the head's handler can name the program once the
// chain ends; the head itself is never sent.
CommandPacket* newHead(int cmd, int address, int program)
{
    CommandPacket* head = newHead(cmd, address);
    head->length = 1;
    head->data[0] = std::uint8_t(program);
    return head;
}

// Links a member behind the last record of a chain and returns it as the new last one.
CommandPacket* append(CommandPacket* last, CommandPacket* member)
{
    // Members lose autoDelete because the engine may run them again after a restart.
    // onProtocolEvent therefore hands the GUI a copy of each member, and the members are freed
    // only with their head through freeChain.
    member->autoDelete = 0;
    last->next = member;
    return member;
}

// tries 0 keeps the table's tries; a nonzero value replaces them, as the program list and
// single-program saves do with kShortReadTries.
CommandPacket* readBlock(int address, int program, int block, std::uint8_t tries = 0)
{
    CommandPacket* record = newRecord(CMD_READ_BLOCK, address, {std::uint8_t(program), std::uint8_t(block)});
    if (tries)
        record->tries = tries;
    return record;
}

} // namespace

// Without an engine the record and its whole chain are freed at once, and no handler runs for
// them.
void CRemoteDevice::post(CommandPacket* record)
{
    if (m_protocol)
        m_protocol->postCommand(record);
    else
        freeChain(record);
}

// Marks the device busy and disables input; the matching handler calls giveInputBack when the
// record or chain comes back. While the device is not idle, requestLevels posts nothing.
void CRemoteDevice::beginLongOperation()
{
    setIdle(false);
    enableInput(false);
}

void CRemoteDevice::giveInputBack()
{
    setIdle(true);
    enableInput(true);
}

void CRemoteDevice::showText(const QString& text)
{
    if (m_status)
        m_status->setStatusText(text);
}

// The model's flag is set only by a successful status reply in handleStatus; until then setters
// change only the model and send nothing.
bool CRemoteDevice::connected() const
{
    return m_model->isConnected() > 0;
}

// Parameter records go out one per change without taking input away; handleRecord does nothing for
// them but free them.
void CRemoteDevice::sendParameter(int cmd, std::initializer_list<std::uint8_t> data)
{
    if (connected())
        post(newRecord(cmd, deviceAddress(), data));
}

void CRemoteDevice::addObserver(IDISPWIDGET* observer) { m_model->addObserver(observer); }
void CRemoteDevice::removeObserver(IDISPWIDGET* observer) { m_model->removeObserver(observer); }
void CRemoteDevice::refreshObservers(int cmd, int arg1, int arg2) { m_model->refreshObservers(cmd, arg1, arg2); }
void CRemoteDevice::timeOutObservers() { m_model->timeOutObservers(); }
void CRemoteDevice::enableInput(bool enable) { m_model->enableInput(enable); }
void CRemoteDevice::setCommStatus(ICommStatus* status) { m_status = status; }

void CRemoteDevice::setInputLevel(int input, int level) { m_model->setInputLevel(input, level); }
int CRemoteDevice::inputGain(int input) const { return m_model->inputGain(input); }
int CRemoteDevice::inputLink() const { return m_model->inputLink(); }
int CRemoteDevice::inputLevel(int input) const { return m_model->inputLevel(input); }

void CRemoteDevice::setOutputLevel(int ch, int level) { m_model->setOutputLevel(ch, level); }
int CRemoteDevice::outputName(int ch) const { return m_model->outputName(ch); }
int CRemoteDevice::outputSource(int ch) const { return m_model->outputSource(ch); }
int CRemoteDevice::outputGain(int ch) const { return m_model->outputGain(ch); }
int CRemoteDevice::outputMute(int ch) const { return m_model->outputMute(ch); }
int CRemoteDevice::outputPhase(int ch) const { return m_model->outputPhase(ch); }
int CRemoteDevice::outputDelay(int ch) const { return m_model->outputDelay(ch); }
int CRemoteDevice::outputLevel(int ch) const { return m_model->outputLevel(ch); }

int CRemoteDevice::hpfFreq(int ch) const { return m_model->hpfFreq(ch); }
int CRemoteDevice::hpfSlope(int ch) const { return m_model->hpfSlope(ch); }
int CRemoteDevice::lpfFreq(int ch) const { return m_model->lpfFreq(ch); }
int CRemoteDevice::lpfSlope(int ch) const { return m_model->lpfSlope(ch); }

void CRemoteDevice::setEQPoint(int ch, int band, int index, int gain, int q)
{
    m_model->setEQPoint(ch, band, index, gain, q);
}
int CRemoteDevice::eqFreq(int ch, int band) const { return m_model->eqFreq(ch, band); }
int CRemoteDevice::eqGain(int ch, int band) const { return m_model->eqGain(ch, band); }
int CRemoteDevice::eqQ(int ch, int band) const { return m_model->eqQ(ch, band); }
int CRemoteDevice::eqType(int ch, int band) const { return m_model->eqType(ch, band); }
int CRemoteDevice::eqBypass(int ch, int band) const { return m_model->eqBypass(ch, band); }

int CRemoteDevice::limiterThreshold(int ch) const { return m_model->limiterThreshold(ch); }
int CRemoteDevice::limiterAttack(int ch) const { return m_model->limiterAttack(ch); }
int CRemoteDevice::limiterHold(int ch) const { return m_model->limiterHold(ch); }
int CRemoteDevice::limiterRelease(int ch) const { return m_model->limiterRelease(ch); }

void CRemoteDevice::setDeviceAddress(int address) { m_model->setDeviceAddress(address); }
void CRemoteDevice::setOutputView(int flag) { m_model->setOutputView(flag); }
void CRemoteDevice::setCurrentOutput(int ch) { m_model->setCurrentOutput(ch); }
void CRemoteDevice::setCurrentBand(int band) { m_model->setCurrentBand(band); }
void CRemoteDevice::setOutputLink(int flag) { m_model->setOutputLink(flag); }
void CRemoteDevice::setDelayUnit(int unit) { m_model->setDelayUnit(unit); }
int CRemoteDevice::isConnected() const { return m_model->isConnected(); }
int CRemoteDevice::lockState() const { return m_model->lockState(); }
int CRemoteDevice::deviceAddress() const { return m_model->deviceAddress(); }
int CRemoteDevice::outputView() const { return m_model->outputView(); }
int CRemoteDevice::currentOutput() const { return m_model->currentOutput(); }
int CRemoteDevice::currentBand() const { return m_model->currentBand(); }
int CRemoteDevice::outputLink() const { return m_model->outputLink(); }
int CRemoteDevice::delayUnit() const { return m_model->delayUnit(); }

void CRemoteDevice::programName(int program, char* name) const { m_model->programName(program, name); }
bool CRemoteDevice::isProgramValid(int program) const { return m_model->isProgramValid(program); }

bool CRemoteDevice::openProgramFile(const QString& path, bool write) { return m_model->openProgramFile(path, write); }
void CRemoteDevice::closeProgramFile() { m_model->closeProgramFile(); }

void CRemoteDevice::programBlock(int program, int block, std::uint8_t* bytes) const
{
    m_model->programBlock(program, block, bytes);
}
void CRemoteDevice::setProgramBlock(int program, int block, const std::uint8_t* bytes)
{
    m_model->setProgramBlock(program, block, bytes);
}

void CRemoteDevice::setIdle(bool idle) { m_model->setIdle(idle); }
bool CRemoteDevice::isIdle() const { return m_model->isIdle(); }
int CRemoteDevice::pairedOutput(int ch) const { return m_model->pairedOutput(ch); }

// Parameter setters change the model first, then send while connected. The device gets the
// output the caller named (not a mirrored partner) and the value as the caller passed it,
// clamped into its code range; a number outside the model's range changes nothing in the
// model and sends nothing.
void CRemoteDevice::setInputGain(int input, int code)
{
    m_model->setInputGain(input, code);
    if (isInput(input))
        sendParameter(CMD_IN_GAIN, {std::uint8_t(input), byteCode(code, kGainCodeMax)});
}

void CRemoteDevice::setInputLink(int flag)
{
    m_model->setInputLink(flag);
    // Sends the model's link value after the change rather than the flag as passed, unlike the
    // other setters.
    sendParameter(CMD_INPUT_LINK, {byteCode(m_model->inputLink(), kFlagMax)});
}

void CRemoteDevice::setOutputName(int ch, int nameIndex)
{
    m_model->setOutputName(ch, nameIndex);
    if (isOutput(ch))
        sendParameter(CMD_OUT_NAME, {std::uint8_t(ch), byteCode(nameIndex, kChannelNameIndexMax)});
}

void CRemoteDevice::setOutputSource(int ch, int source)
{
    m_model->setOutputSource(ch, source);
    if (isOutput(ch))
        sendParameter(CMD_OUT_SOURCE, {std::uint8_t(ch), byteCode(source, kOutputSourceMax)});
}

void CRemoteDevice::setOutputGain(int ch, int code)
{
    m_model->setOutputGain(ch, code);
    if (isOutput(ch))
        sendParameter(CMD_OUT_GAIN, {std::uint8_t(ch), byteCode(code, kGainCodeMax)});
}

void CRemoteDevice::setOutputMute(int ch, int flag)
{
    m_model->setOutputMute(ch, flag);
    // Mute uses flagByte, so any positive flag sends 1, while phase and bypass clamp with
    // byteCode.
    if (isOutput(ch))
        sendParameter(CMD_OUT_MUTE, {std::uint8_t(ch), flagByte(flag)});
}

void CRemoteDevice::setOutputPhase(int ch, int flag)
{
    m_model->setOutputPhase(ch, flag);
    if (isOutput(ch))
        sendParameter(CMD_OUT_PHASE, {std::uint8_t(ch), byteCode(flag, kFlagMax)});
}

void CRemoteDevice::setOutputDelay(int ch, int code)
{
    m_model->setOutputDelay(ch, code);
    // Clamped before the output check, so the device gets the clamped code in two bytes,
    // sevenBitHigh then sevenBitLow.
    const int c = clampCode(code, kDelayCodeMax);
    if (isOutput(ch))
        sendParameter(CMD_OUT_DELAY, {std::uint8_t(ch), sevenBitHigh(c), sevenBitLow(c)});
}

void CRemoteDevice::setHPFFreq(int ch, int index)
{
    m_model->setHPFFreq(ch, index);
    // sendHPFFreq does its own output check and clamping; setHPFFreqLocal together with
    // sendHPFFreq splits the same two steps for callers that need them apart.
    sendHPFFreq(ch, index);
}

void CRemoteDevice::setHPFSlope(int ch, int code)
{
    m_model->setHPFSlope(ch, code);
    if (isOutput(ch))
        sendParameter(CMD_HPF_SLOPE, {std::uint8_t(ch), byteCode(code, kSlopeCodeMax)});
}

void CRemoteDevice::setLPFFreq(int ch, int index)
{
    m_model->setLPFFreq(ch, index);
    sendLPFFreq(ch, index);
}

void CRemoteDevice::setLPFSlope(int ch, int code)
{
    m_model->setLPFSlope(ch, code);
    if (isOutput(ch))
        sendParameter(CMD_LPF_SLOPE, {std::uint8_t(ch), byteCode(code, kSlopeCodeMax)});
}

void CRemoteDevice::setEQFreq(int ch, int band, int index)
{
    m_model->setEQFreq(ch, band, index);
    const int i = clampCode(index, kFrequencyIndexMax);
    if (isOutputBand(ch, band))
        sendParameter(CMD_EQ_FREQ, {std::uint8_t(ch), std::uint8_t(band), sevenBitHigh(i), sevenBitLow(i)});
}

void CRemoteDevice::setEQGain(int ch, int band, int code)
{
    m_model->setEQGain(ch, band, code);
    const int c = clampCode(code, kEqGainCodeMax);
    if (isOutputBand(ch, band))
        sendParameter(CMD_EQ_GAIN, {std::uint8_t(ch), std::uint8_t(band), sevenBitHigh(c), sevenBitLow(c)});
}

void CRemoteDevice::setEQQ(int ch, int band, int index)
{
    m_model->setEQQ(ch, band, index);
    if (isOutputBand(ch, band))
        sendParameter(CMD_EQ_Q, {std::uint8_t(ch), std::uint8_t(band), byteCode(index, kQIndexMax)});
}

void CRemoteDevice::setEQType(int ch, int band, int type)
{
    m_model->setEQType(ch, band, type);
    if (isOutputBand(ch, band))
        sendParameter(CMD_EQ_TYPE, {std::uint8_t(ch), std::uint8_t(band), byteCode(type, kEqTypeMax)});
}

void CRemoteDevice::setEQBypass(int ch, int band, int flag)
{
    m_model->setEQBypass(ch, band, flag);
    if (isOutputBand(ch, band))
        sendParameter(CMD_EQ_BYPASS, {std::uint8_t(ch), std::uint8_t(band), byteCode(flag, kFlagMax)});
}

void CRemoteDevice::setLimiterThreshold(int ch, int code)
{
    m_model->setLimiterThreshold(ch, code);
    if (isOutput(ch))
        sendParameter(CMD_LIM_THRESHOLD, {std::uint8_t(ch), byteCode(code, kLimiterThresholdMax)});
}

void CRemoteDevice::setLimiterAttack(int ch, int code)
{
    m_model->setLimiterAttack(ch, code);
    if (isOutput(ch))
        sendParameter(CMD_LIM_ATTACK, {std::uint8_t(ch), byteCode(code, kLimiterAttackMax)});
}

void CRemoteDevice::setLimiterHold(int ch, int code)
{
    m_model->setLimiterHold(ch, code);
    if (isOutput(ch))
        sendParameter(CMD_LIM_HOLD, {std::uint8_t(ch), byteCode(code, kLimiterHoldMax)});
}

void CRemoteDevice::setLimiterRelease(int ch, int code)
{
    m_model->setLimiterRelease(ch, code);
    if (isOutput(ch))
        sendParameter(CMD_LIM_RELEASE, {std::uint8_t(ch), byteCode(code, kLimiterReleaseMax)});
}

// Model only: nothing is sent until sendHPFFreq is called.
void CRemoteDevice::setHPFFreqLocal(int ch, int index) { m_model->setHPFFreq(ch, index); }

void CRemoteDevice::sendHPFFreq(int ch, int index)
{
    const int i = clampCode(index, kFrequencyIndexMax);
    if (isOutput(ch))
        sendParameter(CMD_HPF_FREQ, {std::uint8_t(ch), sevenBitHigh(i), sevenBitLow(i)});
}

void CRemoteDevice::setLPFFreqLocal(int ch, int index) { m_model->setLPFFreq(ch, index); }

void CRemoteDevice::sendLPFFreq(int ch, int index)
{
    const int i = clampCode(index, kFrequencyIndexMax);
    if (isOutput(ch))
        sendParameter(CMD_LPF_FREQ, {std::uint8_t(ch), sevenBitHigh(i), sevenBitLow(i)});
}

// Frequency and gain of one band go out in a single record; the model is not touched here, and
// setEQPoint is the model-side counterpart.
void CRemoteDevice::sendEQPoint(int ch, int band, int index, int code)
{
    const int i = clampCode(index, kFrequencyIndexMax);
    const int c = clampCode(code, kEqGainCodeMax);
    if (isOutputBand(ch, band))
        sendParameter(CMD_EQ_POINT, {std::uint8_t(ch), std::uint8_t(band), sevenBitHigh(i), sevenBitLow(i),
                                     sevenBitHigh(c), sevenBitLow(c)});
}

// Does not look at the connection: a disconnect is sent (and handled) even when not connected.
void CRemoteDevice::setConnected(int flag)
{
    // Input is taken away for a disconnect as well. The CMD_DISCONNECT handler enables input again
    // but leaves idle cleared, and handleConnect gives both back after a connect.
    beginLongOperation();
    const int address = deviceAddress();
    if (flag <= 0)
    {
        post(newRecord(CMD_DISCONNECT, address));
        return;
    }
    // Connect chain: a status read, then every block of working program 0. With tries 1 and
    // restart on, the first member that uses up its own tries fails the connect.
    CommandPacket* head = newHead(CMD_CONNECT, address);
    CommandPacket* last = append(head, newRecord(CMD_STATUS, address));
    for (int block = 0; block < kProgramBlockCount; ++block)
        last = append(last, readBlock(address, 0, block));
    post(head);
}

void CRemoteDevice::setLocked(int lockType, const char* password)
{
    // A type outside 0..4 names no lock; clamped, it would lock everything.
    if (lockType < LOCK_NONE || lockType > kLockTypeMax)
        return;
    // Offline the model takes the lock and password directly. Online the model changes only when
    // handleLock reads the type in force from the reply.
    if (!connected())
    {
        m_model->setLocked(lockType, password);
        return;
    }
    beginLongOperation();
    // Data: the lock type in byte 0 and the four password bytes in 1..4, five bytes as the table's
    // length requires.
    CommandPacket* record = newRecord(CMD_LOCK, deviceAddress(), {byteCode(lockType, kLockTypeMax)});
    putText(*record, 1, password, kPasswordLength);
    post(record);
}

void CRemoteDevice::setProgramName(int program, const char* name)
{
    // The model is renamed even when nothing is sent. Program 0 is still sent but shows no status
    // text, here or in the handler.
    m_model->setProgramName(program, name);
    if (!connected() || !isDeviceProgram(program) || !name)
        return;
    if (program > 0)
        showText(QStringLiteral("Set Program %1 Name. Please wait......").arg(program));
    CommandPacket* record = newRecord(CMD_PROGRAM_NAME, deviceAddress(), {std::uint8_t(program)});
    putText(*record, 1, name, kProgramNameLength);
    post(record);
}

void CRemoteDevice::storeProgram(int program, char* name)
{
    // A null name becomes the untitled name through this local copy. An all-blank name from the
    // caller is overwritten in place, so the caller sees the untitled name too.
    char untitled[kProgramNameLength];
    std::memcpy(untitled, kUntitledName, kProgramNameLength);
    if (!name)
        name = untitled;
    else if (std::all_of(name, name + kProgramNameLength, [](char c) { return c == ' '; }))
        std::memcpy(name, kUntitledName, kProgramNameLength);

    if (!connected())
    {
        m_model->storeProgram(program, name);
        return;
    }
    // An out-of-range program while connected does nothing, not even in the model; offline the
    // model alone judges it.
    if (!isDeviceProgram(program))
        return;
    beginLongOperation();
    if (program > 0)
        showText(QStringLiteral("Store Program %1. Please wait......").arg(program));
    CommandPacket* record = newRecord(CMD_STORE_PROGRAM, deviceAddress(), {std::uint8_t(program)});
    putText(*record, 1, name, kProgramNameLength);
    post(record);
}

void CRemoteDevice::recallProgram(int program)
{
    if (!connected())
    {
        m_model->recallProgram(program);
        return;
    }
    if (!isDeviceProgram(program))
        return;
    beginLongOperation();
    if (program > 0)
        showText(QStringLiteral("Recall Program %1.Please wait......").arg(program));
    const int address = deviceAddress();
    // Recall, then read every block of working program 0 back. The recalled program arrives as
    // program 0 and handleRecallChain makes it live; the head keeps the program number only for
    // the texts. Tries 2 with restart allow two passes.
    CommandPacket* head = newHead(CMD_RECALL_CHAIN, address, program);
    CommandPacket* last = append(head, newRecord(CMD_RECALL_PROGRAM, address, {std::uint8_t(program)}));
    for (int block = 0; block < kProgramBlockCount; ++block)
        last = append(last, readBlock(address, 0, block));
    post(head);
}

void CRemoteDevice::deleteProgram(int program)
{
    if (!connected())
    {
        m_model->deleteProgram(program);
        return;
    }
    if (!isDeviceProgram(program))
        return;
    beginLongOperation();
    if (program > 0)
        showText(QStringLiteral("Delete Program %1. Please wait......").arg(program));
    post(newRecord(CMD_DELETE_PROGRAM, deviceAddress(), {std::uint8_t(program)}));
}

void CRemoteDevice::refreshProgramList()
{
    if (!connected())
    {
        m_model->refreshProgramList();
        return;
    }
    beginLongOperation();
    const int address = deviceAddress();
    // The name block and global block of each stored program, two tries each. With restartChain 0,
    // a failed read is skipped and the head still comes back as answered, so the status reads
    // Finished.
    CommandPacket* head = newHead(CMD_REFRESH_PROGRAMS, address);
    CommandPacket* last = head;
    for (int program = kFirstStoredProgram; program <= kLastStoredProgram; ++program)
    {
        last = append(last, readBlock(address, program, kNameBlock, kShortReadTries));
        last = append(last, readBlock(address, program, kGlobalBlock, kShortReadTries));
    }
    post(head);
}

void CRemoteDevice::recallPreset(int preset, int link, int sourceMode)
{
    if (!connected())
    {
        m_model->recallPreset(preset, link, sourceMode);
        return;
    }
    if (preset < 0 || preset > kPresetMax)
        return;
    beginLongOperation();
    // Data: the preset number and two flags clamped to kFlagMax, which the handler applies to the
    // model only on success.
    post(newRecord(CMD_RECALL_PRESET, deviceAddress(),
                   {std::uint8_t(preset), byteCode(link, kFlagMax), byteCode(sourceMode, kFlagMax)}));
}

namespace {

CommandPacket* writeBlock(int address, int program, int block, const ProgramBlock& bytes)
{
    // Data: program, block, then the block's bytes copied from offset 2.
    CommandPacket* record = newRecord(CMD_WRITE_BLOCK, address, {std::uint8_t(program), std::uint8_t(block)});
    std::copy(bytes.begin(), bytes.end(), record->data + 2);
    // The global block waits kLastBlockWaitMs instead of the table's 200 ms.
    if (block == kGlobalBlock)
        record->waitMs = kLastBlockWaitMs;
    return record;
}

} // namespace

// Reads each block of the program from the model and appends one write per block. It returns the
// new last member so that whole programs can be chained back to back, as readAllProgramsFromFile
// does.
CommandPacket* CRemoteDevice::appendProgramWrite(CommandPacket* last, int program) const
{
    const int address = deviceAddress();
    for (int block = 0; block < kProgramBlockCount; ++block)
    {
        ProgramBlock bytes{};
        m_model->programBlock(program, block, bytes.data());
        last = append(last, writeBlock(address, program, block, bytes));
    }
    return last;
}

bool CRemoteDevice::readProgramFromFile(int program)
{
    if (!connected())
    {
        // Offline the model reads the file alone; only program 0 is announced to observers here.
        const bool read = m_model->readProgramFromFile(program);
        if (read && program == 0)
            refreshObservers(CMD_FILE_TO_DEVICE, 0, 0);
        return read;
    }
    if (!isDeviceProgram(program))
        return false;
    // Connected: the file is read into the model first and the chain then writes those blocks to
    // the device. A file that cannot be read posts nothing and leaves input as it was.
    if (!m_model->readProgramFromFile(program))
        return false;
    beginLongOperation();
    CommandPacket* head = newHead(CMD_FILE_TO_DEVICE, deviceAddress(), program);
    appendProgramWrite(head, program);
    post(head);
    return true;
}

bool CRemoteDevice::writeProgramToFile(int program)
{
    if (!connected())
    {
        const bool written = m_model->writeProgramToFile(program);
        if (written && program == 0)
            refreshObservers(CMD_DEVICE_TO_FILE, 0, 0);
        return written;
    }
    if (!isDeviceProgram(program))
        return false;
    beginLongOperation();
    const int address = deviceAddress();
    // Every block is read with two tries each; the file is written only in handleProgramTransfer,
    // after the whole chain came back.
    CommandPacket* head = newHead(CMD_DEVICE_TO_FILE, address, program);
    CommandPacket* last = head;
    for (int block = 0; block < kProgramBlockCount; ++block)
        last = append(last, readBlock(address, program, block, kShortReadTries));
    post(head);
    return true;
}

bool CRemoteDevice::readAllProgramsFromFile()
{
    // The file is read into the model first whether or not connected; offline that read is all
    // there is.
    if (!m_model->readAllProgramsFromFile())
        return false;
    if (!connected())
        return true;
    beginLongOperation();
    // All stored programs are written block by block in one chain. With restart on, a failed block
    // sends every program again, for up to five passes.
    CommandPacket* head = newHead(CMD_ALL_FILE_TO_DEVICE, deviceAddress());
    CommandPacket* last = head;
    for (int program = kFirstStoredProgram; program <= kLastStoredProgram; ++program)
        last = appendProgramWrite(last, program);
    post(head);
    return true;
}

bool CRemoteDevice::writeAllProgramsToFile()
{
    if (!connected())
        return m_model->writeAllProgramsToFile();
    beginLongOperation();
    const int address = deviceAddress();
    CommandPacket* head = newHead(CMD_ALL_DEVICE_TO_FILE, address);
    CommandPacket* last = head;
    // All blocks of programs 1..16 with the table's tries; the head's tries of 1 allow a single
    // pass.
    for (int program = kFirstStoredProgram; program <= kLastStoredProgram; ++program)
        for (int block = 0; block < kProgramBlockCount; ++block)
            last = append(last, readBlock(address, program, block));
    post(head);
    return true;
}

void CRemoteDevice::setLogoText1(const char* text)
{
    if (!connected() || !text)
        return;
    // No data list: putText fills all twenty data bytes. No long operation is started, so input
    // stays on.
    CommandPacket* record = newRecord(CMD_DEVICE_TEXT1, deviceAddress());
    putText(*record, 0, text, kLogoTextLength);
    post(record);
}

void CRemoteDevice::setLogoText2(const char* text)
{
    if (!connected() || !text)
        return;
    CommandPacket* record = newRecord(CMD_DEVICE_TEXT2, deviceAddress());
    putText(*record, 0, text, kLogoTextLength);
    post(record);
}

void CRemoteDevice::resetAll()
{
    if (!connected())
    {
        m_model->resetAll();
        return;
    }
    // Only idle is cleared and input stays enabled; the CMD_RESET_ALL handler sets idle again
    // whatever the outcome.
    setIdle(false);
    post(newRecord(CMD_RESET_ALL, deviceAddress()));
}

void CRemoteDevice::copyOutput(int from, int to)
{
    if (!connected())
    {
        m_model->copyOutput(from, to);
        return;
    }
    if (!isOutput(from) || !isOutput(to))
        return;
    beginLongOperation();
    showText(QStringLiteral("Output Channel Copying......"));
    post(newRecord(CMD_COPY_OUTPUT, deviceAddress(), {std::uint8_t(from), std::uint8_t(to)}));
}

void CRemoteDevice::requestLevels()
{
    // Level polls run only when idle, so no poll is queued behind the records of a long operation;
    // tries 1 and a 50 ms wait keep each poll short.
    if (connected() && isIdle())
        post(newRecord(CMD_LEVELS, deviceAddress()));
}

void CRemoteDevice::quitDevice()
{
    if (!connected())
        return;
    const int address = deviceAddress();
    // A disconnect wrapped in a head. The member's copy goes through the CMD_DISCONNECT case and
    // updates the model, then the CMD_QUIT head tells the observers. Input is not taken away
    // first.
    CommandPacket* head = newHead(CMD_QUIT, address);
    append(head, newRecord(CMD_DISCONNECT, address));
    post(head);
}

void CRemoteDevice::setProtocol(IPROTOCOL* protocol)
{
    // Passing the same engine again does nothing, so the device is never registered twice;
    // otherwise the listener moves from the old engine to the new one.
    if (m_protocol == protocol)
        return;
    if (m_protocol)
        m_protocol->removeListener(this);
    m_protocol = protocol;
    if (m_protocol)
        m_protocol->addListener(this);
}

void CRemoteDevice::freeChain(CommandPacket* record)
{
    // Frees the record and every member linked behind it.
    while (record)
    {
        CommandPacket* following = record->next;
        delete record;
        record = following;
    }
}

// A chain member may run again when its chain restarts, so the GUI thread gets a copy of it;
// a single record or a head is no longer touched by the engine and goes over as it is.
void CRemoteDevice::onProtocolEvent(CommandPacket* record)
{
    if (!record)
        return;
    if (record->autoDelete)
    {
        // The second callback frees the chain when the record is not handled, as when the device
        // goes away with records still waiting, so a head and its members are freed on either
        // path.
        m_handoff.post([this, record] { handleRecord(record); }, [record] { freeChain(record); });
        return;
    }
    // The copy is cut from the chain and freed by its shared pointer after handling, while the
    // original stays with the engine for a possible restart.
    auto copy = std::make_shared<CommandPacket>(*record);
    copy->next = nullptr;
    m_handoff.post([this, copy] { handleRecord(copy.get()); });
}

namespace {

QString programText(const char* pattern, int program) { return QString::fromLatin1(pattern).arg(program); }

} // namespace

void CRemoteDevice::handleRecord(CommandPacket* record)
{
    if (!record)
        return;
    const CommandPacket& r = *record;
    switch (r.cmd)
    {
    case CMD_STATUS:
        handleStatus(r);
        break;
    case CMD_DISCONNECT:
        m_model->setConnected(0);
        refreshObservers(CMD_DISCONNECT, 0, 0);
        enableInput(true);
        showText(QStringLiteral("Disconnected!"));
        break;
    case CMD_LOCK:
        handleLock(r);
        break;
    case CMD_RESET_ALL:
        // Gives back idle only, whatever the outcome, since input was never taken away for a
        // reset.
        setIdle(true);
        break;
    case CMD_WRITE_BLOCK:
    case CMD_READ_BLOCK:
        handleBlock(r);
        break;
    case CMD_STORE_PROGRAM:
    case CMD_DELETE_PROGRAM:
        handleStoreOrDelete(r);
        break;
    case CMD_PROGRAM_NAME:
        // data[0] is the program; renames of program 0 pass without any text.
        if (r.data[0] > 0)
            showText(programText(r.failed ? "Set Program %1 Name Failed!" : "Set Program %1 Name Finished", r.data[0]));
        break;
    case CMD_RECALL_PRESET:
        // Only a successful reply applies the preset to the model, using the three bytes the
        // request sent.
        if (!r.failed)
            m_model->recallPreset(r.data[0], r.data[1], r.data[2]);
        showText(r.failed ? QStringLiteral("Recall Preset Failed!") : QStringLiteral("Recall Preset Successful!"));
        giveInputBack();
        break;
    case CMD_LEVELS:
        handleLevels(r);
        break;
    case CMD_COPY_OUTPUT:
        handleCopy(r);
        break;
    case CMD_CONNECT:
        handleConnect(r);
        break;
    case CMD_RECALL_CHAIN:
        handleRecallChain(r);
        break;
    case CMD_REFRESH_PROGRAMS:
        showText(r.failed ? QStringLiteral("Refresh Program List Failed!")
                          : QStringLiteral("Refresh Program List Finished"));
        refreshObservers(CMD_REFRESH_PROGRAMS, 0, 0);
        giveInputBack();
        break;
    case CMD_FILE_TO_DEVICE:
    case CMD_DEVICE_TO_FILE:
        handleProgramTransfer(r);
        break;
    case CMD_ALL_FILE_TO_DEVICE:
    case CMD_ALL_DEVICE_TO_FILE:
        handleAllTransfer(r);
        break;
    case CMD_QUIT:
        refreshObservers(CMD_QUIT, 0, 0);
        break;
    default:
        break; // parameter commands, the texts and anything else: nothing but the freeing
    }
    // Only single records and heads are freed here. Copies of members carry autoDelete 0 and go
    // with their shared pointer.
    if (record->autoDelete)
        freeChain(record);
}

void CRemoteDevice::handleStatus(const CommandPacket& r)
{
    // A failed status changes nothing here; inside the connect chain it fails the chain through
    // the restart rule.
    if (r.failed)
        return;
    m_model->setConnected(1);
    // reply[0] is the lock type in force and reply[1] the input link; the password in the model is
    // left unset.
    m_model->setLocked(clampCode(r.reply[0], kLockTypeMax), nullptr);
    m_model->setInputLink(r.reply[1]);
}

// The text follows the type asked for (d0) and the type the device reports in force (r0).
void CRemoteDevice::handleLock(const CommandPacket& r)
{
    const bool locking = r.data[0] > 0;
    if (r.failed)
    {
        refreshObservers(CMD_LOCK, 0, 0);
        showText(locking ? QStringLiteral("Lock Device Failed!") : QStringLiteral("Unlock Device Failed!"));
    }
    else
    {
        // The outcome is judged by the type in force, not by the exchange alone. Example: a
        // request for type 2 answered with 0 shows "Lock Device Failed!" and leaves the model
        // unlocked.
        const int inForce = clampCode(r.reply[0], kLockTypeMax);
        char password[kPasswordLength];
        std::copy(r.data + 1, r.data + 1 + kPasswordLength, password);
        // The model gets the type in force and the password that was sent.
        m_model->setLocked(inForce, password);
        if (locking)
            showText(inForce > 0 ? QStringLiteral("Lock Device Successful!") : QStringLiteral("Lock Device Failed!"));
        else
            showText(inForce == 0 ? QStringLiteral("Unlock Device Successful!")
                                  : QStringLiteral("Unlock Device Failed!"));
    }
    giveInputBack();
}

// A failed block record carries no reply: its progress uses the block it asked for.
void CRemoteDevice::handleBlock(const CommandPacket& r)
{
    const int program = r.data[0];
    int block = r.data[1];
    if (!r.failed)
    {
        // On success the reply's block number is used; replyMatchesRequest has already required it
        // to equal the requested one. For a read, the bytes after the first two go into the model.
        block = r.reply[1];
        if (r.cmd == CMD_READ_BLOCK)
            m_model->setProgramBlock(r.reply[0], r.reply[1], r.reply + 2);
    }
    // The clamp keeps the percent between 0 and 100 even for a block number out of range.
    const int percent = blockPercent(clampCode(block, kProgramBlockCount - 1));
    const bool write = r.cmd == CMD_WRITE_BLOCK;
    if (program > 0)
        showText(QString::fromLatin1(write ? "Write Program %1 Data %2%" : "Read Program %1 Data %2%")
                     .arg(program)
                     .arg(percent));
    else
        showText(QString::fromLatin1(write ? "Write Program Data %1%" : "Read Program Data %1%").arg(percent));
    refreshObservers(r.cmd, program, 0);
}

void CRemoteDevice::handleStoreOrDelete(const CommandPacket& r)
{
    // Program 0 shows no text here; the observers and the model are still updated.
    const int program = r.data[0];
    const bool store = r.cmd == CMD_STORE_PROGRAM;
    if (r.failed)
    {
        // Only a failure is announced to observers here; a success goes through the model's store
        // or delete.
        refreshObservers(r.cmd, program, 0);
    }
    else if (store)
    {
        char name[kProgramNameLength];
        // The stored name is the one that was sent, taken back from the request data, since the
        // reply carries no bytes.
        std::copy(r.data + 1, r.data + 1 + kProgramNameLength, name);
        m_model->storeProgram(program, name);
    }
    else
    {
        m_model->deleteProgram(program);
    }
    if (program > 0)
    {
        if (store)
            showText(programText(r.failed ? "Store Program %1 Failed!" : "Store Program %1 Finished", program));
        else
            showText(programText(r.failed ? "Delete Program %1 Failed!" : "Delete Program %1 Finished", program));
    }
    giveInputBack();
}

void CRemoteDevice::handleLevels(const CommandPacket& r)
{
    if (r.failed)
        return;
    // Reply bytes 0 and 1 are the input levels and the outputs follow from byte 2, so the table's
    // reply length of 8 must cover 2 + kOutputCount bytes.
    m_model->setInputLevel(0, r.reply[0]);
    m_model->setInputLevel(1, r.reply[1]);
    for (int ch = 0; ch < kOutputCount; ++ch)
        m_model->setOutputLevel(ch, r.reply[2 + ch]);
    m_model->requestLevels();
}

void CRemoteDevice::handleCopy(const CommandPacket& r)
{
    if (r.failed)
    {
        showText(QStringLiteral("Output Channel Copy Failed!"));
        // On failure the observers are told about the target output, data[1].
        refreshObservers(CMD_COPY_OUTPUT, r.data[1], 0);
    }
    else
    {
        showText(QStringLiteral("Output Channel Copy Finished."));
        m_model->copyOutput(r.data[0], r.data[1]);
    }
    giveInputBack();
}

void CRemoteDevice::handleConnect(const CommandPacket& r)
{
    if (r.failed)
    {
        showText(QStringLiteral("Device Connect Failed!"));
        // Resets connection and lock, since handleStatus may already have set them before a block
        // read failed the chain.
        m_model->setConnected(0);
        m_model->setLocked(0, nullptr);
        refreshObservers(CMD_CONNECT, 0, 0);
    }
    else
    {
        showText(QStringLiteral("Device Connected!"));
        m_model->recallProgram(0); // the working program just read becomes the live parameters
        refreshObservers(CMD_CONNECT, 1, 0);
    }
    giveInputBack();
}

void CRemoteDevice::handleRecallChain(const CommandPacket& r)
{
    const int program = r.data[0];
    // On failure only the observers are told; on success the working program read back becomes
    // live.
    if (r.failed)
        refreshObservers(CMD_RECALL_CHAIN, program, 0);
    else
        m_model->recallProgram(0); // the recalled program, read back as the working program
    if (program > 0)
        showText(programText(r.failed ? "Recall Program %1 Failed!" : "Recall Program %1 Finished", program));
    giveInputBack();
}

// One program between file and device. A save writes the file only after every block came
// back; a failed chain drops the pending file, so an existing file stays as it was.
void CRemoteDevice::handleProgramTransfer(const CommandPacket& r)
{
    const int program = r.data[0];
    bool done = !r.failed;
    if (r.cmd == CMD_FILE_TO_DEVICE)
    {
        if (program > 0)
            showText(programText(done ? "Read Program %1 From File Finished." : "Read Program %1 From File Failed!",
                                 program));
        // The third argument is 0 on success and kTransferFailed on failure.
        refreshObservers(CMD_FILE_TO_DEVICE, program, done ? 0 : kTransferFailed);
    }
    else
    {
        if (done)
        {
            // The model announces a failed write, and a successful one of programs 1..17.
            done = m_model->writeProgramToFile(program);
            if (done && program == 0)
                refreshObservers(CMD_DEVICE_TO_FILE, 0, 0);
        }
        else
        {
            m_model->closeProgramFile();
            refreshObservers(CMD_DEVICE_TO_FILE, program, kTransferFailed);
        }
        if (program > 0)
            showText(programText(done ? "Write Program %1 to File Finished." : "Write Program %1 to File Failed!",
                                 program));
    }
    giveInputBack();
}

// Programs 1..16 between file and device. The model announced the file read before the
// chain started; a chain that then fails is announced as a failed transfer.
void CRemoteDevice::handleAllTransfer(const CommandPacket& r)
{
    bool done = !r.failed;
    if (r.cmd == CMD_ALL_FILE_TO_DEVICE)
    {
        showText(done ? QStringLiteral("Read All Programs From File Finished.")
                      : QStringLiteral("Read All Programs From File Failed!"));
        // Success is not passed to the observers again here.
        if (!done)
            refreshObservers(CMD_ALL_FILE_TO_DEVICE, 0, kTransferFailed);
    }
    else
    {
        if (done)
        {
            done = m_model->writeAllProgramsToFile(); // announces its own outcome
        }
        else
        {
            m_model->closeProgramFile();
            refreshObservers(CMD_ALL_DEVICE_TO_FILE, 0, kTransferFailed);
        }
        // The text follows the model's own write result, so a chain that succeeded but whose file
        // write failed still reads as Failed.
        showText(done ? QStringLiteral("Write All Programs to File Finished.")
                      : QStringLiteral("Write All Programs to File Failed!"));
    }
    giveInputBack();
}
