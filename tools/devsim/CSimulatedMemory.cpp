/*
 * Holds the device's programs as raw byte blocks and maps each named setting (output gain,
 * filters, limiter, EQ bands, input gains, link and layout) to its place in them through the field
 * table. locate turns a field, output and band into a block and byte, and field and setField read
 * or write the value there as one byte, a seven-bit pair or a nibble. applyParameter decodes a
 * parameter command's data, clamps the value through storeClamped and copies the result to the
 * stereo partner found by pairedOutput, which reads the link and layout of the working program.
 * store, recall and remove copy whole programs between the working program and a slot and keep the
 * valid mark in byte 4 of the global block.
 */
#include "tools/devsim/CSimulatedMemory.h"

#include "device/CommandCode.h"
#include "display/ValueCodes.h"

#include <algorithm>
#include <cstring>

namespace {

// Where a field lives: in the output's channel pair (blocks 4c+2, 4c+3), in its EQ pair
// (blocks 4c, 4c+1; band b adds 6b) or in block 25.
enum Area
{
    AREA_CHANNEL,
    AREA_EQ,
    AREA_GLOBAL
};

// How the value is kept: one byte, a seven-bit pair (high byte first) or half a byte.
enum Width
{
    WIDTH_BYTE,
    WIDTH_PAIR,
    WIDTH_LOW_NIBBLE,
    WIDTH_HIGH_NIBBLE
};

// One field's place and rules: offset is read against the area, max bounds the value in
// storeClamped, and defaultValue is what setDefaults writes.
struct FieldSpec
{
    Area area;
    int offset; // byte within the 32-byte pair, or within block 25
    Width width;
    int max;
    int defaultValue;
};

constexpr int kChannelNameMax = 28; // 29 channel names
constexpr int kSourceMax = 3;       // 0 INP_A, 1 INP_B, 2 INP_A+B, 3 OFF
constexpr int kLayoutMax = 0x7F;    // any byte the line can carry
// High shelves keep their frequency index at or above this value and low shelves at or below it;
// it is also the power-on EQ frequency.
constexpr int kShelfPivotIndex = 238;

// Indexed by CSimulatedMemory::Field.
constexpr FieldSpec kFieldSpecs[CSimulatedMemory::FIELD_COUNT] = {
    {AREA_CHANNEL, 0, WIDTH_BYTE, kGainCodeMax, kGainCodeZeroDb},          // output gain
    {AREA_CHANNEL, 1, WIDTH_BYTE, 1, 0},                                   // phase
    {AREA_CHANNEL, 2, WIDTH_PAIR, kDelayCodeMax, 0},                       // delay
    {AREA_CHANNEL, 4, WIDTH_PAIR, kFrequencyIndexMax, 0},                  // high-pass frequency
    {AREA_CHANNEL, 6, WIDTH_BYTE, kSlopeCodeMax, 7},                       // high-pass slope
    {AREA_CHANNEL, 7, WIDTH_PAIR, kFrequencyIndexMax, kFrequencyIndexMax}, // low-pass frequency
    {AREA_CHANNEL, 9, WIDTH_BYTE, kSlopeCodeMax, 7},                       // low-pass slope
    {AREA_CHANNEL, 10, WIDTH_BYTE, kLimiterThresholdMax, 30},              // limiter threshold
    {AREA_CHANNEL, 11, WIDTH_BYTE, kLimiterAttackMax, 11},                 // limiter attack
    {AREA_CHANNEL, 12, WIDTH_BYTE, kLimiterHoldMax, 0},                    // limiter hold
    {AREA_CHANNEL, 13, WIDTH_BYTE, kLimiterReleaseMax, 11},                // limiter release
    {AREA_CHANNEL, 14, WIDTH_BYTE, kChannelNameMax, 0},                    // channel name
    {AREA_CHANNEL, 15, WIDTH_BYTE, kSourceMax, 0},                         // source
    {AREA_CHANNEL, 16, WIDTH_BYTE, 1, 0},                                  // mute
    {AREA_EQ, 0, WIDTH_PAIR, kFrequencyIndexMax, kShelfPivotIndex},        // EQ frequency
    {AREA_EQ, 2, WIDTH_PAIR, kEqGainCodeMax, kEqGainCodeZeroDb},           // EQ gain
    {AREA_EQ, 4, WIDTH_BYTE, kQIndexMax, 16},                              // EQ Q
    {AREA_EQ, 5, WIDTH_LOW_NIBBLE, kEqTypeMax, EQ_TYPE_PEQ},               // EQ type
    {AREA_EQ, 5, WIDTH_HIGH_NIBBLE, 1, 0},                                 // EQ bypass
    {AREA_GLOBAL, 0, WIDTH_BYTE, kGainCodeMax, kGainCodeZeroDb},           // input gain (+ input)
    {AREA_GLOBAL, 2, WIDTH_BYTE, 1, 0},                                    // output link
    {AREA_GLOBAL, 3, WIDTH_BYTE, kLayoutMax, 0},                           // layout
    {AREA_GLOBAL, 5, WIDTH_BYTE, 1, 0},                                    // input link
};

// The parameter commands that set one field of one output; mirrored ones are copied to
// the stereo partner when the outputs are linked. 5, 7 and 39 have rules of their own.
struct ParameterCommand
{
    int cmd;
    CSimulatedMemory::Field field;
    bool mirrored;
};

// findCommand scans this table in order. Mute and source carry false, so they never reach the
// partner output.
constexpr ParameterCommand kParameterCommands[] = {
    {CMD_OUT_MUTE, CSimulatedMemory::FIELD_OUT_MUTE, false},
    {CMD_OUT_GAIN, CSimulatedMemory::FIELD_OUT_GAIN, true},
    {CMD_OUT_PHASE, CSimulatedMemory::FIELD_OUT_PHASE, true},
    {CMD_OUT_DELAY, CSimulatedMemory::FIELD_OUT_DELAY, true},
    {CMD_HPF_FREQ, CSimulatedMemory::FIELD_HPF_FREQ, true},
    {CMD_HPF_SLOPE, CSimulatedMemory::FIELD_HPF_SLOPE, true},
    {CMD_LPF_FREQ, CSimulatedMemory::FIELD_LPF_FREQ, true},
    {CMD_LPF_SLOPE, CSimulatedMemory::FIELD_LPF_SLOPE, true},
    {CMD_EQ_FREQ, CSimulatedMemory::FIELD_EQ_FREQ, true},
    {CMD_EQ_GAIN, CSimulatedMemory::FIELD_EQ_GAIN, true},
    {CMD_EQ_Q, CSimulatedMemory::FIELD_EQ_Q, true},
    {CMD_EQ_BYPASS, CSimulatedMemory::FIELD_EQ_BYPASS, true},
    {CMD_EQ_TYPE, CSimulatedMemory::FIELD_EQ_TYPE, true},
    {CMD_LIM_THRESHOLD, CSimulatedMemory::FIELD_LIM_THRESHOLD, true},
    {CMD_LIM_ATTACK, CSimulatedMemory::FIELD_LIM_ATTACK, true},
    {CMD_LIM_HOLD, CSimulatedMemory::FIELD_LIM_HOLD, true},
    {CMD_LIM_RELEASE, CSimulatedMemory::FIELD_LIM_RELEASE, true},
    {CMD_OUT_NAME, CSimulatedMemory::FIELD_OUT_NAME, true},
    {CMD_OUT_SOURCE, CSimulatedMemory::FIELD_OUT_SOURCE, false},
};

// Stereo partners by layout (0: 1-3, 2-4; 1: 1-4, 2-5, 3-6), outputs from 0.
constexpr int kPartners[2][CSimulatedMemory::kOutputs] = {{2, 3, 0, 1, -1, -1}, {3, 4, 5, 0, 1, 2}};

// Power-on sources: outputs 1 and 2 from input A, 3 and 4 from input B (partners in layout 0).
constexpr int kDefaultSources[CSimulatedMemory::kOutputs] = {0, 0, 1, 1, 0, 1};

// Returns nullptr for commands outside the table, including input link, input gain and EQ point,
// which applyParameter handles before it calls this.
const ParameterCommand* findCommand(int cmd)
{
    for (const ParameterCommand& command : kParameterCommands)
        if (command.cmd == cmd)
            return &command;
    return nullptr;
}

// Block and byte of the first byte of a field.
struct Location
{
    int block;
    int byte;
};

// Example: delay (offset 2) of output 1 gives block 6, byte 2; mute (offset 16) of output 0 gives
// block 3, byte 0; EQ gain (offset 2) of band 3 on output 0 gives pair byte 20, so block 1, byte
// 4.
Location locate(CSimulatedMemory::Field field, int output, int band)
{
    const FieldSpec& spec = kFieldSpecs[field];
    switch (spec.area)
    {
    case AREA_CHANNEL:
        return {4 * output + 2 + spec.offset / 16, spec.offset % 16};
    case AREA_EQ:
    {
        const int pairByte = 6 * band + spec.offset;
        return {4 * output + pairByte / 16, pairByte % 16};
    }
    case AREA_GLOBAL:
        break;
    }
    // Input gain is the only global field that takes an index: output 0 or 1 picks byte 0 or 1 of
    // the global block. Every other global field ignores output.
    const int input = field == CSimulatedMemory::FIELD_IN_GAIN ? output : 0;
    return {CSimulatedMemory::kGlobalBlock, spec.offset + input};
}

// The byte after a location; a pair may straddle two blocks of the same 32-byte pair.
Location next(Location at)
{
    // Lets the low byte of a seven-bit pair continue at byte 0 of the following block when the
    // high byte is the last byte of its block.
    return at.byte + 1 < CSimulatedMemory::kBlockSize ? Location{at.block, at.byte + 1}
                                                      : Location{at.block + 1, 0};
}

// Global fields other than input gain accept any output and band, since locate ignores both for
// them. Channel fields check only the output.
bool isValidTarget(CSimulatedMemory::Field field, int output, int band)
{
    const FieldSpec& spec = kFieldSpecs[field];
    if (spec.area == AREA_GLOBAL)
        return field != CSimulatedMemory::FIELD_IN_GAIN || (output >= 0 && output < 2);
    if (output < 0 || output >= CSimulatedMemory::kOutputs)
        return false;
    return spec.area != AREA_EQ || (band >= 0 && band < CSimulatedMemory::kBands);
}

// Example: a high shelf at index 200 moves up to 238, a low shelf at 250 moves down to 238, and
// any other type keeps its index.
int shelfClamped(int type, int index)
{
    if (type == EQ_TYPE_HIGH_SHELF && index < kShelfPivotIndex)
        return kShelfPivotIndex;
    if (type == EQ_TYPE_LOW_SHELF && index > kShelfPivotIndex)
        return kShelfPivotIndex;
    return index;
}

} // namespace

CSimulatedMemory::CSimulatedMemory()
{
    // Every program starts with its defaults, so reads never see uninitialised data.
    reset();
}

void CSimulatedMemory::reset()
{
    for (int p = 0; p < kPrograms; ++p)
        setDefaults(p);
}

// Zeroes every block first, so bytes that no field covers read as 0.
void CSimulatedMemory::setDefaults(int program)
{
    Program& blocks = m_programs[program];
    for (Block& b : blocks)
        b.fill(0);
    for (int output = 0; output < kOutputs; ++output)
    {
        // The loop walks every Field value from output gain to mute, so those enum values must
        // stay contiguous and in that order.
        for (int f = FIELD_OUT_GAIN; f <= FIELD_OUT_MUTE; ++f)
            setField(program, Field(f), output, 0, kFieldSpecs[f].defaultValue);
        for (int band = 0; band < kBands; ++band)
            for (int f = FIELD_EQ_FREQ; f <= FIELD_EQ_BYPASS; ++f)
                setField(program, Field(f), output, band, kFieldSpecs[f].defaultValue);
        // Replaces the table's default source with the per-output power-on routing.
        setField(program, FIELD_OUT_SOURCE, output, 0, kDefaultSources[output]);
    }
    for (int input = 0; input < 2; ++input)
        setField(program, FIELD_IN_GAIN, input, 0, kFieldSpecs[FIELD_IN_GAIN].defaultValue);
    // The name starts as spaces, not zero bytes.
    blocks[kNameBlock].fill(' ');
    // Only the working program begins marked valid; every stored slot starts empty.
    blocks[kGlobalBlock][4] = program == 0 ? kValidMark : 0;
}

// An out-of-range program or block yields an all-zero block, which looks the same as a zeroed
// block.
CSimulatedMemory::Block CSimulatedMemory::block(int program, int block) const
{
    if (!isProgram(program) || block < 0 || block >= kBlocks)
        return Block{};
    return m_programs[program][block];
}

bool CSimulatedMemory::setBlock(int program, int block, const Block& bytes)
{
    if (!isProgram(program) || block < 0 || block >= kBlocks)
        return false;
    m_programs[program][block] = bytes;
    return true;
}

// An invalid program number falls back to the working program rather than failing.
const CSimulatedMemory::Program& CSimulatedMemory::program(int program) const
{
    return m_programs[isProgram(program) ? program : 0];
}

bool CSimulatedMemory::setProgram(int program, const Program& blocks)
{
    if (!isProgram(program))
        return false;
    m_programs[program] = blocks;
    return true;
}

bool CSimulatedMemory::isValid(int program) const
{
    return isProgram(program) && m_programs[program][kGlobalBlock][4] == kValidMark;
}

// Copies the whole working program, then writes the name and the valid mark. name must point to at
// least kNameLength bytes.
bool CSimulatedMemory::store(int program, const std::uint8_t* name)
{
    if (!isProgram(program))
        return false;
    m_programs[program] = m_programs[0];
    std::memcpy(m_programs[program][kNameBlock].data(), name, kNameLength);
    m_programs[program][kGlobalBlock][4] = kValidMark;
    return true;
}

// Brings the slot's name block into the working program along with every setting.
bool CSimulatedMemory::recall(int program)
{
    if (!isProgram(program))
        return false;
    m_programs[0] = m_programs[program];
    // The working program always holds a program, even after recalling an empty slot.
    m_programs[0][kGlobalBlock][4] = kValidMark;
    return true;
}

// Only clears the mark. The settings and name stay in place, so block reads still return them.
bool CSimulatedMemory::remove(int program)
{
    if (!isProgram(program))
        return false;
    m_programs[program][kGlobalBlock][4] = 0;
    return true;
}

bool CSimulatedMemory::setName(int program, const std::uint8_t* name)
{
    if (!isProgram(program))
        return false;
    std::memcpy(m_programs[program][kNameBlock].data(), name, kNameLength);
    return true;
}

// Any invalid argument gives 0, the same result as a stored zero. Pairs are read high byte first
// from at and low byte from next(at).
int CSimulatedMemory::field(int program, Field field, int output, int band) const
{
    if (!isProgram(program) || field < 0 || field >= FIELD_COUNT || !isValidTarget(field, output, band))
        return 0;
    const FieldSpec& spec = kFieldSpecs[field];
    const Location at = locate(field, output, band);
    const std::uint8_t byte = m_programs[program][at.block][at.byte];
    switch (spec.width)
    {
    case WIDTH_BYTE:
        return byte;
    case WIDTH_PAIR:
    {
        const Location low = next(at);
        return fromSevenBitPair(byte, m_programs[program][low.block][low.byte]);
    }
    case WIDTH_LOW_NIBBLE:
        return byte & 0x0F;
    case WIDTH_HIGH_NIBBLE:
        return byte >> 4;
    }
    return 0;
}

void CSimulatedMemory::setField(int program, Field field, int output, int band, int value)
{
    if (!isProgram(program) || field < 0 || field >= FIELD_COUNT || !isValidTarget(field, output, band))
        return;
    const FieldSpec& spec = kFieldSpecs[field];
    const Location at = locate(field, output, band);
    std::uint8_t& byte = m_programs[program][at.block][at.byte];
    switch (spec.width)
    {
    case WIDTH_BYTE:
        // Keeps seven bits only, so an unclamped 200 would be stored as 72. storeClamped limits
        // values before they get here.
        byte = std::uint8_t(value & 0x7F);
        break;
    case WIDTH_PAIR:
    {
        const Location low = next(at);
        byte = sevenBitHigh(value);
        m_programs[program][low.block][low.byte] = sevenBitLow(value);
        break;
    }
    case WIDTH_LOW_NIBBLE:
        byte = std::uint8_t((byte & 0xF0) | (value & 0x0F));
        break;
    case WIDTH_HIGH_NIBBLE:
        // Only three bits reach the high nibble, so bit 7 stays clear. Example: bypass 1 on a byte
        // holding type 3 gives 0x13.
        byte = std::uint8_t((byte & 0x0F) | ((value & 0x07) << 4));
        break;
    }
}

// Returns -1 when the output is out of range, the outputs are unlinked, or the layout is neither 0
// nor 1. Example: layout 1, output 0 gives 3; layout 0, output 4 gives -1.
int CSimulatedMemory::pairedOutput(int output) const
{
    if (output < 0 || output >= kOutputs || field(0, FIELD_OUTPUT_LINK) == 0)
        return -1;
    const int layout = field(0, FIELD_LAYOUT);
    return layout == 0 || layout == 1 ? kPartners[layout][output] : -1;
}

bool CSimulatedMemory::isParameterCommand(int cmd)
{
    return cmd == CMD_INPUT_LINK || cmd == CMD_IN_GAIN || cmd == CMD_EQ_POINT || findCommand(cmd) != nullptr;
}

// Stores a value for the named output after the device's clamps: the field's range, the
// filter order (high-pass never above low-pass) and the shelf rule of the band's type.
void CSimulatedMemory::storeClamped(Field field, int output, int band, int value)
{
    // Only the working program is changed. The filter rule uses the output's current opposite
    // filter. Example: a high-pass index of 300 with the low-pass at 250 is stored as 250.
    int stored = clampCode(value, kFieldSpecs[field].max);
    if (field == FIELD_HPF_FREQ)
        stored = std::min(stored, this->field(0, FIELD_LPF_FREQ, output));
    else if (field == FIELD_LPF_FREQ)
        stored = std::max(stored, this->field(0, FIELD_HPF_FREQ, output));
    else if (field == FIELD_EQ_FREQ)
        stored = shelfClamped(this->field(0, FIELD_EQ_TYPE, output, band), stored);
    setField(0, field, output, band, stored);
}

void CSimulatedMemory::applyShelfClamp(int output, int band)
{
    const int type = field(0, FIELD_EQ_TYPE, output, band);
    setField(0, FIELD_EQ_FREQ, output, band, shelfClamped(type, field(0, FIELD_EQ_FREQ, output, band)));
}

void CSimulatedMemory::setEqType(int output, int band, int type)
{
    // The type is written before the clamp, so applyShelfClamp checks the frequency against the
    // new type.
    setField(0, FIELD_EQ_TYPE, output, band, clampCode(type, kEqTypeMax));
    applyShelfClamp(output, band);
}

bool CSimulatedMemory::applyParameter(int cmd, const std::uint8_t* data, int length)
{
    // The return value means data long enough to handle. Out-of-range targets still return true
    // and change nothing; only short data returns false.
    if (cmd == CMD_INPUT_LINK)
    {
        if (length < 1)
            return false;
        // Switching the link either way copies input A's gain into input B.
        setField(0, FIELD_INPUT_LINK, 0, 0, data[0] > 0 ? 1 : 0);
        // Happens whatever the new link state is.
        setField(0, FIELD_IN_GAIN, 1, 0, field(0, FIELD_IN_GAIN, 0));
        return true;
    }
    if (cmd == CMD_IN_GAIN)
    {
        if (length < 2)
            return false;
        const int input = data[0];
        // Input numbers above 1 are accepted but ignored.
        if (input > 1)
            return true;
        const int gain = clampCode(data[1], kGainCodeMax);
        setField(0, FIELD_IN_GAIN, input, 0, gain);
        // While the inputs are linked, both take the same gain. Example: input 1 set to 40 also
        // sets input 0 to 40.
        if (field(0, FIELD_INPUT_LINK) != 0)
            setField(0, FIELD_IN_GAIN, 1 - input, 0, gain);
        return true;
    }
    if (cmd == CMD_EQ_POINT)
    {
        // The data are output, band, a frequency pair and a gain pair.
        if (length < 6)
            return false;
        const int output = data[0];
        const int band = data[1];
        if (output >= kOutputs || band >= kBands)
            return true;
        // The frequency clamp uses the band's current type, and the gain is clamped only to its
        // range.
        storeClamped(FIELD_EQ_FREQ, output, band, fromSevenBitPair(data[2], data[3]));
        storeClamped(FIELD_EQ_GAIN, output, band, fromSevenBitPair(data[4], data[5]));
        // EQ point is always mirrored when the outputs are linked. The partner takes the stored,
        // already clamped values without a second clamp.
        const int partner = pairedOutput(output);
        if (partner >= 0)
        {
            setField(0, FIELD_EQ_FREQ, partner, band, field(0, FIELD_EQ_FREQ, output, band));
            setField(0, FIELD_EQ_GAIN, partner, band, field(0, FIELD_EQ_GAIN, output, band));
        }
        return true;
    }

    const ParameterCommand* command = findCommand(cmd);
    if (!command)
        return false;
    const FieldSpec& spec = kFieldSpecs[command->field];
    const bool hasBand = spec.area == AREA_EQ;
    // Example: EQ gain needs output, band and a pair, which is 4 bytes; output mute needs 2 bytes.
    const int valueBytes = spec.width == WIDTH_PAIR ? 2 : 1;
    if (length < 1 + (hasBand ? 1 : 0) + valueBytes)
        return false;
    const int output = data[0];
    const int band = hasBand ? data[1] : 0;
    const std::uint8_t* valueData = data + (hasBand ? 2 : 1);
    // The value is decoded before the target check, so the length rule holds even for out-of-range
    // outputs.
    const int value = valueBytes == 2 ? fromSevenBitPair(valueData[0], valueData[1]) : valueData[0];
    if (output >= kOutputs || band >= kBands)
        return true;

    const int partner = command->mirrored ? pairedOutput(output) : -1;
    if (command->field == FIELD_EQ_TYPE)
    {
        // The partner's band takes the same type, clamped against its own frequency.
        setEqType(output, band, value);
        if (partner >= 0)
            setEqType(partner, band, value);
        return true;
    }
    storeClamped(command->field, output, band, value);
    if (partner >= 0)
        setField(0, command->field, partner, band, field(0, command->field, output, band));
    return true;
}
