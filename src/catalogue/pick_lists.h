#pragma once

#include <QDate>
#include <QStringList>

#include <optional>

// The entries of the catalogue window's pick lists, in the order shown.
QStringList Year_List(int currentYear);  // "1900" up to the current year
QStringList Key_List();
QStringList Performer_Type_List();
QStringList Race_List();
QStringList Top40_List(const QDate& today);  // "1".."40", four moves, today's short date
QStringList Song_End_List();
QStringList Genre_List();
QStringList Day_Part_List();
QStringList Tempo_List();

// The year of a date, as its four digits read back as a number.
int Year_Of(const QDate& day);

// The year a text gives: four digits alone, or those of an ISO date
// ("2026-05-01"), from the first records up to the coming year.
std::optional<int> Plausible_Year(const QString& text, int currentYear);
// The entry of the year list to open at for the year box's text: its year,
// else the current year.
QString Year_To_Open_At(const QString& text, int currentYear);

// A genre that begins with "*" marks a spot, PSA, promo, jingle or weather item.
bool Is_Non_Song_Genre(const QString& genre);
