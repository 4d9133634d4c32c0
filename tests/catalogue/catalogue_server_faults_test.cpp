// The catalogue window on a server that fails it: not there at open, a wrong
// password, a password in the settings, the server stopped under an edit.
#include "forms/data_control.h"
#include "forms/message_box.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/frm_music_db.h"

#include "support/pg_server.h"
#include "support/test_catalogue.h"
#include "support/secret_catalogues.h"
#include "support/test_folder.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Fixture giving each test its own catalogue folder, a settings file written per test, and a
// message answerer that records every message text and answers Ok, so no dialog waits for a
// person.
class CatalogueServerFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Catalogue lookups go to this test's folder, so the later checks for stray files look
        // only there.
        Set_Catalogue_Folder(folder.path());
        // Tests count the collected texts to tell whether an operation reported a failure, and how
        // many it reported.
        Set_Message_Answerer([this](const MessageShown& shown) {
            messages << shown.text;
            return MessageAnswer::Ok;
        });
    }
    void TearDown() override
    {
        // window is a QPointer, so it is null once the window object is gone; only a live window
        // is closed.
        if (window)
            window->close();
        // Delivers pending deferred deletions now, so a window queued for deletion is destroyed
        // before the answerer and folder are reset below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Set_Message_Answerer({});
        Set_Catalogue_Folder({});
        Forget_Settings();
        // A test may set PGPASSWORD; clearing it keeps a password from reaching libpq in later
        // tests.
        qunsetenv("PGPASSWORD");
    }

    // Replaces the settings file with the single line catalogue=<setting>, making its folder first
    // since open fails without it; the ASSERT returns only from this helper.
    void Use_Catalogue(const QString& setting)
    {
        QFile settings(Settings_File_Name());
        QDir().mkpath(QFileInfo(settings).path());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write("catalogue=" + setting.toUtf8() + "\n");
    }

    // Opens the window through its public entry point and keeps a guarded pointer to it.
    void Open_Window() { window = frmMusicDB::Show_Window(); }

    // Clicks each push button whose caption is "&Update", mnemonic included, found by text rather
    // than by member.
    void Press_Update()
    {
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == "&Update")
                button->click();
    }

    TestFolder folder;
    QStringList messages;
    QPointer<frmMusicDB> window;
};

}  // namespace

TEST_F(CatalogueServerFaults, AServerNotThereAtOpenIsReportedAndTheWindowStaysUsable)
{
    // A socket folder where no server listens.
    Use_Catalogue("host=" + folder.path() + " dbname=catalogue user=brindle");
    Open_Window();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The catalogue cannot be opened.\nThe catalogue server host=" + folder.path()))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("cannot be reached")) << messages[0].toStdString();
    // The window exists and the messages are counted, yet its recordset stays closed after the
    // failed open.
    EXPECT_FALSE(window->datPrimaryRS->IsOpen());
    EXPECT_FALSE(QFile::exists(folder.file("musiclist.mdb"))) << "no file made in the server's stead";
}

TEST_F(CatalogueServerFaults, PasswordsAreRefusedInTheSettingsAndNeverShown)
{
    PgServer& server = PgServer::Shared();
    ASSERT_TRUE(server.Running()) << server.Error().toStdString();
    const QString catalogue = server.New_Catalogue();
    server.Add_Password_User("guarded", "right-secret");
    server.Run_Sql(catalogue, "GRANT ALL ON ALL TABLES IN SCHEMA public TO guarded; "
                              "GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO guarded");
    // Keeps what precedes the first " user=" and appends another user, e.g. "host=/s dbname=c
    // user=a" becomes "host=/s dbname=c user=guarded".
    const QString asGuarded = catalogue.section(" user=", 0, 0) + " user=guarded";

    struct Case {
        const char* name;
        QString setting;
        QByteArray environment;  // PGPASSWORD, as libpq takes it
        QString expected;        // the start of the message after "cannot be opened"
    };
    // The first two carry the password in the setting itself and must be refused as such; the last
    // two reach the server with a wrong or absent PGPASSWORD.
    const Case cases[] = {
        {"in the setting", asGuarded + " password=right-secret", {}, "The catalogue "},
        {"in a URI", "postgresql://guarded:right-secret@/x?host=" + server.Folder(), {}, "The catalogue "},
        {"wrong", asGuarded, "wrong-secret", "The catalogue server " + asGuarded + " refused the password"},
        {"missing", asGuarded, {}, "The catalogue server " + asGuarded + " refused the password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // An empty environment value means unset, so the missing case really gives libpq no
        // password.
        if (c.environment.isEmpty())
            qunsetenv("PGPASSWORD");
        else
            qputenv("PGPASSWORD", c.environment);
        Use_Catalogue(c.setting);
        Open_Window();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("The catalogue cannot be opened.\n" + c.expected)) << messages[0].toStdString();
        EXPECT_FALSE(messages[0].contains("secret")) << messages[0].toStdString();
        // The "named with a password" explanation appears exactly when the setting held the
        // password.
        EXPECT_EQ(messages[0].contains("is named with a password"), c.setting.contains("secret"));
        EXPECT_FALSE(window->datPrimaryRS->IsOpen());
        window->close();
        // Each case destroys its window before the next one opens another.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The right one, from libpq's environment, opens it.
    messages.clear();
    // With the refusals done, the right password through the environment opens the same setting.
    qputenv("PGPASSWORD", "right-secret");
    Use_Catalogue(asGuarded);
    Open_Window();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(window->datPrimaryRS->IsOpen());
}

// Every message of the window that names the catalogue: the refused open,
// then Add, Sort and Refresh on a catalogue that is not open.
TEST_F(CatalogueServerFaults, NoMessageShowsAPasswordAndEachNamesTheCatalogue)
{
    const CurrentFolder current(folder.path());
    std::vector<SecretCatalogue> names(std::begin(Secret_Catalogues), std::end(Secret_Catalogues));
    // An unreadable string has no secrets and must itself appear in every message.
    for (const QString& text : Unreadable_Connection_Strings)
        names.push_back({text, {}, text});
    for (const SecretCatalogue& c : names) {
        SCOPED_TRACE(c.text.toStdString());
        messages.clear();
        Use_Catalogue(c.text);
        Open_Window();
        // Fields are filled so Add has a record to try against the unopened catalogue.
        window->txtFields[0]->setText("Title");
        window->txtFields[1]->setText("Artist");
        for (QPushButton* button : {window->cmdAdd, window->CmdSort, window->cmdRefresh})
            button->click();
        // One message for the refused open plus one for each of Add, Sort and Refresh.
        EXPECT_EQ(messages.size(), 4) << messages.join('\n').toStdString();
        for (const QString& message : messages) {
            for (const QString& secret : c.secrets)
                EXPECT_FALSE(message.contains(secret)) << message.toStdString();
        }
        for (const QString& message : messages)
            EXPECT_TRUE(message.contains(c.named)) << message.toStdString();
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(folder.names(), QStringList()) << "no file made in the server's stead";
    }
}

// A server of its own, stopped and started under the open window.
TEST_F(CatalogueServerFaults, AStoppedServerFailsTheCommandKeepsTheTypingAndTheNextCommandConnectsAgain)
{
    // A private server rather than Shared(), since this test stops and restarts it.
    PgServer server;
    ASSERT_TRUE(server.Running()) << server.Error().toStdString();
    const QString catalogue = server.New_Catalogue();
    server.Run_Sql(catalogue, "INSERT INTO Main (Title, Artist) VALUES ('Morning Tide', 'Old')");
    Use_Catalogue(catalogue);
    Open_Window();
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_EQ(window->txtFields[0]->text(), "Morning Tide");

    window->txtFields[1]->setText("Typed");
    // The typing precedes the stop, so Update is the first command to find the server gone.
    server.Stop();
    Press_Update();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The record was not stored.\nThe catalogue server " + catalogue +
                                       " cannot be reached"))
        << messages[0].toStdString();
    EXPECT_EQ(window->txtFields[1]->text(), "Typed");

    // After a restart the same window's next Update connects again; the stored artist is read back
    // over a separate query.
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    messages.clear();
    Press_Update();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(server.Query_Sql(catalogue, "SELECT Artist FROM Main"), QStringList{"Typed"});
    EXPECT_EQ(window->txtFields[1]->text(), "Typed");
}
