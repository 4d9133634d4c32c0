#include "catalogue/song_record.h"

#include <gtest/gtest.h>

namespace {
SongBoxes Complete_Song()
{
    SongBoxes boxes;
    boxes.title = "Morning Tide";
    boxes.artist = "The Gulls";
    boxes.comments = "NEW";
    boxes.year = "1975";
    boxes.genre = "Rock";
    boxes.tempo = "S-F";
    boxes.songEnd = "Cold";
    boxes.mfgo = "Female";
    boxes.race = "Latino";
    boxes.duration = "215.2653";
    boxes.introTime = "12.3";
    boxes.ovlapTime = "8.3";
    boxes.playTime = "206.9653";
    boxes.pathFileName = "/songs/Morning Tide`12.3~8.3.mp3";
    boxes.songKey = "F#";
    return boxes;
}

QVariant Value_Of(const QList<FieldValue>& fields, const QString& name)
{
    for (const FieldValue& field : fields)
        if (field.name == name)
            return field.value;
    return {};
}
}  // namespace

TEST(SongRecord, TitleAndArtistMustNotBeEmptyButBlanksPass)
{
    struct Case {
        const char* title;
        const char* artist;
        bool notOk;
    };
    const Case cases[] = {
        {"", "", true}, {"", "A", true}, {"T", "", true}, {" ", " ", false}, {"T", "A", false}};
    for (const Case& c : cases) {
        SongBoxes boxes;
        boxes.title = c.title;
        boxes.artist = c.artist;
        EXPECT_EQ(Fields_Not_OK(boxes), c.notOk) << '"' << c.title << "\" \"" << c.artist << '"';
    }
}

TEST(SongRecord, AddWritesEveryFieldInOrderUnderItsOwnName)
{
    const QList<FieldValue> fields = Add_Field_Values(Complete_Song(), 2003);
    QStringList names;
    for (const FieldValue& field : fields)
        names << field.name;
    EXPECT_EQ(names, (QStringList{"Title", "Artist", "Year", "Comments", "ArtistType", "Tempo",
                                  "SongEnd", "MFGO", "Race", "Duration", "Introtime",
                                  "OVlaptime", "Playtime", "PathFilename", "SongKey"}));
    EXPECT_EQ(Value_Of(fields, "Year"), QVariant(QString("1975")));
    EXPECT_EQ(Value_Of(fields, "Tempo"), QVariant(QString("S-F")));
    EXPECT_EQ(Value_Of(fields, "Race"), QVariant(QString("Latino")));
    EXPECT_DOUBLE_EQ(Value_Of(fields, "Duration").toDouble(), 215.2653);
    EXPECT_DOUBLE_EQ(Value_Of(fields, "Playtime").toDouble(), 206.9653);
    EXPECT_EQ(Value_Of(fields, "PathFilename").toString(), "/songs/Morning Tide`12.3~8.3.mp3");
}

TEST(SongRecord, EmptyChoicesFallBackAndTheYearBecomesANumber)
{
    SongBoxes boxes;
    boxes.title = "T";
    boxes.artist = "A";
    const QList<FieldValue> fields = Add_Field_Values(boxes, 2003);
    EXPECT_EQ(Value_Of(fields, "Year").typeId(), QMetaType::Int);
    EXPECT_EQ(Value_Of(fields, "Year").toInt(), 2003);
    EXPECT_EQ(Value_Of(fields, "Tempo").toString(), "M-M");
    EXPECT_EQ(Value_Of(fields, "SongEnd").toString(), "Fade");
    EXPECT_EQ(Value_Of(fields, "MFGO").toString(), "Group");
    EXPECT_EQ(Value_Of(fields, "Race").toString(), "White");
    EXPECT_EQ(Value_Of(fields, "ArtistType").toString(), "");
    EXPECT_EQ(Value_Of(fields, "SongKey").toString(), "");
    for (const char* time : {"Duration", "Introtime", "OVlaptime", "Playtime"})
        EXPECT_EQ(Value_Of(fields, time).toDouble(), 0.0) << time;
}

TEST(SongRecord, TimeBoxesCountClockTextsAsSeconds)
{
    struct Case {
        const char* text;
        double seconds;
    };
    const Case cases[] = {{"1:05.3", 65.3}, {"12:00.0", 720}, {"7.5", 7.5},
                          {"INtro", 0},     {"8.3s", 8.3},    {"", 0}};
    for (const Case& c : cases) {
        SongBoxes boxes;
        boxes.introTime = c.text;
        EXPECT_DOUBLE_EQ(Value_Of(Add_Field_Values(boxes, 2003), "Introtime").toDouble(), c.seconds)
            << c.text;
    }
}

TEST(SongRecord, DefaultGenreReplacesTheGenreOnlyWhenSet)
{
    SongBoxes boxes = Complete_Song();
    Apply_Default_Genre(boxes, "");
    EXPECT_EQ(boxes.genre, "Rock");
    Apply_Default_Genre(boxes, "Jazz");
    EXPECT_EQ(boxes.genre, "Jazz");
}

TEST(SongRecord, NonSongRuleAppliesOnlyToGenresBeginningWithAStar)
{
    SongBoxes song = Complete_Song();
    Apply_Non_Song_Rule(song, 2003);
    EXPECT_EQ(song.race, "Latino");
    EXPECT_EQ(song.year, "1975");

    SongBoxes spot = Complete_Song();
    spot.genre = "*SPOT*";
    Apply_Non_Song_Rule(spot, 2003);
    EXPECT_EQ(spot.race, "None");
    EXPECT_EQ(spot.mfgo, "Other");
    EXPECT_EQ(spot.year, "2003");
    EXPECT_EQ(spot.tempo, "M-M");
    EXPECT_EQ(spot.songEnd, "Cold") << "the rule touches only four boxes";
}
