#pragma once

#include <QString>
#include <QStringList>

// A server catalogue's connection string may carry a password (in a URI's
// user:password@, or as password=...). Nothing the engine or its tools show
// may hold one, however it is written.

// The connection string as it may be shown: any password left out. A string
// libpq cannot read loses every password it seems to hold.
QString Without_Password(const QString& connectionString);
// Whether the connection string holds a password.
bool Holds_Password(const QString& connectionString);
// The passwords the string holds, as written and as meant (percent-decoded),
// so that a text that quotes them, even libpq's word on a string it could
// not read, can be cleaned of them.
QStringList Passwords_In(const QString& connectionString);
