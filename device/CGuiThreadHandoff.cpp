#include "device/CGuiThreadHandoff.h"

#include <QMetaObject>

CGuiThreadHandoff::CGuiThreadHandoff(QObject* parent) : QObject(parent)
{
}

CGuiThreadHandoff::~CGuiThreadHandoff()
{
    std::deque<Item> left;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        left.swap(m_items);
    }
    for (Item& item : left)
    {
        if (item.discard)
            item.discard();
    }
}

// One queued call per item: each call runs the oldest item, so the order of posting holds
// even when the calls and the items were queued from different threads.
void CGuiThreadHandoff::post(std::function<void()> work, std::function<void()> discard)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(Item{std::move(work), std::move(discard)});
    }
    QMetaObject::invokeMethod(this, [this] { runNext(); }, Qt::QueuedConnection);
}

void CGuiThreadHandoff::runNext()
{
    Item item;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_items.empty())
            return;
        item = std::move(m_items.front());
        m_items.pop_front();
    }
    if (item.work)
        item.work();
}
