#include "catalogue/pick_lists.h"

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
