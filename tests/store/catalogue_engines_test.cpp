#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "store/db_engine.h"
#include "store/main_transfer.h"
#include "store/pg_connection.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/follow_rename.h"
#include "support/audio_fixtures.h"
#include "support/pg_server.h"
#include "support/secret_catalogues.h"
#include "tag_editor/folder_add.h"
#include "support/test_catalogue.h"
#include "support/test_folder.h"

namespace {

// Titles whose order tells the engines' rules apart: ASCII case folded, other
// letters not, signs between the capitals and the small letters.
const QStringList Hard_Titles{"abc", "ABC", "Abd", "_x", "[y", "Zed", "zed", "Über", "über", "ü", "a b", "a", "",
                              "10", "9", "😀 Smile", "Ärger", "ß", "a\tb", "A", "Ab'c", "ab%"};

// Title, ID and place of every record, walked forward and then back.
QStringList Walk(const QString& catalogue)
{
    auto database = DBEngine::OpenDatabase(catalogue);
    auto set = database->OpenRecordset("Main");
    QStringList seen;
    for (set->MoveFirst(); !set->EOF_(); set->MoveNext())
        seen << set->Field("Title").toString() + '#' + set->Bookmark() + '@' + QString::number(set->AbsolutePosition());
    QStringList back;
    for (set->MoveLast(); !set->BOF_(); set->MovePrevious())
        back.prepend(set->Field("Title").toString() + '#' + set->Bookmark() + '@' + QString::number(set->AbsolutePosition()));
    EXPECT_EQ(back, seen);
    return seen;
}

}  // namespace

TEST(CatalogueEngines, TheServerOrdersTitlesAsTheFileDoes)
{
    TestFolder folder;
    const TestCatalogue file(Engine::File, folder.path());
    const TestCatalogue server(Engine::Server, folder.path());
    ASSERT_TRUE(server.Ready()) << server.Error().toStdString();
    for (const TestCatalogue* catalogue : {&file, &server})
        for (const QString& title : Hard_Titles)
            catalogue->Run_Sql("INSERT INTO Main (Title) VALUES ('" + QString(title).replace('\'', "''") + "')");

    const QStringList fileOrder = Walk(file.Name());
    EXPECT_EQ(Walk(server.Name()), fileOrder);
    ASSERT_EQ(fileOrder.size(), Hard_Titles.size());
    // The file's own rule, spelt out: ASCII case folded and ties by ID.
    EXPECT_TRUE(fileOrder.indexOf(QRegularExpression("^abc#1@.*")) + 1 == fileOrder.indexOf(QRegularExpression("^ABC#2@.*")));
    EXPECT_LT(fileOrder.indexOf(QRegularExpression("^\\[y#.*")), fileOrder.indexOf(QRegularExpression("^_x#.*")));
    EXPECT_LT(fileOrder.indexOf(QRegularExpression("^Zed#.*")), fileOrder.indexOf(QRegularExpression("^Ärger#.*")));

    // A prefix find lands on the same record in both.
    for (const QString& prefix : QStringList{"a", "AB", "z", "Ü", "ü", "_", "9", "q"}) {
        SCOPED_TRACE(prefix.toStdString());
        auto fileSet = DBEngine::OpenDatabase(file.Name())->OpenRecordset("Main");
        auto serverSet = DBEngine::OpenDatabase(server.Name())->OpenRecordset("Main");
        EXPECT_EQ(fileSet->Find_Title_Start(prefix), serverSet->Find_Title_Start(prefix));
    }
}

TEST(CatalogueEngines, ConnectionStringsAreToldFromFilesAndShownWithoutPasswords)
{
    const struct {
        QString text;
        bool server;
        QString shown;
    } cases[] = {
        {"postgresql://studio/catalogue", true, "postgresql://studio/catalogue"},
        {"postgres://studio:5433/catalogue", true, "postgres://studio:5433/catalogue"},
        {"host=/run/postgresql dbname=catalogue", true, "host=/run/postgresql dbname=catalogue"},
        {"service=brindle", true, "service=brindle"},
        {"postgresql://ann:s3cret@studio/catalogue", true, "postgresql://ann@studio/catalogue"},
        {"host=studio password='s 3cret' dbname=catalogue", true, "dbname=catalogue host=studio"},
        {"/home/ann/musiclist.mdb", false, "/home/ann/musiclist.mdb"},
        {"/srv/a=b/musiclist.mdb", false, "/srv/a=b/musiclist.mdb"},
        {"musiclist.mdb", false, "musiclist.mdb"},
        // Mistyped: a wrong connection string, never a file.
        {"host=studio nonsense", true, "host=studio nonsense"},
        {"host=studio dbnmae=catalogue", true, "host=studio dbnmae=catalogue"},
        {"postgres://studio/catalogue?bogus=1", true, "postgres://studio/catalogue?bogus=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Is_Server_Catalogue(c.text), c.server);
        if (!c.server)
            continue;
        const QString shown = Without_Password(c.text);
        EXPECT_FALSE(shown.contains("s3cret") || shown.contains("3cret"));
        const QStringList words = shown.split(' '), expected = c.shown.split(' ');
        EXPECT_EQ(QSet<QString>(words.begin(), words.end()), QSet<QString>(expected.begin(), expected.end()));
        EXPECT_EQ(Holds_Password(c.text), c.text.contains("s3cret") || c.text.contains("3cret"));
    }
}

// Every engine message that names a catalogue: opening it for the window,
// for a copy, and for following a rename. None may show a password, each
// still names the catalogue, and a mistyped connection string never becomes
// a file of that name.
TEST(CatalogueEngines, MessagesNameTheCatalogueWithoutItsPassword)
{
    TestFolder folder;
    const CurrentFolder current(folder.path());
    std::vector<SecretCatalogue> names(std::begin(Secret_Catalogues), std::end(Secret_Catalogues));
    for (const QString& text : Unreadable_Connection_Strings)
        names.push_back({text, {}, text});
    // Holds no password: refused for its own fault, and named whole.
    names.push_back({"postgresql://dj@studio/cat?sslmode=x", {"named with a password"}, "postgresql://dj@studio/cat?sslmode=x"});
    for (const SecretCatalogue& c : names) {
        SCOPED_TRACE(c.text.toStdString());
        QStringList messages;
        try {
            DBEngine::OpenDatabase(c.text);
            ADD_FAILURE() << "opened";
        } catch (const DbError& error) {
            messages << error.message;
        }
        for (const bool reading : {true, false}) {
            try {
                Open_Main_Transfer(c.text, reading, 4000);
                ADD_FAILURE() << "opened for copying";
            } catch (const DbError& error) {
                messages << error.message;
            }
        }
        messages << Follow_Rename(c.text, {folder.file("old.mp3"), folder.file("new.mp3"), {}}).failure;
        for (const QString& message : messages) {
            EXPECT_TRUE(message.contains(c.named)) << message.toStdString();
            for (const QString& secret : c.secrets)
                EXPECT_FALSE(message.contains(secret)) << message.toStdString();
        }
        EXPECT_EQ(folder.names(), QStringList()) << "no file made in the server's stead";
    }
}

TEST(CatalogueEngines, TheSettingsLineNamesTheCatalogue)
{
    TestFolder folder;
    Set_Catalogue_Folder(folder.path());
    const QString file = Settings_File_Name();
    QDir().mkpath(QFileInfo(file).path());
    const struct {
        QByteArray settings;
        QString catalogue;
    } cases[] = {
        {"", folder.file("musiclist.mdb")},
        {"catalogue=postgresql://studio/songs\n", "postgresql://studio/songs"},
        {"# shared\n  catalogue = host=studio dbname=songs  \nother=1\n", "host=studio dbname=songs"},
        {"#catalogue=postgresql://old/songs\ncatalogue=/srv/share/musiclist.mdb\n", "/srv/share/musiclist.mdb"},
        {"catalogue=\n", folder.file("musiclist.mdb")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.toStdString());
        QFile settings(file);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(c.settings);
        settings.close();
        EXPECT_EQ(Catalogue_Name(), c.catalogue);
    }
    Forget_Settings();
    EXPECT_EQ(Catalogue_Name(), folder.file("musiclist.mdb"));
    Set_Catalogue_Folder({});
}

TEST(CatalogueEngines, TheServerFindsATextAnywhereAsTheFileDoes)
{
    TestFolder folder;
    const TestCatalogue file(Engine::File, folder.path());
    const TestCatalogue server(Engine::Server, folder.path());
    ASSERT_TRUE(server.Ready()) << server.Error().toStdString();
    for (const TestCatalogue* catalogue : {&file, &server})
        for (const QString& title : Hard_Titles + QStringList{"Ultra Painting", "A Train Song", "ÜBER alles", "50% off"})
            catalogue->Run_Sql("INSERT INTO Main (Title) VALUES ('" + QString(title).replace('\'', "''") + "')");
    auto fileSet = DBEngine::OpenDatabase(file.Name())->OpenRecordset("Main");
    auto serverSet = DBEngine::OpenDatabase(server.Name())->OpenRecordset("Main");
    ASSERT_TRUE(serverSet->Title_Pieces_Serve("train")) << "the server has the index of title pieces";
    for (const QString& text : QStringList{"train", "TRAIN", "über", "ber", "% o", "b'c", "zzz", "a\tb", "smile"}) {
        SCOPED_TRACE(text.toStdString());
        // A file may hold titles in Windows-1252, whose pieces are not a text's
        // beyond ASCII: it reads such a text title by title.
        const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
        EXPECT_EQ(serverSet->Title_Pieces_Serve(text) && ascii, fileSet->Title_Pieces_Serve(text));
        EXPECT_EQ(serverSet->Find_Title_Holding(text, std::nullopt, std::nullopt),
                  fileSet->Find_Title_Holding(text, std::nullopt, std::nullopt));
        const auto fileScan = fileSet->Scan_Titles_Holding(text, std::nullopt, std::nullopt, 100);
        EXPECT_EQ(serverSet->Scan_Titles_Holding(text, std::nullopt, std::nullopt, 100).found, fileScan.found);
    }
}

namespace {

class CatalogueUsers : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(catalogue.Ready()) << catalogue.Error().toStdString();
        QDir().mkpath(music);
    }
    QString Song(const QString& name, double seconds)
    {
        QFile file(music + '/' + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Make_Wav(seconds));
        return file.fileName();
    }

    TestFolder folder;
    TestCatalogue catalogue{GetParam(), folder.path()};
    QString music = folder.file("music");
};

}  // namespace

// Folder add and the rename's follow take the catalogue by its name alone.
TEST_P(CatalogueUsers, AFolderAddAndARenameWorkOnEitherEngine)
{
    const QString marked = Song("One`8.3~12.5.wav", 20);
    const QString plain = Song("Two.wav", 2);
    for (int pass = 0; pass < 2; ++pass) {
        FolderAdd add(music, false, catalogue.Name(), 2003);
        add.Start();
        while (add.Next_Batch()) {
        }
        EXPECT_EQ(add.Stopped(), "");
        EXPECT_EQ(add.Added(), pass == 0 ? 2 : 0);
        EXPECT_EQ(add.Already(), pass == 0 ? 0 : 2);
    }
    EXPECT_EQ(catalogue.Query_Sql("SELECT Title || '|' || IntroTime || '|' || Ovlaptime FROM Main WHERE PathFilename = '" +
                                  marked + "'"),
              QStringList{"One|8.3|12.5"});

    const QString renamed = music + "/Two`1.5.wav";
    const FollowResult follow = Follow_Rename(catalogue.Name(), {plain, renamed, FollowedTimes{"1.5", "", "0.5"}});
    EXPECT_EQ(follow.failure, "");
    EXPECT_EQ(follow.followed.size(), 1);
    EXPECT_EQ(catalogue.Query_Sql("SELECT PathFilename || '|' || IntroTime || '|' || coalesce(Ovlaptime, -1) || '|' || "
                                  "PlayTime FROM Main WHERE Title = 'Two'"),
              QStringList{renamed + "|1.5|-1|0.5"});
}

INSTANTIATE_TEST_SUITE_P(, CatalogueUsers, Both_Engines, Engine_Name);

TEST(CatalogueEngines, AServerDatabaseWithoutTheCatalogueIsRefusedUntouched)
{
    PgServer& server = PgServer::Shared();
    ASSERT_TRUE(server.Running()) << server.Error().toStdString();
    const QString empty = server.New_Database();
    const QString other = server.New_Database();
    server.Run_Sql(other, "CREATE TABLE Main (ID bigint, Name text)");
    const struct {
        QString database;
        int number;
        QString says;
    } cases[] = {
        {empty, TableNotFound, "it has no table Main."},
        {other, NotACatalogue, "its table Main has no field ID or Title."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database.toStdString());
        try {
            DBEngine::OpenDatabase(c.database);
            ADD_FAILURE() << "opened";
        } catch (const DbError& error) {
            EXPECT_EQ(error.number, c.number);
            EXPECT_EQ(error.message, "The catalogue " + c.database + " is not a catalogue: " + c.says);
        }
    }
    EXPECT_EQ(server.Query_Sql(empty, "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), QStringList{"0"});
}
