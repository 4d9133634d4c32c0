#pragma once

#include <QString>
#include <QStringList>

// A server catalogue's connection string may carry a password (in a URI's
// user:password@, or as password=...). Nothing the engine or its tools show
// may hold one, however it is written.

// Whether a catalogue setting names a database server: a libpq URI
// (postgresql://...) or key=value connection string, not a file.
bool Is_Server_Catalogue(const QString& catalogue);

// The catalogue as every message names it: a file's path as it is, a
// server's connection string without any password.
QString Shown_Catalogue(const QString& catalogue);

// The connection string as it may be shown: any password left out. A string
// libpq cannot read loses every password it seems to hold.
QString Without_Password(const QString& connectionString);
// Whether the connection string holds a password.
bool Holds_Password(const QString& connectionString);
// The passwords the string holds, as written and as meant (percent-decoded),
// longest first, so that a text that quotes them, even libpq's word on a
// string it could not read, can be cleaned of them.
QStringList Passwords_In(const QString& connectionString);
