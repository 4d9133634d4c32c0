/*
 * Colours the path box and sets a tooltip when the file it names is gone; otherwise both return to
 * normal.
 */
#include "catalogue/missing_file.h"

#include <QFileInfo>
#include <QPlainTextEdit>

void Show_Whether_File_Is_Gone(QPlainTextEdit* pathBox)
{
    const QString path = pathBox->toPlainText();
    const bool gone = !path.isEmpty() && !QFileInfo::exists(path);
    // A fresh palette also clears an earlier warning colour.
    QPalette palette;  // the inherited one
    if (gone)
        palette.setColor(QPalette::Base, Missing_File_Colour);
    pathBox->setPalette(palette);
    pathBox->setToolTip(gone ? Missing_File_Tip : QString());
}
