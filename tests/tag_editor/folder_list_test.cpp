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
    ASSERT_TRUE(list.setPath(folder.file("New")));

    ASSERT_TRUE(here.mkdir("New/Made"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Lines(list).contains("Made"); }, Folder_List_Wait_Ms))
        << Lines(list).join(", ").toStdString();
    EXPECT_EQ(list.path(), QDir::cleanPath(folder.file("New")));
}
