#pragma once

#include <QString>
#include <QStringList>

// Catalogue settings that hold a password, written as operators write them
// (and mistype them), for the tests of every message that names a catalogue.
struct SecretCatalogue {
    QString text;
    QStringList secrets;  // no piece of the password may show
    QString named;        // what a message must still show of the catalogue
};

inline const SecretCatalogue Secret_Catalogues[] = {
    {"postgresql://dj:Hunter2secret@studio/catalogue", {"Hunter2secret"}, "studio"},
    // A misspelt keyword: libpq cannot read it.
    {"host=studio dbnmae=catalogue user=dj password=Hunter2secret", {"Hunter2secret"}, "studio"},
    {"postgresql://studio/catalogue?password=Hunter2secret&bogus=1", {"Hunter2secret"}, "studio"},
    {"postgresql://studio/catalogue?sslmode=require&password=Hunter2secret", {"Hunter2secret"}, "studio"},
    {"postgresql://studio/catalogue?pass%77ord=Hunter2secret&bogus=1", {"Hunter2secret"}, "studio"},
    // Signs a URI would have percent-encoded, written as they are.
    {"postgresql://dj:Hunter2@secret@studio/catalogue", {"Hunter2", "secret"}, "studio"},
    {"postgresql://dj:Hunter/2secret@studio/catalogue", {"Hunter", "2secret"}, "studio"},
    {"host=studio user=dj password='Hunter2 secret", {"Hunter2", "secret"}, "studio"},
    // The password under a keyword in another case or spelling.
    {"host=studio dbname=catalogue PASSWORD=Hunter2secret", {"Hunter2secret"}, "studio"},
    {"host=studio Password = 'Hunter2 secret' dbname=catalogue", {"Hunter2", "secret"}, "studio"},
    {"host=studio passwd=Hunter2secret dbname=catalogue", {"Hunter2secret"}, "studio"},
    {"host=studio dbname=catalogue pwd=Hunter2secret", {"Hunter2secret"}, "studio"},
    {"host=studio dbname=catalogue pwd=Hunter2 secret", {"Hunter2", "secret"}, "studio"},
    {"postgresql://studio/catalogue?pwd=Hunter2secret", {"Hunter2secret"}, "studio"},
    {"postgresql://studio/catalogue?PassWord=Hunter2secret", {"Hunter2secret"}, "studio"},
    // libpq's password for the client's SSL key.
    {"host=studio dbname=catalogue sslpassword=Hunter2secret", {"Hunter2secret"}, "studio"},
    {"postgresql://studio/catalogue?sslpassword=Hunter2secret", {"Hunter2secret"}, "studio"},
};

// Connection strings without a password that libpq cannot read: each is a
// wrong connection string, never a file's path, and is shown whole.
inline const QString Unreadable_Connection_Strings[] = {
    "host=studio dbnmae=catalogue user=dj",
    "Host=studio dbname=catalogue",
    "postgresql://studio/catalogue?bogus=1",
};
