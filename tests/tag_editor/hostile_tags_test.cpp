#include "player/tag_bounds.h"

#include "support/audio_fixtures.h"
#include "support/hostile_tags.h"
#include "support/tag_read_run.h"
#include "support/tagged_songs.h"
#include "support/test_folder.h"
#include "support/test_scale.h"

#include <gtest/gtest.h>

namespace {

// Generous for a busy shared machine: each of these took TagLib 9 s to
// minutes at full size, and the bounded read takes milliseconds.
constexpr double Read_Seconds_Bound = 10;
// TagLib's peak for a tag within the bounds is a few MB; at the quick suite's
// size the unbounded reads of this table grew by 150 MB and more.
constexpr long long Peak_Kb_Bound = 32 * 1024;

QByteArray Short_Mp3(const TestFolder& folder)
{
    const QString wav = folder.write("source.wav", Make_Wav(1.0));
    const QString mp3 = folder.file("source.mp3");
    return Encode_Mp3(wav, mp3) ? Read_All(mp3) : QByteArray();
}

}  // namespace

// Each read runs in a process of its own, so its peak memory is measured, and
// a read that ran away would end the probe rather than the test. Sound tags
// beside them, a large cover and a small compressed frame among them, are
// still read.
TEST(HostileTags, ReadsAreBoundedInTimeAndMemoryAndNeverWriteTheFile)
{
    TestFolder folder;
    const QByteArray mp3 = Short_Mp3(folder);
    ASSERT_FALSE(mp3.isEmpty());
    const QByteArray wav = Make_Wav(1.0);
    const QString tooLarge = Tags_Too_Large_Reason();

    struct Row {
        QString name;
        QString failure;
        QString artist;
    };
    QList<Row> rows;
    for (const HostileTag kind : All_Hostile_Tags) {
        const QString name = Hostile_Name(kind);
        ASSERT_TRUE(Make_Hostile_Song(folder.file(name), kind, Test_Scale(),
                                      kind == HostileTag::HugeWavChunk ? wav : mp3));
        rows.append({name, tooLarge, QString()});
    }
    const QByteArray artist = '\x03' + QByteArray("Someone");
    folder.write("Cover.mp3", Id3v24_Tag(Id3v24_Frame("APIC", QByteArray("\0image/jpeg\0\x03\0", 14) + QByteArray(1 << 20, 'p')) +
                                         Id3v24_Frame("TPE1", artist)) + mp3);
    rows.append({"Cover.mp3", "", "Someone"});
    folder.write("Squeezed.mp3", Id3v24_Tag(Id3v24_Frame("TPE1", Compressed_Text_Payload(100, 'z'), '\x09')) + mp3);
    rows.append({"Squeezed.mp3", "", QString(100, u'z')});

    for (const Row& row : rows) {
        const QString path = folder.file(row.name);
        const QByteArray hash = File_Hash(path);
        const TagReadRun read = Run_Tag_Read(TAG_READ_PROBE, path);
        SCOPED_TRACE(row.name.toStdString());
        ASSERT_TRUE(read.ran);
        EXPECT_EQ(read.failure.toStdString(), row.failure.toStdString());
        EXPECT_EQ(read.artist.left(120).toStdString(), row.artist.toStdString());
        EXPECT_LT(read.seconds, Read_Seconds_Bound);
        EXPECT_LT(read.peakKb, Peak_Kb_Bound);
        EXPECT_EQ(File_Hash(path), hash);
    }
}
