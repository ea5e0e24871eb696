#include "device/CObserverList.h"

#include "device/IDISPWIDGET.h"

#include <QMutexLocker>
#include <algorithm>

void CObserverList::add(IDISPWIDGET* observer)
{
    if (!observer)
        return;
    QMutexLocker lock(&m_mutex);
    m_observers.push_back(observer);
}

void CObserverList::remove(IDISPWIDGET* observer)
{
    QMutexLocker lock(&m_mutex);
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

int CObserverList::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_observers.size());
}

// True while the list still holds at least `occurrence + 1` entries equal to the observer,
// so that an observer listed twice and removed during the walk is not called a second time.
bool CObserverList::stillListed(IDISPWIDGET* observer, std::size_t occurrence) const
{
    QMutexLocker lock(&m_mutex);
    return std::size_t(std::count(m_observers.begin(), m_observers.end(), observer)) > occurrence;
}

// Walks a snapshot so that observers may change the list while they are called; the lock is
// not held across a call, so an observer may broadcast again from inside its handler.
template <typename Call> void CObserverList::broadcast(Call call)
{
    std::vector<IDISPWIDGET*> snapshot;
    {
        QMutexLocker lock(&m_mutex);
        snapshot = m_observers;
    }
    for (std::size_t i = 0; i < snapshot.size(); ++i)
    {
        IDISPWIDGET* observer = snapshot[i];
        const std::size_t occurrence = std::size_t(std::count(snapshot.begin(), snapshot.begin() + i, observer));
        if (stillListed(observer, occurrence))
            call(observer);
    }
}

void CObserverList::refresh(int cmd, int arg1, int arg2)
{
    broadcast([=](IDISPWIDGET* o) { o->refresh(cmd, arg1, arg2); });
}

void CObserverList::timeOut()
{
    broadcast([](IDISPWIDGET* o) { o->timeOut(); });
}

void CObserverList::enableInput(bool enable)
{
    broadcast([=](IDISPWIDGET* o) { o->enableInput(enable); });
}
