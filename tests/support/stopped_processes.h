#pragma once

#include <QList>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

class PgServer;

// Processes stopped with SIGSTOP, as a server that stops answering leaves a
// client: continued when the object goes, or by a watchdog after
// `watchdogMs`, so that a program waiting on them without a bound fails its
// test instead of hanging it.
class StoppedProcesses {
public:
    explicit StoppedProcesses(QList<int> pids, int watchdogMs = 60000);
    ~StoppedProcesses();
    StoppedProcesses(const StoppedProcesses&) = delete;
    StoppedProcesses& operator=(const StoppedProcesses&) = delete;

    void Continue();
    // Whether the watchdog had to continue them.
    bool Continued_By_Watchdog() const;

private:
    QList<int> pids_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    bool continued_ = false;
    bool byWatchdog_ = false;
    std::thread watchdog_;
};

// The server processes serving the program's own connections (those named
// "Brindle") to the database of `catalogue`.
QList<int> Brindle_Backends(PgServer& server, const QString& catalogue);

// The server's main process (the postmaster).
int Server_Process(const PgServer& server);
