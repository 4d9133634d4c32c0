#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Ends the program when one test runs past its limit. CTest runs a whole
// suite in one process, so its own timeout covers the suite; this keeps a
// limit on each test and names the one that hung.
class TestWatchdog : public ::testing::EmptyTestEventListener {
public:
    explicit TestWatchdog(std::chrono::seconds limit);

    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;

private:
    void Watch(std::stop_token stop);

    const std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::string running_;  // empty between tests
    unsigned started_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    // Last: it starts once the rest is made, and is stopped and joined first.
    std::jthread thread_;
};
