#include "catalogue/pick_lists.h"
#include "catalogue/pick_step.h"

#include "pick_list_tables.h"

#include <gtest/gtest.h>

TEST(PickLists, YearsRunFrom1900ThroughTheCurrentYear)
{
    const QStringList years = Year_List(2003);
    ASSERT_EQ(years.size(), 104);
    EXPECT_EQ(years, Years_Until(QDate(2003, 7, 4)));
    EXPECT_EQ(years.first(), "1900");
    EXPECT_EQ(years.last(), "2003");
    EXPECT_EQ(Year_List(1900), QStringList{"1900"});
    EXPECT_EQ(Year_Of(QDate(2031, 12, 31)), 2031);
}

TEST(PickLists, TopFortyHoldsChartPlacesMovesAndTodaysShortDate)
{
    const QDate day(2003, 7, 4);
    const QStringList entries = Top40_List(day);
    ASSERT_EQ(entries.size(), 45);
    EXPECT_EQ(entries, Top40_Entries(day));
    EXPECT_EQ(entries[39], "40");
    for (const QString& entry : entries)
        EXPECT_LT(entry.size(), 32) << "fits the comments box";
}

TEST(PickLists, EveryFixedListHoldsItsEntriesInOrder)
{
    EXPECT_EQ(Key_List(), Keys);
    EXPECT_EQ(Performer_Type_List(), Performer_Types);
    EXPECT_EQ(Race_List(), Races);
    EXPECT_EQ(Song_End_List(), Song_Ends);
    EXPECT_EQ(Genre_List(), Genres);
    EXPECT_EQ(Day_Part_List(), Day_Parts);
    EXPECT_EQ(Tempo_List(), Tempos);
}

TEST(PickLists, TheFiveNonSongGenresAreTheOnesThatBeginWithAnAsterisk)
{
    ASSERT_EQ(Genres.size(), 39);
    for (int i = 0; i < Genres.size(); ++i)
        EXPECT_EQ(Is_Non_Song_Genre(Genres[i]), i < 5) << Genres[i].toStdString();
    EXPECT_FALSE(Is_Non_Song_Genre(""));
    EXPECT_FALSE(Is_Non_Song_Genre(" *SPOT*"));
}

// A year is four digits alone or those of an ISO date, from the first
// recordings up to the coming year; the year box's list opens there, else at
// the current year.
TEST(PickLists, AYearIsReadOnlyWhereTheTextIsPlainlyAYear)
{
    const struct {
        const char* text;
        std::optional<int> year;
    } cases[] = {
        {"1975", 1975},      {" 1975 ", 1975},   {"2026-05-01", 2026}, {"2026-05", 2026},
        {"1999-12-31T23:59", 1999}, {"2027", 2027}, {"2028", std::nullopt}, {"1877", 1877},
        {"1876", std::nullopt}, {"0", std::nullopt}, {"0000", std::nullopt}, {"c. 1975", std::nullopt},
        {"1975?", std::nullopt}, {"19755", std::nullopt}, {"75", std::nullopt}, {"", std::nullopt},
        {"1975-5-1", std::nullopt}, {"١٩٧٥", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Plausible_Year(QString::fromUtf8(c.text), 2026), c.year) << c.text;

    EXPECT_EQ(Year_To_Open_At("1975", 2026), "1975");
    EXPECT_EQ(Year_To_Open_At("2026-05-01", 2026), "2026");
    EXPECT_EQ(Year_To_Open_At("", 2026), "2026");
    EXPECT_EQ(Year_To_Open_At("c. 1975", 2026), "2026");
}

// A focused drop-down steps from the text it shows, not from its first entry.
TEST(PickStep, StepsFromTheEntryShownOrFromWhereTheTextWouldSort)
{
    const QStringList years = Year_List(2003);
    const QStringList top40 = Top40_List(QDate(2003, 7, 4));
    const struct {
        const QStringList& entries;
        const char* shown;
        int step;
        std::optional<int> emptyAt;
        const char* want;  // "" where the step would leave the list
    } cases[] = {
        {years, "1975", 1, {}, "1976"},
        {years, "1975", -1, {}, "1974"},
        {years, "2003", 1, {}, ""},
        {years, "1900", -1, {}, ""},
        {years, "1850", 1, {}, "1900"},    // before the list: a step down enters it
        {years, "1850", -1, {}, ""},
        {years, "2050", -1, {}, "2003"},
        {years, "1975.5", 1, {}, "1976"},  // between two entries
        {years, "1975.5", -1, {}, "1975"},
        {years, "", 1, 103, "2003"},       // an empty box counts as at the year the list opens at
        {years, "", -1, 103, "2002"},
        {top40, "9", 1, {}, "10"},         // numbers by value, not by letters
        {top40, "DOWN", 1, {}, "NEW"},
        {Race_List(), "Latino", 1, {}, "Other"},
        {Race_List(), "latino", -1, {}, "Black"},  // in other letters still the entry
        {Performer_Type_List(), "Female", 1, {}, "Group"},
        {Performer_Type_List(), "Female", -1, {}, "Male"},
    };
    for (const auto& c : cases) {
        const std::optional<int> row = Pick_Step(c.entries, c.shown, c.step, c.emptyAt);
        EXPECT_EQ(row ? c.entries[*row] : QString(), c.want) << c.shown << " by " << c.step;
    }
}
