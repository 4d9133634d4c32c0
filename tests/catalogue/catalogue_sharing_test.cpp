// Workstations sharing one catalogue: another one changes records under the
// window, here through a connection of its own (TestCatalogue::Run_Sql).
#include "catalogue_window_fixture.h"

#include "forms/data_control.h"
#include "store/recordset.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

const QString Changed_Elsewhere = "Another workstation or program changed this record";

class CatalogueSharing : public CatalogueWindowTest {
protected:
    // The window shows Beta, the operator may type into it, then another
    // workstation changes Beta.
    void Change_Shown_Record_Elsewhere(bool typing)
    {
        Make_Catalogue({Song("Alpha", "First"), Song("Beta", "Second")});
        Open_Window();
        ASSERT_EQ(window->txtFields[0]->text(), "Beta");
        if (typing) {
            window->txtFields[1]->setText("Typed");
            window->txtFields[2]->setText("Mine");
        }
        catalogue->Run_Sql("UPDATE Main SET Artist = 'Other', Comments = 'Theirs' WHERE Title = 'Beta'");
        // Long enough for the window to look for others' changes a few times.
        QTest::qWait(3 * Others_Period_Ms);
    }

    // The operator's answers to the questions, in turn, and the artist the
    // window showed at each.
    void Answer_In_Turn(QList<MessageAnswer> answers)
    {
        Set_Message_Answerer([this, answers](const MessageShown& shown) mutable {
            messages << shown;
            if (shown.buttons == MessageButtons::Ok)
                return MessageAnswer::Ok;
            artistsAsked << window->txtFields[1]->text();
            return answers.isEmpty() ? MessageAnswer::Cancel : answers.takeFirst();
        });
    }

    // Asked, told why nothing was deleted, asked again about the record as stored.
    void Expect_Asked_Again()
    {
        QStringList texts;
        for (const MessageShown& shown : messages)
            texts << shown.text;
        ASSERT_EQ(texts.size(), 3) << texts.join(" | ").toStdString();
        EXPECT_EQ(texts[0], "Are You SURE you want to Delete this Record?");
        EXPECT_TRUE(texts[1].startsWith("The record was not deleted.\n" + Changed_Elsewhere)) << texts[1].toStdString();
        EXPECT_EQ(texts[2], "Are You SURE you want to Delete this Record?");
        EXPECT_EQ(artistsAsked, (QStringList{"Second", "Other"}));
    }

    // Within 1 s, with a margin for a busy machine.
    bool Caption_Becomes(const QString& caption)
    {
        return QTest::qWaitFor([&] { return window->datPrimaryRS->caption() == caption; }, 3000);
    }

    QStringList artistsAsked;
};

TEST_P(CatalogueSharing, AnUpdateOverAnotherChangeIsRefusedOnceAndTheTypingStays)
{
    Change_Shown_Record_Elsewhere(true);
    window->cmdUpdate->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.startsWith("The record was not stored.\n" + Changed_Elsewhere))
        << messages[0].text.toStdString();
    EXPECT_EQ(window->txtFields[1]->text(), "Typed");
    EXPECT_EQ(window->txtFields[2]->text(), "Mine");
    EXPECT_EQ(Stored()[1]["Artist"], "Other");
    EXPECT_EQ(Stored()[1]["Comments"], "Theirs");

    window->cmdUpdate->click();
    EXPECT_EQ(messages.size(), 1) << "made knowingly, the second Update goes ahead";
    const QList<Record> stored = Stored();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1]["Artist"], "Typed");
    EXPECT_EQ(stored[1]["Comments"], "Mine");
    EXPECT_EQ(stored[0]["Artist"], "First");
    EXPECT_EQ(window->txtFields[1]->text(), "Typed");
}

TEST_P(CatalogueSharing, RefreshAfterARefusedUpdateShowsTheStoredRecord)
{
    Change_Shown_Record_Elsewhere(true);
    window->cmdUpdate->click();
    ASSERT_EQ(messages.size(), 1);
    window->cmdRefresh->click();
    EXPECT_EQ(window->txtFields[0]->text(), "Beta");
    EXPECT_EQ(window->txtFields[1]->text(), "Other");
    EXPECT_EQ(window->txtFields[2]->text(), "Theirs");
    EXPECT_EQ(Stored()[1]["Artist"], "Other");
    EXPECT_EQ(messages.size(), 1);
}

// A Delete of a record changed meanwhile shows it as stored now and asks
// again; the second answer decides.
TEST_P(CatalogueSharing, ADeleteOfAChangedRecordShowsItAndAsksAgainYesDeletes)
{
    Change_Shown_Record_Elsewhere(false);
    Answer_In_Turn({MessageAnswer::Yes, MessageAnswer::Yes});
    window->cmdDelete->click();
    Expect_Asked_Again();
    const QList<Record> stored = Stored();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0]["Title"], "Alpha");
    EXPECT_EQ(window->txtFields[0]->text(), "Alpha");
}

TEST_P(CatalogueSharing, ADeleteOfAChangedRecordShowsItAndAsksAgainNoKeeps)
{
    Change_Shown_Record_Elsewhere(false);
    Answer_In_Turn({MessageAnswer::Yes, MessageAnswer::No});
    window->cmdDelete->click();
    Expect_Asked_Again();
    const QList<Record> stored = Stored();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1]["Artist"], "Other");
    EXPECT_EQ(window->txtFields[0]->text(), "Beta");
    EXPECT_EQ(window->txtFields[1]->text(), "Other");
}

// The caption's place follows records other workstations add or delete
// before the one shown; the record shown and what was typed stay.
TEST_P(CatalogueSharing, TheCaptionFollowsOthersAdditionsAndDeletions)
{
    Make_Catalogue({Song("Mango"), Song("Zebra")});
    Open_Window();
    ASSERT_EQ(window->datPrimaryRS->caption(), "Record: 2");
    const QByteArray shown = window->datPrimaryRS->Recordset().Bookmark();
    window->txtFields[1]->setText("Typed");

    catalogue->Run_Sql("INSERT INTO Main (Title, Artist) VALUES ('Apple', 'Them'), ('apricot', 'Them')");
    // QTRY_ macros return quietly from a failing GoogleTest test: wait, then assert.
    EXPECT_TRUE(Caption_Becomes("Record: 4"));
    EXPECT_EQ(window->datPrimaryRS->Recordset().Bookmark(), shown);
    EXPECT_EQ(window->txtFields[0]->text(), "Zebra");
    EXPECT_EQ(window->txtFields[1]->text(), "Typed");

    catalogue->Run_Sql("DELETE FROM Main WHERE Title <> 'Zebra'");
    EXPECT_TRUE(Caption_Becomes("Record: 1"));
    EXPECT_EQ(window->datPrimaryRS->Recordset().Bookmark(), shown);
    EXPECT_EQ(window->txtFields[1]->text(), "Typed");
    EXPECT_EQ(Stored()[0]["Artist"], "Someone") << "nothing typed was stored";
    EXPECT_TRUE(messages.isEmpty());
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(, CatalogueSharing, Both_Engines, Engine_Name);
