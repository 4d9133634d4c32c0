/*
 * Runs a background thread that watches each test's deadline, fed by GoogleTest's start and end
 * events under one mutex. OnTestStart records the test's name, counts it and sets its deadline;
 * OnTestEnd clears the name. The thread sleeps while no test runs and otherwise waits until the
 * deadline. If the same test is still running then, it ends the process.
 */
#include "support/test_watchdog.h"

#include <cstdlib>
#include <unistd.h>

TestWatchdog::TestWatchdog(std::chrono::seconds limit)
    : limit_(limit), thread_([this](std::stop_token stop) { Watch(stop); })
{
}

void TestWatchdog::OnTestStart(const ::testing::TestInfo& test)
{
    {
        const std::lock_guard lock(mutex_);
        running_ = std::string(test.test_suite_name()) + '.' + test.name();
        ++started_;
        deadline_ = std::chrono::steady_clock::now() + limit_;
    }
    changed_.notify_all();
}

void TestWatchdog::OnTestEnd(const ::testing::TestInfo&)
{
    {
        const std::lock_guard lock(mutex_);
        running_.clear();
    }
    changed_.notify_all();
}

void TestWatchdog::Watch(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (running_.empty()) {
            changed_.wait(lock, stop, [this] { return !running_.empty(); });
            continue;
        }
        // started_ tells a new test from the one whose deadline is awaited. If a test ends and the
        // next starts before this thread wakes, running_ is never seen empty, but the count has
        // changed, so the wait starts again on the new deadline.
        const unsigned test = started_;
        if (changed_.wait_until(lock, stop, deadline_, [&] { return running_.empty() || started_ != test; }))
            continue;
        if (stop.stop_requested())
            return;
        // The main thread may hang holding stdio's lock: write(2) needs none.
        const std::string message = "\n" + running_ + " ran past its " + std::to_string(limit_.count()) +
                                    " s and was stopped.\n";
        [[maybe_unused]] const auto written = write(STDERR_FILENO, message.data(), message.size());
        // _Exit runs no destructors or atexit handlers, so a main thread stuck inside a test
        // cannot hold up the exit.
        std::_Exit(EXIT_FAILURE);
    }
}
