#pragma once

#include <cstdlib>

// How large the randomized and heavy tests run, in percent of their full
// size: BRINDLE_TEST_SCALE from the environment when set (the deep checks run
// them at full size), else the build's setting (a quick size in the normal
// build, smaller under the sanitizers, which run several times slower).
inline int Test_Scale()
{
    const char* text = std::getenv("BRINDLE_TEST_SCALE");
    const int percent = text ? std::atoi(text) : BRINDLE_TEST_SCALE;
    return percent > 0 ? percent : BRINDLE_TEST_SCALE;
}

inline int Scaled(int fullSize)
{
    const long long scaled = static_cast<long long>(fullSize) * Test_Scale() / 100;
    return scaled > 0 ? static_cast<int>(scaled) : 1;
}
