#pragma once

#include <QString>
#include <QStringList>

// A catalogue is a server's when its name is a libpq connection string: a
// postgresql:// or postgres:// URI, or keyword=value pairs that libpq reads.
// Anything else is a file's path.
bool Is_Connection_String(const QString& name);

// The name to show: a connection string is rebuilt without its password.
QString Shown_Name(const QString& name);

// The passwords a name holds, as written and as meant, so that no text
// printed shows them, even libpq's word on a string it could not read.
QStringList Passwords_In(const QString& name);

// Exit codes: 0 copied and checked, 1 failed with the target as it was,
// 2 the target already holds records, 3 copied but the check differs.
struct Copy_Outcome {
    int exit_code = 0;
    QString message;
};

// Copies every record of the source's table Main to the target in one
// transaction, then compares the counts and checksums of both sides; with
// `add`, a target that holds records takes the new ones after them.
Copy_Outcome Copy_Catalogue(const QString& source, const QString& target, bool add);
