#pragma once

#include <QFont>
#include <QString>

class QComboBox;
class QFontMetrics;
class QLabel;
class QLineEdit;

// Texts whose length the layout cannot know (marks, results, figures) are
// kept readable in their fixed places by shrinking the font or the figure.

// The font itself when the text fits the width; otherwise the same face at
// the largest size, in quarter points, at which it does, but never below
// Smallest_Fitted_Points, the smallest size that reads well.
constexpr double Smallest_Fitted_Points = 8;
QFont Fitted_Font(const QFont& font, const QString& text, int width);

// The width a box leaves for its text before it scrolls.
int Text_Room(const QLineEdit* box);
int Text_Room(const QComboBox* box);

// From now on the box shows each value that the program puts in it from its
// beginning, as the operator reads it; a value too long for the box is also
// the tooltip of the box, or of the combo box that the box belongs to.
void Show_Beginning(QLineEdit* box);

// From now on the box shows what it holds in its present font when that
// fits, else in the largest smaller size that fits; what still does not fit
// shows from its beginning.
void Keep_Text_Whole(QLineEdit* box);

// Shows the text in the label in the largest size up to `font` that fits.
void Show_Whole(QLabel* label, const QString& text, const QFont& font);

// A message about a file, "name: reason", within `width`: the name loses
// its middle first, so that its beginning, its extension and the whole
// reason stay; only when even that cannot fit is the message cut at its end.
QString Fitted_Message(const QString& name, const QString& reason, const QFontMetrics& metrics,
                       int width);

// Shows as many decimals of a number's text as the label has room for (at
// least the tenths); the whole figure is the label's tooltip.
void Show_Number(QLabel* label, const QString& number);
