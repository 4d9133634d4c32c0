#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <functional>

// How long a command waits for the catalogue server's answer to one request,
// or for a connection, before it takes the server for lost: short enough that
// a stalled server gives the window back within a few seconds, longer than the
// lock timeout, so that another workstation's lock is still told as a lock.
inline constexpr int Server_Answer_Limit_Ms = 4000;

enum class SocketWait { Ready, TimedOut };

// One wait for the server: from a request to its whole answer, or through
// the steps of a connection, at most `limitMs` (-1: as long as it takes).
class ServerWait {
public:
    explicit ServerWait(int limitMs);

    // Until `socket` can be read (or written too, when `writing`) or the
    // limit passes. Once the wait has taken a while, the work that goes on
    // while the server is waited for runs meanwhile.
    SocketWait For_Socket(int socket, bool writing);

private:
    QDeadlineTimer deadline_;
    QElapsedTimer since_;
};

// Work that goes on, for as long as this object lives, while a command waits
// on the catalogue server: a clock that shows the time. It runs in the middle
// of that command, so it must neither touch the catalogue nor wait itself.
// No other event is handled meanwhile: nothing else can start a command.
class WhileServerWaits {
public:
    explicit WhileServerWaits(std::function<void()> work);
    ~WhileServerWaits();
    WhileServerWaits(const WhileServerWaits&) = delete;
    WhileServerWaits& operator=(const WhileServerWaits&) = delete;

    // Every piece of work, each at most every Period_Ms.
    static void Run_All();
    static constexpr int Period_Ms = 50;

private:
    std::function<void()> work_;
};
