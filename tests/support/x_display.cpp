/*
 * Starts and stops the Xvfb server and the openbox window manager that the input tests need, and
 * sends keys and pointer moves through xdotool. Each constructor starts its process and polls
 * every 20 ms for a file the process writes once it is ready. It gives up after 30 s, or as soon
 * as the process exits. Each destructor terminates its process and kills it if it outlives the
 * wait.
 */
#include "support/x_display.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <cstdlib>

namespace {

constexpr int Start_Ms = 30000;
constexpr int Tool_Ms = 30000;

}  // namespace

XDisplay::XDisplay()
{
    // Xvfb picks a free display itself and writes its number once it takes
    // connections.
    const QString numberFile = dir_.filePath("display");
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.setStandardOutputFile(QProcess::nullDevice());
    // The number file is passed as $1, so a path with spaces is not split. exec turns the shell's
    // own process into Xvfb, so terminating server_ reaches Xvfb itself.
    server_.start("/bin/sh", {"-c", "exec Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>\"$1\" 2>/dev/null",
                              "sh", numberFile});
    if (!server_.waitForStarted(Start_Ms))
        return;
    for (int waited = 0; waited < Start_Ms; waited += 20) {
        QFile file(numberFile);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray number = file.readAll();
            // The number counts only once its line ends in a newline; a partly written file is
            // polled again.
            if (number.endsWith('\n')) {
                name_ = ":" + QString::fromLatin1(number.trimmed());
                return;
            }
        }
        if (server_.waitForFinished(20))
            return;  // the server gave up
    }
}

XDisplay::~XDisplay()
{
    if (server_.state() == QProcess::NotRunning)
        return;
    server_.terminate();
    if (!server_.waitForFinished(Start_Ms))
        server_.kill();
    server_.waitForFinished(Start_Ms);
}

WindowManager::WindowManager()
{
    // The default keys whatever the user's own settings; openbox runs the
    // startup command once it manages the screen.
    const QString readyFile = dir_.filePath("ready");
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start("openbox", {"--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml", "--startup",
                               "touch " + readyFile});
    if (!process_.waitForStarted(Start_Ms))
        return;
    for (int waited = 0; waited < Start_Ms && !ready_; waited += 20) {
        ready_ = QFile::exists(readyFile);
        if (!ready_ && process_.waitForFinished(20))
            return;  // it gave up
    }
}

WindowManager::~WindowManager()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(Start_Ms))
        process_.kill();
    process_.waitForFinished(Start_Ms);
}

namespace {

bool Run_Xdotool(QProcess& tool, const QStringList& arguments)
{
    tool.start("xdotool", arguments);
    // A crash or a timeout counts as failure, as does a nonzero exit code.
    return tool.waitForFinished(Tool_Ms) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

}  // namespace

bool Xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    return Run_Xdotool(tool, arguments);
}

QString Xdotool_Output(const QStringList& arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    return Run_Xdotool(tool, arguments) ? QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed() : QString();
}

bool Focus_Window(QWidget* widget)
{
    QWidget* window = widget->window();
    if (!QTest::qWaitForWindowExposed(window, Start_Ms))
        return false;
    // The focus is set through the X server. Success also needs Qt to report this window active
    // within the wait, since keys sent earlier could reach no widget.
    return Xdotool({"windowfocus", QString::number(window->winId())}) &&
           QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, Start_Ms);
}

bool Pointer_To(QWidget* widget, const QPoint& point)
{
    QWidget* window = widget->window();
    // xdotool moves the pointer relative to the top-level window, so the point is first mapped
    // into it. For example, point (5, 5) of a widget placed at (100, 40) in its window becomes
    // (105, 45).
    const QPoint at = widget->mapTo(window, point);
    return Xdotool({"mousemove", "--window", QString::number(window->winId()), QString::number(at.x()),
                    QString::number(at.y())});
}

bool Click(QWidget* widget, const QPoint& point, const QStringList& held)
{
    if (!Pointer_To(widget, point))
        return false;
    for (const QString& key : held)
        if (!Xdotool({"keydown", key}))
            return false;
    bool clicked = Xdotool({"click", "1"});
    // Each release runs even when the click or an earlier release failed, so no held key stays
    // down. The click's failure is still kept in the result.
    for (const QString& key : held)
        clicked = Xdotool({"keyup", key}) && clicked;
    return clicked;
}

bool Wheel(int notches)
{
    // X buttons 4 and 5 are the wheel's two directions. For example, notches -3 clicks button 5
    // three times, 30 ms apart.
    const QString button = notches > 0 ? "4" : "5";
    return Xdotool({"click", "--repeat", QString::number(std::abs(notches)), "--delay", "30", button});
}

bool Keys(const QStringList& keys)
{
    return Xdotool(QStringList{"key", "--delay", "30"} + keys);
}
