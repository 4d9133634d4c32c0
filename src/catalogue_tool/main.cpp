// brindle-catalogue: copies a song catalogue between a catalogue file and a
// PostgreSQL server, in either direction, and checks the copy.
#include "catalogue_tool/catalogue_copy.h"

#include <QFile>

#include <cstdio>

namespace {

// Any malformed command line prints this text to standard error and exits with 1.
constexpr char Usage[] =
    "Usage: brindle-catalogue copy [--add] [--new-file] [--convert-text] [--wait=SECONDS] SOURCE TARGET\n"
    "Copies every record of the catalogue SOURCE to the catalogue TARGET in one transaction and checks\n"
    "the copy. Each is a catalogue file's path or a PostgreSQL connection string (postgresql://... or\n"
    "keyword=value pairs). A missing target file is made when its name ends in .mdb, or under any name\n"
    "with --new-file. A target that holds records is refused unless --add is given. A connection string\n"
    "holding a password is refused, since other users can see a program's arguments: the password\n"
    "comes from ~/.pgpass, the service file or PGPASSWORD. A server that gives no answer within\n"
    "--wait seconds (20 unless given) is given up. Text that a server cannot hold (bytes that are not\n"
    "UTF-8, NUL characters) copies nothing unless --convert-text reads such bytes as Windows-1252 and\n"
    "leaves NUL characters out.\n"
    "Exit status: 0 copied and checked, 1 failed with the target as it was, 2 refused before anything\n"
    "was done, 3 copied but the check found a difference, 4 the server's reply to the commit was lost,\n"
    "so the copy may or may not be stored.\n";

// Whole seconds, 1 to a day; 0 for anything else.
int Wait_Ms(const QByteArray& seconds)
{
    bool number = false;
    const int value = seconds.toInt(&number);
    // "30" gives 30000. "0", "-5", "2.5", "abc" or anything over 86400 give 0, which main rejects
    // as a bad command line.
    return number && value >= 1 && value <= 86'400 ? value * 1000 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // QFile::decodeName turns the argument's bytes in the file-name encoding into a QString path.
    QStringList names;
    Copy_Flags flags;
    // Flags and names may come in any order after argv[1]; the last --wait given wins. Any
    // argument that is not a known flag counts as a name, so a mistyped flag becomes an extra name
    // and fails the count check below.
    for (int i = 2; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--add")
            flags.add = true;
        else if (QByteArray(argv[i]) == "--new-file")
            flags.new_file = true;
        else if (QByteArray(argv[i]) == "--convert-text")
            flags.convert_text = true;
        else if (QByteArray(argv[i]).startsWith("--wait="))
            flags.answer_limit_ms = Wait_Ms(QByteArray(argv[i]).mid(7));
        else
            names << QFile::decodeName(argv[i]);
    }
    // Needs the word copy first, exactly two names, and no --wait that gave 0.
    if (argc < 2 || QByteArray(argv[1]) != "copy" || names.size() != 2 || flags.answer_limit_ms <= 0) {
        std::fputs(Usage, stderr);
        return 1;
    }

    const Copy_Outcome outcome = Copy_Catalogue(names[0], names[1], flags);
    // Only a full success prints to standard output; every other outcome's message goes to
    // standard error, and the process exits with the outcome's code.
    std::fputs((outcome.message + '\n').toUtf8().constData(), outcome.exit_code == 0 ? stdout : stderr);
    return outcome.exit_code;
}
