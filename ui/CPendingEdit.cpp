#include "ui/CPendingEdit.h"

void CPendingEdit::reset(int value, int output)
{
    m_count = 0;
    m_value = value;
    m_output = output;
}

void CPendingEdit::record(int value, int output)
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
        m_value = get();
    }
    --m_count;
}
