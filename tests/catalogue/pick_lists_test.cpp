#include "catalogue/pick_lists.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(PickLists, YearsRunFrom1900ThroughTheCurrentYear)
{
    const QStringList years = Year_List(2003);
    ASSERT_EQ(years.size(), 104);
    EXPECT_EQ(years.first(), "1900");
    EXPECT_EQ(years[1], "1901");
    EXPECT_EQ(years.last(), "2003");
    EXPECT_EQ(Year_List(1900), QStringList{"1900"});
    EXPECT_EQ(Year_Of(QDate(2031, 12, 31)), 2031);
}

TEST(PickLists, TopFortyHoldsChartPlacesMovesAndTodaysShortDate)
{
    const QDate day(2003, 7, 4);
    const QStringList entries = Top40_List(day);
    ASSERT_EQ(entries.size(), 45);
    EXPECT_EQ(entries.first(), "1");
    EXPECT_EQ(entries[39], "40");
    EXPECT_EQ(entries.mid(40, 4), (QStringList{"RECUR", "UP", "DOWN", "NEW"}));
    EXPECT_EQ(entries.last(), QLocale::system().toString(day, QLocale::ShortFormat));
    for (const QString& entry : entries)
        EXPECT_LT(entry.size(), 32) << "fits the comments box";
}

TEST(PickLists, KeysGiveFlatNaturalAndSharpOfEachLetter)
{
    const QStringList keys = Key_List();
    ASSERT_EQ(keys.size(), 21);
    for (int letter = 0; letter < 7; ++letter) {
        const QString natural = QChar('A' + letter);
        EXPECT_EQ(keys.mid(letter * 3, 3), (QStringList{natural + "b", natural, natural + "#"}));
    }
}

TEST(PickLists, GenresStartWithTheFiveNonSongItemsThenTheSongGenres)
{
    const QStringList genres = Genre_List();
    ASSERT_EQ(genres.size(), 39);
    EXPECT_EQ(genres.mid(0, 5),
              (QStringList{"*SPOT*", "*PSA*", "*PROMO*", "*JINGLE*", "*WEATHER*"}));
    EXPECT_EQ(genres[5], "Blues");
    EXPECT_EQ(genres[19], "R&b");
    EXPECT_EQ(genres[34], "Jazz Funk");
    EXPECT_EQ(genres.last(), "Instrumental");
    EXPECT_EQ(genres.count("Other"), 1);
    for (int i = 0; i < genres.size(); ++i)
        EXPECT_EQ(Is_Non_Song_Genre(genres[i]), i < 5) << genres[i].toStdString();
    EXPECT_FALSE(Is_Non_Song_Genre(""));
    EXPECT_FALSE(Is_Non_Song_Genre(" *SPOT*"));
}

TEST(PickLists, ShortListsHoldTheirEntriesInOrder)
{
    EXPECT_EQ(Performer_Type_List(), (QStringList{"Male", "Female", "Group", "Other"}));
    EXPECT_EQ(Race_List(), (QStringList{"White", "Black", "Latino", "Other", "None"}));
    EXPECT_EQ(Song_End_List(), (QStringList{"Fade", "Cold", "Spcl"}));
    EXPECT_EQ(Day_Part_List(), (QStringList{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(Tempo_List(),
              (QStringList{"M-M", "S-S", "F-F", "S-F", "F-S", "M-S", "M-F", "F-M", "S-M"}));
}
