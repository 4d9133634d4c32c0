#pragma once

#include <QDate>
#include <QStringList>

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

// A genre that begins with "*" marks a spot, PSA, promo, jingle or weather item.
bool Is_Non_Song_Genre(const QString& genre);
