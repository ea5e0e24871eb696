#pragma once

#include <QString>
#include <cstdint>

class ICommStatus;
class IDISPWIDGET;

// The parameter model of one device as every panel and dialog sees it: observers and
// broadcasts, every input, output, EQ-band and limiter parameter, the global state, programs,
// program files, presets, levels and channel copy. CLocalDevice holds it in memory;
// CRemoteDevice also talks to the device. 94 operations in slot order, no data.
//
// Numbers count from 0: outputs 0..5, inputs 0 (A) and 1 (B), EQ bands 0..4, programs 0..17,
// blocks 0..25. A call naming a number outside its range changes nothing and broadcasts
// nothing; a getter then returns 0, a buffer getter fills zeros (names: blanks).
// Codes are those of display/ValueCodes.h. Texts are fixed width without terminator.
//
// Every change is announced with refreshObservers(cmd, arg1, arg2), cmd a CommandCode.
// Program-file transfers end with their code and tell failure apart by arg2:
//   arg2 0 = success, arg2 1 = failure (kTransferFailed); a failed transfer changes nothing.
//   CMD_FILE_TO_DEVICE 48 / CMD_DEVICE_TO_FILE 49 (one program):
//       success (48|49, program, 0), except that CLocalDevice announces nothing for a
//       successful transfer of program 0 (the remote device does); failure (48|49, program, 1).
//   CMD_ALL_FILE_TO_DEVICE 50 / CMD_ALL_DEVICE_TO_FILE 51 (programs 1..16):
//       success (50|51, 1, 0); failure (50|51, 0, 1).
// A transfer naming a program outside 0..17 returns false and broadcasts nothing.
//
// Used from the GUI thread only.
class IDEVICE
{
public:
    virtual void addObserver(IDISPWIDGET* observer) = 0;
    virtual void removeObserver(IDISPWIDGET* observer) = 0;
    virtual void refreshObservers(int cmd, int arg1, int arg2) = 0;
    virtual void timeOutObservers() = 0;
    virtual void enableInput(bool enable) = 0;
    virtual void setCommStatus(ICommStatus* status) = 0;

    virtual void setInputGain(int input, int code) = 0;
    virtual void setInputLink(int flag) = 0;
    virtual void setInputLevel(int input, int level) = 0;
    virtual int inputGain(int input) const = 0;
    virtual int inputLink() const = 0;
    virtual int inputLevel(int input) const = 0;

    virtual void setOutputName(int ch, int nameIndex) = 0;
    virtual void setOutputSource(int ch, int source) = 0;
    virtual void setOutputGain(int ch, int code) = 0;
    virtual void setOutputMute(int ch, int flag) = 0;
    virtual void setOutputPhase(int ch, int flag) = 0;
    virtual void setOutputDelay(int ch, int code) = 0;
    virtual void setOutputLevel(int ch, int level) = 0;
    virtual int outputName(int ch) const = 0;
    virtual int outputSource(int ch) const = 0;
    virtual int outputGain(int ch) const = 0;
    virtual int outputMute(int ch) const = 0;
    virtual int outputPhase(int ch) const = 0;
    virtual int outputDelay(int ch) const = 0;
    virtual int outputLevel(int ch) const = 0;

    virtual void setHPFFreq(int ch, int index) = 0;
    virtual void setHPFSlope(int ch, int code) = 0;
    virtual void setLPFFreq(int ch, int index) = 0;
    virtual void setLPFSlope(int ch, int code) = 0;
    virtual int hpfFreq(int ch) const = 0;
    virtual int hpfSlope(int ch) const = 0;
    virtual int lpfFreq(int ch) const = 0;
    virtual int lpfSlope(int ch) const = 0;

    virtual void setEQFreq(int ch, int band, int index) = 0;
    virtual void setEQGain(int ch, int band, int code) = 0;
    virtual void setEQQ(int ch, int band, int index) = 0;
    virtual void setEQType(int ch, int band, int type) = 0;
    virtual void setEQBypass(int ch, int band, int flag) = 0;
    // Frequency index, EQ gain and Q index of a band at once (a drag on the graph).
    virtual void setEQPoint(int ch, int band, int index, int gain, int q) = 0;
    virtual int eqFreq(int ch, int band) const = 0;
    virtual int eqGain(int ch, int band) const = 0;
    virtual int eqQ(int ch, int band) const = 0;
    virtual int eqType(int ch, int band) const = 0;
    virtual int eqBypass(int ch, int band) const = 0;

    virtual void setLimiterThreshold(int ch, int code) = 0;
    virtual void setLimiterAttack(int ch, int code) = 0;
    virtual void setLimiterHold(int ch, int code) = 0;
    virtual void setLimiterRelease(int ch, int code) = 0;
    virtual int limiterThreshold(int ch) const = 0;
    virtual int limiterAttack(int ch) const = 0;
    virtual int limiterHold(int ch) const = 0;
    virtual int limiterRelease(int ch) const = 0;

    // password: 4 characters (may be null where no password applies).
    virtual void setConnected(int flag) = 0;
    virtual void setLocked(int lockType, const char* password) = 0;
    virtual void setDeviceAddress(int address) = 0;
    virtual void setOutputView(int flag) = 0;
    virtual void setCurrentOutput(int ch) = 0;
    virtual void setCurrentBand(int band) = 0;
    virtual void setOutputLink(int flag) = 0;
    virtual void setDelayUnit(int unit) = 0;
    virtual int isConnected() const = 0;
    virtual int lockState() const = 0;
    virtual int deviceAddress() const = 0;
    virtual int outputView() const = 0;
    virtual int currentOutput() const = 0;
    virtual int currentBand() const = 0;
    virtual int outputLink() const = 0;
    virtual int delayUnit() const = 0;

    // Program names are 16 characters. storeProgram may rewrite the caller's name (the
    // remote device replaces a blank name there).
    virtual void setProgramName(int program, const char* name) = 0;
    virtual void programName(int program, char* name) const = 0;
    virtual bool isProgramValid(int program) const = 0;
    virtual void storeProgram(int program, char* name) = 0;
    virtual void recallProgram(int program) = 0;
    virtual void deleteProgram(int program) = 0;
    virtual void refreshProgramList() = 0;
    virtual void recallPreset(int preset, int link, int sourceMode) = 0;

    // At most one program file is open; opening another closes the first. Success and
    // failure of the four transfers as described above.
    virtual bool openProgramFile(const QString& path, bool write) = 0;
    virtual void closeProgramFile() = 0;
    virtual bool readProgramFromFile(int program) = 0;
    virtual bool writeProgramToFile(int program) = 0;
    virtual bool readAllProgramsFromFile() = 0;
    virtual bool writeAllProgramsToFile() = 0;

    // One 16-byte ProgramBlock out of or into the program memory.
    virtual void programBlock(int program, int block, std::uint8_t* bytes) const = 0;
    virtual void setProgramBlock(int program, int block, const std::uint8_t* bytes) = 0;

    // 20 characters each.
    virtual void setLogoText1(const char* text) = 0;
    virtual void setLogoText2(const char* text) = 0;

    virtual void resetAll() = 0;
    virtual void copyOutput(int from, int to) = 0;
    virtual void requestLevels() = 0;
    virtual void setIdle(bool idle) = 0;
    virtual bool isIdle() const = 0;
    // The stereo partner of an output under the current layout, or -1.
    virtual int pairedOutput(int ch) const = 0;
    virtual void quitDevice() = 0;
};

// arg2 of a refresh 48 to 51 that ends a failed program-file transfer.
constexpr int kTransferFailed = 1;
