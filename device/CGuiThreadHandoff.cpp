#include "device/CGuiThreadHandoff.h"

#include <QCoreApplication>
#include <QEvent>

// Qt's event queue is not built with the thread sanitizer, so the order it gives between
// posting an event in one thread and handling it in another is invisible to the sanitizer;
// in such builds these calls state that order. Elsewhere they do nothing.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace {

void orderBeforeHandling(void* key)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(key);
#else
    (void)key;
#endif
}

void orderAfterPosting(void* key)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(key);
#else
    (void)key;
#endif
}

QEvent::Type runEventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

} // namespace

CGuiThreadHandoff::CGuiThreadHandoff(QObject* parent) : QObject(parent)
{
}

// Qt deletes the events still queued for this object after this body has run.
CGuiThreadHandoff::~CGuiThreadHandoff()
{
    orderAfterPosting(this);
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

// One posted event per item: each event runs the oldest item, so the order of posting holds
// even when the events and the items were queued from different threads. A plain event
// passes to Qt's queue and is deleted by this object's thread; the posting thread keeps no
// reference to it (a queued functor could have its last reference dropped by the poster,
// after this thread ran it, which the thread sanitizer cannot see as ordered).
void CGuiThreadHandoff::post(std::function<void()> work, std::function<void()> discard)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(Item{std::move(work), std::move(discard)});
    }
    auto* run = new QEvent(runEventType());
    orderBeforeHandling(this);
    QCoreApplication::postEvent(this, run);
}

bool CGuiThreadHandoff::event(QEvent* event)
{
    orderAfterPosting(this);
    if (event->type() != runEventType())
        return QObject::event(event);
    runNext();
    return true;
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
