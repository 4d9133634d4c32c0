/*
 * Tests that the folder list follows folder changes made on disk by another program while it keeps
 * its path, its current folder, its scroll position and its pick. Each change is made straight on
 * disk, and the test then polls the list for up to Folder_List_Wait_Ms until the watcher's update
 * shows. Lines gives the trimmed text of each row, so rows compare by folder name alone.
 */
#include "tag_editor/folder_list.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include <functional>

namespace {

// Generous: a busy machine delays the watcher's signal, and only a failure waits this long.
constexpr int Folder_List_Wait_Ms = 30000;

QStringList Lines(const FolderList& list)
{
    QStringList lines;
    // Row text is trimmed, so comparisons see only the folder names.
    for (int row = 0; row < list.count(); ++row)
        lines << list.item(row)->text().trimmed();
    return lines;
}

}  // namespace

TEST(FolderList, FollowsFoldersMadeAndRemovedByAnotherProgram)
{
    TestFolder folder;
    QDir here(folder.path());
    ASSERT_TRUE(here.mkdir("Beta"));
    FolderList list;
    list.show();
    ASSERT_TRUE(list.setPath(folder.path()));
    const int currentRow = list.currentRow();
    // The lines after the current folder's row are the folder's subfolders. Only "Beta" is there
    // at the start.
    ASSERT_EQ(Lines(list).mid(currentRow + 1), QStringList({"Beta"}));

    const struct {
        const char* change;
        std::function<bool()> make;
        QStringList shown;
    } cases[] = {
        {"made", [&] { return here.mkdir("Alpha"); }, {"Alpha", "Beta"}},
        {"removed", [&] { return here.rmdir("Beta"); }, {"Alpha"}},
        {"renamed", [&] { return here.rename("Alpha", "Gamma"); }, {"Gamma"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        ASSERT_TRUE(c.make());
        // The watcher signals some time after the change, so the test polls instead of checking at
        // once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Lines(list).mid(currentRow + 1) == c.shown; },
                                    Folder_List_Wait_Ms))
            << Lines(list).join(", ").toStdString();
        EXPECT_EQ(list.path(), QDir::cleanPath(folder.path()));
        EXPECT_EQ(list.currentRow(), currentRow) << "the current folder stays marked";
    }
}

TEST(FolderList, FollowsTheFolderItMovesTo)
{
    TestFolder folder;
    QDir here(folder.path());
    ASSERT_TRUE(here.mkdir("Old"));
    ASSERT_TRUE(here.mkdir("New"));
    FolderList list;
    ASSERT_TRUE(list.setPath(folder.file("Old")));
    // The second setPath must move the watch to New. Otherwise the folder made in New below would
    // never be listed.
    ASSERT_TRUE(list.setPath(folder.file("New")));

    ASSERT_TRUE(here.mkdir("New/Made"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Lines(list).contains("Made"); }, Folder_List_Wait_Ms))
        << Lines(list).join(", ").toStdString();
    EXPECT_EQ(list.path(), QDir::cleanPath(folder.file("New")));
}

// The operator scrolled down to a folder and picked another, then another
// program makes and removes folders above, among and below them: the same
// folder stays at the top of the view and the picked one stays picked. When
// the top folder itself goes, the one that takes its row shows there.
TEST(FolderList, KeepsTheViewAndThePickWhenFoldersComeAndGo)
{
    TestFolder folder;
    QDir here(folder.path());
    for (int i = 10; i < 60; ++i)
        ASSERT_TRUE(here.mkdir(QString("Folder %1").arg(i)));
    FolderList list;
    // The small size shows only a few rows, so the list scrolls and its top row can be checked.
    list.resize(200, 150);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_TRUE(list.setPath(folder.path()));
    const auto line = [&](const QString& name) { return list.findItems(name, Qt::MatchEndsWith).value(0); };
    // The item at (1, 1) is the topmost visible row, or an empty string when there is none.
    const auto top = [&] { return list.itemAt(1, 1) ? list.itemAt(1, 1)->text().trimmed() : QString(); };
    list.scrollToItem(line("Folder 30"), QAbstractItemView::PositionAtTop);
    list.setCurrentItem(line("Folder 33"));
    ASSERT_EQ(top(), "Folder 30");

    const struct {
        const char* change;
        std::function<bool()> make;
        QString seen;  // a folder then listed, to know the change is shown
        QString top;
    } cases[] = {
        {"made above", [&] { return here.mkdir("Folder 0"); }, "Folder 0", "Folder 30"},
        {"removed above", [&] { return here.rmdir("Folder 12"); }, "", "Folder 30"},
        {"made between", [&] { return here.mkdir("Folder 31a"); }, "Folder 31a", "Folder 30"},
        {"made below", [&] { return here.mkdir("Folder 58a"); }, "Folder 58a", "Folder 30"},
        {"the top one removed", [&] { return here.rmdir("Folder 30"); }, "", "Folder 31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const int before = list.count();
        ASSERT_TRUE(c.make());
        // A change in the row count shows that the list was rebuilt. For changes that make a
        // folder, the new name is then looked up as well.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list.count() != before; }, Folder_List_Wait_Ms));
        if (!c.seen.isEmpty()) {
            ASSERT_TRUE(line(c.seen));
        }
        // When "Folder 30" itself goes, "Folder 31" moves into its row and becomes the top row.
        EXPECT_EQ(top().toStdString(), c.top.toStdString());
        ASSERT_TRUE(list.currentItem());
        EXPECT_EQ(list.currentItem()->text().trimmed(), "Folder 33");
        // The pick stays on "Folder 33" alone, with no other row left selected.
        EXPECT_EQ(list.selectedItems(), QList<QListWidgetItem*>{list.currentItem()});
    }
}
