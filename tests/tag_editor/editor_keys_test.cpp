#include "tag_editor/editor_keys.h"

#include "tag_editor/frm_first.h"

#include "support/fake_player.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

namespace {

// The window on a folder of two songs, active, so that its keys reach it as
// they would on the desktop.
class EditorKeys : public ::testing::Test {
protected:
    TestFolder folder;
    FakePlayer player;
    std::unique_ptr<FrmFirst> window;

    void SetUp() override
    {
        folder.write("A.mp3", "a");
        folder.write("B.mp3", "b");
        window = std::make_unique<FrmFirst>(player);
        window->Timer1->stop();
        window->Dir1->setPath(folder.path());
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
};

}  // namespace

// Return and Enter load the file selected in the list; typed in a mark box
// they load nothing, and the typed mark stays for the rename.
TEST_F(EditorKeys, ReturnLoadsFromTheFileListOnly)
{
    window->File1->setFocus();
    window->File1->select("A.mp3");
    QTest::keyClick(window->File1, Qt::Key_Return);
    ASSERT_EQ(player.opened, QStringList{folder.file("A.mp3")});
    player.becomeReady(200);

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto& [name, box] : {std::pair{"intro", window->TxtIntroSet}, std::pair{"end", window->TxtEndSet}}) {
        for (const auto& key : keys) {
            SCOPED_TRACE(std::string(name) + " box, " + QKeySequence(key.key).toString().toStdString());
            box->clear();
            box->setFocus();
            ASSERT_TRUE(box->hasFocus());
            QTest::keyClicks(box, "12.5");
            QTest::keyClick(box, key.key, key.modifiers);
            EXPECT_EQ(player.opened.size(), 1) << "the song was loaded again";
            EXPECT_EQ(box->text(), "12.5");
        }
    }

    window->File1->setFocus();
    window->File1->select("B.mp3");
    QTest::keyClick(window->File1, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(player.opened.last(), folder.file("B.mp3"));
}
