#pragma once

#include <QDate>

// Today's date for the whole program. Tests fix the day with Set_Today.
QDate Today();

// An invalid date returns to the system's own date.
void Set_Today(const QDate& day);
