// brindle-catalogue: copies a song catalogue between a catalogue file and a
// PostgreSQL server, in either direction, and checks the copy.
#include "catalogue_tool/catalogue_copy.h"
#include "store/connection_secrets.h"

#include <QFile>

#include <cstdio>

namespace {

constexpr char Usage[] =
    "Usage: brindle-catalogue copy [--add] SOURCE TARGET\n"
    "Copies every record of the catalogue SOURCE to the catalogue TARGET in one transaction and checks\n"
    "the copy. Each is a catalogue file's path or a PostgreSQL connection string (postgresql://... or\n"
    "keyword=value pairs); a missing target file is made. A target that holds records is refused unless\n"
    "--add is given. Passwords come from the connection string, ~/.pgpass, the service file or PGPASSWORD.\n";

}  // namespace

int main(int argc, char** argv)
{
    QStringList names;
    bool add = false;
    for (int i = 2; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--add")
            add = true;
        else
            names << QFile::decodeName(argv[i]);
    }
    if (argc < 2 || QByteArray(argv[1]) != "copy" || names.size() != 2) {
        std::fputs(Usage, stderr);
        return 1;
    }

    const Copy_Outcome outcome = Copy_Catalogue(names[0], names[1], add);
    QString message = outcome.message;
    for (const QString& name : names) {
        for (const QString& password : Passwords_In(name))
            message.replace(password, QStringLiteral("***"));
    }
    std::fputs((message + '\n').toUtf8().constData(), outcome.exit_code == 0 ? stdout : stderr);
    return outcome.exit_code;
}
