#pragma once

#include "device/CObserverList.h"
#include "device/IDEVICE.h"
#include "device/ProgramBlock.h"
#include "device/ProgramMemory.h"

#include <QFile>
#include <QSaveFile>

#include <cstdint>
#include <memory>

// One input of the image.
struct InputSettings
{
    std::uint8_t level = 0;
    std::uint8_t gain = 80;
};

// One output of the image. Frequencies are kFrequencyTable indices.
struct OutputSettings
{
    std::uint8_t level = 0;
    std::uint8_t gain = 80;
    std::uint8_t mute = 0;
    std::uint8_t phase = 0;
    std::int32_t delay = 0;
    std::int32_t hpfFreq = 0;
    std::uint8_t hpfSlope = 7;
    std::int32_t lpfFreq = 394;
    std::uint8_t lpfSlope = 7;
    std::int32_t eqFreq[kEqBandCount] = {238, 238, 238, 238, 238};
    std::uint8_t eqGain[kEqBandCount] = {120, 120, 120, 120, 120};
    std::uint8_t eqQ[kEqBandCount] = {16, 16, 16, 16, 16};
    std::uint8_t eqType[kEqBandCount] = {2, 2, 2, 2, 2};
    std::uint8_t eqBypass[kEqBandCount] = {0, 0, 0, 0, 0};
    std::uint8_t limThreshold = 30;
    std::uint8_t limAttack = 11;
    std::uint8_t limHold = 0;
    std::uint8_t limRelease = 11;
    std::uint8_t name = 0;
    std::uint8_t source = 0; // no reset touches it
};

// The global state of the image.
struct GlobalSettings
{
    std::uint8_t connected = 0;
    std::uint8_t lockType = 0;
    std::uint8_t deviceAddress = 1;
    std::uint8_t outputView = 1;
    std::uint8_t currentOutput = 0;
    std::uint8_t currentBand = 0;
    std::uint8_t outputLink = 0;
    std::uint8_t layout = 0;    // no reset touches it
    std::uint8_t delayUnit = 0; // no reset touches it
    std::uint8_t inputLink = 0;
};

// The device image held in memory: two inputs, six outputs, the global state, 18 programs
// and one open program file. It never talks to a device. Setters store after their clamps,
// mirror to the stereo partner when the output link is on, then broadcast once for the
// output (or band) the caller named. Used from the GUI thread only.
//
// Program files. Only regular files are read or written over: a FIFO or a device is refused
// like a bad file, and without being opened. A read goes block by block into a scratch program
// and reaches the program memory only when the whole transfer succeeded; a block holding a
// byte of 0x80 or more fails the transfer, and a file whose first program holds one is refused
// when it is opened. A longer file is read as far as needed: bytes beyond those a transfer
// reads (416 for one program, 6656 for all) are never looked at. A write goes to a temporary
// file beside the target, which replaces the target only when every block was written; a
// failed write, or closing the file before a transfer committed it, leaves the target as it
// was and no temporary file behind. A committed write closes the file. Offline (not
// connected), writing program 0 first packs the live parameters into program 0, so the file
// holds what the user sees.
class CLocalDevice : public IDEVICE
{
public:
    CLocalDevice();
    CLocalDevice(const CLocalDevice&) = delete;
    CLocalDevice& operator=(const CLocalDevice&) = delete;

    void addObserver(IDISPWIDGET* observer) override;
    void removeObserver(IDISPWIDGET* observer) override;
    void refreshObservers(int cmd, int arg1, int arg2) override;
    void timeOutObservers() override;
    void enableInput(bool enable) override;
    void setCommStatus(ICommStatus* status) override;

    void setInputGain(int input, int code) override;
    void setInputLink(int flag) override;
    void setInputLevel(int input, int level) override;
    int inputGain(int input) const override;
    int inputLink() const override;
    int inputLevel(int input) const override;

    void setOutputName(int ch, int nameIndex) override;
    void setOutputSource(int ch, int source) override;
    void setOutputGain(int ch, int code) override;
    void setOutputMute(int ch, int flag) override;
    void setOutputPhase(int ch, int flag) override;
    void setOutputDelay(int ch, int code) override;
    void setOutputLevel(int ch, int level) override;
    int outputName(int ch) const override;
    int outputSource(int ch) const override;
    int outputGain(int ch) const override;
    int outputMute(int ch) const override;
    int outputPhase(int ch) const override;
    int outputDelay(int ch) const override;
    int outputLevel(int ch) const override;

    void setHPFFreq(int ch, int index) override;
    void setHPFSlope(int ch, int code) override;
    void setLPFFreq(int ch, int index) override;
    void setLPFSlope(int ch, int code) override;
    int hpfFreq(int ch) const override;
    int hpfSlope(int ch) const override;
    int lpfFreq(int ch) const override;
    int lpfSlope(int ch) const override;

    void setEQFreq(int ch, int band, int index) override;
    void setEQGain(int ch, int band, int code) override;
    void setEQQ(int ch, int band, int index) override;
    void setEQType(int ch, int band, int type) override;
    void setEQBypass(int ch, int band, int flag) override;
    void setEQPoint(int ch, int band, int index, int gain, int q) override;
    int eqFreq(int ch, int band) const override;
    int eqGain(int ch, int band) const override;
    int eqQ(int ch, int band) const override;
    int eqType(int ch, int band) const override;
    int eqBypass(int ch, int band) const override;

    void setLimiterThreshold(int ch, int code) override;
    void setLimiterAttack(int ch, int code) override;
    void setLimiterHold(int ch, int code) override;
    void setLimiterRelease(int ch, int code) override;
    int limiterThreshold(int ch) const override;
    int limiterAttack(int ch) const override;
    int limiterHold(int ch) const override;
    int limiterRelease(int ch) const override;

    void setConnected(int flag) override;
    void setLocked(int lockType, const char* password) override;
    void setDeviceAddress(int address) override;
    void setOutputView(int flag) override;
    void setCurrentOutput(int ch) override;
    void setCurrentBand(int band) override;
    void setOutputLink(int flag) override;
    void setDelayUnit(int unit) override;
    int isConnected() const override;
    int lockState() const override;
    int deviceAddress() const override;
    int outputView() const override;
    int currentOutput() const override;
    int currentBand() const override;
    int outputLink() const override;
    int delayUnit() const override;

    void setProgramName(int program, const char* name) override;
    void programName(int program, char* name) const override;
    bool isProgramValid(int program) const override;
    void storeProgram(int program, char* name) override;
    void recallProgram(int program) override;
    void deleteProgram(int program) override;
    void refreshProgramList() override;
    void recallPreset(int preset, int link, int sourceMode) override;

    bool openProgramFile(const QString& path, bool write) override;
    void closeProgramFile() override;
    bool readProgramFromFile(int program) override;
    bool writeProgramToFile(int program) override;
    bool readAllProgramsFromFile() override;
    bool writeAllProgramsToFile() override;

    void programBlock(int program, int block, std::uint8_t* bytes) const override;
    void setProgramBlock(int program, int block, const std::uint8_t* bytes) override;

    void setLogoText1(const char* text) override;
    void setLogoText2(const char* text) override;

    void resetAll() override;
    void copyOutput(int from, int to) override;
    void requestLevels() override;
    void setIdle(bool idle) override;
    bool isIdle() const override;
    int pairedOutput(int ch) const override;
    void quitDevice() override;

    virtual ~CLocalDevice();

    // Resets: every field to its default; an output keeps its source. resetGlobals keeps the
    // layout and the delay unit.
    virtual void resetInput(int input);
    virtual void resetOutput(int ch);
    virtual void resetGlobals();

    // Byte 4 of block 25: 'Z' when the slot holds a program, 0 when it is empty.
    virtual void setProgramValid(int program, bool valid);

    // Live parameters into program blocks and back. Packing writes each code clamped into its
    // range, so a packed block always fits on the wire; unpacking clamps every code read.
    // packInput writes the input's gain and the input link into block 25, packOutput both
    // 32-byte pairs of the output (blocks 4ch..4ch+3).
    virtual void packInput(int program, int input);
    virtual void unpackInput(int program, int input);
    virtual void packOutput(int program, int ch);
    virtual void unpackOutput(int program, int ch);

    // Block access to the open program file, for the transfers and for a device that moves
    // blocks between the device and the file itself. writeBlockToFile appends 16 bytes to the
    // pending file (false when no file is open for writing, a byte is 0x80 or more or the
    // write fails). readBlockFromFile
    // reads the next 16 bytes into a scratch block (false, with the file position and the block
    // unchanged, when no file is open for reading, fewer than 16 bytes remain or a byte is 0x80
    // or more). Neither touches the program memory.
    virtual bool writeBlockToFile(const ProgramBlock& block);
    virtual bool readBlockFromFile(ProgramBlock& block);

    // Replaces the target of the file opened for writing with what was written to it, then
    // closes the file. False (target untouched) when no file is open for writing or the
    // replacement fails.
    bool commitProgramFile();

    // Writes the live outputs, inputs, links and layout into the program; its name and valid
    // byte stay as they are.
    void packLiveParameters(int program);

private:
    static bool isOutput(int ch) { return ch >= 0 && ch < kOutputCount; }
    static bool isInput(int input) { return input >= 0 && input < kInputCount; }
    static bool isBand(int band) { return band >= 0 && band < kEqBandCount; }
    static bool isOutputBand(int ch, int band) { return isOutput(ch) && isBand(band); }

    // The partner that a mirrored setter also writes, or -1.
    int mirrorTarget(int ch) const;
    // Applies a change to output ch and, when mirrored, to its partner.
    template <typename Change> void changeOutput(int ch, bool mirrored, Change change);

    bool readProgramBlocks(ProgramMemory::Program& scratch);
    bool writeProgramBlocks(int program);
    bool failTransfer(int cmd, int arg1);
    void discardWriteFile();

    CObserverList m_observers;
    InputSettings m_inputs[kInputCount];
    OutputSettings m_outputs[kOutputCount];
    GlobalSettings m_globals;
    ProgramMemory m_programs;
    std::unique_ptr<QFile> m_readFile;
    std::unique_ptr<QSaveFile> m_writeFile;
    bool m_idle = false;
};
