#pragma once

#include <QTest>

#include <functional>

// Shared machines are slow: waits are long, and only a failure uses them up.
inline constexpr int Long_Wait_Ms = 60000;

// Songs that are to be heard playing are long enough that no stall of a busy
// machine plays them to their end; only the tests of the end play short ones.
inline constexpr double Long_Song_Seconds = 120;

inline bool Eventually(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, Long_Wait_Ms);
}
