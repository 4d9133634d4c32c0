#pragma once

#include <QString>

// The system clipboard's text.
void Set_Clipboard_Text(const QString& text);
QString Clipboard_Text();
