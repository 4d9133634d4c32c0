// The folder list scrolled with the wheel and a folder picked with a click,
// through the X server, while another program makes and removes folders: the
// view and the pick stay where the operator put them.
#include "tag_editor/folder_list.h"

#include "support/test_folder.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

namespace {

constexpr int Folder_List_Wait_Ms = 30000;

QString Text_Of(const QListWidgetItem* item)
{
    return item ? item->text().trimmed() : QString();
}

TEST(FolderListOnX, TheViewAndThePickStayWhileFoldersComeAndGo)
{
    TestFolder folder;
    QDir here(folder.path());
    for (int i = 10; i < 70; ++i)
        ASSERT_TRUE(here.mkdir(QString("Folder %1").arg(i)));
    FolderList list;
    list.resize(220, 180);
    ASSERT_TRUE(list.setPath(folder.path()));
    list.show();
    ASSERT_TRUE(Focus_Window(&list));

    QWidget* view = list.viewport();
    ASSERT_TRUE(Pointer_To(view, view->rect().center()));
    ASSERT_TRUE(Wheel(-6));
    const auto top = [&] { return Text_Of(list.itemAt(1, 1)); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return top().startsWith("Folder"); }, Folder_List_Wait_Ms)) << "scrolled down";
    const QString shownFirst = top();
    QListWidgetItem* aim = list.itemAt(view->rect().center());
    ASSERT_TRUE(aim);
    const QString picked = Text_Of(aim);
    ASSERT_TRUE(Click(view, list.visualItemRect(aim).center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text_Of(list.currentItem()) == picked; }, Folder_List_Wait_Ms));

    // Two more above the view, one fewer and one more below it.
    const int before = list.count();
    ASSERT_TRUE(here.mkdir("Folder 0"));
    ASSERT_TRUE(here.mkdir("Folder 1"));
    ASSERT_TRUE(here.rmdir("Folder 68"));
    ASSERT_TRUE(here.mkdir("Folder 69a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list.findItems("Folder 69a", Qt::MatchEndsWith).isEmpty(); },
                                Folder_List_Wait_Ms));
    EXPECT_EQ(list.count(), before + 2);
    EXPECT_EQ(top().toStdString(), shownFirst.toStdString());
    EXPECT_EQ(Text_Of(list.currentItem()).toStdString(), picked.toStdString());
    EXPECT_EQ(list.selectedItems().size(), 1);
}

}  // namespace
