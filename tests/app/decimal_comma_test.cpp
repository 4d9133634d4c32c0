// The road of a song on a desktop whose language writes a decimal comma. CTest
// runs this program under a German locale: the QApplication built by the
// program's own start-up then switches the C library to it.
#include "forms/message_box.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/frm_music_db.h"
#include "tag_editor/frm_first.h"

#include "support/catalogue_fixture.h"
#include "support/fake_player.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <clocale>

namespace {

frmMusicDB* Catalogue_Window()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<frmMusicDB*>(window); found && found->isVisible())
            return found;
    return nullptr;
}

}  // namespace

TEST(DecimalComma, TheDesktopReallyWritesADecimalComma)
{
    // Without this the other checks would pass in the C locale and prove nothing.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
}

TEST(DecimalComma, MarksClocksRenameTransferAndAddAllUseThePoint)
{
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    TestFolder songs;
    TestFolder program;
    const QString catalogue = Make_Catalogue(program.file("musiclist.mdb"));
    Set_Catalogue_Folder(program.path());
    QStringList messages;
    Set_Message_Answerer([&](const MessageShown& shown) {
        messages << shown.text;
        return MessageAnswer::Ok;
    });
    FakePlayer player;
    FrmFirst editor(player);
    editor.Timer1->stop();

    songs.write("Morning Tide`12.3~4.5.mp3", "tune");
    editor.Dir1->setPath(songs.path());
    editor.File1->select("Morning Tide`12.3~4.5.mp3");
    editor.File1_dBLClick();
    player.becomeReady(215.2653);
    EXPECT_EQ(editor.TxtIntroSet->text(), "12.3");
    EXPECT_EQ(editor.TxtEndSet->text(), "4.5");

    player.playState = MediaPlayer::Playing;
    player.position = 65.3;
    editor.Timer1_Timer();
    EXPECT_EQ(editor.TxtCUpTime->text(), "1:05.3");
    EXPECT_EQ(editor.Label11->toolTip().isEmpty() ? editor.Label11->text() : editor.Label11->toolTip(),
              "215.2653");
    QTest::mouseClick(editor.CmdSetIntroTime, Qt::LeftButton);
    player.position = 94.7;
    editor.Timer1_Timer();
    EXPECT_EQ(editor.TxtCDnTime->text(), "2:00.6");
    QTest::mouseClick(editor.CmdSetEndTime, Qt::LeftButton);
    player.playState = MediaPlayer::Stopped;
    editor.Timer1_Timer();
    EXPECT_EQ(editor.Label3->text(), "DONE!") << qPrintable(editor.Label3->toolTip());
    EXPECT_EQ(songs.names(), QStringList{"Morning Tide`65.3~121.mp3"});
    EXPECT_EQ(editor.TxtEndSet->text(), "121");  // what the name now holds

    QTest::mouseClick(editor.CmdXferData, Qt::LeftButton);
    frmMusicDB* window = Catalogue_Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->TxtIntroTime->text(), "65.3");
    EXPECT_EQ(window->TxtOvlapTime->text(), "121");
    EXPECT_EQ(window->TxtDuration->text(), "215.2653");
    EXPECT_EQ(window->TxtPlayTime->text(), "94.2653");

    window->txtFields[1]->setText("The Tides");
    QTest::mouseClick(window->cmdAdd, Qt::LeftButton);
    EXPECT_EQ(Query_Sql(catalogue, "SELECT Title || '|' || Duration || '|' || IntroTime || '|' "
                                   "|| Ovlaptime || '|' || PlayTime FROM Main"),
              QStringList{"Morning Tide|215.2653|65.3|121.0|94.2653"});
    // The stored record comes back into the boxes with the point too.
    EXPECT_EQ(window->TxtDuration->text(), "215.2653");
    EXPECT_EQ(window->TxtOvlapTime->text(), "121");
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));

    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Set_Catalogue_Folder({});
    Set_Message_Answerer({});
}
