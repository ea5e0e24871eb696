#pragma once

#include <QString>

#include <thread>

// Another program's writer on a FIFO: a thread of its own waits in open(fifo, O_WRONLY) until
// a reader opens the FIFO. Whether that open still waits is told without timing: the thread
// sleeps inside the open only until a reader comes, a reader's open wakes it before that open
// returns, and once woken it never sleeps inside that open again.
class BlockedFifoWriter
{
public:
    // Starts the writer and waits until its open sleeps (isWaiting), for a generous while at
    // most.
    explicit BlockedFifoWriter(const QString& fifo);
    // Lets the writer go as letGo does and joins it.
    ~BlockedFifoWriter();
    BlockedFifoWriter(const BlockedFifoWriter&) = delete;
    BlockedFifoWriter& operator=(const BlockedFifoWriter&) = delete;

    // True while the writer's open sleeps waiting for a reader.
    bool isWaiting() const;
    // Opens the FIFO for reading without waiting, as the writer's partner would, and closes it
    // again; true when the writer's open has returned (waiting a generous while for it). The
    // FIFO is reached even when its name was given to another file since the writer started.
    bool letGo();

private:
    int m_fifo = -1;             // the FIFO itself, held without opening it (O_PATH)
    int m_reports[2] = {-1, -1}; // the writer puts one byte here when its open returned
    long m_tid = 0;
    bool m_letGo = false;
    bool m_opened = false;
    std::thread m_thread;
};
