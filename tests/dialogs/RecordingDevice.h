/*
 * Wraps the real in-memory device so tests can see which device calls the dialogs made and with
 * what arguments. Each override records its call, then forwards to CLocalDevice while holding a
 * Nested guard. The depth counter the guard raises keeps calls the model makes into its own
 * overridden methods out of the record. refreshObservers sets the depth to zero during a broadcast
 * so calls from observers are recorded. The Unrecorded helpers set up state under the same guard,
 * and callsOf and callNames read the record back.
 */
#pragma once

#include "device/CLocalDevice.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

// One call that a dialog made into the device.
struct DeviceCall
{
    std::string name;
    // Unused arguments stay at -1, so -1 in a slot means the call took no argument there.
    int a = -1;
    int b = -1;
    int c = -1;
    QByteArray bytes; // a password, name or text as handed over
    // Set only by openProgramFile; other calls leave it empty.
    QString path;
};

// The real in-memory device, recording the calls the dialogs make before it acts on them.
// Calls that the model makes into itself while it acts are not recorded; calls that observers
// make while a broadcast reaches them are.
class RecordingDevice : public CLocalDevice
{
public:
    void refreshObservers(int cmd, int arg1, int arg2) override
    {
        // A broadcast can arrive while a recorded call is still running with the depth raised. The
        // depth is cleared so observers' calls during it are recorded, then restored so the outer
        // guard's decrement still ends at zero. For example, at depth 1 the observers run at depth
        // 0; the depth then goes back to 1, and the guard returns it to 0.
        const int depth = m_depth;
        m_depth = 0;
        CLocalDevice::refreshObservers(cmd, arg1, arg2);
        m_depth = depth;
    }
    void setLocked(int type, const char* password) override
    {
        // The password is recorded as its first 4 bytes; a null password records an empty array.
        record("setLocked", type, -1, -1, password ? QByteArray(password, 4) : QByteArray());
        const Nested nested(m_depth);
        CLocalDevice::setLocked(type, password);
    }
    void storeProgram(int program, char* name) override
    {
        // The name is taken as exactly 16 bytes, so the caller's buffer must hold at least 16.
        record("storeProgram", program, -1, -1, QByteArray(name, 16));
        const Nested nested(m_depth);
        CLocalDevice::storeProgram(program, name);
    }
    void setProgramName(int program, const char* name) override
    {
        record("setProgramName", program, -1, -1, QByteArray(name, 16));
        const Nested nested(m_depth);
        CLocalDevice::setProgramName(program, name);
    }
    void recallProgram(int program) override
    {
        record("recallProgram", program);
        const Nested nested(m_depth);
        CLocalDevice::recallProgram(program);
    }
    void deleteProgram(int program) override
    {
        record("deleteProgram", program);
        const Nested nested(m_depth);
        CLocalDevice::deleteProgram(program);
    }
    void refreshProgramList() override
    {
        record("refreshProgramList");
        const Nested nested(m_depth);
        CLocalDevice::refreshProgramList();
    }
    void recallPreset(int preset, int link, int sourceMode) override
    {
        record("recallPreset", preset, link, sourceMode);
        const Nested nested(m_depth);
        CLocalDevice::recallPreset(preset, link, sourceMode);
    }
    void copyOutput(int from, int to) override
    {
        record("copyOutput", from, to);
        const Nested nested(m_depth);
        CLocalDevice::copyOutput(from, to);
    }
    void setLogoText1(const char* text) override
    {
        // Logo texts are taken as exactly 20 bytes each.
        record("setLogoText1", -1, -1, -1, QByteArray(text, 20));
        const Nested nested(m_depth);
        CLocalDevice::setLogoText1(text);
    }
    void setLogoText2(const char* text) override
    {
        record("setLogoText2", -1, -1, -1, QByteArray(text, 20));
        const Nested nested(m_depth);
        CLocalDevice::setLogoText2(text);
    }
    bool openProgramFile(const QString& path, bool write) override
    {
        // The write flag goes into a as 1 or 0, and the path into path.
        record("openProgramFile", write ? 1 : 0, -1, -1, {}, path);
        const Nested nested(m_depth);
        return CLocalDevice::openProgramFile(path, write);
    }
    void closeProgramFile() override
    {
        record("closeProgramFile");
        const Nested nested(m_depth);
        CLocalDevice::closeProgramFile();
    }
    bool readProgramFromFile(int program) override
    {
        record("readProgramFromFile", program);
        const Nested nested(m_depth);
        return CLocalDevice::readProgramFromFile(program);
    }
    bool writeProgramToFile(int program) override
    {
        record("writeProgramToFile", program);
        const Nested nested(m_depth);
        return CLocalDevice::writeProgramToFile(program);
    }
    bool readAllProgramsFromFile() override
    {
        record("readAllProgramsFromFile");
        const Nested nested(m_depth);
        return CLocalDevice::readAllProgramsFromFile();
    }
    bool writeAllProgramsToFile() override
    {
        record("writeAllProgramsToFile");
        const Nested nested(m_depth);
        return CLocalDevice::writeAllProgramsToFile();
    }

    // Set-up without records: stores the live parameters as a program under a name (blank
    // padded to 16), sets a raw name, puts the model into a lock state.
    void storeUnrecorded(int program, const char* name)
    {
        QByteArray bytes(name);
        // Pads with blanks up to 16 bytes: "Bass" becomes "Bass" plus 12 blanks.
        bytes.append(QByteArray(16 - bytes.size(), ' '));
        // The base is called directly, so this call is not recorded, and the guard keeps out any
        // overridden method the base calls in turn.
        const Nested nested(m_depth);
        CLocalDevice::storeProgram(program, bytes.data());
    }
    void nameUnrecorded(int program, const char* name)
    {
        const Nested nested(m_depth);
        CLocalDevice::setProgramName(program, name);
    }
    void lockUnrecorded(int type)
    {
        const Nested nested(m_depth);
        // The lock state is set with no password.
        CLocalDevice::setLocked(type, nullptr);
    }

    // Calls of one name, oldest first.
    std::vector<DeviceCall> callsOf(const std::string& name) const
    {
        // Copies the matching calls in recorded order.
        std::vector<DeviceCall> found;
        for (const DeviceCall& call : calls)
            if (call.name == name)
                found.push_back(call);
        return found;
    }
    std::vector<std::string> callNames() const
    {
        std::vector<std::string> names;
        for (const DeviceCall& call : calls)
            names.push_back(call.name);
        return names;
    }

    std::vector<DeviceCall> calls;

private:
    // Marks a recorded call in progress: it raises the depth on construction and lowers it on
    // destruction, so the depth returns to its old value on every exit path.
    struct Nested
    {
        explicit Nested(int& depth) : m_depth(depth) { ++m_depth; }
        ~Nested() { --m_depth; }
        int& m_depth;
    };

    void record(const char* name, int a = -1, int b = -1, int c = -1, const QByteArray& bytes = {},
                const QString& path = {})
    {
        // Only calls made at depth 0, from outside any recorded call, are stored.
        if (m_depth == 0)
            calls.push_back({name, a, b, c, bytes, path});
    }

    // Zero whenever no recorded call is running.
    int m_depth = 0;
};
