#pragma once

// A private X server for the tests that send real input: Xvfb on a display
// that no one else uses, driven with xdotool through the server itself, as a
// keyboard and a mouse would. No window manager unless a test starts one: a
// test gives a window the focus with Focus_Window.

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class QWidget;

class XDisplay {
public:
    XDisplay();  // starts the server; Name() stays empty when it could not
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    QString Name() const { return name_; }  // ":N"

private:
    QTemporaryDir dir_;
    QProcess server_;
    QString name_;
};

// Openbox with its default keys on the display of DISPLAY, as a desktop
// would run it, for as long as this lives.
class WindowManager {
public:
    WindowManager();  // Ready() once it manages the windows
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool Ready() const { return ready_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    bool ready_ = false;
};

// Runs xdotool on the display of DISPLAY; false when it fails.
bool Xdotool(const QStringList& arguments);
// Its output, trimmed; empty when it fails.
QString Xdotool_Output(const QStringList& arguments);

// Gives the top-level window of `widget` the keyboard focus and waits until
// Qt has it active; false when it never becomes active.
bool Focus_Window(QWidget* widget);

// Moves the pointer over `point` of `widget` (its own coordinates).
bool Pointer_To(QWidget* widget, const QPoint& point);

// A left click at `point` of `widget`, with these keys held ("ctrl").
bool Click(QWidget* widget, const QPoint& point, const QStringList& held = {});

// Wheel notches at the pointer: towards the user when `notches` is negative.
bool Wheel(int notches);

// Keys as xdotool names them ("F5", "shift+F8", "alt+Down"), one after another.
bool Keys(const QStringList& keys);
