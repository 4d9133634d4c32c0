// The settings file's catalogue line: keys without regard to case, a relative
// path from the settings file's folder, and every line it does not read told.
#include "catalogue/catalogue_file.h"
#include "support/test_catalogue.h"
#include "support/test_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

void Settings_Test_Write(const QString& file, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(file).path());
    QFile settings(file);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write(content);
}

}  // namespace

// Whatever the current folder, the catalogue named is the same one.
TEST(SettingsFile, TheCatalogueLineIsReadWithoutRegardToCaseAndFromTheSettingsFolder)
{
    TestFolder folder, elsewhere;
    Set_Catalogue_Folder(folder.path());
    const QString file = Settings_File_Name();
    const QString settingsFolder = QFileInfo(file).absolutePath();
    const struct {
        QByteArray settings;
        QString catalogue;
    } cases[] = {
        {"Catalogue=postgresql://studio/songs\n", "postgresql://studio/songs"},
        {"  CATALOGUE = /srv/share/musiclist.mdb\n", "/srv/share/musiclist.mdb"},
        {"catalogue=shared/musiclist.mdb\n", settingsFolder + "/shared/musiclist.mdb"},
        {"catalogue=../share/musiclist.mdb\n", QDir::cleanPath(settingsFolder + "/../share/musiclist.mdb")},
        {"catalogue=host=studio dbname=songs\n", "host=studio dbname=songs"},
        {"catalogue=first.mdb\nCatalogue=second.mdb\n", settingsFolder + "/first.mdb"},
        {"catalogue=\n", folder.file("musiclist.mdb")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.toStdString());
        Settings_Test_Write(file, c.settings);
        EXPECT_EQ(Catalogue_Name(), c.catalogue);
        const CurrentFolder inElsewhere(elsewhere.path());
        EXPECT_EQ(Catalogue_Name(), c.catalogue);
    }
    Forget_Settings();
    Set_Catalogue_Folder({});
}

TEST(SettingsFile, EveryLineNotReadIsNamedWithoutItsPassword)
{
    TestFolder folder;
    const QString file = folder.file("brindle.conf");
    const struct {
        QByteArray settings;
        QString catalogue;
        QStringList problems;
    } cases[] = {
        {"# the station's server\n\ncatalogue=/srv/musiclist.mdb\n", "/srv/musiclist.mdb", {}},
        {"catalog=/srv/musiclist.mdb\n", "",
         {"line 1: \"catalog\" is not a setting (the one setting is catalogue=), and is ignored."}},
        {"[General]\ncatalogue=/srv/musiclist.mdb\n", "/srv/musiclist.mdb",
         {"line 1: not of the form key=value, and ignored."}},
        {"catalogue=/srv/a.mdb\n# note\ncatalogue=/srv/b.mdb\n", "/srv/a.mdb",
         {"line 3: a second catalogue line, ignored: the one on line 1 is used."}},
        {"postgresql://dj:Hunter2secret@studio/catalogue\n", "",
         {"line 1: not of the form key=value, and ignored."}},
        {"password=Hunter2secret\ncatalogue=/srv/musiclist.mdb\n", "/srv/musiclist.mdb",
         {"line 1: \"password\" is not a setting (the one setting is catalogue=), and is ignored."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.toStdString());
        Settings_Test_Write(file, c.settings);
        const Settings settings = Read_Settings(file);
        EXPECT_EQ(settings.catalogue, c.catalogue);
        EXPECT_EQ(settings.problems, c.problems);
    }
    EXPECT_EQ(Read_Settings(folder.file("missing.conf")).problems, QStringList());
}
