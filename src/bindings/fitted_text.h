#pragma once

#include <QFont>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;

// Texts whose length the layout cannot know (marks, results, figures) are
// kept readable in their fixed places by shrinking the font or the figure.

// The font itself when the text fits the width; otherwise the same face at
// the largest size, in quarter points, at which it does, but never below
// Smallest_Fitted_Points.
constexpr double Smallest_Fitted_Points = 6;
QFont Fitted_Font(const QFont& font, const QString& text, int width);

// The width a box leaves for its text before it scrolls.
int Text_Room(const QLineEdit* box);
int Text_Room(const QComboBox* box);

// From now on the box shows what it holds in its present font when that
// fits, else in the largest smaller size that fits.
void Keep_Text_Whole(QLineEdit* box);

// Shows the text in the label in the largest size up to `font` that fits.
void Show_Whole(QLabel* label, const QString& text, const QFont& font);

// Shows as many decimals of a number's text as the label has room for (at
// least the tenths); the whole figure is the label's tooltip.
void Show_Number(QLabel* label, const QString& number);
