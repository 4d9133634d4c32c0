#pragma once

#include <QString>
#include <QStringList>

// A fresh, empty catalogue made from the schema in data/musiclist.sql.
QString Make_Catalogue(const QString& fileName);

// Runs SQL on a file through a connection of its own (another program, as far
// as the engine can tell); fails the test on an SQL error.
void Run_Sql(const QString& fileName, const QString& sql);

// The first column of every row of a query, as text ("NULL" for NULL).
QStringList Query_Sql(const QString& fileName, const QString& sql);
