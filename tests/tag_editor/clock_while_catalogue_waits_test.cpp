// The tag editor's clocks while the catalogue window waits on a server that
// stopped answering (the processes serving it stopped with SIGSTOP), on the
// real player.
#include "catalogue/catalogue_file.h"
#include "catalogue/frm_music_db.h"
#include "forms/message_box.h"
#include "player/gst_media_player.h"
#include "tag_editor/frm_first.h"

#include "support/audio_fixtures.h"
#include "support/pg_server.h"
#include "support/stopped_processes.h"
#include "support/test_catalogue.h"
#include "support/test_folder.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int Clock_Wait_Ms = 20000;  // a pipeline can be slow to start on a busy machine

// A catalogue on the shared server holding one record, named in the settings file so that the
// catalogue window opens it, with the editor on a real GStreamer player. Every message box is
// answered Ok, and the answerer records the clock's change count at the moment the message
// appears.
class ClockWhileCatalogueWaits : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Running()) << server.Error().toStdString();
        Set_Catalogue_Folder(folder.path());
        Set_Message_Answerer([this](const MessageShown& shown) {
            messages << shown.text;
            clockChangesAtMessage = clockChanges;
            return MessageAnswer::Ok;
        });
        catalogue = server.New_Catalogue();
        server.Run_Sql(catalogue, "INSERT INTO Main (Title, Artist) VALUES ('Morning Tide', 'Old')");
        QFile settings(Settings_File_Name());
        QDir().mkpath(QFileInfo(settings).path());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write("catalogue=" + catalogue.toUtf8() + "\n");
    }
    void TearDown() override
    {
        if (catalogueWindow)
            catalogueWindow->close();
        // Runs the pending deleteLater calls now, since no event loop runs after the test to
        // handle them, before the answerer and settings are reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Set_Message_Answerer({});
        Set_Catalogue_Folder({});
        Forget_Settings();
    }

    // Matches the label with its mnemonic ampersand, and clicks every button that carries it.
    void Press_Update()
    {
        for (QPushButton* button : catalogueWindow->findChildren<QPushButton*>())
            if (button->text() == "&Update")
                button->click();
    }

    PgServer& server = PgServer::Shared();
    TestFolder folder;
    QString catalogue;
    GstMediaPlayer player;
    FrmFirst editor{player};
    // QPointer becomes null once the window is deleted, so TearDown never closes a deleted window.
    QPointer<frmMusicDB> catalogueWindow;
    QStringList messages;
    int clockChanges = 0;
    int clockChangesAtMessage = 0;
};

}  // namespace

TEST_F(ClockWhileCatalogueWaits, TheClocksGoOnAndTheCommandFailsKeepingTheTyping)
{
    player.Open(folder.write("Long Song.wav", Make_Wav(120)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.OpenState() == MediaPlayer::Open_; }, Clock_Wait_Ms));
    player.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.TxtCUpTime->text().isEmpty(); }, Clock_Wait_Ms));
    // The count is connected only after the clock first shows a time, so starting playback adds
    // nothing to it.
    QObject::connect(editor.TxtCUpTime, &QLineEdit::textChanged, [this] { ++clockChanges; });

    catalogueWindow = frmMusicDB::Show_Window();
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_EQ(catalogueWindow->txtFields[0]->text(), "Morning Tide");
    catalogueWindow->txtFields[1]->setText("Typed");
    {
        // While stopped lives, the server processes serving this catalogue are halted, so the
        // update's query gets no answer. They go on when it is destroyed at the end of the block.
        StoppedProcesses stopped(Brindle_Backends(server, catalogue));
        const int clockBefore = clockChanges;
        // The click returns only after the failure message has been answered, because the answerer
        // runs inside it. The clock changes counted meanwhile show that events kept running during
        // the wait.
        Press_Update();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("The record was not stored.\nThe catalogue server " + catalogue +
                                           " cannot be reached"))
            << messages[0].toStdString();
        EXPECT_FALSE(stopped.Continued_By_Watchdog()) << "the window waited until the server went on";
        // The wait lasts seconds; the clock shows tenths of a second.
        EXPECT_GE(clockChangesAtMessage - clockBefore, 5);
        EXPECT_EQ(catalogueWindow->txtFields[1]->text(), "Typed");
    }
    messages.clear();
    // The server answers again now, so the same press must store the artist that was kept in the
    // field.
    Press_Update();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(server.Query_Sql(catalogue, "SELECT Artist FROM Main"), QStringList{"Typed"});
}
