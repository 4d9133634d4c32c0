#include "song_shape/summary_cache.h"
#include "support/as_nobody.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

namespace {

// Steps of 10 ms with content of their own, so one song's summary differs from another's.
SongSummary Made_Summary(int steps, int seed)
{
    SongSummary summary;
    for (int i = 0; i < steps; ++i)
        summary.Append(float((i * 7 + seed) % 100) / 100, i % 50 == seed % 50 ? -INFINITY : -5.0f - (i + seed) % 60,
                       -20.0f - (i * 3 + seed) % 50);
    return summary;
}

constexpr int Steps = 1000;
// Magic, version, identity, step count, the codes and the checksum.
constexpr qint64 Entry_Bytes = 4 + 4 + 32 + 8 + 3 * Steps + 8;

class SummaryCacheTest : public ::testing::Test {
protected:
    FileIdentity Song(const QString& name, const QByteArray& content = "song")
    {
        return *Identity_Of(folder.write(name, content));
    }
    QStringList Entries() const { return QDir(cacheFolder).entryList(QDir::Files | QDir::Hidden); }
    QString Only_Entry() const
    {
        const QStringList entries = Entries();
        return entries.size() == 1 ? QDir(cacheFolder).filePath(entries[0]) : QString();
    }

    TestFolder folder;
    QString cacheFolder = folder.file("cache/song-shapes");
    SummaryCache cache{cacheFolder, 64 << 20};
    const SongSummary summary = Made_Summary(Steps, 1);
};

void Set_Modified(const QString& file, qint64 seconds)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
}

}  // namespace

TEST_F(SummaryCacheTest, ARenamedSongFindsItsSummaryAChangedOneDoesNot)
{
    const FileIdentity song = Song("Morning Tide.mp3");
    ASSERT_TRUE(cache.Store(song, summary));
    const QString renamed = folder.file("Morning Tide`12.3~4.5.mp3");
    ASSERT_TRUE(QFile::rename(folder.file("Morning Tide.mp3"), renamed));
    ASSERT_EQ(Identity_Of(renamed), song);
    // Another run of the program finds it too.
    EXPECT_EQ(SummaryCache(cacheFolder, 64 << 20).Find(*Identity_Of(renamed)), summary);

    Set_Modified(renamed, 1700000000);
    const FileIdentity touched = *Identity_Of(renamed);
    EXPECT_EQ(touched.size, song.size);
    EXPECT_EQ(touched.modifiedNs, 1700000000123456789);
    EXPECT_EQ(cache.Find(touched), std::nullopt);

    ASSERT_TRUE(cache.Store(touched, summary));
    QFile file(renamed);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("x");
    file.close();
    Set_Modified(renamed, 1700000000);
    const FileIdentity grown = *Identity_Of(renamed);
    EXPECT_EQ(grown.modifiedNs, touched.modifiedNs);
    EXPECT_EQ(cache.Find(grown), std::nullopt);
    EXPECT_EQ(cache.Find(touched), summary);

    EXPECT_EQ(Identity_Of(folder.file("missing.mp3")), std::nullopt);
}

TEST_F(SummaryCacheTest, ADamagedEntryIsIgnoredRemovedAndRebuilt)
{
    const std::pair<const char*, std::function<void(QByteArray&)>> damages[] = {
        {"empty", [](QByteArray& bytes) { bytes.clear(); }},
        {"half", [](QByteArray& bytes) { bytes.truncate(bytes.size() / 2); }},
        {"last byte cut", [](QByteArray& bytes) { bytes.chop(1); }},
        {"a byte too many", [](QByteArray& bytes) { bytes.append('\0'); }},
        {"magic", [](QByteArray& bytes) { bytes[0] = 'X'; }},
        {"an older version", [](QByteArray& bytes) { bytes[4] = 1; }},
        {"step count", [](QByteArray& bytes) { bytes[40] ^= 1; }},
        {"a peak", [](QByteArray& bytes) { bytes[48 + 17] ^= 0x10; }},
        {"a loudness", [](QByteArray& bytes) { bytes[48 + Steps + 17] ^= 0x01; }},
        {"a high", [](QByteArray& bytes) { bytes[48 + 2 * Steps + 17] ^= 0x01; }},
        {"checksum", [](QByteArray& bytes) { bytes[bytes.size() - 1] ^= 0x80; }},
    };
    const FileIdentity song = Song("Song.mp3");
    for (const auto& [name, damage] : damages) {
        ASSERT_TRUE(cache.Store(song, summary)) << name;
        const QString entry = Only_Entry();
        QByteArray bytes = Read_All(entry);
        ASSERT_EQ(bytes.size(), Entry_Bytes);
        damage(bytes);
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();

        EXPECT_EQ(cache.Find(song), std::nullopt) << name;
        EXPECT_FALSE(QFile::exists(entry)) << name;
        ASSERT_TRUE(cache.Store(song, summary)) << name;
        EXPECT_EQ(cache.Find(song), summary) << name;
    }

    // Whole and valid, but another song's entry under this song's name.
    const FileIdentity other = Song("Other.mp3", "other song");
    ASSERT_TRUE(QFile::remove(Only_Entry()));
    ASSERT_TRUE(cache.Store(other, summary));
    const QString otherEntry = Only_Entry();
    ASSERT_TRUE(cache.Store(song, summary));
    QStringList names = Entries();
    names.removeOne(QFileInfo(otherEntry).fileName());
    ASSERT_EQ(names.size(), 1);
    const QString songEntry = QDir(cacheFolder).filePath(names[0]);
    ASSERT_TRUE(QFile::remove(songEntry));
    ASSERT_TRUE(QFile::copy(otherEntry, songEntry));
    EXPECT_EQ(cache.Find(song), std::nullopt);
    EXPECT_EQ(cache.Find(other), summary);
}

TEST_F(SummaryCacheTest, TheBoundDropsTheEntriesUsedLongestAgo)
{
    SummaryCache small(cacheFolder, 3 * Entry_Bytes + 100);
    std::vector<FileIdentity> songs;
    for (int i = 0; i < 5; ++i)
        songs.push_back(Song(QString("Song %1.mp3").arg(i), QByteArray(i + 1, 's')));
    auto Step = [] { QThread::msleep(20); };  // the entries' times must differ

    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(small.Store(songs[i], Made_Summary(Steps, i)));
        Step();
    }
    ASSERT_EQ(small.Find(songs[0]), Made_Summary(Steps, 0));  // now used after 1 and 2
    Step();
    ASSERT_TRUE(small.Store(songs[3], Made_Summary(Steps, 3)));
    EXPECT_EQ(Entries().size(), 3);
    EXPECT_EQ(small.Find(songs[1]), std::nullopt);
    Step();
    EXPECT_EQ(small.Find(songs[0]), Made_Summary(Steps, 0));
    Step();
    EXPECT_EQ(small.Find(songs[3]), Made_Summary(Steps, 3));
    Step();
    EXPECT_EQ(small.Find(songs[2]), Made_Summary(Steps, 2));

    // An entry bigger than the whole bound is kept alone.
    SummaryCache tiny(cacheFolder, 10);
    Step();
    ASSERT_TRUE(tiny.Store(songs[4], Made_Summary(Steps, 4)));
    EXPECT_EQ(Entries().size(), 1);
    EXPECT_EQ(tiny.Find(songs[4]), Made_Summary(Steps, 4));
}

TEST_F(SummaryCacheTest, AFolderThatCannotBeWrittenGivesFalse)
{
    const FileIdentity song = Song("Song.mp3");
    folder.write("plain file", "x");
    SummaryCache underFile(folder.file("plain file/song-shapes"), 64 << 20);
    EXPECT_FALSE(underFile.Store(song, summary));
    EXPECT_EQ(underFile.Find(song), std::nullopt);

    // Root may write into any folder: the read-only case runs without root.
    ASSERT_TRUE(QDir().mkpath(cacheFolder));
    const QByteArray top = QFile::encodeName(folder.path()), shapes = QFile::encodeName(cacheFolder);
    ASSERT_EQ(::chmod(top.constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder.file("cache")).constData(), 0755), 0);
    ASSERT_EQ(::chmod(shapes.constData(), 0555), 0);
    const int result = Run_As_Nobody([&] {
        SummaryCache readOnly(cacheFolder, 64 << 20);
        return !readOnly.Store(song, summary) && !readOnly.Find(song) ? 0 : 1;
    });
    ::chmod(shapes.constData(), 0755);
    ::chmod(top.constData(), 0700);
    EXPECT_EQ(result, 0) << "1: stored, 99: could not give up root";
    EXPECT_TRUE(Entries().isEmpty());
}
