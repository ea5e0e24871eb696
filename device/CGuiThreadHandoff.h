#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

// Carries work from a protocol worker thread over to the thread this object lives in (the GUI
// thread), in the order it was handed in. A listener of an engine hands each finished record
// over with post(); the work runs later from that thread's event loop. Work still waiting
// when the object is destroyed never runs: its discard function runs instead (in the
// destroying thread), so that a record that was on its way is still freed. Destroy it only
// when no thread posts any more (after the engine whose listener posts here is destroyed).
class CGuiThreadHandoff : public QObject
{
public:
    explicit CGuiThreadHandoff(QObject* parent = nullptr);
    ~CGuiThreadHandoff() override;

    // Any thread. `work` runs in this object's thread; `discard` only if `work` never will.
    void post(std::function<void()> work, std::function<void()> discard = std::function<void()>());

protected:
    bool event(QEvent* event) override;

private:
    struct Item
    {
        std::function<void()> work;
        std::function<void()> discard;
    };

    void runNext();

    std::mutex m_mutex;
    std::deque<Item> m_items;
};
