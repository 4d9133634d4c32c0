#include "catalogue_window_fixture.h"

#include "catalogue/find_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// Others' changes show within a second; only a failure waits this long.
constexpr int Follow_Wait_Ms = 30000;

class FindMissing : public CatalogueWindowTest {
protected:
    void Open()
    {
        Open_Window();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    std::string Shown() const { return window->txtFields[0]->text().toStdString(); }
    QString Left() const { return window->findBox->left()->text(); }
};

Record Without_Artist(const QString& title)
{
    return {{"Title", title}, {"Year", "1990"}};
}

}  // namespace

// The operator fills the artist in and presses F2 again: the record is stored
// as a move stores it, and the next one lacking an artist comes, around the
// end, until none is left.
TEST_P(FindMissing, F2GoesToTheNextRecordWithoutAnArtistAndStoresWhatWasTyped)
{
    Make_Catalogue({Without_Artist("Alpha"), Song("Beta"), Without_Artist("Gamma"), Song("Omega")});
    Open();
    ASSERT_EQ(Shown(), "Omega");
    Press(Qt::Key_F2);
    EXPECT_TRUE(window->findBox->isVisible());
    EXPECT_EQ(Shown(), "Alpha");
    EXPECT_EQ(Left(), "2 left");
    EXPECT_TRUE(window->txtFields[1]->hasFocus());

    QTest::keyClicks(window->txtFields[1], "Ann");
    Press(Qt::Key_F2);
    EXPECT_EQ(Shown(), "Gamma");
    EXPECT_EQ(Left(), "1 left");
    EXPECT_EQ(Stored()[0]["Artist"], "Ann");

    Press(Qt::Key_F2);  // the only one left is this one
    EXPECT_EQ(Shown(), "Gamma");
    QTest::keyClicks(window->txtFields[1], "Gus");
    Press(Qt::Key_F2);
    EXPECT_EQ(Shown(), "Gamma");
    EXPECT_EQ(Left(), "none left");
    EXPECT_EQ(Stored()[2]["Artist"], "Gus");
    EXPECT_TRUE(messages.isEmpty());
}

// Records that another workstation or this window's Update fills in, adds
// or deletes: the count left follows without a key pressed, as the record
// count does, for what F2 or Shift+F2 last looked for.
TEST_P(FindMissing, TheCountLeftFollowsChangesMadeElsewhere)
{
    Make_Catalogue({Without_Artist("Alpha"), Without_Artist("Beta"),
                    {{"Title", "Omega"}, {"Artist", "O"}, {"Year", "1999"}}});
    Open();
    Press(Qt::Key_F2);
    ASSERT_EQ(Shown(), "Alpha");
    ASSERT_EQ(Left(), "2 left");
    const auto becomes = [&](const QString& left) {
        return QTest::qWaitFor([&] { return Left() == left; }, Follow_Wait_Ms);
    };
    catalogue->Run_Sql("UPDATE Main SET Artist = 'Ann' WHERE Title = 'Beta'");
    EXPECT_TRUE(becomes("1 left")) << Left().toStdString();
    catalogue->Run_Sql("INSERT INTO Main (Title, Year) VALUES ('Eta', '1991'), ('Zeta', NULL)");
    EXPECT_TRUE(becomes("3 left")) << Left().toStdString();
    catalogue->Run_Sql("DELETE FROM Main WHERE Title = 'Eta'");
    EXPECT_TRUE(becomes("2 left")) << Left().toStdString();

    window->txtFields[1]->setText("Gus");
    window->cmdUpdate->click();
    EXPECT_EQ(Left(), "1 left") << "this window's own Update";

    Press(Qt::Key_F2, Qt::ShiftModifier);
    ASSERT_EQ(Left(), "1 left") << "Zeta has no year";
    catalogue->Run_Sql("UPDATE Main SET Year = '2001' WHERE Title = 'Zeta'");
    EXPECT_TRUE(becomes("none left")) << Left().toStdString();
    EXPECT_TRUE(messages.isEmpty());
}

TEST_P(FindMissing, ShiftF2GoesToTheNextRecordWithoutAYearAndTheButtonsDoAsTheKeys)
{
    Make_Catalogue({{{"Title", "Alpha"}, {"Artist", "A"}, {"Year", "1990"}},
                    {{"Title", "Beta"}, {"Artist", "B"}},
                    {{"Title", "Gamma"}, {"Artist", "C"}, {"Year", " "}},
                    {{"Title", "Omega"}}});
    Open();
    Press(Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_EQ(Shown(), "Beta");
    EXPECT_EQ(Left(), "3 left");
    EXPECT_TRUE(window->CboYear->hasFocus());
    window->findBox->noYear()->click();
    EXPECT_EQ(Shown(), "Gamma");
    window->findBox->noArtist()->click();
    EXPECT_EQ(Shown(), "Omega");
    EXPECT_EQ(Left(), "1 left");
}

TEST_P(FindMissing, OnAnEmptyCatalogueFindsNothingAndHarmsNothing)
{
    Make_Catalogue();
    Open();
    Press(Qt::Key_F2);
    Press(Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(Left(), "none left");
    EXPECT_TRUE(Stored().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(, FindMissing, Both_Engines, Engine_Name);

// The year box's list opens at its year, or at this year; only a pick changes
// the box.
TEST_F(CatalogueWindowTest, TheYearListOpensAtTheBoxsYearOrThisYear)
{
    Make_Catalogue({Song("Alpha")});
    frmMusicDB* shown = Open_Window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    const struct {
        const char* text;
        const char* opensAt;
    } cases[] = {{"1975", "1975"}, {"", "2003"}, {"1999-03-01", "1999"}, {"c. 1975", "2003"}, {"0", "2003"}};
    for (const auto& c : cases) {
        shown->CboYear->setEditText(c.text);
        shown->CboYear->showPopup();
        QAbstractItemView* list = shown->CboYear->view();
        EXPECT_EQ(list->currentIndex().data().toString(), c.opensAt) << c.text;
        EXPECT_TRUE(list->visualRect(list->currentIndex()).intersects(list->viewport()->rect())) << c.text;
        EXPECT_EQ(shown->CboYear->currentText(), c.text);
        shown->CboYear->hidePopup();
    }
}

// Opened with the largest count it may show, every part of the find box has
// the room it asks for, inside the box.
TEST_F(CatalogueWindowTest, TheFindBoxShowsItsButtonsAndCountWhole)
{
    Make_Catalogue();
    frmMusicDB* shown = Open_Window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    shown->findBox->Open();
    shown->findBox->Show_Left(1000000);
    QCoreApplication::processEvents();
    const QRect inside = shown->findBox->contentsRect();
    for (QWidget* part : shown->findBox->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        SCOPED_TRACE(part->metaObject()->className());
        EXPECT_TRUE(inside.contains(part->geometry()));
        EXPECT_GE(part->width(), part->minimumSizeHint().width());
        EXPECT_GE(part->font().pointSizeF(), 8);
    }
    EXPECT_TRUE(shown->rect().contains(shown->findBox->geometry()));
}
