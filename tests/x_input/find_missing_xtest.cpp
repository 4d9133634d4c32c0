// F2 through the X server: the catalogue moves to the next record without an
// artist, whichever box holds the focus, and the artist typed there is stored
// by the next F2.
#include "catalogue/catalogue_window_fixture.h"

#include "catalogue/find_box.h"
#include "support/x_display.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

constexpr int Find_Wait_Ms = 30000;

}  // namespace

class FindMissingOnX : public CatalogueWindowTest {};

TEST_F(FindMissingOnX, F2FromAnyBoxGoesToTheNextRecordWithoutAnArtist)
{
    Make_Catalogue({{{"Title", "Alpha"}}, Song("Beta"), {{"Title", "Gamma"}, {"Artist", " "}}, Song("Omega")});
    Open_Window();
    ASSERT_TRUE(Focus_Window(window));
    QLineEdit* comments = window->txtFields[2];
    ASSERT_TRUE(Click(comments, {comments->width() / 2, comments->height() / 2}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return comments->hasFocus(); }, Find_Wait_Ms));

    ASSERT_TRUE(Keys({"F2"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->txtFields[0]->text() == "Alpha"; }, Find_Wait_Ms))
        << window->txtFields[0]->text().toStdString();
    EXPECT_EQ(window->findBox->left()->text(), "2 left");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->txtFields[1]->hasFocus(); }, Find_Wait_Ms));

    ASSERT_TRUE(Keys({"A", "n", "n", "F2"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->txtFields[0]->text() == "Gamma"; }, Find_Wait_Ms))
        << window->txtFields[0]->text().toStdString();
    EXPECT_EQ(window->findBox->left()->text(), "1 left");
    EXPECT_EQ(Stored()[0]["Artist"], "Ann");
}
