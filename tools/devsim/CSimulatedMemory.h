#pragma once

#include <array>
#include <cstdint>

// The program memory of the simulated device: the working program (0) and the sixteen stored
// programs (1 to 16), each 26 blocks of 16 bytes in the device's block layout. Parameter
// commands edit the bytes of the working program through the device's own table of field
// offsets, with the same clamps and stereo-partner mirroring as the application's model.
// Not thread-safe: CSimulatedDevice guards it with its own mutex.
class CSimulatedMemory
{
public:
    static constexpr int kPrograms = 17;
    static constexpr int kBlocks = 26;
    static constexpr int kBlockSize = 16;
    static constexpr int kOutputs = 6;
    static constexpr int kBands = 5;
    static constexpr int kNameLength = 16;
    static constexpr int kNameBlock = 24;
    static constexpr int kGlobalBlock = 25;
    static constexpr std::uint8_t kValidMark = 'Z';

    using Block = std::array<std::uint8_t, kBlockSize>;
    using Program = std::array<Block, kBlocks>;

    // One parameter of a program and where it lives.
    enum Field
    {
        FIELD_OUT_GAIN,
        FIELD_OUT_PHASE,
        FIELD_OUT_DELAY,
        FIELD_HPF_FREQ,
        FIELD_HPF_SLOPE,
        FIELD_LPF_FREQ,
        FIELD_LPF_SLOPE,
        FIELD_LIM_THRESHOLD,
        FIELD_LIM_ATTACK,
        FIELD_LIM_HOLD,
        FIELD_LIM_RELEASE,
        FIELD_OUT_NAME,
        FIELD_OUT_SOURCE,
        FIELD_OUT_MUTE,
        FIELD_EQ_FREQ,
        FIELD_EQ_GAIN,
        FIELD_EQ_Q,
        FIELD_EQ_TYPE,
        FIELD_EQ_BYPASS,
        FIELD_IN_GAIN,
        FIELD_OUTPUT_LINK,
        FIELD_LAYOUT,
        FIELD_INPUT_LINK,
        FIELD_COUNT
    };

    // Power-on state: every program holds the default parameters with a blank name; the
    // working program is valid, the stored programs are empty.
    CSimulatedMemory();
    void reset();

    // program 0..16, block 0..25; out-of-range numbers read zeros and write nothing
    // (program() then yields the working program).
    Block block(int program, int block) const;
    bool setBlock(int program, int block, const Block& bytes);
    const Program& program(int program) const;
    bool setProgram(int program, const Program& blocks);

    bool isValid(int program) const;
    // The working program becomes the stored program under the 16-byte name; it is marked valid.
    bool store(int program, const std::uint8_t* name);
    // The program becomes the working program (whatever its valid byte says).
    bool recall(int program);
    // Marks the program empty; its other bytes stay.
    bool remove(int program);
    bool setName(int program, const std::uint8_t* name);

    // Applies parameter command cmd (5 to 25 or 39) with its data bytes to the working
    // program. Returns false when cmd is no parameter command or the data are too short.
    // Numbers of outputs, bands or inputs out of range change nothing.
    bool applyParameter(int cmd, const std::uint8_t* data, int length);

    // A field of a program; output and band are ignored where the field has none, and
    // FIELD_IN_GAIN takes the input (0 A, 1 B) as its output.
    int field(int program, Field field, int output = 0, int band = 0) const;
    void setField(int program, Field field, int output, int band, int value);

    // The stereo partner of an output in the working program's layout, or -1.
    int pairedOutput(int output) const;

    static bool isParameterCommand(int cmd);
    static bool isProgram(int program) { return program >= 0 && program < kPrograms; }

private:
    void setDefaults(int program);
    void storeClamped(Field field, int output, int band, int value);
    void applyShelfClamp(int output, int band);
    void setEqType(int output, int band, int type);

    std::array<Program, kPrograms> m_programs{};
};
