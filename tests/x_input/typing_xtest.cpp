// The program itself on a real X server, typed into with real key and mouse
// events: a box that shows its value from the beginning still takes what the
// operator types where the operator put the cursor.

#include "support/test_catalogue.h"
#include "support/test_folder.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

// Generous: starting an X server and the program on a busy machine is slow.
constexpr int Typing_Wait_Ms = 60000;

// Ended with the test, however the test ends.
class Running : public QProcess {
public:
    ~Running() override
    {
        kill();
        waitForFinished();
    }
};

}  // namespace

TEST(TypingUnderX, TypedDigitsGoWhereTheOperatorPutsTheCursor)
{
    for (const char* tool : {"Xvfb", "xdotool"})
        ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty()) << tool << " (scripts/setup.sh)";
    TestFolder folder;
    const TestCatalogue catalogue(Engine::File, folder.path());
    ASSERT_TRUE(catalogue.Ready()) << catalogue.Error().toStdString();
    catalogue.Run_Sql("insert into Main (Title, Duration) values ('Morning Tide', 235.363537414)");
    // The program finds its catalogue beside itself.
    const QString program = folder.file("brindle");
    ASSERT_TRUE(QFile::copy(BRINDLE_PROGRAM, program));

    // On this program's own X server.
    Running brindle;
    brindle.setWorkingDirectory(folder.path());
    brindle.start(program, {});
    ASSERT_TRUE(brindle.waitForStarted());

    // OPEN, then the duration box (twips 480, 1080, 855 by 285) a little
    // right of its middle, End and two digits, then Update.
    ASSERT_TRUE(Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Media Tag Editor$",
                         "mousemove", "--window", "%1", "420", "200",
                         "click", "1"}));
    // As the operator waits for the window to show and to have the keyboard
    // before clicking into a box (a window manager gives a
    // new window the keyboard; here the test does): a click that reaches the
    // window before the keyboard does leaves the cursor at the box's start,
    // and a key typed meanwhile goes to the other window.
    const QString database =
        Xdotool_Output({"search", "--sync", "--onlyvisible", "--name", "^Database$"});
    ASSERT_FALSE(database.isEmpty());
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", database}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Xdotool_Output({"getwindowfocus"}) == database; }, Typing_Wait_Ms))
        << "the keyboard is at window " << Xdotool_Output({"getwindowfocus"}).toStdString();
    ASSERT_TRUE(Xdotool({"mousemove", "--window", database, "66", "81", "click", "1"}));
    ASSERT_TRUE(Xdotool({"key", "--delay", "100", "End", "4", "2", "alt+u"}));

    const auto stored = [&] { return catalogue.Query_Sql("select Duration from Main"); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored() == QStringList{"235.36353741442"}; }, Typing_Wait_Ms))
        << stored().join(", ").toStdString();
}
