#pragma once

#include <QString>

#include <functional>

class QWidget;

// Modal message boxes of the program, without an icon. Tests answer them
// through an answerer instead of a real modal loop.
enum class MessageButtons { Ok, YesNoCancel };  // Yes is the default of Yes/No/Cancel
enum class MessageAnswer { Ok, Yes, No, Cancel };

struct MessageShown {
    QString title;
    QString text;
    MessageButtons buttons;
};

inline const QString Program_Title = QStringLiteral("Brindle");

MessageAnswer Show_Message(QWidget* parent, const QString& text,
                           MessageButtons buttons = MessageButtons::Ok,
                           const QString& title = Program_Title);

// While set, every box goes to the answerer and none is shown; an empty
// function shows real boxes again.
using MessageAnswerer = std::function<MessageAnswer(const MessageShown&)>;
void Set_Message_Answerer(MessageAnswerer answerer);
