#pragma once

#include "device/CGuiThreadHandoff.h"
#include "device/IDEVICE.h"
#include "device/IProtocolEvent.h"

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <memory>

class CLocalDevice;
class IPROTOCOL;
struct CommandPacket;

// The device as every panel and dialog sees it. Reads come from the parameter image (the
// model, a CLocalDevice it owns); every change goes to the model first and, while the device
// is connected, is also posted to the main protocol engine as a record or a command chain.
// Long operations take the idle flag and the observers' input away until the handling of
// their last record gives both back.
//
// Threads: every IDEVICE operation and the five own operations run on the GUI thread.
// onProtocolEvent runs on the engine's worker: it only hands the finished record (a copy for
// chain members, which a restarting chain may run again) over to the GUI thread, where
// handleRecord applies it in order. The model and the observer list thus have one user.
// The engine is destroyed before the device (records still on their way are then freed
// with the device).
class CRemoteDevice : public IDEVICE, public IProtocolEvent
{
public:
    CRemoteDevice();
    CRemoteDevice(const CRemoteDevice&) = delete;
    CRemoteDevice& operator=(const CRemoteDevice&) = delete;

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

    virtual ~CRemoteDevice();

    // The graph moves a filter in the model alone while the user drags and sends the result
    // on its tick; the send operations post their record while connected and leave the model.
    virtual void setHPFFreqLocal(int ch, int index);
    virtual void sendHPFFreq(int ch, int index);
    virtual void setLPFFreqLocal(int ch, int index);
    virtual void sendLPFFreq(int ch, int index);
    virtual void sendEQPoint(int ch, int band, int index, int code);

    // Worker thread: hands the finished record over to the GUI thread.
    void onProtocolEvent(CommandPacket* record) override;

    // Stores the main engine (not owned) and registers as its listener; null detaches.
    // Records built while no engine is set are freed at once. Call while the engine is idle.
    void setProtocol(IPROTOCOL* protocol);
    IPROTOCOL* protocol() const { return m_protocol; }

    // Deletes the record and every record chained behind it.
    static void freeChain(CommandPacket* record);

    // GUI thread: applies one finished record to the model, the observers and the status
    // sink, then frees it (with its chain) when it carries autoDelete 1.
    void handleRecord(CommandPacket* record);

    // The parameter image, for tests and for the core's own wiring.
    CLocalDevice* model() const { return m_model.get(); }

private:
    bool connected() const;
    void post(CommandPacket* record);
    void sendParameter(int cmd, std::initializer_list<std::uint8_t> data);
    CommandPacket* appendProgramWrite(CommandPacket* last, int program) const;
    void beginLongOperation();
    void giveInputBack();
    void showText(const QString& text);

    void handleStatus(const CommandPacket& r);
    void handleLock(const CommandPacket& r);
    void handleBlock(const CommandPacket& r);
    void handleStoreOrDelete(const CommandPacket& r);
    void handleLevels(const CommandPacket& r);
    void handleCopy(const CommandPacket& r);
    void handleConnect(const CommandPacket& r);
    void handleRecallChain(const CommandPacket& r);
    void handleProgramTransfer(const CommandPacket& r);
    void handleAllTransfer(const CommandPacket& r);

    ICommStatus* m_status = nullptr;
    std::unique_ptr<CLocalDevice> m_model;
    IPROTOCOL* m_protocol = nullptr;
    // Carries finished records from the worker to the GUI thread, in order.
    CGuiThreadHandoff m_handoff;
};
