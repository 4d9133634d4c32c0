#include "tag_editor/drive_list.h"

#include "support/fake_player.h"
#include "support/test_folder.h"
#include "tag_editor/file_list.h"
#include "tag_editor/folder_list.h"
#include "tag_editor/frm_first.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTest>

namespace {

// Picks an entry the way an operator does: open the list, move to it, press Enter.
void Pick(DriveList& drives, int index)
{
    drives.showPopup();
    QAbstractItemView* view = drives.view();
    view->setCurrentIndex(drives.model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
}

TEST(DriveList, OnlyAnotherDriveCountsAsAChange)
{
    DriveList drives;
    drives.addItem("/media/second volume");  // a machine may have only one
    drives.show();
    drives.showDriveOf("/");
    ASSERT_EQ(drives.drive(), "/");
    QSignalSpy changes(&drives, &DriveList::driveChanged);

    Pick(drives, 0);
    EXPECT_EQ(changes.count(), 0) << "the drive already shown";
    EXPECT_EQ(drives.drive(), "/");

    const int second = drives.count() - 1;
    Pick(drives, second);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(drives.drive(), "/media/second volume");
    Pick(drives, second);
    EXPECT_EQ(changes.count(), 1) << "the same drive again";

    Pick(drives, 0);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(drives.drive(), "/");
}

// Qt lists no volume of the system's own, such as /proc; a folder reached on
// one still shows its volume, listed once, in order, and picked like any other.
TEST(DriveList, AVolumeQtLeavesOutIsShownOnceReached)
{
    DriveList drives;
    drives.show();
    ASSERT_EQ(drives.findText("/proc"), -1);
    QSignalSpy changes(&drives, &DriveList::driveChanged);

    drives.showDriveOf("/proc/self");
    drives.showDriveOf("/proc");
    EXPECT_EQ(drives.drive(), "/proc");
    QStringList listed;
    for (int i = 0; i < drives.count(); ++i)
        listed.append(drives.itemText(i));
    EXPECT_EQ(listed.count("/proc"), 1);
    QStringList sorted = listed.mid(1);
    sorted.sort();
    EXPECT_EQ(listed.mid(1), sorted);
    EXPECT_EQ(listed.first(), "/");

    Pick(drives, 0);
    Pick(drives, drives.findText("/proc"));
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(drives.drive(), "/proc");
}

// In the window: picking the drive that is shown leaves the operator's folder.
TEST(DriveList, PickingTheShownDriveKeepsTheWindowsFolder)
{
    TestFolder folder;
    folder.write("Song.mp3", "");
    FakePlayer player;
    FrmFirst window(player);
    window.Timer1->stop();
    window.show();
    ASSERT_TRUE(window.Dir1->setPath(folder.path()));
    window.Drive1->showDriveOf(folder.path());

    Pick(*window.Drive1, window.Drive1->currentIndex());
    EXPECT_EQ(window.Dir1->path(), folder.path());
    EXPECT_EQ(window.File1->names(), QStringList{"Song.mp3"});
}

// The folder list can go up past the volume's root; the drive list then shows
// the folder's own volume, so picking the one it showed before works again.
TEST(DriveList, FollowsTheFolderListToItsVolume)
{
    TestFolder folder;
    FakePlayer player;
    FrmFirst window(player);
    window.Timer1->stop();
    window.Drive1->addItem("/media/second volume");
    window.Drive1->setCurrentIndex(window.Drive1->count() - 1);

    ASSERT_TRUE(window.Dir1->setPath(folder.path()));
    EXPECT_EQ(window.Drive1->drive(), QStorageInfo(folder.path()).rootPath());
}

}  // namespace
