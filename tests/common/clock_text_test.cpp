#include "common/clock_text.h"

#include <gtest/gtest.h>

TEST(ClockText, FormatsSecondsAndMinutes)
{
    const std::pair<double, const char*> cases[] = {
        {0.04, "0.0"},   {7.46, "7.5"},       {59.7, "59.7"},  {60, "1:00.0"},
        {65.3, "1:05.3"}, {119.6, "1:59.6"},   {3600, "60:00.0"}, {0, "0.0"},
        // Rounding up to a full minute carries instead of showing "60.0".
        {59.95, "1:00.0"}, {59.97, "1:00.0"}, {119.96, "2:00.0"}, {59.94, "59.9"},
        // Time left past the end shows its size without a sign.
        {-0.3, "0.3"},     {-59.7, "59.7"},
        // Minutes beyond any integer type still show.
        {6e21, "100000000000000000000:00.0"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(Clock_Text(seconds), text) << seconds;
}
