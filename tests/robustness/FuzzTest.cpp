// Bounded fuzz runs: a fixed seed and a fixed number of generated inputs, so every run checks
// the same inputs and a failure names the one that broke a rule.
#include "ProgramFileFuzz.h"
#include "ReplyParserFuzz.h"

#include "device/CommandPacket.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr std::uint32_t kSeed = 20240611;
constexpr int kParserInputs = 100000;
constexpr int kFileInputs = 2000;

std::string hexOf(const std::vector<std::uint8_t>& bytes, std::size_t limit = 96)
{
    std::string text;
    char buffer[4];
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i)
    {
        std::snprintf(buffer, sizeof buffer, i ? " %02X" : "%02X", bytes[i]);
        text += buffer;
    }
    return bytes.size() > limit ? text + " ..." : text;
}

} // namespace

TEST(ReplyParserFuzz, EveryByteStreamLeavesTheParserSound)
{
    std::mt19937 random(kSeed);
    replyfuzz::Coverage coverage;
    for (int n = 0; n < kParserInputs; ++n)
    {
        const std::vector<std::uint8_t> input = replyfuzz::generate(random);
        const std::string broken = replyfuzz::check(input.data(), input.size(), &coverage);
        ASSERT_EQ(broken, "") << "input " << n << ": " << hexOf(input);
    }
    // The run proves something only if sound replies of every length got through and block
    // replies for other blocks were met and refused.
    for (int length = 0; length <= CommandPacket::kMaxReply; ++length)
        EXPECT_GT(coverage.completedByLength[std::size_t(length)], 0) << "no complete reply of length " << length;
    EXPECT_GT(coverage.blockRepliesRefused, 0);
    std::printf("%d inputs, %d bytes; %d with a complete reply; %d block replies for another block refused\n",
                kParserInputs, coverage.bytes, coverage.completed, coverage.blockRepliesRefused);
    EXPECT_GT(coverage.completed, kParserInputs / 4);
    EXPECT_LT(coverage.completed, kParserInputs);
}

// Streams that are pure noise, with start bytes sprinkled in: nothing completes by accident
// unless the noise happens to form a sound frame, and the parser's rules hold throughout.
TEST(ReplyParserFuzz, RandomNoiseNeverBreaksARule)
{
    std::mt19937 random(kSeed + 1);
    for (int n = 0; n < kParserInputs / 4; ++n)
    {
        std::vector<std::uint8_t> input(replyfuzz::kHeaderSize + std::size_t(random() % 256));
        for (std::uint8_t& b : input)
            b = (random() % 8 == 0) ? 0xF7 : std::uint8_t(random());
        input[2] = 1;
        const std::string broken = replyfuzz::check(input.data(), input.size());
        ASSERT_EQ(broken, "") << "input " << n << ": " << hexOf(input);
    }
}

TEST(ProgramFileFuzz, ReadsChangeNothingOrExactlyTheFilesBytes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::mt19937 random(kSeed);
    filefuzz::Coverage coverage;
    for (int n = 0; n < kFileInputs; ++n)
    {
        const std::vector<std::uint8_t> input = filefuzz::generate(random);
        const std::string broken = filefuzz::check(input.data(), input.size(), folder.path(), &coverage);
        ASSERT_EQ(broken, "") << "input " << n << " (" << input.size() - filefuzz::kHeaderSize
                              << " bytes of content): " << hexOf(input);
    }
    std::printf("%d files: %d refused at open, %d reads failed, %d reads succeeded\n", kFileInputs,
                coverage.refusedOpens, coverage.failedReads, coverage.succeededReads);
    EXPECT_GT(coverage.refusedOpens, 0);
    EXPECT_GT(coverage.failedReads, 0);
    EXPECT_GT(coverage.succeededReads, 0);
}
