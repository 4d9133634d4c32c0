#include "tag_editor/folder_add.h"

#include "player/tag_bounds.h"
#include "support/audio_fixtures.h"
#include "support/hostile_tags.h"
#include "support/tagged_songs.h"
#include "support/test_catalogue.h"
#include "support/test_folder.h"
#include "support/test_scale.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

class FolderAddTags : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(catalogue.Ready()) << catalogue.Error().toStdString();
        QDir().mkpath(music);
    }

    TestFolder folder;
    TestCatalogue catalogue{GetParam(), folder.path()};
    QString music = folder.file("music");
};

}  // namespace

// The tags give artist and year where they are sound; a song whose tag lacks
// or spoils the year is stored without one, so the finds of songs without a
// year reach it; the files are only read.
TEST_P(FolderAddTags, RecordsTakeTheArtistAndYearFromTheSongsTags)
{
    const struct {
        const char* name;
        TagKind kind;
        QString artist, date;
        QString stored;  // Title|Artist|Year
    } songs[] = {
        {"Aria.mp3", TagKind::Id3v2Utf16, QString::fromUtf8("Björk 日本"), "2001-05-01",
         QString::fromUtf8("Aria|Björk 日本|2001")},
        {"Bolero.mp3", TagKind::Id3v1Latin1, QString::fromUtf8("Café Olé"), "0", QString::fromUtf8("Bolero|Café Olé|NULL")},
        {"Canon.mp3", TagKind::Ape, "   ", "c. 1975", "Canon||NULL"},
        {"Dirge.wav", TagKind::WavId3v2, QString(140, u'z'), "1968", "Dirge|" + QString(128, u'z') + "|1968"},
        {"Etude`0.5.mp3", TagKind::Id3v2Utf16, "", "1990", "Etude||1990"},
        {"Gavotte.mp3", TagKind::Id3v2Tdor, "Old Hand", "1958", "Gavotte|Old Hand|1958"},
    };
    QMap<QString, QByteArray> hashes;
    for (const auto& song : songs) {
        const QString path = music + '/' + song.name;
        ASSERT_TRUE(Make_Tagged_Song(path, song.kind, song.artist, song.date)) << song.name;
        hashes[path] = File_Hash(path);
    }
    // A file whose tag announces more than the file holds.
    const QString damaged = music + "/Fugue.mp3";
    ASSERT_TRUE(Make_Tagged_Song(damaged, TagKind::Id3v2Utf16, "Someone", "1980"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(6);
        file.write("\x7f\x7f\x7f\x7f", 4);
    }
    hashes[damaged] = File_Hash(damaged);

    FolderAdd add(music, false, catalogue.Name(), 2003);
    add.Start();
    while (add.Next_Batch()) {
    }
    EXPECT_EQ(add.Stopped(), "");
    QStringList want;
    for (const auto& song : songs)
        want << song.stored;
    QStringList stored = catalogue.Query_Sql(
        "SELECT Title || '|' || coalesce(Artist, 'NULL') || '|' || coalesce(Year, 'NULL') FROM Main WHERE Title <> 'Fugue' ORDER BY Title");
    EXPECT_EQ(stored, want);
    EXPECT_EQ(catalogue.Query_Sql("SELECT Years FROM MainMissing"),
              catalogue.Query_Sql("SELECT count(*) FROM Main WHERE Year IS NULL"))
        << "the songs without a year are counted as such";
    EXPECT_TRUE(add.Summary().startsWith(
        QString("%1 added, 4 of them with the artist from their tags, 0 already").arg(add.Added())))
        << add.Summary().toStdString();
    for (auto it = hashes.cbegin(); it != hashes.cend(); ++it)
        EXPECT_EQ(File_Hash(it.key()), it.value()) << it.key().toStdString();
}

// A tag that would take the add minutes and gigabytes, or end the program, is
// left unread: the summary names its file, and the songs beside it are added.
TEST_P(FolderAddTags, ASongWhoseTagsAreTooLargeIsNamedAndTheRestAdded)
{
    const QString sound = music + "/Aria.mp3";
    ASSERT_TRUE(Make_Tagged_Song(sound, TagKind::Id3v2Utf16, "Old Hand", "1990"));
    const QString bomb = music + '/' + Hostile_Name(HostileTag::InflatingFrame);
    ASSERT_TRUE(Make_Hostile_Song(bomb, HostileTag::InflatingFrame, Test_Scale(), Read_All(sound)));
    const QByteArray bombHash = File_Hash(bomb);

    FolderAdd add(music, false, catalogue.Name(), 2003);
    add.Start();
    while (add.Next_Batch()) {
    }
    EXPECT_EQ(catalogue.Query_Sql("SELECT Title || '|' || Artist FROM Main").join(u'\n').toStdString(), "Aria|Old Hand");
    EXPECT_TRUE(add.Summary().endsWith(u'\n' + Hostile_Name(HostileTag::InflatingFrame) + ": " + Tags_Too_Large_Reason()))
        << add.Summary().toStdString();
    EXPECT_EQ(File_Hash(bomb), bombHash);
}

INSTANTIATE_TEST_SUITE_P(, FolderAddTags, Both_Engines, Engine_Name);
