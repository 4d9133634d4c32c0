#include "support/stopped_processes.h"

#include "support/pg_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>
#include <signal.h>

namespace {

bool Stopped(int pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "T";
}

}  // namespace

StoppedProcesses::StoppedProcesses(QList<int> pids, int watchdogMs) : pids_(std::move(pids))
{
    for (int pid : pids_) {
        EXPECT_EQ(::kill(pid, SIGSTOP), 0) << "cannot stop process " << pid;
        QElapsedTimer waited;
        waited.start();
        while (!Stopped(pid) && waited.elapsed() < 10'000)
            QThread::msleep(5);
        EXPECT_TRUE(Stopped(pid)) << "process " << pid << " did not stop";
    }
    watchdog_ = std::thread([this, watchdogMs] {
        std::unique_lock lock(mutex_);
        if (!done_.wait_for(lock, std::chrono::milliseconds(watchdogMs), [this] { return continued_; })) {
            byWatchdog_ = continued_ = true;
            for (int pid : pids_)
                ::kill(pid, SIGCONT);
        }
    });
}

StoppedProcesses::~StoppedProcesses()
{
    Continue();
    watchdog_.join();
}

void StoppedProcesses::Continue()
{
    std::lock_guard lock(mutex_);
    if (continued_)
        return;
    continued_ = true;
    for (int pid : pids_)
        ::kill(pid, SIGCONT);
    done_.notify_all();
}

bool StoppedProcesses::Continued_By_Watchdog() const
{
    std::lock_guard lock(mutex_);
    return byWatchdog_;
}

QList<int> Brindle_Backends(PgServer& server, const QString& catalogue)
{
    QList<int> pids;
    for (const QString& pid : server.Query_Sql(catalogue, QStringLiteral(
             "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND application_name = 'Brindle'")))
        pids << pid.toInt();
    return pids;
}

int Server_Process(const PgServer& server)
{
    QFile pidFile(server.Folder() + QStringLiteral("/data/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    return pidFile.readLine().trimmed().toInt();
}
