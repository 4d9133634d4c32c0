// The folder add's Cancel clicked through the X server with a real mouse, while
// the listing is held up as on a share that stops answering: the add ends
// there and then, nothing is added, and the operator is told so.
#include "catalogue/catalogue_file.h"
#include "forms/message_box.h"
#include "tag_editor/folder_add.h"
#include "tag_editor/folder_add_window.h"

#include "support/audio_fixtures.h"
#include "support/catalogue_fixture.h"
#include "support/folder_walk_gate.h"
#include "support/test_folder.h"
#include "support/x_display.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// This bounds both the wait for the closing message and the wait for the window to go.
constexpr int Folder_Add_Wait_Ms = 30000;

TEST(FolderAddOnX, ACancelClickEndsAStalledListingAndAddsNothing)
{
    TestFolder home;
    Set_Catalogue_Folder(home.path());
    QList<MessageShown> messages;
    // Each message is recorded and answered Ok, so no box waits for a person, and the test can
    // read the summary from messages.
    Set_Message_Answerer([&messages](const MessageShown& shown) {
        messages << shown;
        return MessageAnswer::Ok;
    });
    const QString catalogue = Make_Catalogue(home.file("musiclist.mdb"));
    const QString music = home.file("music");
    ASSERT_TRUE(QDir().mkpath(music + "/Sub"));
    for (const QString& name : {QString("Top.wav"), QString("Sub/Inner.wav")}) {
        QFile song(music + '/' + name);
        ASSERT_TRUE(song.open(QIODevice::WriteOnly));
        song.write(Make_Wav(0.5));
    }
    const auto gate = std::make_shared<FolderWalkGate>();
    // Each step of the folder walk calls Hold, which stalls the listing until Release; the hook's
    // copy of the shared pointer keeps the gate alive.
    Set_Folder_Walk_Hook([gate](const QString&) { gate->Hold(); });

    const QPointer<FolderAddWindow> window = FolderAddWindow::Run(nullptr, music, true);
    ASSERT_FALSE(window.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The click is made only once the listing is held, so Cancel arrives while the listing is
    // stalled.
    ASSERT_TRUE(gate->Wait_Held());
    QPushButton* cancel = window->cancel;
    // The results are kept in booleans and asserted only after the gate is released and the hooks
    // are cleared, so a failing assertion cannot leave the listing held or the hooks installed.
    const bool clicked = Click(cancel, cancel->rect().center());
    const bool summed = QTest::qWaitFor([&] { return !messages.isEmpty(); }, Folder_Add_Wait_Ms);
    // Still held here means the cancel was answered without waiting for the listing to finish.
    const bool heldThrough = gate->Held();
    gate->Release();
    Set_Folder_Walk_Hook({});
    Set_Message_Answerer({});
    Set_Catalogue_Folder({});

    ASSERT_TRUE(clicked) << "xdotool is needed";
    ASSERT_TRUE(summed) << "the click never cancelled the add";
    EXPECT_TRUE(heldThrough) << "the listing was waited for";
    EXPECT_EQ(messages[0].text, "Cancelled. What was added before stays in the catalogue.\n"
                                "0 added, 0 already in the catalogue, 0 not added");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, Folder_Add_Wait_Ms));
    // The add stopped before listing any file, so the Main table stays empty.
    EXPECT_EQ(Query_Sql(catalogue, "SELECT count(*) FROM Main"), QStringList{"0"});
}

}  // namespace
