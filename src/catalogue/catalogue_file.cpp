#include "catalogue/catalogue_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "store/db_error.h"

namespace {

QString folderOverride;

const QString File_Name = QStringLiteral("musiclist.mdb");

QString Data_Folder_Catalogue()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + '/' + File_Name;
}

// Installed under the same prefix as the program: bin/brindle, share/brindle/.
QString Installed_Empty_Catalogue()
{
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
    QFile settings(Settings_File_Name());
    if (settings.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!settings.atEnd()) {
            const QString line = QString::fromUtf8(settings.readLine()).trimmed();
            if (line.startsWith(u'#'))
                continue;
            const QString key = line.section(u'=', 0, 0).trimmed();
            const QString value = line.section(u'=', 1).trimmed();
            if (key == QLatin1String("catalogue") && !value.isEmpty())
                return value;
        }
    }
    return Catalogue_File_Name();
}

QString Catalogue_File_For(const QString& programFolder)
{
    const QString beside = programFolder + '/' + File_Name;
    return QFileInfo::exists(beside) ? beside : Data_Folder_Catalogue();
}

void Place_Catalogue_File(const QString& fileName)
{
    if (fileName != Data_Folder_Catalogue() || QFileInfo::exists(fileName))
        return;
    const QString empty = Installed_Empty_Catalogue();
    if (!QFileInfo::exists(empty))
        throw DbError{FileNotFound,
                      QStringLiteral("The catalogue %1 is not there, and the empty catalogue %2 "
                                     "to place there is missing.")
                          .arg(fileName, QDir::cleanPath(empty))};

    const QString folder = QFileInfo(fileName).path();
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
    QFile::remove(part);
    if (!QFileInfo::exists(fileName))
        Refuse_Folder(fileName);
}
