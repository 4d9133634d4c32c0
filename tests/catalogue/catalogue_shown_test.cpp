// The catalogue window tells the operator which catalogue is open, and what
// of the settings file it did not read.
#include "catalogue_window_fixture.h"

#include "forms/data_control.h"
#include "support/pg_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

class CatalogueShown : public CatalogueWindowTest {};

}  // namespace

// The bar's tooltip names the catalogue: the file's full name, or the
// database and its server; the window keeps its caption, which the station's
// tools find it by.
TEST_P(CatalogueShown, TheBarsTooltipNamesTheCatalogueOpen)
{
    Make_Catalogue({Song("Alpha"), Song("Beta")});
    Open_Window();
    const QString place = Server() ? "database " +
                                         QRegularExpression("dbname=(\\S+)").match(Catalogue()).captured(1) +
                                         " on the server " + PgServer::Shared().Folder()
                                   : folder.file("musiclist.mdb");
    EXPECT_EQ(window->datPrimaryRS->toolTip(), "Record 2 of 2\nCatalogue: " + place);
    EXPECT_EQ(window->windowTitle(), "Database");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CatalogueShown, ASettingsLineNotReadIsToldOnceARun)
{
    Make_Catalogue({Song("Alpha")});
    QDir().mkpath(QFileInfo(Settings_File_Name()).path());
    QFile settings(Settings_File_Name());
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write("# the station's server\nCatalog=postgresql://studio/catalogue\n");
    settings.close();
    Open_Window();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, "The settings file " + Settings_File_Name() +
                                    ":\nline 2: \"Catalog\" is not a setting (the one setting is catalogue=), and is "
                                    "ignored.");
    EXPECT_EQ(window->txtFields[0]->text(), "Alpha") << "the catalogue file is open";
    Close_Window();
    Open_Window();
    EXPECT_EQ(messages.size(), 1) << "told once";
}

INSTANTIATE_TEST_SUITE_P(, CatalogueShown, Both_Engines, Engine_Name);
