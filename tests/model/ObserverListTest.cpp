/*
 * Checks how CObserverList passes refresh, timeOut and enableInput on to IDISPWIDGET observers.
 * Covered cases are call order, null and duplicate entries, unknown removals, and lists changed by
 * an observer mid-broadcast. RecordingObserver writes each call into one shared log, so one vector
 * comparison shows both which observers ran and in what order.
 */
#include "device/CObserverList.h"
#include "device/IDISPWIDGET.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records every call as text into a log shared by all observers of a test.
struct RecordingObserver : IDISPWIDGET
{
    // Holds the log by reference, so the vector must outlive the observer; every test declares the
    // log first.
    RecordingObserver(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    void refresh(int cmd, int a1, int a2) override
    {
        m_log.push_back(m_name + ":" + std::to_string(cmd) + "," + std::to_string(a1) + "," + std::to_string(a2));
        // The hook runs after the call is logged, so the log shows the call that triggered the
        // change to the list.
        if (onRefresh)
            onRefresh();
    }
    void timeOut() override { m_log.push_back(m_name + ":tick"); }
    std::string m_name;
    std::vector<std::string>& m_log;
    std::function<void()> onRefresh;
};

// Keeps the default enableInput, which must do nothing.
struct PlainObserver : IDISPWIDGET
{
    void refresh(int, int, int) override {}
    void timeOut() override {}
};

} // namespace

TEST(ObserverList, CallsInOrderOfAdditionAndIgnoresNull)
{
    std::vector<std::string> log;
    RecordingObserver a("a", log), b("b", log);
    CObserverList list;
    // A null entry is skipped, not called: the expected log holds only a and b.
    list.add(nullptr);
    list.add(&a);
    list.add(&b);
    list.refresh(8, 2, 0);
    list.timeOut();
    EXPECT_EQ(log, (std::vector<std::string>{"a:8,2,0", "b:8,2,0", "a:tick", "b:tick"}));
}

TEST(ObserverList, DuplicateIsCalledTwiceAndRemovedTogether)
{
    std::vector<std::string> log;
    RecordingObserver a("a", log);
    CObserverList list;
    list.add(&a);
    // The same pointer added twice is called twice per refresh, and one remove drops both entries,
    // so count falls from 2 to 0.
    list.add(&a);
    list.refresh(1, 0, 0);
    EXPECT_EQ(log.size(), 2u);
    list.remove(&a);
    EXPECT_EQ(list.count(), 0);
    list.refresh(1, 0, 0);
    EXPECT_EQ(log.size(), 2u);
}

TEST(ObserverList, RemovingUnknownObserverOrEmptyBroadcastDoesNothing)
{
    std::vector<std::string> log;
    RecordingObserver a("a", log), b("b", log);
    PlainObserver plain;
    CObserverList list;
    list.refresh(1, 0, 0);
    list.add(&a);
    list.remove(&b);
    list.add(&plain);
    // Count 2 is a and plain; removing b, never added, changed nothing.
    list.enableInput(false);
    EXPECT_EQ(list.count(), 2);
    EXPECT_TRUE(log.empty());
}

TEST(ObserverList, ObserverMayRemoveItselfOrAnotherDuringBroadcast)
{
    std::vector<std::string> log;
    RecordingObserver a("a", log), b("b", log), c("c", log);
    CObserverList list;
    list.add(&a);
    list.add(&b);
    list.add(&c);
    a.onRefresh = [&] { list.remove(&a); list.remove(&b); };
    list.refresh(7, 0, 0);
    // b was removed before its turn and is not called; c still is.
    EXPECT_EQ(log, (std::vector<std::string>{"a:7,0,0", "c:7,0,0"}));
    log.clear();
    list.refresh(7, 1, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"c:7,1,0"}));
}

TEST(ObserverList, ObserverAddedDuringBroadcastWaitsForTheNext)
{
    std::vector<std::string> log;
    RecordingObserver a("a", log), b("b", log);
    CObserverList list;
    list.add(&a);
    // Clearing the hook stops b from being added again on the next broadcast, which would make it
    // a duplicate; that broadcast calls a and b, so the log grows from 1 to 3.
    a.onRefresh = [&] { list.add(&b); a.onRefresh = nullptr; };
    list.refresh(4, 0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a:4,0,0"}));
    list.refresh(4, 0, 0);
    EXPECT_EQ(log.size(), 3u);
}
