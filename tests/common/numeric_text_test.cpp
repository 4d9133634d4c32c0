/*
 * Checks how numbers are read from text and written back to it. Reading stops at the first
 * character that cannot continue a number, writing keeps fifteen significant digits, and a value
 * that overflows a double reads as 0.
 */
#include "common/numeric_text.h"

#include <gtest/gtest.h>

#include <limits>

struct ValueCase {
    const char* text;
    const char* expected;
};

TEST(NumericText, RuleVReadsTheLeadingNumberAndWritesItBack)
{
    // A text with no leading number, including an empty one, reads as 0, and an exponent marker
    // with no digits after it, as in 5e, is left unread.
    const ValueCase cases[] = {
        {"12.3", "12.3"}, {"8.0.mp3", "8"}, {"4.5.", "4.5"}, {"0.50", "0.5"},
        {".mp3", "0"},    {"abc", "0"},     {"", "0"},       {"  \t7.25x", "7.25"},
        {"-3.5", "-3.5"}, {".5", "0.5"},    {"1e3", "1000"}, {"2E+2s", "200"},
        {"5e", "5"},      {"1:05.3", "1"},  {"+4", "4"},     {"1e999", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Numeric_Text(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(NumericText, NumberTextKeepsFifteenDigitsWithoutTrailingZeros)
{
    EXPECT_EQ(Number_Text(215.2653), "215.2653");
    EXPECT_EQ(Number_Text(215.2653 - 8.3), "206.9653");
    EXPECT_EQ(Number_Text(0), "0");
    EXPECT_EQ(Number_Text(-0.0), "0");
    EXPECT_EQ(Number_Text(12), "12");
    // One third shows the fifteen-digit cut-off: the sixteenth three and every later one are
    // dropped.
    EXPECT_EQ(Number_Text(1.0 / 3), "0.333333333333333");
}

TEST(NumericText, TheLargestNumbersReadBackAsWritten)
{
    for (double value : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                         1.797693134862315e308, 1e308, std::numeric_limits<double>::denorm_min()}) {
        const QString text = Number_Text(value);
        EXPECT_EQ(Numeric_Text(text), text) << value;
    }
    EXPECT_EQ(Number_Text(std::numeric_limits<double>::max()), "1.79769313486231e+308");
}

TEST(NumericText, WholeNumberTextMustBeNothingButANumber)
{
    EXPECT_TRUE(Is_Whole_Number_Text("12.3"));
    EXPECT_TRUE(Is_Whole_Number_Text(" 5"));
    // Leading blanks are allowed, trailing ones are not.
    EXPECT_FALSE(Is_Whole_Number_Text("12.3 "));
    EXPECT_FALSE(Is_Whole_Number_Text("Pop"));
    EXPECT_FALSE(Is_Whole_Number_Text(""));
    EXPECT_FALSE(Is_Whole_Number_Text("."));
}

TEST(NumericText, TimeValueCountsClockMinutesAsSeconds)
{
    // Minutes count as 60 seconds only in a full minutes:seconds text. When the part after the
    // colon is empty or not a number, as in 2: or 1:x, the leading number is read as seconds, and
    // :30 with no leading number gives 0.
    const std::pair<const char*, double> cases[] = {
        {"1:05.3", 65.3}, {"60:00.0", 3600}, {"12.3", 12.3}, {"", 0},
        {"abc", 0},       {"2:", 2},         {":30", 0},     {"1:x", 1},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_DOUBLE_EQ(Time_Value(text), seconds) << text;
}
