// Add and Update in the window when the server's reply is lost after it
// stored the change: the operator is told it may have been stored, and
// pressing the button again neither stores it twice nor calls our own write
// another workstation's.
#include "catalogue_window_fixture.h"

#include "forms/data_control.h"
#include "support/lost_reply_proxy.h"
#include "support/pg_server.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Each test opens the window on a catalogue that already holds one song, Alpha by Ann, so an Add
// that stores its record leaves two rows, and an Update or Delete acts on Alpha or on a Zulu row
// put in beside it.
class CatalogueLostReply : public CatalogueWindowTest {
protected:
    // The window reaches the server through the proxy.
    void Open_Through_Proxy()
    {
        ASSERT_TRUE(proxy.Listening());
        Make_Catalogue({Song("Alpha", "Ann")});
        // The settings file is truncated and rewritten before Open_Window, so the window that
        // opens reaches the catalogue through the proxy's address and not straight to the server.
        QFile settings(Settings_File_Name());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write("catalogue=" + proxy.Through(Catalogue()).toUtf8() + "\n");
        settings.close();
        Open_Window();
        ASSERT_TRUE(window->datPrimaryRS->IsOpen());
    }

    // Every button whose text equals the caption is clicked, the ampersand of its shortcut
    // included. A caption that matches no button clicks nothing.
    void Lost_Reply_Press(const QString& caption)
    {
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == caption)
                button->click();
    }

    // Each command then starts alike: the window's record set on a
    // connection made anew, Add's to be made anew by the command itself.
    void Fresh_Connections()
    {
        // Every connection through the proxy is dropped first. The messages the two refreshes
        // raise on cut connections are then cleared, so only what the next command shows is
        // checked.
        proxy.Cut_All();
        Lost_Reply_Press("&Refresh");
        Lost_Reply_Press("&Refresh");
        messages.clear();
    }

    // Only the texts are kept, so they can be counted, compared with a list or joined into a
    // failure message.
    QStringList Lost_Reply_Messages() const
    {
        QStringList texts;
        for (const MessageShown& shown : messages)
            texts << shown.text;
        return texts;
    }

    // A member, so each test gets its own proxy, set up before the test body, in front of the
    // shared server's folder.
    LostReplyProxy proxy{PgServer::Shared().Folder()};
};

}  // namespace

TEST_P(CatalogueLostReply, AddAgainAfterALostReplyAddsTheRecordOnce)
{
    Open_Through_Proxy();
    window->txtFields[0]->setText("Zulu");
    window->txtFields[1]->setText("Zed");
    // The server runs the INSERT, but its reply never reaches the window. Cut() reports that the
    // proxy did cut the connection.
    proxy.Lose_Reply_To("INSERT");
    Lost_Reply_Press("&Add");
    ASSERT_TRUE(proxy.Cut());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.startsWith("The record may have been added. Press Add again once the server "
                                            "answers: it is not added twice.\n"))
        << messages[0].text.toStdString();
    EXPECT_EQ(Stored().size(), 2) << "stored, though the reply never came";
    // Messages are not cleared, so a count still at 1 means the second press showed nothing and
    // did not add Zulu again.
    Lost_Reply_Press("&Add");
    EXPECT_EQ(Lost_Reply_Messages().size(), 1) << Lost_Reply_Messages().join(" | ").toStdString();
    ASSERT_EQ(Stored().size(), 2);
    EXPECT_EQ(Stored()[1]["Title"], "Zulu");
    EXPECT_EQ(window->txtFields[0]->text(), "Zulu");
}

// Alpha's artist is typed over and the UPDATE's reply is lost. The second press must store
// silently rather than report the row as changed by someone else.
TEST_P(CatalogueLostReply, UpdateAgainAfterALostReplyIsNotTakenForAnotherWorkstations)
{
    Open_Through_Proxy();
    window->txtFields[1]->setText("Typed");
    proxy.Lose_Reply_To("UPDATE");
    Lost_Reply_Press("&Update");
    ASSERT_TRUE(proxy.Cut());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.startsWith("The record may have been stored. Press Update again once the server "
                                            "answers: it is not stored twice.\n"))
        << messages[0].text.toStdString();
    EXPECT_EQ(window->txtFields[1]->text(), "Typed");
    Lost_Reply_Press("&Update");
    EXPECT_EQ(Lost_Reply_Messages().size(), 1) << Lost_Reply_Messages().join(" | ").toStdString();
    ASSERT_EQ(Stored().size(), 1);
    EXPECT_EQ(Stored()[0]["Artist"], "Typed");
    EXPECT_EQ(window->txtFields[1]->text(), "Typed");
}

// Each round trip of a command is lost in turn, its reply held back once the
// server has done it: the first, second, third... until the command needs
// fewer. Whatever was lost, the window tells what is known, and the button
// pressed again as the window asks leaves the catalogue as one press would.
TEST_P(CatalogueLostReply, AddWithAnyReplyLostStoresTheSongOnce)
{
    Open_Through_Proxy();
    // Reply n is held back on round n. Once the Add needs fewer round trips than n, Cut() is false
    // and the loop ends with reply one past the last round trip lost. For example, an Add of three
    // round trips ends at 4, which passes the check after the loop.
    int reply = 1;
    for (;; ++reply) {
        SCOPED_TRACE("reply " + std::to_string(reply));
        Fresh_Connections();
        window->txtFields[0]->setText("Zulu");
        window->txtFields[1]->setText("Zed");
        proxy.Lose_Reply_Number(reply);
        Lost_Reply_Press("&Add");
        if (!proxy.Cut())
            break;
        const QString told = Lost_Reply_Messages().join(" | ");
        // Alpha plus Zulu means the lost round trip had already stored the record.
        const bool stored = Stored().size() == 2;
        if (told.startsWith("The record was not added")) {
            EXPECT_FALSE(stored) << told.toStdString();
        }
        const bool askedAgain = told.startsWith("The record may have been added");
        if (!stored) {
            EXPECT_TRUE(askedAgain || told.startsWith("The record was not added")) << told.toStdString();
        }
        // The second press carries Zoe, so the result shows which press stored the row: Zoe after
        // a retry, Zed when the first press stored it and no retry was asked for.
        if (askedAgain || !stored) {
            // The operator corrects a box before trying again.
            window->txtFields[1]->setText("Zoe");
            messages.clear();
            Lost_Reply_Press("&Add");
            EXPECT_TRUE(messages.isEmpty()) << Lost_Reply_Messages().join(" | ").toStdString();
        }
        const QList<Record> records = Stored();
        ASSERT_EQ(records.size(), 2) << told.toStdString();
        EXPECT_EQ(records[1]["Title"], "Zulu");
        EXPECT_EQ(records[1]["Artist"], askedAgain || !stored ? "Zoe" : "Zed");
        // Zulu is removed through a connection straight to the catalogue, so the next round starts
        // again from Alpha alone.
        Sql(Catalogue()).Exec("DELETE FROM Main WHERE Title = 'Zulu'");
    }
    EXPECT_GT(reply, 3) << "the Add took fewer round trips than it sends";
}

TEST_P(CatalogueLostReply, UpdateWithAnyReplyLostIsNeverTakenForAnotherWorkstations)
{
    Open_Through_Proxy();
    int reply = 1;
    for (;; ++reply) {
        SCOPED_TRACE("reply " + std::to_string(reply));
        // A different text each round ("Typed 1", "Typed 2", ...), so an artist left over from an
        // earlier round is never taken as stored by this one.
        const QString typed = "Typed " + QString::number(reply);
        Fresh_Connections();
        window->txtFields[1]->setText(typed);
        proxy.Lose_Reply_Number(reply);
        Lost_Reply_Press("&Update");
        if (!proxy.Cut())
            break;
        const QString told = Lost_Reply_Messages().join(" | ");
        // value(0) compares the artist of the first row only.
        const bool stored = Stored().value(0)["Artist"] == typed;
        if (told.startsWith("The record was not stored")) {
            EXPECT_FALSE(stored) << told.toStdString();
        }
        if (!stored || told.startsWith("The record may have been stored")) {
            messages.clear();
            Lost_Reply_Press("&Update");
            EXPECT_TRUE(messages.isEmpty()) << Lost_Reply_Messages().join(" | ").toStdString();
        }
        const QList<Record> records = Stored();
        ASSERT_EQ(records.size(), 1) << told.toStdString();
        EXPECT_EQ(records[0]["Artist"], typed) << told.toStdString();
        EXPECT_EQ(window->txtFields[1]->text(), typed);
    }
    EXPECT_GT(reply, 2) << "the Update took fewer round trips than it sends";
}

TEST_P(CatalogueLostReply, DeleteWithAnyReplyLostSaysWhatIsKnown)
{
    Open_Through_Proxy();
    int reply = 1;
    for (;; ++reply) {
        SCOPED_TRACE("reply " + std::to_string(reply));
        // Zulu is put back straight into the catalogue each round. The refreshes that follow must
        // leave the window on it before Delete is pressed.
        Sql(Catalogue()).Exec("INSERT INTO Main (Title, Artist) VALUES ('Zulu', 'Zed')");
        Fresh_Connections();
        ASSERT_EQ(window->txtFields[0]->text(), "Zulu");
        proxy.Lose_Reply_Number(reply);
        Lost_Reply_Press("&Delete");
        if (!proxy.Cut())
            break;
        const QString told = Lost_Reply_Messages().join(" | ");
        const bool deleted = Stored().size() == 1;
        if (told.contains("The record was not deleted")) {
            EXPECT_FALSE(deleted) << told.toStdString();
        }
        const bool askedAgain = told.contains("The record may have been deleted");
        if (!deleted) {
            EXPECT_TRUE(askedAgain || told.contains("The record was not deleted")) << told.toStdString();
        }
        if (askedAgain || !deleted) {
            ASSERT_EQ(window->txtFields[0]->text(), "Zulu");
            messages.clear();
            // The retry must raise only the confirmation, and afterwards Alpha alone must remain.
            Lost_Reply_Press("&Delete");
            EXPECT_EQ(Lost_Reply_Messages(), QStringList{"Are You SURE you want to Delete this Record?"});
        }
        const QList<Record> records = Stored();
        ASSERT_EQ(records.size(), 1) << told.toStdString();
        EXPECT_EQ(records[0]["Title"], "Alpha");
    }
    EXPECT_GT(reply, 1) << "the Delete took fewer round trips than it sends";
}

// Only the server engine, because the lost replies are made by a proxy in front of the shared
// database server.
INSTANTIATE_TEST_SUITE_P(, CatalogueLostReply, ::testing::Values(Engine::Server), Engine_Name);
