/*
 * Waits on a socket under a deadline while running registered work in slices of Period_Ms. Each
 * WhileServerWaits object stays in a shared registry for as long as it lives. Run_All calls every
 * registered object, and ServerWait::For_Socket calls Run_All between polls.
 */
#include "store/server_wait.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <vector>

namespace {

std::vector<WhileServerWaits*>& Waiting_Work()
{
    static std::vector<WhileServerWaits*> all;
    return all;
}

}  // namespace

WhileServerWaits::WhileServerWaits(std::function<void()> work) : work_(std::move(work))
{
    Waiting_Work().push_back(this);
}

WhileServerWaits::~WhileServerWaits()
{
    std::erase(Waiting_Work(), this);
}

void WhileServerWaits::Run_All()
{
    static QElapsedTimer sinceLast;
    static bool running = false;
    // The flag stops work that itself waits from running the work again, and the timer keeps runs
    // at least Period_Ms apart; the first call always runs.
    if (running || (sinceLast.isValid() && sinceLast.elapsed() < Period_Ms))
        return;
    running = true;
    sinceLast.start();
    // A copy: work may end a registration of its own.
    const std::vector<WhileServerWaits*> all = Waiting_Work();
    // If one piece of work ends another's registration during the loop, the ended one is not
    // called.
    for (WhileServerWaits* each : all)
        if (std::find(Waiting_Work().begin(), Waiting_Work().end(), each) != Waiting_Work().end())
            each->work_();
    running = false;
}

ServerWait::ServerWait(int limitMs)
    : deadline_(limitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(limitMs))
{
    since_.start();
}

SocketWait ServerWait::For_Socket(int socket, bool writing)
{
    pollfd watched{socket, short(POLLIN | (writing ? POLLOUT : 0)), 0};
    for (;;) {
        // A quick answer pays nothing for the work.
        if (since_.elapsed() >= WhileServerWaits::Period_Ms)
            WhileServerWaits::Run_All();
        if (deadline_.hasExpired())
            return SocketWait::TimedOut;
        const qint64 left = deadline_.remainingTime();  // -1: no limit
        // Each poll lasts at most 50 ms, or whatever time is left: with 30 ms left it polls for 30
        // ms.
        const int slice = int(left < 0 ? WhileServerWaits::Period_Ms : std::min<qint64>(left, WhileServerWaits::Period_Ms));
        const int ready = ::poll(&watched, 1, slice);
        // An error of the socket itself is libpq's to find and tell.
        if (ready > 0 || (ready < 0 && errno != EINTR))
            return SocketWait::Ready;
    }
}
