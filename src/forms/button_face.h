#pragma once

#include <QColor>

class QPushButton;

// Gives the button a flat face of exactly this colour (the style's own
// gradient would wash it out), a border, a highlighted border while it has
// the focus and a darker face while pressed.
void Paint_Face(QPushButton* button, const QColor& face);
