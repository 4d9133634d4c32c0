// A song whose reads never answer, as on a share that stopped: the window goes
// on answering real input at once, says what it waits for, loads another song,
// and lets go of the held one when it closes.
#include "catalogue/catalogue_file.h"
#include "catalogue/frm_music_db.h"
#include "forms/message_box.h"
#include "player/gst_media_player.h"
#include "player/player_widget.h"
#include "tag_editor/folder_add_window.h"
#include "tag_editor/frm_first.h"

#include "support/audio_fixtures.h"
#include "support/catalogue_fixture.h"
#include "support/fake_player.h"
#include "support/held_reads.h"
#include "support/tagged_songs.h"
#include "support/test_folder.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Each bound is three times what a busy machine takes: xdotool's own start
// (0.2 s), then the window's answer (the program's aim: 100 ms).
constexpr int Answer_Bound_Ms = 1000;
constexpr int Load_Bound_Ms = 5000;  // a fresh pipeline, then the song's preroll
constexpr int Close_Bound_Ms = 2000;

bool Double_Click(FileList& list, const QString& name)
{
    const int row = int(list.names().indexOf(name));
    return row >= 0 && Pointer_To(list.viewport(), list.visualRect(list.model()->index(row, 0)).center())
           && Xdotool({"click", "--repeat", "2", "--delay", "60", "1"});
}

frmMusicDB* Shown_Catalogue()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<frmMusicDB*>(window); found && found->isVisible())
            return found;
    return nullptr;
}

struct ReleaseOnExit {
    ~ReleaseOnExit() { Release_Reads(); }
};

TEST(HeldReadUnderX, TheWindowAnswersLoadsAnotherSongAndClosesWhileASongsReadIsHeld)
{
    TestFolder folder;
    const QString wav = folder.write("Other.wav", Make_Wav(2.0));
    ASSERT_TRUE(Encode_Mp3(wav, folder.file("Held.mp3")));
    auto player = std::make_unique<GstMediaPlayer>();
    auto window = std::make_unique<FrmFirst>(*player);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(Focus_Window(window.get()));
    window->Dir1->setPath(folder.path());
    const QLabel* notice = window->PlayerStrip->findChild<QLabel*>("Notice");
    ASSERT_NE(notice, nullptr);

    const ReleaseOnExit release;
    Hold_Reads_Of("Held.mp3");
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(Double_Click(*window->File1, "Held.mp3")) << "xdotool is needed";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->TxtSongTitle->toPlainText() == "Held"; }, Load_Bound_Ms));
    EXPECT_LT(clock.elapsed(), Answer_Bound_Ms + 500) << "the double-click waited for the read";
    EXPECT_EQ(player->OpenState(), MediaPlayer::Opening);

    // Typing into the title box while the read waits.
    ASSERT_TRUE(Click(window->TxtSongTitle->viewport(), {5, 5}));
    ASSERT_TRUE(Keys({"End", "x"}));
    clock.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->TxtSongTitle->toPlainText() == "Heldx"; }, Answer_Bound_Ms))
        << "the window did not answer the keys within " << Answer_Bound_Ms << " ms";

    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return notice->toolTip().startsWith("Waiting for the share: Held.mp3 has not answered for "); },
        Load_Bound_Ms))
        << notice->toolTip().toStdString();
    EXPECT_EQ(notice->text().toStdString(), notice->toolTip().toStdString()) << "the strip shows it whole";

    // Another song loads and becomes ready; the held one is let go.
    clock.start();
    ASSERT_TRUE(Double_Click(*window->File1, "Other.wav"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return player->ReadyState() == MediaPlayer::Complete; }, Load_Bound_Ms))
        << "Other.wav was not loaded while Held.mp3's read waited";
    EXPECT_EQ(player->FileName().toStdString(), folder.file("Other.wav").toStdString());
    EXPECT_NEAR(player->Duration(), 2.0, 0.05);

    // Held again, then the window closes and the player goes: neither waits for the read.
    ASSERT_TRUE(Double_Click(*window->File1, "Held.mp3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->FileName() == folder.file("Held.mp3"); }, Load_Bound_Ms));
    clock.start();
    window->close();
    window.reset();
    player.reset();
    EXPECT_LT(clock.elapsed(), Close_Bound_Ms) << "closing waited for the held read";
}

// Transfer Info shows the record at once; the tags, once the share answers,
// fill the boxes the operator has not touched.
TEST(HeldReadUnderX, TransferInfoAnswersAtOnceAndTheTagsFollowWhenTheyCome)
{
    TestFolder songs;
    TestFolder program;
    Make_Catalogue(program.file("musiclist.mdb"));
    Set_Catalogue_Folder(program.path());
    QStringList messages;
    Set_Message_Answerer([&](const MessageShown& shown) {
        messages << shown.text;
        return MessageAnswer::Ok;
    });
    ASSERT_TRUE(Make_Tagged_Song(songs.file("Held.mp3"), TagKind::Id3v2Utf16, "Late Artist", "1999"));
    FakePlayer player;
    FrmFirst editor(player);
    editor.Timer1->stop();
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    ASSERT_TRUE(Focus_Window(&editor));
    editor.Dir1->setPath(songs.path());
    editor.File1->select("Held.mp3");
    editor.File1_dBLClick();

    const ReleaseOnExit release;
    Hold_Reads_Of("Held.mp3");
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(Click(editor.CmdXferData, editor.CmdXferData->rect().center()));
    frmMusicDB* catalogue = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            catalogue = Shown_Catalogue();
            return catalogue && catalogue->TxtPathFileName->toPlainText() == songs.file("Held.mp3");
        },
        Load_Bound_Ms));
    EXPECT_LT(clock.elapsed(), Answer_Bound_Ms + 500) << "Transfer Info waited for the read";
    EXPECT_EQ(catalogue->txtFields[0]->text().toStdString(), "Held");
    EXPECT_EQ(catalogue->txtFields[1]->text().toStdString(), "");

    Release_Reads();
    EXPECT_TRUE(QTest::qWaitFor([&] { return catalogue->txtFields[1]->text() == "Late Artist"; }, Load_Bound_Ms));
    EXPECT_EQ(catalogue->CboYear->currentText().toStdString(), "1999");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    catalogue->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Set_Catalogue_Folder({});
    Set_Message_Answerer({});
}

// The folder add reads its files away from the window: Cancel, clicked while
// a share holds a song, ends the add at once.
TEST(HeldReadUnderX, TheFolderAddHearsCancelWhileASongsReadIsHeld)
{
    TestFolder songs;
    TestFolder program;
    Make_Catalogue(program.file("musiclist.mdb"));
    Set_Catalogue_Folder(program.path());
    QStringList messages;
    Set_Message_Answerer([&](const MessageShown& shown) {
        messages << shown.text;
        return MessageAnswer::Ok;
    });
    songs.write("Held.wav", Make_Wav(1.0));
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    const ReleaseOnExit release;
    Hold_Reads_Of("Held.wav");
    const QPointer<FolderAddWindow> add = FolderAddWindow::Run(&parent, songs.path(), false);
    ASSERT_FALSE(add.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(add.data()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return add && add->count->text().contains("of 1 files"); }, Load_Bound_Ms))
        << "the files were never listed";
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(Click(add->cancel, add->cancel->rect().center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, Answer_Bound_Ms)) << "Cancel was not heard";
    EXPECT_LT(clock.elapsed(), Answer_Bound_Ms + 500);
    EXPECT_TRUE(messages.value(0).startsWith("Cancelled.")) << messages.join('\n').toStdString();
    Set_Catalogue_Folder({});
    Set_Message_Answerer({});
}

// A folder whose names a share holds: the window answers, the lists stay on
// the folder they show, and another folder opens; the held one, answering
// late, takes nothing over.
TEST(HeldReadUnderX, TheFolderListsAnswerWhileAFoldersNamesAreHeld)
{
    TestFolder root;
    ASSERT_TRUE(QDir(root.path()).mkpath("Quick") && QDir(root.path()).mkpath("Slow"));
    root.write("Quick/Song.wav", Make_Wav(0.5));
    root.write("Slow/Late.wav", Make_Wav(0.5));
    root.write("Top.wav", Make_Wav(0.5));
    FakePlayer player;
    FrmFirst window(player);
    window.Timer1->stop();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(Focus_Window(&window));
    window.Dir1->setPath(root.path());
    ASSERT_EQ(window.File1->names(), QStringList{"Top.wav"});
    const auto Open_Folder = [&](const QString& name) {
        for (int row = 0; row < window.Dir1->count(); ++row) {
            QListWidgetItem* item = window.Dir1->item(row);
            if (item->data(Qt::UserRole).toString() != root.file(name))
                continue;
            window.Dir1->scrollToItem(item);
            return Pointer_To(window.Dir1->viewport(), window.Dir1->visualItemRect(item).center())
                   && Xdotool({"click", "--repeat", "2", "--delay", "60", "1"});
        }
        return false;
    };

    const ReleaseOnExit release;
    Hold_Reads_Of("Slow");
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(Open_Folder("Slow"));
    // The double-click landed on the folder, whose names are now waited for.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.Dir1->currentItem()->data(Qt::UserRole).toString() == root.file("Slow"); },
        Load_Bound_Ms));
    ASSERT_TRUE(Click(window.TxtSongTitle->viewport(), {5, 5}));
    ASSERT_TRUE(Keys({"x"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.TxtSongTitle->toPlainText() == "x"; }, Load_Bound_Ms));
    EXPECT_LT(clock.elapsed(), 3 * Answer_Bound_Ms) << "the folder's names were waited for";
    EXPECT_EQ(window.Dir1->path().toStdString(), root.path().toStdString());
    EXPECT_EQ(window.File1->names(), QStringList{"Top.wav"});

    ASSERT_TRUE(Open_Folder("Quick"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.File1->names() == QStringList{"Song.wav"}; }, Load_Bound_Ms));
    EXPECT_EQ(window.Dir1->path().toStdString(), root.file("Quick").toStdString());

    Release_Reads();
    QTest::qWait(500);
    EXPECT_EQ(window.Dir1->path().toStdString(), root.file("Quick").toStdString());
    EXPECT_EQ(window.File1->names(), QStringList{"Song.wav"});
}

}  // namespace
