/*
 * Tests thin wrappers over platform services: the wait cursor, a today date that tests can fix,
 * the clipboard, and message boxes that can be answered by a function instead of a dialog. Each
 * test touches process-wide state and restores it before ending. The last test lets a real dialog
 * appear and clicks its default button from a zero-delay timer.
 */
#include "forms/clipboard.h"
#include "forms/clock.h"
#include "forms/message_box.h"
#include "forms/mouse_pointer.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

TEST(PlatformSeams, TheHourglassNeverStacks)
{
    // Requires that no earlier test left an override cursor.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    Set_Mouse_Pointer(Hourglass_Pointer);
    // A second hourglass must not push another override, so a single reset clears it.
    Set_Mouse_Pointer(Hourglass_Pointer);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(Mouse_Pointer(), Hourglass_Pointer);
    Set_Mouse_Pointer(Default_Pointer);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "one reset undoes any number of sets";
    Set_Mouse_Pointer(Default_Pointer);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Mouse_Pointer(), Default_Pointer);
}

TEST(PlatformSeams, TestsFixTheDayAndReturnToTheSystemsDate)
{
    Set_Today(QDate(1999, 12, 31));
    EXPECT_EQ(Today(), QDate(1999, 12, 31));
    // An empty QDate stops fixing the day and returns to the system's date.
    Set_Today({});
    EXPECT_EQ(Today(), QDate::currentDate());
}

TEST(PlatformSeams, ClipboardTextIsReplacedAndReadBack)
{
    Set_Clipboard_Text("first");
    // Includes a character outside the Basic Multilingual Plane, which a QString holds as a
    // surrogate pair, to check that no code unit is lost.
    Set_Clipboard_Text(QString::fromUtf8("Ελληνικά 🎵"));
    EXPECT_EQ(Clipboard_Text(), QString::fromUtf8("Ελληνικά 🎵"));
}

TEST(PlatformSeams, AnAnswererTakesEveryBoxWithItsTitle)
{
    QList<MessageShown> shown;
    // While an answerer is set, Show_Message passes it the box's details and returns its answer,
    // showing no dialog.
    Set_Message_Answerer([&](const MessageShown& box) {
        shown << box;
        return MessageAnswer::No;
    });
    EXPECT_EQ(Show_Message(nullptr, "Plain"), MessageAnswer::No);
    Show_Message(nullptr, "Asked", MessageButtons::YesNoCancel, "Question?");
    // Removed before the asserts, so a failed ASSERT cannot leave the answerer in place for later
    // tests.
    Set_Message_Answerer({});
    ASSERT_EQ(shown.size(), 2);
    // A box shown without a title gets the application's default title and a single Ok button.
    EXPECT_EQ(shown[0].title, "Brindle");
    EXPECT_EQ(shown[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(shown[1].title, "Question?");
    EXPECT_EQ(shown[1].buttons, MessageButtons::YesNoCancel);
}

TEST(PlatformSeams, ARealQuestionDefaultsToYesAndShowsNoIcon)
{
    QMessageBox* seen = nullptr;
    // Show_Message blocks in the dialog's own event loop. A zero-delay timer therefore runs once
    // the dialog is up, inspects it, and closes it by clicking the default button.
    QTimer::singleShot(0, [&] {
        seen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen->windowTitle(), "Delete?");
        EXPECT_EQ(seen->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(seen->standardButtons(),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(static_cast<QAbstractButton*>(seen->defaultButton()),
                  seen->button(QMessageBox::Yes));
        seen->defaultButton()->click();
    });
    EXPECT_EQ(Show_Message(nullptr, "Sure?", MessageButtons::YesNoCancel, "Delete?"),
              MessageAnswer::Yes);
    EXPECT_NE(seen, nullptr);
}
