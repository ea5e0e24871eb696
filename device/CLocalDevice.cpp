/*
 * Holds a whole device's state in memory (inputs, outputs, global settings and a store of
 * programs) behind the same setters and getters a device link would serve, and tells registered
 * observers of each change with a command code. Output setters go through changeOutput, which
 * writes the channel and, for mirrored settings while output link is on, its partner from
 * pairedOutput, all before the one broadcast. Programs are packed from the live fields into byte
 * blocks by packOutput and packInput, and unpacked back with every code clamped into its range.
 * Program files are opened first with openProgramFile, one read or one write file at a time, and
 * then moved block by block. A failed read puts the file position back, a failed write drops the
 * temporary file, and either one reports kTransferFailed to observers.
 */
#include "device/CLocalDevice.h"

#include "device/CommandCode.h"
#include "device/FactoryPresets.h"
#include "display/ValueCodes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kShelfCornerIndex = 238; // 1000 Hz
// Copied wherever a program has no valid name; only its first kProgramNameLength bytes are ever
// copied, and the extra byte holds the literal's terminator.
constexpr char kBlankName[kProgramNameLength + 1] = "                ";

// A High-Shelf band never lies below 1000 Hz, a Low-Shelf band never above; PEQ is free.
int shelfClamp(int type, int index)
{
    // Example: a High-Shelf band asked for index 200 gets 238 and a Low-Shelf band asked for 250
    // gets 238, while any other type keeps the index it was given.
    if (type == EQ_TYPE_HIGH_SHELF && index < kShelfCornerIndex)
        return kShelfCornerIndex;
    if (type == EQ_TYPE_LOW_SHELF && index > kShelfCornerIndex)
        return kShelfCornerIndex;
    return index;
}

// Keeps only the low eight bits without clamping, so 300 becomes 44; it is used where the stored
// field is a byte and the range is checked elsewhere or not at all.
std::uint8_t byteOf(int value) { return std::uint8_t(value); }
// Clamps with clampCode before narrowing, so a code above max is stored as max instead of
// wrapping.
std::uint8_t clampedByte(int code, int max) { return std::uint8_t(clampCode(code, max)); }

// Stores the clamped code in the two bytes at at and at + 1, high part first, in the form getPair
// joins back together.
void putPair(ProgramMemory::Pair& bytes, int at, int code, int max)
{
    const int c = clampCode(code, max);
    bytes[std::size_t(at)] = sevenBitHigh(c);
    bytes[std::size_t(at + 1)] = sevenBitLow(c);
}

// The joined code is clamped again, so a pair holding a code above max still gives at most max.
int getPair(const ProgramMemory::Pair& bytes, int at, int max)
{
    return clampCode(fromSevenBitPair(bytes[std::size_t(at)], bytes[std::size_t(at + 1)]), max);
}

// Single-byte counterpart of getPair: the byte at at, clamped to max.
int getByte(const ProgramMemory::Pair& bytes, int at, int max) { return clampCode(bytes[std::size_t(at)], max); }

bool sevenBitOnly(const char* data, qint64 size)
{
    // True when no byte has its top bit set; a range of size 0 also gives true.
    return std::none_of(data, data + size, [](char c) { return (std::uint8_t(c) & 0x80) != 0; });
}

// What a program file's name stands for, links followed, found without opening it: opening
// a FIFO lets a writer waiting on it go on, opening a terminal may make it ours and raises
// DTR on a real port.
enum class FileKind
{
    Missing,
    Regular,
    Other
};

// stat follows links, so a link to a FIFO counts as Other. Any stat failure except ENOENT (no
// permission, a loop of links) is also Other, which refuses the name both for reading and for
// writing.
FileKind kindOf(const QByteArray& name, struct stat& st)
{
    if (::stat(name.constData(), &st) == 0)
        return S_ISREG(st.st_mode) ? FileKind::Regular : FileKind::Other;
    return errno == ENOENT ? FileKind::Missing : FileKind::Other;
}

// Opens a program file for reading: a regular file only, as a FIFO or a device would hold
// the window up (waiting for a writer, or never ending) or be disturbed by the open. The name
// is looked at before it is opened, and the file opened must be the one looked at (the name
// may have been given to another file in between). Null when it does not open or is no
// regular file.
std::unique_ptr<QFile> openRegularFile(const QString& path)
{
    // The name is converted to the local file-name encoding once, so the stat and the open both
    // see the same bytes.
    const QByteArray name = QFile::encodeName(path);
    struct stat named{};
    if (kindOf(name, named) != FileKind::Regular)
        return nullptr;
    // These flags guard the case where the name now points at something else: O_NOCTTY keeps a
    // terminal from becoming the controlling one, O_NONBLOCK keeps a FIFO from blocking the open,
    // and O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat opened{};
    auto file = std::make_unique<QFile>();
    // Same device and inode proves the opened file is the one stat looked at. On any of these
    // failures the descriptor is closed here; QFile is only told to close it itself once its open
    // succeeds.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino || !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    {
        ::close(fd);
        return nullptr;
    }
    return file;
}

// True when the first program of the file (or as much of it as there is) has no byte of 0x80
// or more; leaves the position at the start. Every read transfer begins with these bytes; the
// bytes after them are looked at block by block as a transfer reads them, and bytes no
// transfer reads are never looked at.
bool sevenBitStart(QFile& file)
{
    // Room for exactly one program; a shorter file reads fewer bytes and only those n are checked.
    char start[kProgramSize];
    const qint64 n = file.read(start, sizeof start);
    // Example: a 10-byte file with no high byte passes here, and the later block reads then fail
    // as short reads. A read error (n of -1) or a failed rewind gives false.
    return n >= 0 && sevenBitOnly(start, n) && file.seek(0);
}

// Saving replaces the target with a new file; a FIFO or a device in its place (also behind a
// link) would turn into a plain file, so only a regular file or a new name is written. The
// target is only looked at, never opened: the data go to a temporary file beside it.
bool writableTarget(const QString& path)
{
    // A missing name or a regular file passes; anything kindOf calls Other does not.
    struct stat st{};
    return kindOf(QFile::encodeName(path), st) != FileKind::Other;
}

} // namespace

CLocalDevice::CLocalDevice()
{
    // Resetting also fills every program slot, so the store never holds uninitialised bytes.
    resetAll();
}

CLocalDevice::~CLocalDevice()
{
    // The read file goes first; discardWriteFile then cancels any uncommitted write, so the target
    // file is left as it was.
    m_readFile.reset();
    discardWriteFile();
}

void CLocalDevice::addObserver(IDISPWIDGET* observer) { m_observers.add(observer); }
void CLocalDevice::removeObserver(IDISPWIDGET* observer) { m_observers.remove(observer); }
void CLocalDevice::refreshObservers(int cmd, int arg1, int arg2) { m_observers.refresh(cmd, arg1, arg2); }
void CLocalDevice::timeOutObservers() { m_observers.timeOut(); }
void CLocalDevice::enableInput(bool enable) { m_observers.enableInput(enable); }
// There is no link whose status could be reported, so the status object is ignored.
void CLocalDevice::setCommStatus(ICommStatus*) {}

void CLocalDevice::setInputGain(int input, int code)
{
    if (!isInput(input))
        return;
    // Clamped once and reused, so a linked partner gets exactly the same stored gain.
    const std::uint8_t gain = clampedByte(code, kGainCodeMax);
    m_inputs[input].gain = gain;
    refreshObservers(CMD_IN_GAIN, input, 0);
    if (m_globals.inputLink)
    {
        // With link on, the other input gets the same gain and its own second broadcast, so
        // observers of both inputs update.
        const int other = input == 0 ? 1 : 0;
        m_inputs[other].gain = gain;
        refreshObservers(CMD_IN_GAIN, other, 0);
    }
}

void CLocalDevice::setInputLink(int flag)
{
    // Any positive flag becomes 1 and any other value becomes 0.
    m_globals.inputLink = flag > 0 ? 1 : 0;
    // Input 1 takes input 0's gain whatever the new flag is, and only input 1 is broadcast.
    m_inputs[1].gain = m_inputs[0].gain;
    refreshObservers(CMD_IN_GAIN, 1, 0);
}

void CLocalDevice::setInputLevel(int input, int level)
{
    // Levels are stored without a broadcast; observers get them through requestLevels.
    if (isInput(input))
        m_inputs[input].level = byteOf(level);
}

int CLocalDevice::inputGain(int input) const { return isInput(input) ? m_inputs[input].gain : 0; }
int CLocalDevice::inputLink() const { return m_globals.inputLink; }
int CLocalDevice::inputLevel(int input) const { return isInput(input) ? m_inputs[input].level : 0; }

int CLocalDevice::mirrorTarget(int ch) const
{
    // -1 when output link is off or pairedOutput finds no partner for this channel.
    return m_globals.outputLink ? pairedOutput(ch) : -1;
}

// The partner is written before the caller broadcasts, so observers never see half a change.
template <typename Change> void CLocalDevice::changeOutput(int ch, bool mirrored, Change change)
{
    // The caller has already checked ch; a partner from mirrorTarget is either -1 or a valid
    // channel.
    change(m_outputs[ch]);
    const int partner = mirrored ? mirrorTarget(ch) : -1;
    if (partner >= 0)
        change(m_outputs[partner]);
}

void CLocalDevice::setOutputName(int ch, int nameIndex)
{
    if (!isOutput(ch))
        return;
    changeOutput(ch, true, [&](OutputSettings& o) { o.name = byteOf(nameIndex); });
    refreshObservers(CMD_OUT_NAME, ch, 0);
}

void CLocalDevice::setOutputSource(int ch, int source)
{
    if (!isOutput(ch))
        return;
    // Not mirrored: each output keeps its own source even with link on; mute below is treated the
    // same way.
    changeOutput(ch, false, [&](OutputSettings& o) { o.source = byteOf(source); });
    refreshObservers(CMD_OUT_SOURCE, ch, 0);
}

void CLocalDevice::setOutputGain(int ch, int code)
{
    if (!isOutput(ch))
        return;
    changeOutput(ch, true, [&](OutputSettings& o) { o.gain = byteOf(code); });
    refreshObservers(CMD_OUT_GAIN, ch, 0);
}

void CLocalDevice::setOutputMute(int ch, int flag)
{
    if (!isOutput(ch))
        return;
    changeOutput(ch, false, [&](OutputSettings& o) { o.mute = byteOf(flag); });
    refreshObservers(CMD_OUT_MUTE, ch, 0);
}

void CLocalDevice::setOutputPhase(int ch, int flag)
{
    if (!isOutput(ch))
        return;
    changeOutput(ch, true, [&](OutputSettings& o) { o.phase = byteOf(flag); });
    refreshObservers(CMD_OUT_PHASE, ch, 0);
}

void CLocalDevice::setOutputDelay(int ch, int code)
{
    if (!isOutput(ch))
        return;
    // Kept as a full int, because packOutput stores the delay as a pair and its range can go past
    // one byte.
    changeOutput(ch, true, [&](OutputSettings& o) { o.delay = code; });
    refreshObservers(CMD_OUT_DELAY, ch, 0);
}

void CLocalDevice::setOutputLevel(int ch, int level)
{
    // Like input levels: no mirroring and no broadcast.
    if (isOutput(ch))
        m_outputs[ch].level = byteOf(level);
}

int CLocalDevice::outputName(int ch) const { return isOutput(ch) ? m_outputs[ch].name : 0; }
int CLocalDevice::outputSource(int ch) const { return isOutput(ch) ? m_outputs[ch].source : 0; }
int CLocalDevice::outputGain(int ch) const { return isOutput(ch) ? m_outputs[ch].gain : 0; }
int CLocalDevice::outputMute(int ch) const { return isOutput(ch) ? m_outputs[ch].mute : 0; }
int CLocalDevice::outputPhase(int ch) const { return isOutput(ch) ? m_outputs[ch].phase : 0; }
int CLocalDevice::outputDelay(int ch) const { return isOutput(ch) ? m_outputs[ch].delay : 0; }
int CLocalDevice::outputLevel(int ch) const { return isOutput(ch) ? m_outputs[ch].level : 0; }

void CLocalDevice::setHPFFreq(int ch, int index)
{
    if (!isOutput(ch))
        return;
    // HPF never goes above this channel's LPF. Example: with the LPF at 100, a request for 150
    // stores 100. The partner gets the same value, worked out from this channel's LPF and not its
    // own.
    const int stored = std::min(index, int(m_outputs[ch].lpfFreq));
    changeOutput(ch, true, [&](OutputSettings& o) { o.hpfFreq = stored; });
    refreshObservers(CMD_HPF_FREQ, ch, 0);
}

void CLocalDevice::setHPFSlope(int ch, int code)
{
    if (!isOutput(ch))
        return;
    changeOutput(ch, true, [&](OutputSettings& o) { o.hpfSlope = byteOf(code); });
    refreshObservers(CMD_HPF_SLOPE, ch, 0);
}

void CLocalDevice::setLPFFreq(int ch, int index)
{
    if (!isOutput(ch))
        return;
    // LPF never goes below this channel's HPF; the partner again takes the value worked out here.
    const int stored = std::max(index, int(m_outputs[ch].hpfFreq));
    changeOutput(ch, true, [&](OutputSettings& o) { o.lpfFreq = stored; });
    refreshObservers(CMD_LPF_FREQ, ch, 0);
}

void CLocalDevice::setLPFSlope(int ch, int code)
{
    if (!isOutput(ch))
        return;
    changeOutput(ch, true, [&](OutputSettings& o) { o.lpfSlope = byteOf(code); });
    refreshObservers(CMD_LPF_SLOPE, ch, 0);
}

int CLocalDevice::hpfFreq(int ch) const { return isOutput(ch) ? m_outputs[ch].hpfFreq : 0; }
int CLocalDevice::hpfSlope(int ch) const { return isOutput(ch) ? m_outputs[ch].hpfSlope : 0; }
int CLocalDevice::lpfFreq(int ch) const { return isOutput(ch) ? m_outputs[ch].lpfFreq : 0; }
int CLocalDevice::lpfSlope(int ch) const { return isOutput(ch) ? m_outputs[ch].lpfSlope : 0; }

void CLocalDevice::setEQFreq(int ch, int band, int index)
{
    if (!isOutputBand(ch, band))
        return;
    // Clamped by this channel's band type; a mirrored partner takes the same stored index even if
    // its type differs.
    const int stored = shelfClamp(m_outputs[ch].eqType[band], index);
    changeOutput(ch, true, [&](OutputSettings& o) { o.eqFreq[band] = stored; });
    // Band broadcasts pass the band as the argument, not the channel; observers are taken to read
    // the current output.
    refreshObservers(CMD_EQ_FREQ, band, 0);
}

void CLocalDevice::setEQGain(int ch, int band, int code)
{
    if (!isOutputBand(ch, band))
        return;
    changeOutput(ch, true, [&](OutputSettings& o) { o.eqGain[band] = byteOf(code); });
    refreshObservers(CMD_EQ_GAIN, band, 0);
}

void CLocalDevice::setEQQ(int ch, int band, int index)
{
    if (!isOutputBand(ch, band))
        return;
    changeOutput(ch, true, [&](OutputSettings& o) { o.eqQ[band] = byteOf(index); });
    refreshObservers(CMD_EQ_Q, band, 0);
}

// Each output moves its own band frequency into the range of the new type.
void CLocalDevice::setEQType(int ch, int band, int type)
{
    if (!isOutputBand(ch, band))
        return;
    changeOutput(ch, true, [&](OutputSettings& o) {
        o.eqType[band] = byteOf(type);
        // Example: a partner band at index 100 switched to High-Shelf moves to 238, while a PEQ
        // band keeps 100.
        o.eqFreq[band] = shelfClamp(o.eqType[band], o.eqFreq[band]);
    });
    refreshObservers(CMD_EQ_TYPE, band, 0);
}

void CLocalDevice::setEQBypass(int ch, int band, int flag)
{
    if (!isOutputBand(ch, band))
        return;
    changeOutput(ch, true, [&](OutputSettings& o) { o.eqBypass[band] = byteOf(flag); });
    refreshObservers(CMD_EQ_BYPASS, band, 0);
}

// Frequency, gain and Q are set together with one broadcast, so no observer sees a point where
// only some of them have moved.
void CLocalDevice::setEQPoint(int ch, int band, int index, int gain, int q)
{
    if (!isOutputBand(ch, band))
        return;
    const int stored = shelfClamp(m_outputs[ch].eqType[band], index);
    changeOutput(ch, true, [&](OutputSettings& o) {
        o.eqFreq[band] = stored;
        o.eqGain[band] = byteOf(gain);
        o.eqQ[band] = byteOf(q);
    });
    refreshObservers(CMD_EQ_POINT, band, 0);
}

int CLocalDevice::eqFreq(int ch, int band) const { return isOutputBand(ch, band) ? m_outputs[ch].eqFreq[band] : 0; }
int CLocalDevice::eqGain(int ch, int band) const { return isOutputBand(ch, band) ? m_outputs[ch].eqGain[band] : 0; }
int CLocalDevice::eqQ(int ch, int band) const { return isOutputBand(ch, band) ? m_outputs[ch].eqQ[band] : 0; }
int CLocalDevice::eqType(int ch, int band) const { return isOutputBand(ch, band) ? m_outputs[ch].eqType[band] : 0; }
int CLocalDevice::eqBypass(int ch, int band) const
{
    return isOutputBand(ch, band) ? m_outputs[ch].eqBypass[band] : 0;
}

void CLocalDevice::setLimiterThreshold(int ch, int code)
{
    if (!isOutput(ch))
        return;
    changeOutput(ch, true, [&](OutputSettings& o) { o.limThreshold = byteOf(code); });
    refreshObservers(CMD_LIM_THRESHOLD, ch, 0);
}

void CLocalDevice::setLimiterAttack(int ch, int code)
{
    if (!isOutput(ch))
        return;
    changeOutput(ch, true, [&](OutputSettings& o) { o.limAttack = byteOf(code); });
    refreshObservers(CMD_LIM_ATTACK, ch, 0);
}

void CLocalDevice::setLimiterHold(int ch, int code)
{
    if (!isOutput(ch))
        return;
    changeOutput(ch, true, [&](OutputSettings& o) { o.limHold = byteOf(code); });
    refreshObservers(CMD_LIM_HOLD, ch, 0);
}

void CLocalDevice::setLimiterRelease(int ch, int code)
{
    if (!isOutput(ch))
        return;
    changeOutput(ch, true, [&](OutputSettings& o) { o.limRelease = byteOf(code); });
    refreshObservers(CMD_LIM_RELEASE, ch, 0);
}

int CLocalDevice::limiterThreshold(int ch) const { return isOutput(ch) ? m_outputs[ch].limThreshold : 0; }
int CLocalDevice::limiterAttack(int ch) const { return isOutput(ch) ? m_outputs[ch].limAttack : 0; }
int CLocalDevice::limiterHold(int ch) const { return isOutput(ch) ? m_outputs[ch].limHold : 0; }
int CLocalDevice::limiterRelease(int ch) const { return isOutput(ch) ? m_outputs[ch].limRelease : 0; }

// No broadcast. The flag decides whether writeProgramToFile packs the live settings into program 0
// first.
void CLocalDevice::setConnected(int flag) { m_globals.connected = byteOf(flag); }

// Only the lock type is kept; the text argument is ignored.
void CLocalDevice::setLocked(int lockType, const char*)
{
    m_globals.lockType = byteOf(lockType);
    refreshObservers(CMD_LOCK, 0, 0);
}

void CLocalDevice::setDeviceAddress(int address) { m_globals.deviceAddress = byteOf(address); }
void CLocalDevice::setOutputView(int flag) { m_globals.outputView = byteOf(flag); }

void CLocalDevice::setCurrentOutput(int ch)
{
    // An invalid channel leaves the current output unchanged and sends no broadcast;
    // setCurrentBand does the same for bands.
    if (!isOutput(ch))
        return;
    m_globals.currentOutput = byteOf(ch);
    refreshObservers(CMD_CURRENT_OUTPUT, 0, 0);
}

void CLocalDevice::setCurrentBand(int band)
{
    if (!isBand(band))
        return;
    m_globals.currentBand = byteOf(band);
    refreshObservers(CMD_CURRENT_BAND, 0, 0);
}

// Stored as given, without being reduced to 0 or 1 and without a broadcast; mirroring treats any
// nonzero value as on.
void CLocalDevice::setOutputLink(int flag) { m_globals.outputLink = byteOf(flag); }

void CLocalDevice::setDelayUnit(int unit)
{
    // No range check here; packOutput and unpackOutput never touch the delay unit.
    m_globals.delayUnit = byteOf(unit);
    refreshObservers(CMD_DELAY_UNIT, 0, 0);
}

int CLocalDevice::isConnected() const { return m_globals.connected; }
int CLocalDevice::lockState() const { return m_globals.lockType; }
int CLocalDevice::deviceAddress() const { return m_globals.deviceAddress; }
int CLocalDevice::outputView() const { return m_globals.outputView; }
int CLocalDevice::currentOutput() const { return m_globals.currentOutput; }
int CLocalDevice::currentBand() const { return m_globals.currentBand; }
int CLocalDevice::outputLink() const { return m_globals.outputLink; }
int CLocalDevice::delayUnit() const { return m_globals.delayUnit; }

void CLocalDevice::setProgramName(int program, const char* name)
{
    if (!ProgramMemory::isProgram(program) || !name)
        return;
    // A byte of 0x80 or more could not travel in a block, and the device gets a blank for 0x7F
    // too; both become blanks here, so the name shown is the device's.
    ProgramBlock& block = m_programs.block(program, kNameBlock);
    // Exactly kProgramNameLength characters are read whatever terminator the name has, so the
    // caller's buffer must hold at least that many. Example: 0x7F or 0xE9 is stored as a blank.
    std::transform(name, name + kProgramNameLength, block.begin(), [](char c) {
        return std::uint8_t(c) >= 0x7F ? std::uint8_t(' ') : std::uint8_t(c);
    });
    refreshObservers(CMD_PROGRAM_NAME, program, 0);
}

void CLocalDevice::programName(int program, char* name) const
{
    // Writes exactly kProgramNameLength bytes and no terminator, so the caller must terminate the
    // name if it needs to.
    if (!name)
        return;
    // A slot that is out of range or not valid reads as blanks, even when its name block still
    // holds bytes.
    if (ProgramMemory::isProgram(program) && m_programs.isValid(program))
        std::memcpy(name, m_programs.block(program, kNameBlock).data(), kProgramNameLength);
    else
        std::memcpy(name, kBlankName, kProgramNameLength);
}

bool CLocalDevice::isProgramValid(int program) const
{
    return ProgramMemory::isProgram(program) && m_programs.isValid(program);
}

void CLocalDevice::storeProgram(int program, char* name)
{
    if (!ProgramMemory::isProgram(program))
        return;
    // Order matters: the outputs are packed, then the global block is cleared so no stale byte
    // survives, and only then are inputs, name, output link and layout written into it.
    for (int ch = 0; ch < kOutputCount; ++ch)
        packOutput(program, ch);
    m_programs.block(program, kGlobalBlock).fill(0);
    packInput(program, 0);
    packInput(program, 1);
    // A null name leaves the slot's old name block in place, because setProgramName returns early.
    setProgramName(program, name);
    ProgramBlock& global = m_programs.block(program, kGlobalBlock);
    global[kGlobalOutputLink] = clampedByte(m_globals.outputLink, kFlagMax);
    global[kGlobalLayout] = clampedByte(m_globals.layout, kLayoutModeMax);
    // The slot becomes valid only after all its blocks are written.
    setProgramValid(program, true);
    refreshObservers(CMD_STORE_PROGRAM, program, 0);
}

// Loads whatever the slot holds, valid or not; observers reload everything on code 46.
void CLocalDevice::recallProgram(int program)
{
    if (!ProgramMemory::isProgram(program))
        return;
    // Output levels are never unpacked, so recalling a program leaves the current meters alone.
    for (int ch = 0; ch < kOutputCount; ++ch)
        unpackOutput(program, ch);
    unpackInput(program, 0);
    unpackInput(program, 1);
    const ProgramBlock& global = m_programs.block(program, kGlobalBlock);
    m_globals.outputLink = clampedByte(global[kGlobalOutputLink], kFlagMax);
    m_globals.layout = clampedByte(global[kGlobalLayout], kLayoutModeMax);
    // Sent with argument 1 as well as the program number.
    refreshObservers(CMD_RECALL_CHAIN, program, 1);
}

void CLocalDevice::deleteProgram(int program)
{
    if (!ProgramMemory::isProgram(program))
        return;
    // Only the valid flag is cleared. The bytes stay, so recallProgram still loads them and
    // programBlock still returns them.
    setProgramValid(program, false);
    refreshObservers(CMD_DELETE_PROGRAM, program, 0);
}

void CLocalDevice::refreshProgramList() { refreshObservers(CMD_REFRESH_PROGRAMS, 0, 0); }

void CLocalDevice::setProgramValid(int program, bool valid)
{
    if (ProgramMemory::isProgram(program))
        m_programs.setValid(program, valid);
}

void CLocalDevice::programBlock(int program, int block, std::uint8_t* bytes) const
{
    // The caller's buffer must hold kProgramBlockSize bytes; an out-of-range program or block
    // gives zeros.
    if (!bytes)
        return;
    if (ProgramMemory::isProgram(program) && ProgramMemory::isBlock(block))
        std::memcpy(bytes, m_programs.block(program, block).data(), kProgramBlockSize);
    else
        std::memset(bytes, 0, kProgramBlockSize);
}

void CLocalDevice::setProgramBlock(int program, int block, const std::uint8_t* bytes)
{
    // Bad arguments are ignored without a report, and the slot's valid flag is not changed.
    if (bytes && ProgramMemory::isProgram(program) && ProgramMemory::isBlock(block))
        std::memcpy(m_programs.block(program, block).data(), bytes, kProgramBlockSize);
}

void CLocalDevice::packInput(int program, int input)
{
    if (!ProgramMemory::isProgram(program) || !isInput(input))
        return;
    ProgramBlock& global = m_programs.block(program, kGlobalBlock);
    // Input A's gain sits at kGlobalInputGainA and input B's gain in the byte after it; the link
    // byte is written on each call with the same value.
    global[std::size_t(kGlobalInputGainA + input)] = clampedByte(m_inputs[input].gain, kGainCodeMax);
    global[kGlobalInputLink] = clampedByte(m_globals.inputLink, kFlagMax);
}

void CLocalDevice::unpackInput(int program, int input)
{
    if (!ProgramMemory::isProgram(program) || !isInput(input))
        return;
    const ProgramBlock& global = m_programs.block(program, kGlobalBlock);
    m_inputs[input].gain = clampedByte(global[std::size_t(kGlobalInputGainA + input)], kGainCodeMax);
    m_globals.inputLink = clampedByte(global[kGlobalInputLink], kFlagMax);
}

void CLocalDevice::packOutput(int program, int ch)
{
    if (!ProgramMemory::isProgram(program) || !isOutput(ch))
        return;
    const OutputSettings& o = m_outputs[ch];

    // Zero-initialised, so bytes between the band fields stay 0 in the stored block.
    ProgramMemory::Pair eq{};
    for (int band = 0; band < kEqBandCount; ++band)
    {
        const int at = band * kEqBandStride;
        putPair(eq, at + kEqFreqHigh, o.eqFreq[band], kFrequencyIndexMax);
        putPair(eq, at + kEqGainHigh, o.eqGain[band], kEqGainCodeMax);
        eq[std::size_t(at + kEqQ)] = clampedByte(o.eqQ[band], kQIndexMax);
        // Type goes in the low four bits and bypass in bit 4. Example: type 2 with bypass on gives
        // 18, and unpackOutput gets 18 & 0x0F = 2 and 18 >> 4 = 1.
        eq[std::size_t(at + kEqTypeBypass)] =
            std::uint8_t(clampCode(o.eqType[band], kEqTypeMax) + 16 * clampCode(o.eqBypass[band], kFlagMax));
    }
    m_programs.setPair(program, eqPairBlock(ch), eq);

    // The level is not packed; it is not part of a program.
    ProgramMemory::Pair channel{};
    channel[kChGain] = clampedByte(o.gain, kGainCodeMax);
    channel[kChPhase] = clampedByte(o.phase, kFlagMax);
    putPair(channel, kChDelayHigh, o.delay, kDelayCodeMax);
    putPair(channel, kChHpfFreqHigh, o.hpfFreq, kFrequencyIndexMax);
    channel[kChHpfSlope] = clampedByte(o.hpfSlope, kSlopeCodeMax);
    putPair(channel, kChLpfFreqHigh, o.lpfFreq, kFrequencyIndexMax);
    channel[kChLpfSlope] = clampedByte(o.lpfSlope, kSlopeCodeMax);
    channel[kChLimThreshold] = clampedByte(o.limThreshold, kLimiterThresholdMax);
    channel[kChLimAttack] = clampedByte(o.limAttack, kLimiterAttackMax);
    channel[kChLimHold] = clampedByte(o.limHold, kLimiterHoldMax);
    channel[kChLimRelease] = clampedByte(o.limRelease, kLimiterReleaseMax);
    channel[kChName] = clampedByte(o.name, kChannelNameIndexMax);
    channel[kChSource] = clampedByte(o.source, kOutputSourceMax);
    channel[kChMute] = clampedByte(o.mute, kFlagMax);
    m_programs.setPair(program, channelPairBlock(ch), channel);
}

// Every field but the level, each code clamped into its range.
void CLocalDevice::unpackOutput(int program, int ch)
{
    if (!ProgramMemory::isProgram(program) || !isOutput(ch))
        return;
    OutputSettings& o = m_outputs[ch];

    // A copy of the pair, so writing into o cannot change the stored program.
    const ProgramMemory::Pair eq = m_programs.pair(program, eqPairBlock(ch));
    for (int band = 0; band < kEqBandCount; ++band)
    {
        const int at = band * kEqBandStride;
        const std::uint8_t typeBypass = eq[std::size_t(at + kEqTypeBypass)];
        o.eqFreq[band] = getPair(eq, at + kEqFreqHigh, kFrequencyIndexMax);
        o.eqGain[band] = byteOf(getPair(eq, at + kEqGainHigh, kEqGainCodeMax));
        o.eqQ[band] = byteOf(getByte(eq, at + kEqQ, kQIndexMax));
        // Type and bypass are clamped separately, so a damaged byte still yields codes inside
        // their ranges.
        o.eqType[band] = clampedByte(typeBypass & 0x0F, kEqTypeMax);
        o.eqBypass[band] = clampedByte(typeBypass >> 4, kFlagMax);
    }

    const ProgramMemory::Pair channel = m_programs.pair(program, channelPairBlock(ch));
    o.gain = byteOf(getByte(channel, kChGain, kGainCodeMax));
    o.phase = byteOf(getByte(channel, kChPhase, kFlagMax));
    o.delay = getPair(channel, kChDelayHigh, kDelayCodeMax);
    o.hpfFreq = getPair(channel, kChHpfFreqHigh, kFrequencyIndexMax);
    o.hpfSlope = byteOf(getByte(channel, kChHpfSlope, kSlopeCodeMax));
    o.lpfFreq = getPair(channel, kChLpfFreqHigh, kFrequencyIndexMax);
    o.lpfSlope = byteOf(getByte(channel, kChLpfSlope, kSlopeCodeMax));
    o.limThreshold = byteOf(getByte(channel, kChLimThreshold, kLimiterThresholdMax));
    o.limAttack = byteOf(getByte(channel, kChLimAttack, kLimiterAttackMax));
    o.limHold = byteOf(getByte(channel, kChLimHold, kLimiterHoldMax));
    o.limRelease = byteOf(getByte(channel, kChLimRelease, kLimiterReleaseMax));
    o.name = byteOf(getByte(channel, kChName, kChannelNameIndexMax));
    o.source = byteOf(getByte(channel, kChSource, kOutputSourceMax));
    o.mute = byteOf(getByte(channel, kChMute, kFlagMax));
}

void CLocalDevice::packLiveParameters(int program)
{
    // Like storeProgram but without clearing the global block, touching the name, changing the
    // valid flag or broadcasting; writeProgramToFile uses it to write live settings.
    if (!ProgramMemory::isProgram(program))
        return;
    for (int ch = 0; ch < kOutputCount; ++ch)
        packOutput(program, ch);
    packInput(program, 0);
    packInput(program, 1);
    ProgramBlock& global = m_programs.block(program, kGlobalBlock);
    global[kGlobalOutputLink] = clampedByte(m_globals.outputLink, kFlagMax);
    global[kGlobalLayout] = clampedByte(m_globals.layout, kLayoutModeMax);
}

void CLocalDevice::recallPreset(int preset, int link, int sourceMode)
{
    // Inputs and the preset's outputs are reset even for an out-of-range preset. Outputs past
    // kPresetOutputCount are left alone.
    resetInput(0);
    resetInput(1);
    for (int ch = 0; ch < kPresetOutputCount; ++ch)
        resetOutput(ch);

    if (preset >= 0 && preset < kPresetCount)
    {
        const FactoryPreset& table = kFactoryPresets[preset];
        // Any nonzero link means linked and only a positive sourceMode means summed. Example: link
        // 5 with sourceMode -1 selects names[1][0] and sources[0].
        const int linked = link != 0 ? 1 : 0;
        const int summed = sourceMode > 0 ? 1 : 0;
        for (int ch = 0; ch < kPresetOutputCount; ++ch)
        {
            const PresetFilters& filters = table.outputs[ch];
            OutputSettings& o = m_outputs[ch];
            // Only the filter frequencies, EQ frequencies, names and sources come from the table;
            // everything else keeps the values resetOutput gave.
            o.hpfFreq = filters.hpfFreq;
            o.lpfFreq = filters.lpfFreq;
            std::copy(std::begin(filters.eqFreq), std::end(filters.eqFreq), std::begin(o.eqFreq));
            o.name = byteOf(table.names[linked][summed][ch]);
            o.source = byteOf(table.sources[summed][ch]);
        }
        // Output link follows the caller's option only for presets that allow it and is otherwise
        // cleared; an out-of-range preset leaves it unchanged.
        m_globals.outputLink = table.linkFollowsOption ? byteOf(linked) : 0;
    }
    refreshObservers(CMD_RECALL_PRESET, preset, 0);
}

bool CLocalDevice::openProgramFile(const QString& path, bool write)
{
    // Any file already open is closed first, so after a failed open no file is open at all.
    closeProgramFile();
    if (write)
    {
        if (!writableTarget(path))
            return false;
        // QSaveFile writes to a temporary file beside the target; the target is replaced only by
        // commitProgramFile.
        auto file = std::make_unique<QSaveFile>(path);
        if (!file->open(QIODevice::WriteOnly))
            return false;
        m_writeFile = std::move(file);
        return true;
    }
    std::unique_ptr<QFile> file = openRegularFile(path);
    // Read only a regular file whose first program has no high byte; the position is then back at
    // the start.
    if (!file || !sevenBitStart(*file))
        return false;
    m_readFile = std::move(file);
    return true;
}

void CLocalDevice::closeProgramFile()
{
    m_readFile.reset();
    discardWriteFile();
}

// Dropping an uncommitted QSaveFile removes its temporary file and leaves the target alone.
void CLocalDevice::discardWriteFile()
{
    if (!m_writeFile)
        return;
    // Cancelling first means resetting cannot commit; the temporary file is removed and the target
    // stays as it was.
    m_writeFile->cancelWriting();
    m_writeFile.reset();
}

bool CLocalDevice::commitProgramFile()
{
    if (!m_writeFile)
        return false;
    // The write file is gone after this whether the commit worked or not, so each open allows one
    // commit; later writes fail until the next open.
    const bool committed = m_writeFile->commit();
    m_writeFile.reset();
    return committed;
}

bool CLocalDevice::writeBlockToFile(const ProgramBlock& block)
{
    // A block that a read would refuse is not written either.
    if (!m_writeFile || !sevenBitOnly(reinterpret_cast<const char*>(block.data()), kProgramBlockSize))
        return false;
    return m_writeFile->write(reinterpret_cast<const char*>(block.data()), kProgramBlockSize) == kProgramBlockSize;
}

bool CLocalDevice::readBlockFromFile(ProgramBlock& block)
{
    if (!m_readFile)
        return false;
    // The block is read into a local copy and the position saved, so on a short read or a high
    // byte the caller's block is unchanged and the file is back at the block's start.
    const qint64 start = m_readFile->pos();
    ProgramBlock bytes{};
    const qint64 n = m_readFile->read(reinterpret_cast<char*>(bytes.data()), kProgramBlockSize);
    if (n != kProgramBlockSize || !sevenBitOnly(reinterpret_cast<const char*>(bytes.data()), n))
    {
        m_readFile->seek(start);
        return false;
    }
    block = bytes;
    return true;
}

// Reads one program's blocks into the scratch program; on failure the file position is back
// where the program began.
bool CLocalDevice::readProgramBlocks(ProgramMemory::Program& scratch)
{
    if (!m_readFile)
        return false;
    const qint64 start = m_readFile->pos();
    // Fills the scratch program's blocks in order; a failed block leaves the scratch partly
    // filled, but the caller drops it.
    for (ProgramBlock& block : scratch)
    {
        if (!readBlockFromFile(block))
        {
            m_readFile->seek(start);
            return false;
        }
    }
    return true;
}

bool CLocalDevice::writeProgramBlocks(int program)
{
    const ProgramMemory::Program& blocks = m_programs.program(program);
    // all_of stops at the first block that fails, so nothing more is written after it. The caller
    // must have checked program.
    return std::all_of(blocks.begin(), blocks.end(), [this](const ProgramBlock& b) { return writeBlockToFile(b); });
}

bool CLocalDevice::failTransfer(int cmd, int arg1)
{
    // Sends kTransferFailed as the second argument and returns false, so callers can return it
    // directly.
    refreshObservers(cmd, arg1, kTransferFailed);
    return false;
}

bool CLocalDevice::readProgramFromFile(int program)
{
    if (!ProgramMemory::isProgram(program))
        return false;
    ProgramMemory::Program scratch{};
    if (!readProgramBlocks(scratch))
        return failTransfer(CMD_FILE_TO_DEVICE, program);
    // The slot is replaced only after all its blocks have been read, so a failed read leaves it
    // whole.
    m_programs.program(program) = scratch;
    // Success on program 0 is not broadcast, though a failure on program 0 is.
    if (program > 0)
        refreshObservers(CMD_FILE_TO_DEVICE, program, 0);
    return true;
}

bool CLocalDevice::writeProgramToFile(int program)
{
    if (!ProgramMemory::isProgram(program))
        return false;
    if (!m_writeFile)
        return failTransfer(CMD_DEVICE_TO_FILE, program);
    // Without a connected device, program 0 takes the live settings before it is written.
    if (program == 0 && !m_globals.connected)
        packLiveParameters(0);
    // Each call writes and commits a file of its own, so one program ends up as the whole file; a
    // second call needs another open.
    if (!writeProgramBlocks(program) || !commitProgramFile())
    {
        discardWriteFile();
        return failTransfer(CMD_DEVICE_TO_FILE, program);
    }
    if (program > 0)
        refreshObservers(CMD_DEVICE_TO_FILE, program, 0);
    return true;
}

bool CLocalDevice::readAllProgramsFromFile()
{
    if (!m_readFile)
        return failTransfer(CMD_ALL_FILE_TO_DEVICE, 0);
    const qint64 start = m_readFile->pos();
    // All stored programs are read into scratch before any slot changes, so a file that fails part
    // way leaves the store untouched.
    std::array<ProgramMemory::Program, kStoredProgramCount> scratch{};
    for (ProgramMemory::Program& program : scratch)
    {
        if (!readProgramBlocks(program))
        {
            // The position goes back to where the first program began, not just to the program
            // that failed.
            m_readFile->seek(start);
            return failTransfer(CMD_ALL_FILE_TO_DEVICE, 0);
        }
    }
    for (int i = 0; i < kStoredProgramCount; ++i)
        m_programs.program(kFirstStoredProgram + i) = scratch[std::size_t(i)];
    refreshObservers(CMD_ALL_FILE_TO_DEVICE, 1, 0);
    return true;
}

bool CLocalDevice::writeAllProgramsToFile()
{
    if (!m_writeFile)
        return failTransfer(CMD_ALL_DEVICE_TO_FILE, 0);
    bool written = true;
    // Stops at the first program that fails; the partial data are then dropped together with the
    // temporary file.
    for (int program = kFirstStoredProgram; written && program <= kLastStoredProgram; ++program)
        written = writeProgramBlocks(program);
    if (!written || !commitProgramFile())
    {
        discardWriteFile();
        return failTransfer(CMD_ALL_DEVICE_TO_FILE, 0);
    }
    refreshObservers(CMD_ALL_DEVICE_TO_FILE, 1, 0);
    return true;
}

// Logo text is not kept.
void CLocalDevice::setLogoText1(const char*) {}
void CLocalDevice::setLogoText2(const char*) {}

void CLocalDevice::resetInput(int input)
{
    if (isInput(input))
        m_inputs[input] = InputSettings{};
}

void CLocalDevice::resetOutput(int ch)
{
    if (!isOutput(ch))
        return;
    // The source survives a reset, so resetting an output keeps the routing.
    const std::uint8_t source = m_outputs[ch].source;
    m_outputs[ch] = OutputSettings{};
    m_outputs[ch].source = source;
}

void CLocalDevice::resetGlobals()
{
    // Layout and delay unit survive a reset; every other global returns to its default.
    const std::uint8_t layout = m_globals.layout;
    const std::uint8_t delayUnit = m_globals.delayUnit;
    m_globals = GlobalSettings{};
    m_globals.layout = layout;
    m_globals.delayUnit = delayUnit;
}

void CLocalDevice::resetAll()
{
    for (int ch = 0; ch < kOutputCount; ++ch)
        resetOutput(ch);
    resetInput(0);
    resetInput(1);
    resetGlobals();
    // Every slot is stored from the fresh defaults with a blank name, then every slot but 0 is
    // marked invalid, so program 0 alone stays valid.
    for (int program = 0; program < kProgramCount; ++program)
    {
        char name[kProgramNameLength];
        std::memcpy(name, kBlankName, kProgramNameLength);
        storeProgram(program, name);
        if (program > 0)
            setProgramValid(program, false);
    }
}

// Everything but the level, the channel name and the source; no clamp and no mirroring.
void CLocalDevice::copyOutput(int from, int to)
{
    if (!isOutput(from) || !isOutput(to))
        return;
    OutputSettings copy = m_outputs[from];
    // The target keeps its own level, name and source.
    copy.level = m_outputs[to].level;
    copy.name = m_outputs[to].name;
    copy.source = m_outputs[to].source;
    m_outputs[to] = copy;
    // The target is packed into program 0, so that slot follows the live settings after a copy.
    packOutput(0, to);
    refreshObservers(CMD_COPY_OUTPUT, to, 1);
}

void CLocalDevice::requestLevels() { refreshObservers(CMD_LEVELS, 0, 0); }
void CLocalDevice::setIdle(bool idle) { m_idle = idle; }
bool CLocalDevice::isIdle() const { return m_idle; }

int CLocalDevice::pairedOutput(int ch) const
{
    // Layout 0 pairs 0 with 2 and 1 with 3 and gives 4 and 5 no partner; layout 1 pairs 0 with 3,
    // 1 with 4 and 2 with 5.
    static constexpr int kPartners[2][kOutputCount] = {{2, 3, 0, 1, -1, -1}, {3, 4, 5, 0, 1, 2}};
    // A channel out of range or a layout above 1 has no partner, so mirroring is off in those
    // cases.
    if (!isOutput(ch) || m_globals.layout > 1)
        return -1;
    return kPartners[m_globals.layout][ch];
}

// There is no device link to close, so quitting does nothing.
void CLocalDevice::quitDevice() {}
