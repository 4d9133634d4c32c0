/*
 * Works out which catalogue and which settings file the program uses, and puts an empty catalogue
 * in place on first use. The catalogue is the one beside the program if there is one, else the
 * data folder's; a test folder override comes before both, and a catalogue= line in the settings
 * file comes before all of them in Catalogue_Name. Read_Settings parses the key=value lines and
 * collects a problem per ignored line; Untold_Settings_Problems reports each of these once per
 * run. Place_Catalogue_File copies the installed empty catalogue through a temporary file and
 * never overwrites one already there.
 */
#include "catalogue/catalogue_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include "store/db_error.h"
#include "store/pg_connection.h"

namespace {

// Empty means no override; Set_Catalogue_Folder sets it and Catalogue_File_Name reads it.
QString folderOverride;

const QString File_Name = QStringLiteral("musiclist.mdb");

QString Data_Folder_Catalogue()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + '/' + File_Name;
}

// Installed under the same prefix as the program: bin/brindle, share/brindle/.
QString Installed_Empty_Catalogue()
{
    // The program runs from bin/, so ../share/brindle reaches the installed shared files under the
    // same prefix.
    return QDir(QCoreApplication::applicationDirPath()).filePath("../share/brindle/" + File_Name);
}

[[noreturn]] void Refuse_Folder(const QString& fileName)
{
    throw DbError{CatalogueReadOnly,
                  QStringLiteral("The catalogue %1 cannot be placed: its folder cannot be written.")
                      .arg(fileName)};
}

}  // namespace

QString Catalogue_File_Name()
{
    // The override folder is used even when no file exists there yet; the beside-the-program rule
    // is skipped.
    if (!folderOverride.isEmpty())
        return folderOverride + '/' + File_Name;
    return Catalogue_File_For(QCoreApplication::applicationDirPath());
}

void Set_Catalogue_Folder(const QString& folder)
{
    folderOverride = folder;
}

QString Settings_File_Name()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/brindle.conf");
}

QString Catalogue_Name()
{
    const QString catalogue = Read_Settings(Settings_File_Name()).catalogue;
    return catalogue.isEmpty() ? Catalogue_File_Name() : catalogue;
}

Settings Read_Settings(const QString& settingsFile)
{
    // A key starts with a letter or underscore; a trimmed key that holds a space or another sign
    // makes the line count as not key=value.
    static const QRegularExpression plainKey(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
    Settings settings;
    QFile file(settingsFile);
    if (!file.exists())
        return settings;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        settings.problems << QStringLiteral("it cannot be read (%1), so it names no catalogue.").arg(file.errorString());
        return settings;
    }
    // The number of the catalogue line taken, 0 while none is taken, so the first one wins and
    // each later one is reported with this number.
    int catalogueLine = 0;
    // Blank and comment lines are counted too, so the numbers in problems match the lines as an
    // editor shows them.
    for (int number = 1; !file.atEnd(); ++number) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QString key = line.section(u'=', 0, 0).trimmed();
        // section from 1 on keeps everything after the first '=', so a value that itself holds '='
        // stays whole: catalogue=host=db gives the value host=db.
        const QString value = line.section(u'=', 1).trimmed();
        const QString where = QStringLiteral("line %1: ").arg(number);
        if (!line.contains(u'=') || !plainKey.match(key).hasMatch()) {
            settings.problems << where + QStringLiteral("not of the form key=value, and ignored.");
        } else if (key.compare(QLatin1String("catalogue"), Qt::CaseInsensitive) != 0) {
            settings.problems << where + QStringLiteral("\"%1\" is not a setting (the one setting is catalogue=), and is ignored.")
                                             .arg(key);
        } else if (catalogueLine != 0) {
            settings.problems << where + QStringLiteral("a second catalogue line, ignored: the one on line %1 is used.")
                                             .arg(catalogueLine);
        } else {
            catalogueLine = number;
            settings.catalogue = value;
        }
    }
    // From the settings' folder: the same catalogue from the menu and from a terminal.
    if (!settings.catalogue.isEmpty() && !Is_Server_Catalogue(settings.catalogue)
        && QDir::isRelativePath(settings.catalogue))
        settings.catalogue = QDir::cleanPath(QFileInfo(settingsFile).dir().absoluteFilePath(settings.catalogue));
    return settings;
}

QString Untold_Settings_Problems()
{
    // Entries carry the file name as a prefix, so the same problem in a different settings file is
    // told again.
    static QStringList told;
    const QString file = Settings_File_Name();
    QStringList untold;
    for (const QString& problem : Read_Settings(file).problems) {
        if (told.contains(file + problem))
            continue;
        told << file + problem;
        untold << problem;
    }
    if (untold.isEmpty())
        return {};
    return QStringLiteral("The settings file %1:\n%2").arg(file, untold.join(u'\n'));
}

QString Catalogue_File_For(const QString& programFolder)
{
    const QString beside = programFolder + '/' + File_Name;
    return QFileInfo::exists(beside) ? beside : Data_Folder_Catalogue();
}

void Place_Catalogue_File(const QString& fileName)
{
    // Only the data folder's catalogue is ever placed; a catalogue beside the program or named in
    // the settings is left for the open to report.
    if (fileName != Data_Folder_Catalogue() || QFileInfo::exists(fileName))
        return;
    const QString empty = Installed_Empty_Catalogue();
    if (!QFileInfo::exists(empty))
        throw DbError{FileNotFound,
                      QStringLiteral("The catalogue %1 is not there, and the empty catalogue %2 "
                                     "to place there is missing.")
                          .arg(fileName, QDir::cleanPath(empty))};

    const QString folder = QFileInfo(fileName).path();
    // The process id keeps two copies of the program that run at once from writing the same
    // temporary file.
    const QString part = fileName + ".part" + QString::number(QCoreApplication::applicationPid());
    QFile::remove(part);
    if (!QDir().mkpath(folder) || !QFile::copy(empty, part) ||
        !QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                         QFile::ReadOther)) {
        QFile::remove(part);
        Refuse_Folder(fileName);
    }
    // Qt's rename never replaces a file, so a catalogue that another copy of
    // the program placed meanwhile is kept and ours is dropped.
    QFile::rename(part, fileName);
    // Removes the temporary file when the rename refused because a catalogue appeared meanwhile.
    QFile::remove(part);
    // Ours or another copy's, a catalogue must be there now; if neither is, the folder is taken as
    // not writable.
    if (!QFileInfo::exists(fileName))
        Refuse_Folder(fileName);
}
