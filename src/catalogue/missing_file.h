#pragma once

#include <QColor>
#include <QString>

class QPlainTextEdit;

inline const QString Missing_File_Tip = QStringLiteral("This file is not there any more.");
// The path box's background while the file it names is gone.
inline const QColor Missing_File_Colour{255, 200, 120};

// Draws the path box in the warning colour, with the tooltip, when the file it
// names is gone; else as usual. One file-status call; an empty box names none.
void Show_Whether_File_Is_Gone(QPlainTextEdit* pathBox);
