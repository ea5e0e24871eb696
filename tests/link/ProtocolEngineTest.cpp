/*
 * Exercises the CProtocol engine end to end against a ScriptedPort, whose responder answers each
 * complete request frame at once, and a RecordingListener that keeps a copy of every reported
 * record. The fixture sets the shared wait scale to zero so attempts do not sleep, and lets a test
 * mark record ids as silent for a number of requests or for ever. The helpers build single records
 * and chains: a head with command 45 whose tries count serves as the chain's passes, followed by
 * command-27 members. Each test posts records, then compares the listener's trace ("id", "id!" for
 * failed, "h" for a head) and the port's request log with the expected attempts.
 */
#include "RecordingListener.h"
#include "ScriptedPort.h"

#include "device/CProtocol.h"
#include "device/CommandPacket.h"

#include <QTest>
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <string>

namespace {

using Trace = std::vector<std::string>;

// A single record; data byte 0 carries an id that the responder and the trace use.
CommandPacket* single(std::uint8_t id, std::uint8_t tries = 1, std::uint8_t cmd = 8)
{
    // Defaults give one data byte (the id), one try and a 100 ms wait. autoDelete 1 lets a freeing
    // listener delete the record through deleteChain once it has been reported.
    auto* record = new CommandPacket;
    record->cmd = cmd;
    record->address = 1;
    record->length = 1;
    record->data[0] = id;
    record->replyLength = 0;
    record->tries = tries;
    record->waitMs = 100;
    record->autoDelete = 1;
    return record;
}

// The passes argument becomes the head's tries. Members carry autoDelete 0, so a listener frees
// them only with their head, and the trace never marks them as heads.
CommandPacket* chain(std::uint8_t id, std::uint8_t passes, bool restart, const std::vector<std::uint8_t>& memberIds,
                     std::uint8_t memberTries = 1)
{
    CommandPacket* head = single(id, passes, 45);
    head->restartChain = restart ? 1 : 0;
    // link always points at the next field still to be filled: first the head's, then each new
    // member's. Members are therefore appended in memberIds order, and the first one needs no
    // special case.
    CommandPacket** link = &head->next;
    for (std::uint8_t memberId : memberIds)
    {
        CommandPacket* member = single(memberId, memberTries, 27);
        member->autoDelete = 0;
        *link = member;
        link = &member->next;
    }
    return head;
}

// Runs the engine with no real waits on a port that answers every request at once, except
// the ids told to stay silent (a number of times, or for ever).
class ProtocolEngine : public ::testing::Test
{
protected:
    // respond() only counts down positive values, so a negative count leaves the id silent for
    // every request.
    static constexpr int kForever = -1;

    void SetUp() override
    {
        // The wait scale is static and shared by every CProtocol, so TearDown puts it back to 1
        // for later tests.
        CProtocol::setWaitScale(0);
        port.setResponder([this](const Bytes& request) { return respond(request); });
        engine.setSerialPort(&port);
        engine.addListener(&listener);
    }
    void TearDown() override
    {
        CProtocol::setWaitScale(1);
        CProtocol::setWaitEndsOnReply(false);
    }

    void silence(std::uint8_t id, int times = kForever)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_silent[id] = times;
    }

    // Requests written for an id, in order.
    int requestsFor(std::uint8_t id) const
    {
        int count = 0;
        for (const Bytes& request : port.requests())
            count += request.size() > 6 && request[6] == id;
        return count;
    }

    ScriptedPort port;
    RecordingListener listener;
    CProtocol engine; // destroyed first: it joins its worker before port and listener go

private:
    Bytes respond(const Bytes& request)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A request with one data byte is 8 + 1 = 9 bytes, so it passes the size check. Shorter
        // requests are treated as id 0.
        const std::uint8_t id = request.size() > 8 ? request[6] : 0;
        auto it = m_silent.find(id);
        // A count of 3 answers nothing on the next three requests, then reaches 0 and answers from
        // then on. An empty return puts no bytes into the port's input.
        if (it != m_silent.end() && it->second != 0)
        {
            if (it->second > 0)
                --it->second;
            return {};
        }
        // request[4] is the command. The reply echoes it with no data, which satisfies records
        // whose replyLength is 0.
        return replyFrame(request[4]);
    }

    std::mutex m_mutex;
    std::map<std::uint8_t, int> m_silent;
};

} // namespace

TEST_F(ProtocolEngine, ZeroTriesIsReportedAnsweredWithoutWriting)
{
    // Zero tries, with a reply already filled in: the engine must report this record as answered,
    // leaving the reply untouched and writing nothing.
    CommandPacket* record = single(1, 0);
    record->replyLength = 1;
    record->reply[0] = 0xAB;
    engine.postCommand(record);
    ASSERT_TRUE(listener.waitForCount(1));
    const auto reports = listener.reports();
    EXPECT_EQ(reports[0].copy.failed, 0);
    EXPECT_EQ(reports[0].copy.reply[0], 0xAB);
    EXPECT_TRUE(port.written().empty());
}

TEST_F(ProtocolEngine, ChainHeadWithZeroTriesFailsWithoutTouchingItsMembers)
{
    // Each variant gets its own engine and listener, so every trace starts empty. Both share the
    // fixture's port, so the final check covers both runs.
    for (bool restart : {true, false})
    {
        SCOPED_TRACE(restart ? "restart" : "skip");
        RecordingListener own;
        CProtocol local;
        local.setSerialPort(&port);
        local.addListener(&own);
        local.postCommand(chain(40, 0, restart, {41, 42}));
        ASSERT_TRUE(own.waitForCount(1));
        EXPECT_EQ(own.trace(), (Trace{"h40!"}));
    }
    EXPECT_TRUE(port.written().empty());
}

TEST_F(ProtocolEngine, AttemptsStopAtTheFirstAnswer)
{
    struct Case
    {
        const char* name;
        std::uint8_t tries;
        int silentTimes;
        int requests;
        bool failed;
    };
    // With 5 tries and 2 silent requests, requests 1 and 2 go unanswered and request 3 succeeds,
    // so attempts stop at 3.
    const Case cases[] = {
        {"answered at once", 1, 0, 1, false},
        {"answered at the third of five", 5, 2, 3, false},
        {"never answered", 2, kForever, 2, true},
    };
    // The id doubles as a report count: the listener keeps reports across cases, so case n waits
    // for n reports in total.
    std::uint8_t id = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        silence(id, c.silentTimes);
        engine.postCommand(single(id, c.tries));
        ASSERT_TRUE(listener.waitForCount(id));
        EXPECT_EQ(requestsFor(id), c.requests);
        EXPECT_EQ(listener.reports().back().copy.failed, c.failed ? 1 : 0);
        ++id;
    }
}

TEST_F(ProtocolEngine, RestartChainGivesUpAfterItsPasses)
{
    silence(13);
    // Two passes, two tries per member, and 13 never answers. Each pass reports 11 and 12, then 13
    // fails after two requests and the chain starts over. After the second pass the head fails, so
    // 14 and 15 are never sent.
    engine.postCommand(chain(10, 2, true, {11, 12, 13, 14, 15}, 2));
    ASSERT_TRUE(listener.waitForCount(7));
    EXPECT_EQ(listener.trace(), (Trace{"11", "12", "13!", "11", "12", "13!", "h10!"}));
    EXPECT_EQ(requestsFor(13), 4); // two attempts in each of two passes
    EXPECT_EQ(requestsFor(14), 0);
    EXPECT_EQ(requestsFor(15), 0);
}

TEST_F(ProtocolEngine, RestartChainSucceedsOnItsSecondPass)
{
    // 13 misses only its first request. Pass one fails at 13, pass two runs through all members,
    // and the head is answered: nine reports in all.
    silence(13, 1);
    engine.postCommand(chain(10, 2, true, {11, 12, 13, 14, 15}));
    ASSERT_TRUE(listener.waitForCount(9));
    EXPECT_EQ(listener.trace(), (Trace{"11", "12", "13!", "11", "12", "13", "14", "15", "h10"}));
}

TEST_F(ProtocolEngine, SkipChainReportsEveryMemberOnceAndSucceeds)
{
    for (std::uint8_t id : {11, 12, 13})
        silence(id);
    // Without restart, each member fails after its two tries and the chain moves on. The head is
    // still answered. Three members times two tries gives all six requests, so the head writes
    // none of its own.
    engine.postCommand(chain(10, 1, false, {11, 12, 13}, 2));
    ASSERT_TRUE(listener.waitForCount(4));
    EXPECT_EQ(listener.trace(), (Trace{"11!", "12!", "13!", "h10"}));
    EXPECT_EQ(port.requests().size(), 6u);
}

TEST_F(ProtocolEngine, RunsRecordsInPostingOrderWithAChainBetweenSingles)
{
    engine.postCommand(single(1));
    engine.postCommand(chain(40, 1, true, {41, 42}));
    engine.postCommand(single(2));
    ASSERT_TRUE(listener.waitForCount(5));
    EXPECT_EQ(listener.trace(), (Trace{"1", "41", "42", "h40", "2"}));
}

TEST_F(ProtocolEngine, AClosedOrMissingPortFailsEveryAttemptAtOnce)
{
    // The wait would last for weeks: the test only ends because no attempt sleeps.
    CProtocol::setWaitScale(1);
    port.close();
    CommandPacket* record = single(1, 5);
    record->waitMs = INT_MAX;
    engine.postCommand(record);
    ASSERT_TRUE(listener.waitForCount(1));

    RecordingListener own;
    CProtocol portless;
    portless.addListener(&own);
    CommandPacket* other = single(2, 5);
    other->waitMs = INT_MAX;
    portless.postCommand(other);
    ASSERT_TRUE(own.waitForCount(1));

    EXPECT_EQ(listener.reports()[0].copy.failed, 1);
    EXPECT_EQ(own.reports()[0].copy.failed, 1);
    EXPECT_TRUE(port.written().empty());
}

TEST_F(ProtocolEngine, ARecordWithAHighDataByteFailsWithoutWriting)
{
    // Even with three tries, a record whose second data byte is 0x80 fails and puts no byte on the
    // port.
    CommandPacket* record = single(1, 3);
    record->length = 2;
    record->data[1] = 0x80;
    engine.postCommand(record);
    ASSERT_TRUE(listener.waitForCount(1));
    EXPECT_EQ(listener.reports()[0].copy.failed, 1);
    EXPECT_TRUE(port.written().empty());
}

TEST_F(ProtocolEngine, WaitScaleZeroSkipsEvenTheLongestWait)
{
    CommandPacket* record = single(1);
    record->waitMs = INT_MAX;
    engine.postCommand(record);
    ASSERT_TRUE(listener.waitForCount(1));
    EXPECT_EQ(listener.reports()[0].copy.failed, 0);
}

// The tests' wait mode: a complete reply ends the wait (a day-long wait does not hold up an
// answered record), while a missing reply still costs its try and the tries run as always.
TEST_F(ProtocolEngine, WaitEndingAtTheReplyKeepsEveryTry)
{
    // TearDown resets both static settings.
    CProtocol::setWaitScale(1);
    CProtocol::setWaitEndsOnReply(true);
    struct Case
    {
        const char* name;
        std::uint8_t tries;
        int silentTimes;
        int waitMs;
        int requests;
        bool failed;
    };
    const Case cases[] = {
        {"answered within a day-long wait", 1, 0, 24 * 3600 * 1000, 1, false},
        {"answered at the second try", 3, 1, 100, 2, false},
        {"never answered", 2, kForever, 100, 2, true},
    };
    std::uint8_t id = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        silence(id, c.silentTimes);
        CommandPacket* record = single(id, c.tries);
        record->waitMs = c.waitMs;
        engine.postCommand(record);
        ASSERT_TRUE(listener.waitForCount(id));
        EXPECT_EQ(requestsFor(id), c.requests);
        EXPECT_EQ(listener.reports().back().copy.failed, c.failed ? 1 : 0);
        ++id;
    }
}

TEST_F(ProtocolEngine, LeftoverBytesAfterAReplyAreDrained)
{
    // The device answers command 8 and, unasked, command 9; the drain after the first read
    // discards the second frame, so the silent command 9 that follows is not answered by it.
    port.setResponder([](const Bytes& request) {
        if (request[4] != 8)
            return Bytes();
        Bytes both = replyFrame(8);
        const Bytes stray = replyFrame(9);
        both.insert(both.end(), stray.begin(), stray.end());
        return both;
    });
    // Command 9 gets no answer from this responder, so only the stray frame could satisfy it.
    engine.postCommand(single(1, 1, 8));
    engine.postCommand(single(2, 1, 9));
    ASSERT_TRUE(listener.waitForCount(2));
    EXPECT_EQ(listener.trace(), (Trace{"1", "2!"}));
}

TEST_F(ProtocolEngine, ABlockReadTakesOnlyTheReplyForItsBlock)
{
    int answers = 0;
    port.setResponder([&answers](const Bytes& request) {
        // Echoes the requested id and block (data bytes 0 and 1) plus 16 filler bytes, 18 in all,
        // matching replyLength. The first answer names block 11 instead of 12, so the engine must
        // discard it and ask again. That gives two requests, and the kept reply names block 12.
        Bytes data{request[6], std::uint8_t(answers++ == 0 ? request[7] - 1 : request[7])};
        data.insert(data.end(), 16, 0x33);
        return replyFrame(27, data);
    });
    CommandPacket* record = single(5, 5, 27);
    record->length = 2;
    record->data[1] = 12;
    record->replyLength = 18;
    engine.postCommand(record);
    ASSERT_TRUE(listener.waitForCount(1));
    const CommandPacket done = listener.reports()[0].copy;
    EXPECT_EQ(done.failed, 0);
    EXPECT_EQ(port.requests().size(), 2u);
    EXPECT_EQ(done.reply[0], 5);
    EXPECT_EQ(done.reply[1], 12);
}

TEST_F(ProtocolEngine, ARecordPostedAsTheWorkerEndsIsStillExecuted)
{
    // The listener runs as the worker's last act before it finds the queue empty; each post
    // here races that ending.
    constexpr int kRounds = 500;
    for (int round = 0; round < kRounds; ++round)
    {
        // Ids wrap at 100; the report count grows by one per round.
        engine.postCommand(single(std::uint8_t(round % 100)));
        ASSERT_TRUE(listener.waitForCount(std::size_t(round + 1))) << "record " << round << " stranded";
    }
}

TEST_F(ProtocolEngine, ARecordPostedByAListenerOnTheWorkerIsExecuted)
{
    // The hook runs on the worker inside onProtocolEvent, before the report is stored. Each record
    // posts the next id until 5, so the chain of posts stops after five records.
    listener.setHook([this](CommandPacket* record) {
        if (record->data[0] < 5)
            engine.postCommand(single(std::uint8_t(record->data[0] + 1)));
    });
    engine.postCommand(single(1));
    ASSERT_TRUE(listener.waitForCount(5));
    EXPECT_EQ(listener.trace(), (Trace{"1", "2", "3", "4", "5"}));
}

TEST(ProtocolListeners, TheSameListenerAddedTwiceIsToldTwiceAndRemovedTogether)
{
    // Without the fixture the wait scale is set here, and reset at the end.
    CProtocol::setWaitScale(0);
    ScriptedPort port([](const Bytes& request) { return replyFrame(request[4]); });
    // These listeners do not free records, so the double report of one record cannot free it
    // twice. The unique_ptrs below own both records.
    RecordingListener twice(false);
    RecordingListener once(false);
    CProtocol engine;
    engine.setSerialPort(&port);
    engine.addListener(&twice);
    engine.addListener(&once);
    engine.addListener(&twice);

    std::unique_ptr<CommandPacket> first(single(1));
    engine.postCommand(first.get());
    ASSERT_TRUE(once.waitForCount(1));
    // Being added twice, this listener gets two reports for record 1.
    ASSERT_TRUE(twice.waitForCount(2));

    // One removal drops both registrations, so record 2 reaches only the other listener.
    engine.removeListener(&twice);
    std::unique_ptr<CommandPacket> second(single(2));
    engine.postCommand(second.get());
    ASSERT_TRUE(once.waitForCount(2));
    EXPECT_EQ(twice.trace(), (Trace{"1", "1"}));
    EXPECT_EQ(once.trace(), (Trace{"1", "2"}));
    CProtocol::setWaitScale(1);
}

TEST(ProtocolTeardown, DestroyingAnEngineEndsItsWaitAndFreesWhatIsQueued)
{
    // A silent port and a wait of weeks: the test only ends because destruction cuts the
    // wait short. Nothing is reported; queued records and the running one are freed (the
    // address-sanitizer build checks that nothing leaks).
    ScriptedPort port;
    RecordingListener listener;
    auto engine = std::make_unique<CProtocol>();
    engine->setSerialPort(&port);
    engine->addListener(&listener);
    CommandPacket* running = single(1, 3);
    running->waitMs = INT_MAX;
    engine->postCommand(running);
    engine->postCommand(single(2));
    engine->postCommand(chain(40, 2, true, {41, 42, 43}));
    // Waits until the first request has been written, so record 1 is inside its INT_MAX wait when
    // the engine is destroyed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !port.requests().empty(); }, 60000));
    engine.reset();
    EXPECT_TRUE(listener.reports().empty());
    // Only that single request was ever written, so neither the rest of its tries nor the queued
    // records ran.
    EXPECT_EQ(port.requests().size(), 1u);
}

TEST(ProtocolTeardown, DestroyingAnEngineInTheMiddleOfItsWorkIsSafe)
{
    // Destruction lands at any point of the work: between records, inside a chain, while a
    // listener runs. The sanitizer builds check for races, double frees and leaks.
    CProtocol::setWaitScale(0);
    ScriptedPort port([](const Bytes& request) { return replyFrame(request[4]); });
    for (int round = 0; round < 200; ++round)
    {
        RecordingListener listener;
        auto engine = std::make_unique<CProtocol>();
        engine->setSerialPort(&port);
        engine->addListener(&listener);
        for (std::uint8_t id = 1; id <= 5; ++id)
        {
            engine->postCommand(single(id));
            engine->postCommand(chain(std::uint8_t(40 + id), 1, true, {50, 51, 52}));
        }
        // Odd rounds first let up to 19 records be reported, even rounds destroy at once. The
        // wait's result is ignored, so destruction lands at varying points of the work.
        if (round % 2)
            listener.waitForCount(std::size_t(round % 20));
        engine.reset();
    }
    CProtocol::setWaitScale(1);
}
