/*
 * All pending edits share one move counter, which stamps each user move so two edits can be
 * ordered; reloads leave it alone.
 */
#include "ui/CPendingEdit.h"

namespace {

// The user's moves reported so far by any control; numbers the moves in the order they were made.
std::uint64_t g_changesReported = 0;

} // namespace

void CPendingEdit::reset(int value, int output)
{
    m_count = 0;
    m_value = value;
    m_output = output;
}

void CPendingEdit::record(int value, int output)
{
    recordReload(value, output);
    m_order = ++g_changesReported;
}

void CPendingEdit::recordReload(int value, int output)
{
    ++m_count;
    m_value = value;
    m_output = output;
}

void CPendingEdit::settle(int deviceValue, int output)
{
    m_value = deviceValue;
    m_output = output;
}

void CPendingEdit::flush(int output, const std::function<int()>& get,
                         const std::function<void(int)>& set)
{
    if (m_count <= 0)
        return;
    if (m_output != output)
    {
        m_count = 0;
        return;
    }
    if (get() != m_value)
    {
        set(m_value);
        // Reading the device back after sending makes later ticks compare against the value it
        // actually took.
        m_value = get();
    }
    // One change is worked off per tick, so three reports keep the edit pending for up to three
    // ticks.
    --m_count;
}

bool CPendingEdit::willSend(int output, int deviceValue) const
{
    return m_count > 0 && m_output == output && m_value != deviceValue;
}
