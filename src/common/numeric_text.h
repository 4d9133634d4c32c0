#pragma once

#include <QString>

// Rule V: the value of the decimal number at the start of a text ("." as the
// decimal point), 0 when the text does not begin with one.
double Numeric_Value(const QString& text);

// True when the whole text, after leading blanks, is one number of that form.
bool Is_Whole_Number_Text(const QString& text);

// Decimal text with at most 15 significant digits, no trailing zeros and no
// point for a whole number.
QString Number_Text(double value);

// Rule V applied to a text and written back: "8.0" -> "8", "abc" -> "0".
QString Numeric_Text(const QString& text);

// Seconds of a time box or mark: a clock text "m:ss.s" counts as m * 60 + s,
// anything else takes rule V.
double Time_Value(const QString& text);
