/*
 * Checks which names the sound-file pattern admits, and that a folder lists its sound files and
 * subfolders sorted without regard to case. A failed listing must leave the caller's list
 * untouched, and a folder of 20000 files must be listed whole.
 */
#include "tag_editor/sound_files.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

TEST(SoundFiles, PatternAdmitsMpAndWavNamesWithoutRegardToCase)
{
    // A matching extension need not end the name: "a.mp3.bak" and "x.MPA~" are admitted. A bare
    // "mp3" with no dot, a blank inside the extension and a cut-short "wa" are refused.
    const std::pair<const char*, bool> cases[] = {
        {"a.mp3", true},     {"a.mp2", true},      {"a.mpeg", true},    {"a.wav", true},
        {"a.wave", true},    {"a.mp3.bak", true},  {"SONG.MP3", true},  {"Intro.WAV", true},
        {"a.Mp2", true},     {"a.wAvE", true},     {"x.MPA~", true},    {"a.ogg", false},
        {"A.OGG", false},    {"mp3", false},       {"MP3", false},      {"a.flac", false},
        {"a.m p3", false},   {"a.wa", false},      {"a.", false},       {"", false},
    };
    for (const auto& [name, listed] : cases)
        EXPECT_EQ(Matches_Sound_Pattern(name), listed) << name;
}

TEST(SoundFiles, ListsOnlySoundFilesSortedWithoutRegardToCase)
{
    TestFolder folder;
    for (const char* name : {"b.mp3", "A.wav", "c.txt", "日本 🎵.mp3", "Zed~1.mp3", "a.mp3",
                             "SONG.MP3", "Intro.WAV", "NOTES.TXT"})
        folder.write(QString::fromUtf8(name), "x");
    QDir(folder.path()).mkdir("folder.mp3");  // a folder is never a file
    // A link to a real song is listed like a file, while a link whose target does not exist is
    // left out of the expected names.
    QFile::link(folder.file("b.mp3"), folder.file("link.mp3"));
    QFile::link(folder.file("gone"), folder.file("dangling.mp3"));

    QStringList names;
    ASSERT_TRUE(List_Sound_Files(folder.path(), names));
    // Order ignores case: "a.mp3" comes before "A.wav", which comes before "b.mp3", and the
    // non-ASCII name sorts last.
    EXPECT_EQ(names, QStringList({"a.mp3", "A.wav", "b.mp3", "Intro.WAV", "link.mp3", "SONG.MP3",
                                  "Zed~1.mp3", QString::fromUtf8("日本 🎵.mp3")}));

    QStringList subfolders;
    ASSERT_TRUE(List_Subfolders(folder.path(), subfolders));
    EXPECT_EQ(subfolders, QStringList{"folder.mp3"});
}

TEST(SoundFiles, UnreadableFolderLeavesTheListAlone)
{
    TestFolder folder;
    const QString file = folder.write("x.mp3", "x");
    // The list starts non-empty, so the test can see that each failing call, on a missing path or
    // on a plain file, neither clears it nor adds to it.
    QStringList names{"kept"};
    EXPECT_FALSE(List_Sound_Files(folder.file("missing"), names));
    EXPECT_FALSE(List_Sound_Files(file, names));
    EXPECT_FALSE(List_Subfolders(file, names));
    EXPECT_EQ(names, QStringList{"kept"});
}

TEST(SoundFiles, ListsALargeFolderWhole)
{
    TestFolder folder;
    for (int i = 0; i < 20000; ++i) {
        // Names are zero-padded to five digits, so the case-blind sort puts them in numeric order,
        // from 00000 to 19999; opening each file for writing creates it empty.
        QFile f(folder.file(QString("Song %1.mp3").arg(i, 5, 10, QChar(u'0'))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList names;
    ASSERT_TRUE(List_Sound_Files(folder.path(), names));
    ASSERT_EQ(names.size(), 20000);
    EXPECT_EQ(names.first(), "Song 00000.mp3");
    EXPECT_EQ(names.last(), "Song 19999.mp3");
}
