#pragma once

#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"

#include <ostream>
#include <vector>

// The real remote device (offline unless a test connects it) that also records what the
// graph hands to its five own operations.
class RecordingRemoteDevice : public CRemoteDevice
{
public:
    struct Call
    {
        int cmd; // CMD_HPF_FREQ / CMD_LPF_FREQ / CMD_EQ_POINT for the sends, 0 for local setters
        int ch;
        int band; // -1 for the filters
        int index;
        int code; // EqGainCode of an EQ point, -1 otherwise
        bool operator==(const Call& other) const
        {
            return cmd == other.cmd && ch == other.ch && band == other.band && index == other.index &&
                   code == other.code;
        }
    };

    void setHPFFreqLocal(int ch, int index) override
    {
        locals.push_back({CMD_HPF_FREQ, ch, -1, index, -1});
        CRemoteDevice::setHPFFreqLocal(ch, index);
    }
    void setLPFFreqLocal(int ch, int index) override
    {
        locals.push_back({CMD_LPF_FREQ, ch, -1, index, -1});
        CRemoteDevice::setLPFFreqLocal(ch, index);
    }
    void sendHPFFreq(int ch, int index) override
    {
        sends.push_back({CMD_HPF_FREQ, ch, -1, index, -1});
        CRemoteDevice::sendHPFFreq(ch, index);
    }
    void sendLPFFreq(int ch, int index) override
    {
        sends.push_back({CMD_LPF_FREQ, ch, -1, index, -1});
        CRemoteDevice::sendLPFFreq(ch, index);
    }
    void sendEQPoint(int ch, int band, int index, int code) override
    {
        sends.push_back({CMD_EQ_POINT, ch, band, index, code});
        CRemoteDevice::sendEQPoint(ch, band, index, code);
    }

    std::vector<Call> locals;
    std::vector<Call> sends;
};

inline std::ostream& operator<<(std::ostream& out, const RecordingRemoteDevice::Call& call)
{
    return out << "{cmd " << call.cmd << ", ch " << call.ch << ", band " << call.band << ", index " << call.index
               << ", code " << call.code << "}";
}
