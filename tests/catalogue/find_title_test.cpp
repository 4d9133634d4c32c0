#include "catalogue_window_fixture.h"

#include "forms/data_control.h"
#include "catalogue/find_box.h"
#include "support/test_scale.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

namespace {

class FindTitle : public CatalogueWindowTest {
protected:
    void Open_Find()
    {
        Open_Window();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window->txtFields[0], Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(window->findBox->isVisible());
        ASSERT_EQ(QApplication::focusWidget(), window->findBox->text());
    }
    // Types the text over what the box holds.
    void Type(const QString& text)
    {
        QLineEdit* box = window->findBox->text();
        box->setFocus();
        box->clear();
        for (const QChar letter : text) {
            if (letter.unicode() < 128) {
                QTest::keyClicks(box, QString(letter));
            } else {  // beyond the keys a test can press: as an input method types it
                QInputMethodEvent typed;
                typed.setCommitString(QString(letter));
                QApplication::sendEvent(box, &typed);
            }
        }
    }
    void Press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    std::string Shown() const { return window->txtFields[0]->text().toStdString(); }
};

TEST_P(FindTitle, TypingFindsTheFirstTitleThatBeginsWithTheTextUnderTheIndexRule)
{
    // Title order: aardvark, Abacus(2), abacus(3), Ab Rush, Édith, édith, Zebra.
    Make_Catalogue({Song("Zebra"), Song("Abacus", "2"), Song("abacus", "3"), Song("aardvark"),
                    Song("Ab Rush"), Song("édith"), Song("Édith")});
    Open_Find();
    struct Case {
        QString typed, title, artist;
    };
    const Case cases[] = {
        {"a", "aardvark", "Someone"},
        {"ab", "Ab Rush", "Someone"},  // "Ab " sorts before "Aba"
        {"ABA", "Abacus", "2"},        // equal titles: the first stored
        {"abacus", "Abacus", "2"},
        {"z", "Zebra", "Someone"},
        {"É", "Édith", "Someone"},  // letters beyond ASCII keep their case
        {"é", "édith", "Someone"},
    };
    for (const Case& c : cases) {
        Type(c.typed);
        EXPECT_EQ(Shown(), c.title.toStdString()) << c.typed.toStdString();
        EXPECT_EQ(window->txtFields[1]->text(), c.artist) << c.typed.toStdString();
    }
    // Found nowhere: the record found by "ab" stays.
    Type("abx");
    EXPECT_EQ(Shown(), "Ab Rush");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_P(FindTitle, EnterAndF3FindTheNextTitleHoldingTheTextAndWrap)
{
    Make_Catalogue({Song("Love me"), Song("Glove"), Song("Other"), Song("Lovely"), Song("Gone")});
    Open_Find();
    ASSERT_EQ(Shown(), "Other");  // the window opens on the last record
    Type("LOVE");
    ASSERT_EQ(Shown(), "Love me");
    Press(Qt::Key_Return);
    EXPECT_EQ(Shown(), "Lovely");
    Press(Qt::Key_F3);
    EXPECT_EQ(Shown(), "Glove");  // after the last, from the first
    Press(Qt::Key_Enter);
    EXPECT_EQ(Shown(), "Love me");
    // F3 works with the focus elsewhere while the box is open.
    window->txtFields[1]->setFocus();
    Press(Qt::Key_F3);
    EXPECT_EQ(Shown(), "Lovely");
    // The only match: it stays.
    Type("ther");
    Press(Qt::Key_F3);
    EXPECT_EQ(Shown(), "Other");
    Press(Qt::Key_F3);
    EXPECT_EQ(Shown(), "Other");
    Press(Qt::Key_Escape);
    EXPECT_FALSE(window->findBox->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), window->txtFields[0]);
}

TEST_P(FindTitle, SignsInTheTextAreFoundLiterally)
{
    Make_Catalogue({Song("100% Pure"), Song("100 Pure"), Song("1000 Pure"), Song("a_b"), Song("axb"),
                    Song("Rock 'n' Roll"), Song("Rock n Roll"), Song("back\\slash"), Song("backslash"),
                    Song("Zz")});
    Open_Find();
    struct Case {
        QString text, start, anywhere;  // empty: not found, the record stays "Zz"
    };
    const Case cases[] = {
        {"100%", "100% Pure", "100% Pure"},
        {"0%", "", "100% Pure"},
        {"a_", "a_b", "a_b"},
        {"_", "", "a_b"},
        {"Rock '", "Rock 'n' Roll", "Rock 'n' Roll"},
        {"'n'", "", "Rock 'n' Roll"},
        {"back\\", "back\\slash", "back\\slash"},
        {"\\s", "", "back\\slash"},
        {"%", "", "100% Pure"},
        {"%%", "", ""},
    };
    for (const Case& c : cases) {
        window->datPrimaryRS->Recordset().MoveLast();
        Type(c.text);
        EXPECT_EQ(Shown(), (c.start.isEmpty() ? QString("Zz") : c.start).toStdString()) << c.text.toStdString();
        window->datPrimaryRS->Recordset().MoveLast();
        Press(Qt::Key_Return);
        EXPECT_EQ(Shown(), (c.anywhere.isEmpty() ? QString("Zz") : c.anywhere).toStdString()) << c.text.toStdString();
    }
}

TEST_P(FindTitle, AFindStoresEditsAsAMoveDoesAndAMissKeepsThem)
{
    Make_Catalogue({Song("Alpha", "Old"), Song("Beta", "Old")});
    Open_Find();
    ASSERT_EQ(Shown(), "Beta");
    window->txtFields[1]->setText("Typed");
    Type("zz");  // found nowhere: no move, nothing stored, the typing stays
    EXPECT_EQ(window->txtFields[1]->text(), "Typed");
    EXPECT_EQ(Stored()[1]["Artist"], "Old");
    Type("al");
    EXPECT_EQ(Shown(), "Alpha");
    EXPECT_EQ(Stored()[1]["Artist"], "Typed");
    EXPECT_EQ(Stored()[0]["Artist"], "Old");

    // A title edited into the text is stored first, then found from there.
    window->txtFields[0]->setText("Gamma al");
    Press(Qt::Key_F3);
    EXPECT_EQ(Shown(), "Gamma al");
    EXPECT_EQ(Stored()[1]["Title"], "Gamma al");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_P(FindTitle, OnAnEmptyCatalogueFindsNothingAndHarmsNothing)
{
    Make_Catalogue();
    Open_Find();
    Type("a");
    Press(Qt::Key_Return);
    Press(Qt::Key_F3);
    EXPECT_EQ(Shown(), "");
    EXPECT_TRUE(Stored().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

// A find that cannot read the catalogue says so: "not found" would tell the
// operator the title is not there.
TEST_P(FindTitle, AFindThatCannotReadTheCatalogueSaysSo)
{
    Make_Catalogue({Song("Morning Tide"), Song("Zz")});
    Open_Find();
    catalogue->Run_Sql("ALTER TABLE Main RENAME TO Gone");
    Type("tide");
    Press(Qt::Key_Return);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().text.startsWith("The find stopped: the catalogue could not be read.\n"))
        << messages.last().text.toStdString();
    EXPECT_TRUE(window->findBox->isVisible());
}

TEST_P(FindTitle, WithoutACatalogueTheFindSaysThatNoneIsOpen)
{
    if (Server())
        GTEST_SKIP() << "a missing catalogue is a missing file";
    Open_Window();  // no file: the window has said so
    messages.clear();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window->txtFields[0], Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.startsWith("No catalogue is open: ")) << messages[0].text.toStdString();
    EXPECT_FALSE(window->findBox->isVisible());
}

// Titles that an old Windows program stored in its own code page show as it
// showed them, and a find typed as they show finds them.
TEST_F(FindTitle, AFindTypedAsShownFindsTitlesStoredInWindows1252)
{
    Make_Catalogue({Song("Cafe Noir"), Song("Zappa")});
    // "Café Society" and "It’s Over" in Windows-1252.
    catalogue->Run_Sql("INSERT INTO Main (Title) VALUES (CAST(X'436166E920536F6369657479' AS TEXT)), "
                       "(CAST(X'49749273204F766572' AS TEXT))");
    Open_Find();
    Type("café s");
    EXPECT_EQ(Shown(), "Café Society");
    Type("’s o");
    Press(Qt::Key_Return);
    EXPECT_EQ(Shown(), "It’s Over");
    Type("ety");
    Press(Qt::Key_Return);
    EXPECT_EQ(Shown(), "Café Society");
    EXPECT_TRUE(messages.isEmpty());
}

}  // namespace

namespace {

// More titles than the window reads in one turn: "B filler 000001" ...
void Add_Fillers(const TestCatalogue& catalogue)
{
    const QString count = QString::number(Scaled(120000));
    if (catalogue.Kind() == Engine::Server)
        catalogue.Run_Sql("INSERT INTO Main (Title) SELECT CASE WHEN i % 2 = 1 THEN 'B' ELSE 'N' END "
                          "|| ' filler ' || lpad(i::text, 6, '0') FROM generate_series(1, " + count + ") AS i");
    else
        catalogue.Run_Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + count +
                          ") INSERT INTO Main (Title) SELECT printf('%s filler %06d', "
                          "CASE WHEN i % 2 THEN 'B' ELSE 'N' END, i) FROM n");
}

// A text shorter than the index's pieces: the search reads the titles in
// slices between events, and a keystroke meanwhile ends it.
TEST_P(FindTitle, ASearchLongerThanASliceGoesOnBetweenEvents)
{
    Make_Catalogue({Song("A first"), Song("M xneedle"), Song("Z last")});
    Add_Fillers(*catalogue);
    Open_Find();
    ASSERT_EQ(Shown(), "Z last");
    Type("XN");
    ASSERT_EQ(Shown(), "Z last");  // no title begins with it
    Press(Qt::Key_F3);             // from the first record on, past the wrap
    // QTRY_ macros return quietly from a failing GoogleTest test: wait, then assert.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown() == "M xneedle"; }, 20000)) << Shown();
    Press(Qt::Key_F3);  // found only there: around to itself
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->findBox->text()->styleSheet().isEmpty(); }, 20000));
    EXPECT_EQ(Shown(), "M xneedle");

    Type("qx");
    Press(Qt::Key_F3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->findBox->text()->styleSheet().isEmpty(); }, 20000));
    EXPECT_EQ(Shown(), "M xneedle");

    // A keystroke ends the search going on: its find is the last word.
    Type("qq");
    Press(Qt::Key_F3);
    Type("A f");
    for (int turn = 0; turn < 20; ++turn)  // more turns than the search has slices
        QCoreApplication::processEvents();
    EXPECT_EQ(Shown(), "A first");
    EXPECT_TRUE(window->findBox->text()->styleSheet().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

// Three letters or more: a text that few titles hold comes from the index of
// title pieces in the same turn, by the same rule as reading every title.
TEST_P(FindTitle, ARareTextComesFromTheTitlePiecesAtOnce)
{
    Make_Catalogue({Song("A first"), Song("M xneedle"), Song("Say \"Yes\" now"), Song("Ultra Painting"),
                    Song("Grand über Alles"), Song("Y train"), Song("Z last")});
    Add_Fillers(*catalogue);
    Open_Find();
    ASSERT_EQ(Shown(), "Z last");
    struct Case {
        QString text, found;  // found empty: nothing holds it, the record stays
    };
    const Case cases[] = {
        {"XNEEDLE", "M xneedle"},  // around past the last record
        {"needl", "M xneedle"},    // pieces that overlap to cover the text
        {"\"yes\"", "Say \"Yes\" now"},
        {"TRAIN", "Y train"},  // "Ultra Painting" has "tra" and "ain", not "train"
        {"über", "Grand über Alles"},
        {"ÜBER", ""},  // only ASCII letters match either case
        {"filler 000002", "N filler 000002"},
        {"zzqx", ""},
    };
    for (const Case& c : cases) {
        // On the file, a text beyond ASCII is read title by title: a title
        // stored in Windows-1252 has other pieces (AFindTypedAsShown...).
        const bool beyondAscii =
            std::any_of(c.text.cbegin(), c.text.cend(), [](QChar letter) { return letter.unicode() > 127; });
        if (beyondAscii && !Server())
            continue;
        window->datPrimaryRS->Recordset().MoveLast();
        Type(c.text);
        window->datPrimaryRS->Recordset().MoveLast();
        Press(Qt::Key_F3);
        EXPECT_EQ(Shown(), (c.found.isEmpty() ? QString("Z last") : c.found).toStdString()) << c.text.toStdString();
        EXPECT_EQ(window->findBox->text()->styleSheet().isEmpty(), !c.found.isEmpty()) << c.text.toStdString();
    }
    // Only one title holds it: around to itself.
    Type("needle");
    Press(Qt::Key_F3);
    Press(Qt::Key_F3);
    EXPECT_EQ(Shown(), "M xneedle");
    EXPECT_TRUE(window->findBox->text()->styleSheet().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(, FindTitle, Both_Engines, Engine_Name);
