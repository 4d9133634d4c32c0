/*
 * Tests where the program places its catalogue when none lies beside it. SetUp points
 * XDG_DATA_HOME into the test folder, so the catalogue name resolves to
 * data/Brindle/musiclist.mdb. TearDown restores the variable. The tests check that a catalogue
 * beside the program wins, that the first opening creates an empty catalogue later openings keep,
 * and that an unwritable data folder is reported with the file's path.
 */
#include "catalogue_window_fixture.h"

#include "support/as_nobody.h"

#include <QDir>
#include <QLineEdit>
#include <sys/stat.h>

// The program's own rule for where its catalogue lives, with the user's data
// folder in a temporary home. Test programs have no catalogue beside them.
class CatalogueHome : public CatalogueWindowTest {
protected:
    void SetUp() override
    {
        CatalogueWindowTest::SetUp();
        Set_Catalogue_Folder({});
        // qgetenv gives a null array when the variable is unset, so TearDown can unset it again
        // rather than leave it empty.
        savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        ASSERT_EQ(Catalogue_File_Name(), placed) << "a catalogue lies beside the test program";
    }

    void TearDown() override
    {
        CatalogueWindowTest::TearDown();
        if (savedDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedDataHome);
    }

    const QString dataHome = folder.file("data");
    const QString placed = dataHome + "/Brindle/musiclist.mdb";
    QByteArray savedDataHome;
};

TEST_F(CatalogueHome, ACatalogueBesideTheProgramWinsOverTheDataFolders)
{
    QDir().mkpath(folder.file("program"));
    QDir().mkpath(dataHome + "/Brindle");
    ::Make_Catalogue(placed);
    // With only the data-folder catalogue present, that one is chosen.
    EXPECT_EQ(Catalogue_File_For(folder.file("program")), placed);

    ::Make_Catalogue(folder.file("program/musiclist.mdb"));
    EXPECT_EQ(Catalogue_File_For(folder.file("program")), folder.file("program/musiclist.mdb"));
}

TEST_F(CatalogueHome, TheFirstOpeningPlacesAnEmptyCatalogueThatIsKeptAfter)
{
    Open_Window();
    EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
    ASSERT_TRUE(QFile::exists(placed));
    EXPECT_EQ(Query_Sql(placed, "SELECT count(*) FROM Main"), QStringList{"0"});
    // Placing the catalogue leaves no partial files behind.
    EXPECT_EQ(QDir(dataHome + "/Brindle").entryList({"*.part*"}), QStringList{});
    Close_Window();

    Run_Sql(placed, "INSERT INTO Main (Title, Artist) VALUES ('Kept', 'Someone')");
    Open_Window();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(window->txtFields[0]->text(), "Kept");
    EXPECT_EQ(Query_Sql(placed, "SELECT Title FROM Main"), QStringList{"Kept"});
}

TEST_F(CatalogueHome, ADataFolderThatCannotBeWrittenIsReportedByName)
{
    struct Case {
        const char* name;
        QString readOnly;  // the folder that cannot be written
    };
    const Case cases[] = {
        {"no Brindle folder in a read-only data folder", dataHome},
        {"a read-only Brindle folder", dataHome + "/Brindle"},
    };
    // The test folder must be open to others, so the nobody user can reach the folders inside it.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(c.readOnly);
        ASSERT_EQ(::chmod(QFile::encodeName(c.readOnly).constData(), 0555), 0);
        const int result = Run_As_Nobody([&] {
            Open_Window();
            const QString expected = "The catalogue cannot be opened.\nThe catalogue " + placed +
                                     " cannot be placed: its folder cannot be written.";
            return messages.size() == 1 && messages[0].text == expected ? 0 : 1;
        });
        ::chmod(QFile::encodeName(c.readOnly).constData(), 0755);
        EXPECT_EQ(result, 0) << "1: no message naming the file, 99: could not give up root";
        // Nothing was placed in either case.
        EXPECT_FALSE(QFile::exists(placed));
    }
}
