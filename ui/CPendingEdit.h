#pragma once

#include <cstdint>
#include <functional>

// An edit of a continuous control waiting for the tick: the number of control changes not
// yet worked off, the code last reported and the output (or input) it was made on. The tick
// sends the code only for that output and only when it differs from the device's value.
// GUI thread only.
class CPendingEdit
{
public:
    // Forgets every change: no count, the given value.
    void reset(int value, int output);
    // A control reported a value the user gave it.
    void record(int value, int output);
    // A control reported a value a reload from the device put into it: counted like a change
    // (the tick finds the device's value and sends nothing), but it is no move of the user's,
    // so it does not make this edit later than another.
    void recordReload(int value, int output);
    // The controls were loaded from the device: the device's own value becomes the pending
    // one, so a control that could not show it (a code outside its range) sends nothing.
    void settle(int deviceValue, int output);
    // One tick for the given output: while the count is above 0, sends the pending value
    // when it differs from get(), takes get() back as the pending value and counts down.
    // An edit made on another output is dropped.
    void flush(int output, const std::function<int()>& get, const std::function<void(int)>& set);

    // True when the next flush for the output would send: a change is counted, it was made on
    // that output and its value is not the device's.
    bool willSend(int output, int deviceValue) const;
    // True when the user's last move of this control was made after the other's (moves of any
    // control, in the order the controls reported them; reloads do not count).
    bool isLaterThan(const CPendingEdit& other) const { return m_order > other.m_order; }

    int count() const { return m_count; }
    int value() const { return m_value; }
    int output() const { return m_output; }

private:
    int m_count = 0;
    int m_value = 0;
    int m_output = 0;
    std::uint64_t m_order = 0;
};
