/*
 * Gives a push button a flat face of one colour through both its palette and a style sheet.
 */
#include "forms/button_face.h"

#include <QPushButton>

void Paint_Face(QPushButton* button, const QColor& face)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, face);
    button->setPalette(palette);
    // %1 is the colour's #rrggbb name and %2 the same colour darkened by factor 115, which divides
    // its value by 1.15.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: 1px solid palette(dark);"
                       " border-radius: 2px; padding: 0px; }"
                       "QPushButton:focus { border-color: palette(highlight); }"
                       "QPushButton:pressed { background-color: %2; }")
            .arg(face.name(), face.darker(115).name()));
}
