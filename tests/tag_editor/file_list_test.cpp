/*
 * Checks that FileList follows its folder on disk. It must show what another program adds, removes
 * or renames, ignore a folder it no longer shows, and read a burst of changes in few model resets.
 * Across each reread it must keep the selected name and the scroll position. Each test starts from
 * 200 songs in a list 200 pixels high, so the list scrolls; Shows waits until the listed names
 * meet a condition.
 */
#include "tag_editor/file_list.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// Generous: a busy machine delays the watcher's signal, and only a failure waits this long.
constexpr int File_List_Wait_Ms = 30000;

QString Song(int i)
{
    // Three digits with leading zeros make text order match number order: Song 007.mp3 comes
    // before Song 150.mp3.
    return QString("Song %1.mp3").arg(i, 3, 10, QChar(u'0'));
}

// A folder of songs shown in a list too short to show them all.
class FileListTest : public ::testing::Test {
protected:
    FileListTest()
    {
        for (int i = 0; i < 200; ++i)
            folder.write(Song(i), "");
        list.resize(300, 200);
        list.show();
        EXPECT_TRUE(list.setPath(folder.path()));
    }

    bool Shows(const std::function<bool(const QStringList&)>& condition)
    {
        // qWaitFor processes events between checks, so the folder watcher's signals reach the list
        // while the test waits.
        return QTest::qWaitFor([&] { return condition(list.names()); }, File_List_Wait_Ms);
    }

    TestFolder folder;
    FileList list;
};

TEST_F(FileListTest, FollowsChangesMadeByAnotherProgramKeepingSelectionAndScroll)
{
    const struct {
        const char* change;
        std::function<void()> make;
        std::function<bool(const QStringList&)> shown;
    } cases[] = {
        {"added", [&] { folder.write("Added.mp3", ""); },
         [](const QStringList& names) { return names.contains("Added.mp3"); }},
        {"added in upper case", [&] { folder.write("LOUD.WAV", ""); },
         [](const QStringList& names) { return names.contains("LOUD.WAV"); }},
        {"removed", [&] { QFile::remove(folder.file(Song(3))); },
         [](const QStringList& names) { return !names.contains(Song(3)); }},
        {"renamed", [&] { QFile::rename(folder.file(Song(5)), folder.file("A Song`1.5.mp3")); },
         [](const QStringList& names) {
             return !names.contains(Song(5)) && names.contains("A Song`1.5.mp3");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Each case selects and scrolls again, since the previous case's change may have moved
        // both.
        list.select(Song(150));
        list.verticalScrollBar()->setValue(120);
        const int scrolled = list.verticalScrollBar()->value();
        // A value above zero proves that the list really scrolled, so the check that the scroll is
        // kept can fail.
        ASSERT_GT(scrolled, 0);

        c.make();
        ASSERT_TRUE(Shows(c.shown)) << list.names().join(", ").toStdString();
        // The whole list must match the folder's sorted names, not just contain the changed one.
        EXPECT_EQ(list.names(), folder.names());
        EXPECT_EQ(list.fileName(), Song(150));
        EXPECT_EQ(list.selectionModel()->selectedIndexes().size(), 1);
        EXPECT_EQ(list.verticalScrollBar()->value(), scrolled);
    }
}

TEST_F(FileListTest, FollowsOnlyTheFolderItShows)
{
    TestFolder other;
    other.write("Other.mp3", "");
    // Switching to the other folder must drop the watch on the first. Late.mp3, written there,
    // must stay absent once Next.mp3 has shown up.
    ASSERT_TRUE(list.setPath(other.path()));
    folder.write("Late.mp3", "");
    other.write("Next.mp3", "");
    ASSERT_TRUE(Shows([](const QStringList& names) { return names.contains("Next.mp3"); }));
    EXPECT_EQ(list.names(), QStringList({"Next.mp3", "Other.mp3"}));
}

// A copy into the folder changes it many times: the list reads it again at a
// measured pace, never once per change.
TEST_F(FileListTest, ABurstOfChangesIsReadInFewRefreshes)
{
    QSignalSpy resets(list.model(), &QAbstractItemModel::modelReset);
    QElapsedTimer elapsed;
    elapsed.start();
    const int files = 40;
    for (int i = 0; i < files; ++i) {
        folder.write(QString("Copied %1.wav").arg(i), "");
        // Events run between writes, so the watcher can signal each change as it happens, as
        // during a real copy.
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(Shows([&](const QStringList& names) { return names.size() == 200 + files; }));
    // One refresh per 50 ms at most is four times what a coalescing list needs.
    EXPECT_LE(resets.count(), 1 + elapsed.elapsed() / 50) << "over " << elapsed.elapsed() << " ms";
    EXPECT_LT(resets.count(), files);
}

TEST_F(FileListTest, RefreshKeepsTheSelectionAndScrollAndSkipsAnUnchangedFolder)
{
    list.select(Song(100));
    list.verticalScrollBar()->setValue(50);
    QSignalSpy resets(list.model(), &QAbstractItemModel::modelReset);
    // Nothing on disk has changed yet, so this Refresh must cause no reset at all.
    list.Refresh();
    EXPECT_EQ(resets.count(), 0);

    // Removing Song 000, above the selection, moves the selected song up one row. The name must
    // stay selected, and the scroll value must stay as it was set.
    QFile::remove(folder.file(Song(0)));
    list.Refresh();
    EXPECT_EQ(list.fileName(), Song(100));
    EXPECT_EQ(list.verticalScrollBar()->value(), 50);
    EXPECT_EQ(list.names().size(), 199);
}

}  // namespace
