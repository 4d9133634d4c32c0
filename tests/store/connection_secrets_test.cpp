#include <gtest/gtest.h>

#include <libpq-fe.h>

#include "store/connection_secrets.h"
#include "store/pg_connection.h"
#include "support/secret_catalogues.h"

namespace {

// What a tool prints about a connection string it could not read: libpq's
// own words, which quote the piece they stumbled on.
QString Parse_Error(const QString& connectionString)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connectionString.toUtf8().constData(), &error);
    PQconninfoFree(options);
    const QString message = QString::fromUtf8(error ? error : "");
    PQfreemem(error);
    return message;
}

TEST(ConnectionSecrets, NoPasswordIsEverShown)
{
    const struct {
        QString text;
        QStringList secrets;  // every way the password could show
    } cases[] = {
        {"postgresql://ann:s3cret@studio/catalogue", {"s3cret"}},
        {"postgresql://ann:s%33cr%65t@studio/catalogue", {"s3cret", "s%33cr%65t"}},
        {"host=studio password='a b s3cret' dbname=catalogue", {"a b s3cret"}},
        {"host=studio password = 'it\\'s s3cret' dbname=catalogue", {"it's s3cret", "it\\'s s3cret"}},
        {"postgresql://ann:s3cret%zz@studio/catalogue", {"s3cret"}},
        {"postgresql://ann:s3cr@t@studio/catalogue?unknown=1", {"s3cr@t", "s3cr"}},
        {"host=/nowhere password=s3cret unknown=1", {"s3cret"}},
        {"host=/nowhere password='s3 cret' unknown=1", {"s3 cret"}},
        {"host=/nowhere password='s3cret", {"s3cret"}},
        {"postgresql://studio/catalogue?password=s3cret&unknown=1", {"s3cret"}},
        {"postgresql://ann:s3cr/et@studio/catalogue", {"s3cr", "et@"}},
        // libpq quotes the word it stumbled on: the longer secret holding
        // the shorter one is cleaned whole.
        {"host=/nowhere password=Hunter2 Hunter2@s3cret", {"Hunter2", "s3cret"}},
        {"host=/nowhere PASSWORD='s3 cret' x=1", {"s3 cret"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_TRUE(Holds_Password(c.text));
        const QString shown = Without_Password(c.text);
        QString error = Parse_Error(c.text);
        for (const QString& password : Passwords_In(c.text))
            error.replace(password, QStringLiteral("***"));
        for (const QString& secret : c.secrets) {
            EXPECT_FALSE(shown.contains(secret)) << shown.toStdString();
            EXPECT_FALSE(error.contains(secret)) << error.toStdString();
        }
        EXPECT_TRUE(shown.contains("studio") || shown.contains("nowhere")) << shown.toStdString();
    }
}

// Every way a catalogue is named in a message goes through Shown_Catalogue.
TEST(ConnectionSecrets, CataloguesAreShownWithoutSecrets)
{
    for (const SecretCatalogue& c : Secret_Catalogues) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_TRUE(Is_Server_Catalogue(c.text));
        EXPECT_TRUE(Holds_Password(c.text));
        const QString shown = Shown_Catalogue(c.text);
        for (const QString& secret : c.secrets)
            EXPECT_FALSE(shown.contains(secret)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(c.named)) << shown.toStdString();
    }
    for (const QString& text : Unreadable_Connection_Strings) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(Is_Server_Catalogue(text));
        EXPECT_EQ(Shown_Catalogue(text), text);
    }
    // A file's path is shown as it is, whatever it holds.
    for (const QString text : {"/srv/password=x/musiclist.mdb", "/home/dj:Hunter2secret@studio/musiclist.mdb",
                               "musiclist.mdb"}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(Is_Server_Catalogue(text));
        EXPECT_EQ(Shown_Catalogue(text), text);
    }
}

TEST(ConnectionSecrets, StringsWithoutPasswordStayAsWritten)
{
    for (const QString text : {"postgresql://ann@studio/catalogue", "host=studio dbname=catalogue user=ann",
                               "host=/nowhere unknown=1", "/srv/password=x/musiclist.mdb",
                               "postgresql://dj@studio/cat?sslmode=x", "postgresql://studio:5432/cat?application_name=a@b",
                               "postgresql://[::1]:5432/cat", "postgresql://[::1]:5498/db?application_name=a@b",
                               "host=studio passfile=/home/dj/.pgpass dbname=catalogue"}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(Without_Password(text), text);
        EXPECT_FALSE(Holds_Password(text));
        if (text.startsWith("postgresql:")) {
            EXPECT_NO_THROW(Check_Server_Catalogue(text));
        }
    }
}

}  // namespace
