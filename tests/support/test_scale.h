#pragma once

// How large the randomized and heavy tests run, from one build setting
// (BRINDLE_TEST_SCALE, percent): full in the normal build, smaller under the
// sanitizers, which run several times slower.
constexpr int Scaled(int fullSize)
{
    const int scaled = fullSize * BRINDLE_TEST_SCALE / 100;
    return scaled > 0 ? scaled : 1;
}
