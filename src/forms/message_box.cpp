/*
 * Shows modal message boxes without an icon, or passes each one to a test answerer while one is
 * set. The clicked standard button is mapped to a MessageAnswer.
 */
#include "forms/message_box.h"

#include <QMessageBox>

namespace {
MessageAnswerer answerer;

MessageAnswer Answer_Of(int button)
{
    switch (button) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    default: return MessageAnswer::Ok;
    }
}
}  // namespace

MessageAnswer Show_Message(QWidget* parent, const QString& text, MessageButtons buttons,
                           const QString& title)
{
    // An empty std::function converts to false, so clearing the answerer brings back real boxes.
    if (answerer)
        return answerer({title, text, buttons});

    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, parent);
    if (buttons == MessageButtons::YesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // exec returns the clicked standard button; any button but Yes, No or Cancel, Ok included,
    // maps to Ok.
    return Answer_Of(box.exec());
}

void Set_Message_Answerer(MessageAnswerer newAnswerer)
{
    answerer = std::move(newAnswerer);
}
