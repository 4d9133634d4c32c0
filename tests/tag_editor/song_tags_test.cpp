/*
 * Checks that reading a song's tags yields a cleaned, length-capped artist and a year only when
 * that year is plausible, for each tag kind and text encoding. Each read must leave the file's
 * bytes and modification time as they were. Damaged, non-audio and missing files must give empty
 * strings rather than a crash. Tag_Artist's cleaning rules are also checked on bare strings.
 */
#include "tag_editor/song_tags.h"

#include "support/tagged_songs.h"
#include "support/test_folder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Passed to Read_Song_Tags as the current year, so the results do not depend on the machine's
// clock; the future.mp3 case expects a year beyond it to come back empty.
constexpr int This_Year = 2026;

}  // namespace

// Every kind of tag, in every text encoding, gives what is sound in it, and
// the file stays byte for byte as it was.
TEST(SongTags, ReadsTheArtistAndAPlausibleYearFromEveryKindOfTag)
{
    // The expected artist for this case is whatever remains after cutting this string at
    // Artist_Letters.
    const QString longArtist = QString(150, u'x');
    // Each case writes an artist and a date into one tag kind and gives what should be read back.
    // A full date yields only its year, while "c. 1975", "0" and a year past This_Year yield none.
    // The Id3v2Tdrl and Id3v2Tdor cases show that a year is also taken from those kinds.
    const struct {
        const char* name;
        TagKind kind;
        QString artist, date;
        QString wantArtist, wantYear;
    } cases[] = {
        {"utf16.mp3", TagKind::Id3v2Utf16, QString::fromUtf8("Björk Guðmundsdóttir 日本 🎵"), "2026-05-01",
         QString::fromUtf8("Björk Guðmundsdóttir 日本 🎵"), "2026"},
        {"latin1.mp3", TagKind::Id3v1Latin1, QString::fromUtf8("Café Olé"), "1975", QString::fromUtf8("Café Olé"),
         "1975"},
        {"ape.mp3", TagKind::Ape, "  The Padded Band  ", "c. 1975", "The Padded Band", ""},
        {"vorbis.ogg", TagKind::Vorbis, QString::fromUtf8("Ólafur"), "0", QString::fromUtf8("Ólafur"), ""},
        {"long.wav", TagKind::WavId3v2, longArtist, "1999", longArtist.left(Artist_Letters), "1999"},
        {"future.mp3", TagKind::Id3v2Utf16, "Ahead", "2031", "Ahead", ""},
        {"bare.mp3", TagKind::Id3v2Utf16, "", "", "", ""},
        {"released.mp3", TagKind::Id3v2Tdrl, "Reissued", "2004-03-01", "Reissued", "2004"},
        {"original.mp3", TagKind::Id3v2Tdor, "First Pressing", "1971", "First Pressing", "1971"},
    };
    TestFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.file(c.name);
        ASSERT_TRUE(Make_Tagged_Song(path, c.kind, c.artist, c.date));
        // Hash and modification time are taken before the read, so the two checks after it prove
        // the read wrote nothing.
        const QByteArray before = File_Hash(path);
        const QDateTime modified = QFileInfo(path).lastModified();
        const SongTags tags = Read_Song_Tags(path, This_Year);
        EXPECT_EQ(tags.artist, c.wantArtist);
        EXPECT_EQ(tags.year, c.wantYear);
        EXPECT_EQ(File_Hash(path), before);
        EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    }
}

// A damaged tag, a file that is no sound file, a file gone: nothing sound to
// take, no crash, the file untouched.
TEST(SongTags, ADamagedOrUnreadableTagGivesNothingAndLeavesTheFileAlone)
{
    TestFolder folder;
    const QString damaged = folder.file("damaged.mp3");
    ASSERT_TRUE(Make_Tagged_Song(damaged, TagKind::Id3v2Utf16, "Someone", "1980"));
    {
        // The tag's frames overwritten with noise, its size pointing past the file's end.
        QFile file(damaged);
        // The file is opened read-write and the whole buffer is written back from offset 0, so
        // only the altered bytes differ and the length stays the same.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // Bytes 10 to 59 become 0xff XOR their index; the bound on bytes.size() keeps a short file
        // from being indexed past its end.
        for (int i = 10; i < 60 && i < bytes.size(); ++i)
            bytes[i] = char(0xff ^ i);
        bytes[6] = 0x7f;
        bytes[7] = 0x7f;
        file.seek(0);
        file.write(bytes);
    }
    // This file holds only a short fixed byte string with nothing after it. The explicit length of
    // 14 keeps the embedded zero bytes.
    const QString noise = folder.write("noise.mp3", QByteArray("ID3\x04\x00\x00\x7f\x7f\x7f\x7fTPE1", 14));
    for (const QString& path : {damaged, noise}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray before = File_Hash(path);
        const SongTags tags = Read_Song_Tags(path, This_Year);
        EXPECT_EQ(tags.artist, "");
        EXPECT_EQ(tags.year, "");
        EXPECT_EQ(File_Hash(path), before);
    }
    // A path that was never created must also give both fields empty.
    const SongTags gone = Read_Song_Tags(folder.file("gone.mp3"), This_Year);
    EXPECT_EQ(gone.artist + gone.year, "");
}

TEST(SongTags, AnArtistLosesControlSignsAndOuterBlanksAndIsCutWhole)
{
    const QString emoji = QString::fromUtf8("🎵");
    // The artist is capped at 128 UTF-16 units, and a character is never split. For example, 127
    // letters plus a two-unit emoji would need 129 units, so the whole emoji goes; 126 letters
    // plus the emoji fit in 128 and stay. With 127 letters, a blank and "b", the cut leaves a
    // trailing blank, which is trimmed too. Tabs and newlines inside become single blanks, and a
    // text of only control signs becomes empty.
    const struct {
        QString text, want;
    } cases[] = {
        {"  The Band \t", "The Band"},
        {"Line\nBreak\tTab", "Line Break Tab"},
        {QString(129, u'a'), QString(128, u'a')},
        {QString(127, u'a') + emoji, QString(127, u'a')},  // no half of a character
        {QString(126, u'a') + emoji, QString(126, u'a') + emoji},
        {QString(127, u'a') + u' ' + u'b', QString(127, u'a')},
        {"\x01\x02", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tag_Artist(c.text), c.want) << c.text.toStdString();
}
