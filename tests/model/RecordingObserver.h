#pragma once

#include "device/IDISPWIDGET.h"

#include <functional>
#include <ostream>
#include <vector>

// One refresh as an observer received it.
struct Refresh
{
    int cmd;
    int arg1;
    int arg2;
    bool operator==(const Refresh& other) const
    {
        return cmd == other.cmd && arg1 == other.arg1 && arg2 == other.arg2;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Refresh& r)
{
    return out << "(" << r.cmd << ", " << r.arg1 << ", " << r.arg2 << ")";
}

// Records every refresh and counts ticks and input switches; onRefresh runs inside the
// broadcast, so a test can look at the device at the moment observers are told.
struct RecordingObserver : IDISPWIDGET
{
    void refresh(int cmd, int arg1, int arg2) override
    {
        refreshes.push_back({cmd, arg1, arg2});
        if (onRefresh)
            onRefresh(refreshes.back());
    }
    void timeOut() override { ++ticks; }
    void enableInput(bool enable) override { inputs.push_back(enable); }
    void clear()
    {
        refreshes.clear();
        inputs.clear();
        ticks = 0;
    }

    std::vector<Refresh> refreshes;
    std::vector<bool> inputs;
    int ticks = 0;
    std::function<void(const Refresh&)> onRefresh;
};
