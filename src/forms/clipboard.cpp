/*
 * Writes and reads plain text on the application's system clipboard.
 */
#include "forms/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

void Set_Clipboard_Text(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString Clipboard_Text()
{
    return QGuiApplication::clipboard()->text();
}
