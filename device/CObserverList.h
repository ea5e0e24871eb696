#pragma once

#include <QMutex>
#include <vector>

class IDISPWIDGET;

// The ordered list of a device's observers and its three broadcasts. Entries are not owned
// and not deduplicated: an observer added twice is called twice. An observer may add or
// remove itself or another one while it is being called; one that has been removed is never
// called again, not even by the broadcast that is running.
class CObserverList
{
public:
    void add(IDISPWIDGET* observer);
    void remove(IDISPWIDGET* observer);
    int count() const;

    void refresh(int cmd, int arg1, int arg2);
    void timeOut();
    void enableInput(bool enable);

private:
    template <typename Call> void broadcast(Call call);
    bool stillListed(IDISPWIDGET* observer, std::size_t occurrence) const;

    mutable QMutex m_mutex;
    std::vector<IDISPWIDGET*> m_observers;
};
