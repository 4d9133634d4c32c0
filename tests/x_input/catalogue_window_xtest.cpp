// The catalogue window through the X server: its title as the window system
// shows it, commands by real keys and clicks when no catalogue could be
// opened, the count of records left following other workstations, and a
// title found by typing it as it shows.
#include "catalogue/catalogue_window_fixture.h"

#include "catalogue/find_box.h"
#include "support/x_display.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

constexpr int Window_Wait_Ms = 30000;

// The window whose title matches, as xdotool finds it; 0 when none does.
WId Titled(const QString& pattern)
{
    return Xdotool_Output({"search", "--onlyvisible", "--name", pattern}).toULongLong();
}

// A French keyboard, with "é" on a key of its own, while this lives; then
// the layout the server had.
class FrenchKeyboard {
public:
    FrenchKeyboard()
    {
        QProcess query;
        query.start("setxkbmap", {"-query"});
        query.waitForFinished(Window_Wait_Ms);
        const QRegularExpression layout("^layout:\\s*(\\S+)", QRegularExpression::MultilineOption);
        before_ = layout.match(QString::fromLocal8Bit(query.readAllStandardOutput())).captured(1);
        ready_ = !before_.isEmpty() && QProcess::execute("setxkbmap", {"fr"}) == 0;
    }
    ~FrenchKeyboard()
    {
        if (ready_)
            QProcess::execute("setxkbmap", {before_});
    }
    FrenchKeyboard(const FrenchKeyboard&) = delete;
    FrenchKeyboard& operator=(const FrenchKeyboard&) = delete;
    bool Ready() const { return ready_; }

private:
    QString before_;
    bool ready_ = false;
};

class CatalogueOnX : public CatalogueWindowTest {};

TEST_F(CatalogueOnX, WithoutACatalogueEveryCommandSaysThatNoneIsOpen)
{
    Open_Window();
    ASSERT_EQ(messages.size(), 1) << "the open failed";
    ASSERT_TRUE(Focus_Window(window));
    EXPECT_EQ(Titled("^Database$"), window->winId());

    const auto said = [&] {
        const bool one = QTest::qWaitFor([&] { return !messages.isEmpty(); }, Window_Wait_Ms);
        const QString text = one ? messages.takeFirst().text : QString();
        return one && messages.isEmpty() && text.startsWith("No catalogue is open: " + Catalogue());
    };
    messages.clear();
    for (const char* key : {"F2", "shift+F2", "ctrl+f"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(Keys({key}));
        EXPECT_TRUE(said());
    }
    for (QWidget* button : {static_cast<QWidget*>(window->cmdUpdate), static_cast<QWidget*>(window->cmdDelete),
                            static_cast<QWidget*>(Bar_Button(window, "Next record")),
                            static_cast<QWidget*>(Bar_Button(window, "First record"))}) {
        SCOPED_TRACE(button->accessibleName().toStdString() + button->objectName().toStdString());
        ASSERT_TRUE(Click(button, button->rect().center()));
        EXPECT_TRUE(said());
    }
}

TEST_P(CatalogueOnX, TheCountLeftFollowsOtherWorkstations)
{
    Make_Catalogue({{{"Title", "Alpha"}}, {{"Title", "Beta"}}, Song("Omega")});
    Open_Window();
    ASSERT_TRUE(Focus_Window(window));
    ASSERT_TRUE(Keys({"F2"}));
    QLabel* left = window->findBox->left();
    ASSERT_TRUE(QTest::qWaitFor([&] { return left->text() == "2 left"; }, Window_Wait_Ms)) << left->text().toStdString();
    catalogue->Run_Sql("UPDATE Main SET Artist = 'Ann' WHERE Title = 'Beta'");
    EXPECT_TRUE(QTest::qWaitFor([&] { return left->text() == "1 left"; }, Window_Wait_Ms)) << left->text().toStdString();
}

// A title that an old Windows program stored in its own code page, found by
// typing it as it shows.
TEST_F(CatalogueOnX, TypingATitleAsShownFindsItWhateverItsBytes)
{
    Make_Catalogue({Song("Cafe Noir"), Song("Zappa")});
    catalogue->Run_Sql("INSERT INTO Main (Title) VALUES (CAST(X'436166E920536F6369657479' AS TEXT))");
    Open_Window();
    ASSERT_TRUE(Focus_Window(window));
    const FrenchKeyboard keyboard;
    ASSERT_TRUE(keyboard.Ready()) << "setxkbmap (Xvfb's x11-xkb-utils)";
    ASSERT_TRUE(Keys({"ctrl+f", "C", "a", "f", "eacute", "space", "S"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->txtFields[0]->text() == "Café Society"; }, Window_Wait_Ms))
        << window->txtFields[0]->text().toStdString() << " for " << window->findBox->text()->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(, CatalogueOnX, Both_Engines, Engine_Name);

}  // namespace
