#include "catalogue_tool_run.h"
#include "support/catalogue_fixture.h"
#include "support/pg_server.h"
#include "support/secret_catalogues.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <functional>
#include <sqlite3.h>
#include <variant>

namespace {

// A value as a catalogue file stores it: NULL, an integer, a double or text.
using Value = std::variant<std::monostate, qint64, double, QByteArray>;
using Row = std::vector<Value>;  // the 16 fields, without the ID

const char* const Fields = "Title, Artist, Comments, Year, ArtistType, Tempo, SongEnd, MFGO, Race, Duration, "
                           "IntroTime, Ovlaptime, PlayTime, PathFilename, SongKey, DayPart";

Row Song(const QByteArray& title, Value year = {}, Value duration = {})
{
    Row row(16);
    row[0] = title;
    row[3] = year;
    row[9] = duration;
    return row;
}

void Insert_Rows(const QString& file, const std::vector<Row>& rows)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    sqlite3_stmt* insert = nullptr;
    const QByteArray sql = QByteArray("INSERT INTO Main (") + Fields + ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    for (const Row& row : rows) {
        for (int i = 0; i < 16; ++i) {
            const Value& v = row[i];
            if (const auto* n = std::get_if<qint64>(&v))
                sqlite3_bind_int64(insert, i + 1, *n);
            else if (const auto* d = std::get_if<double>(&v))
                sqlite3_bind_double(insert, i + 1, *d);
            else if (const auto* t = std::get_if<QByteArray>(&v))
                sqlite3_bind_text(insert, i + 1, t->constData(), int(t->size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(insert, i + 1);
        }
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

// Every record's fields in order of ID, with the type each is stored as.
std::vector<Row> Read_Rows(const QString& file)
{
    std::vector<Row> rows;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    const QByteArray sql = QByteArray("SELECT ") + Fields + " FROM Main ORDER BY ID";
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &select, nullptr) != SQLITE_OK)
        ADD_FAILURE() << "cannot read " << file.toStdString() << ": " << sqlite3_errmsg(db);
    while (select && sqlite3_step(select) == SQLITE_ROW) {
        Row row(16);
        for (int i = 0; i < 16; ++i) {
            switch (sqlite3_column_type(select, i)) {
            case SQLITE_INTEGER:
                row[i].emplace<qint64>(sqlite3_column_int64(select, i));
                break;
            case SQLITE_FLOAT:
                row[i].emplace<double>(sqlite3_column_double(select, i));
                break;
            case SQLITE_NULL:
                break;
            default:
                row[i].emplace<QByteArray>(reinterpret_cast<const char*>(sqlite3_column_text(select, i)),
                                           sqlite3_column_bytes(select, i));
            }
        }
        rows.push_back(row);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return rows;
}

QString Checksum_In(const QString& output)
{
    return QRegularExpression(QStringLiteral("checksum ([0-9a-f]{64}) on both sides")).match(output).captured(1);
}

class CatalogueCopyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PgServer::Shared(); }
    void SetUp() override { ASSERT_TRUE(server.Running()) << server.Error().toStdString(); }

    QString Source_File(const std::vector<Row>& rows)
    {
        const QString file = Make_Catalogue(folder.file(QStringLiteral("source.mdb")));
        Insert_Rows(file, rows);
        return file;
    }

    PgServer& server = PgServer::Shared();
    TestFolder folder;
};

TEST_F(CatalogueCopyTest, FileToServerToFileKeepsEveryValue)
{
    const Row full = {QByteArray("It's \"quoted\""), QByteArray("back\\slash"), QByteArray("tab\there\nnew line\r"),
                      qint64(1975), QByteArray("🎵 emoji"), QByteArray("Ü"), QByteArray(""), QByteArray("Group"),
                      QByteArray("White"), 0.1, 215.2653, 1.0 / 3.0, 1e-300, QByteArray("D:\\Music\\Ü's song.mp3"),
                      QByteArray("C#m"), QByteArray("Morning")};
    const std::vector<Row> rows = {Song("Zebra", QByteArray("c. 1975"), 0.1), full, Song("apple", qint64(2001)),
                                   Song("Ü", std::monostate(), 215.2653)};
    const QString source = Source_File(rows);
    ASSERT_EQ(Read_Rows(source), rows);

    const QString database = server.New_Database();  // no schema yet: the copy makes it
    const Tool_Run there = Catalogue_Tool({"copy", source, database});
    ASSERT_EQ(there.code, 0) << there.output.toStdString();
    EXPECT_TRUE(there.output.startsWith("Copied 4 records from " + source + " to ")) << there.output.toStdString();
    EXPECT_TRUE(there.output.contains("Counts 4 = 4")) << there.output.toStdString();
    EXPECT_EQ(server.Query_Sql(database, "SELECT year FROM main ORDER BY id"),
              (QStringList{"c. 1975", "1975", "2001", "NULL"}));
    EXPECT_EQ(server.Query_Sql(database, "SELECT duration FROM main ORDER BY id"),
              (QStringList{"0.1", "0.1", "NULL", "215.2653"}));
    EXPECT_EQ(server.Query_Sql(database, "SELECT artist IS NULL FROM main ORDER BY id"),
              (QStringList{"t", "f", "t", "t"}));
    EXPECT_EQ(server.Query_Sql(database, "SELECT records FROM maincount"), QStringList{"4"});

    const QString back = folder.file(QStringLiteral("back.mdb"));  // made by the copy
    const Tool_Run home = Catalogue_Tool({"copy", database, back});
    ASSERT_EQ(home.code, 0) << home.output.toStdString();
    EXPECT_EQ(Read_Rows(back), rows);
    EXPECT_EQ(Query_Sql(back, "SELECT Records FROM MainCount"), QStringList{"4"});
    EXPECT_EQ(Checksum_In(home.output), Checksum_In(there.output));
    EXPECT_FALSE(Checksum_In(home.output).isEmpty()) << home.output.toStdString();
}

TEST_F(CatalogueCopyTest, TargetWithRecordsIsRefusedUnlessAdding)
{
    const std::vector<Row> rows = {Song("One", qint64(1980), 180.5), Song("Two", QByteArray("1990s"))};
    const QString source = Source_File(rows);
    const Row existing = Song("Already here", qint64(1970), 99.25);

    struct Target {
        QString name;
        std::function<QStringList()> titles;
        std::function<QStringList()> counter;
    };
    const QString file = Make_Catalogue(folder.file(QStringLiteral("target.mdb")));
    Insert_Rows(file, {existing});
    const QString database = server.New_Catalogue();
    server.Run_Sql(database, "INSERT INTO main (title, year, duration) VALUES ('Already here', '1970', 99.25)");
    const Target targets[] = {
        {file, [&] { return Query_Sql(file, "SELECT Title FROM Main ORDER BY ID"); },
         [&] { return Query_Sql(file, "SELECT Records FROM MainCount"); }},
        {database, [&] { return server.Query_Sql(database, "SELECT title FROM main ORDER BY id"); },
         [&] { return server.Query_Sql(database, "SELECT records FROM maincount"); }},
    };
    for (const Target& target : targets) {
        SCOPED_TRACE(target.name.toStdString());
        const Tool_Run refused = Catalogue_Tool({"copy", source, target.name});
        EXPECT_EQ(refused.code, 2);
        EXPECT_TRUE(refused.output.endsWith(" already holds 1 record; nothing was copied. "
                                            "Add --add to add the records to them.\n"))
            << refused.output.toStdString();
        EXPECT_EQ(target.titles(), QStringList{"Already here"});

        const Tool_Run added = Catalogue_Tool({"copy", "--add", source, target.name});
        EXPECT_EQ(added.code, 0) << added.output.toStdString();
        EXPECT_TRUE(added.output.contains("Counts 2 = 2")) << added.output.toStdString();
        EXPECT_EQ(target.titles(), (QStringList{"Already here", "One", "Two"}));
        EXPECT_EQ(target.counter(), QStringList{"3"});
    }
    std::vector<Row> expected = {existing};
    expected.insert(expected.end(), rows.begin(), rows.end());
    EXPECT_EQ(Read_Rows(file), expected);
}

TEST_F(CatalogueCopyTest, FailureLeavesTheTargetAsItWas)
{
    Row badDuration = Song("Bad");
    badDuration[9] = QByteArray("three minutes");
    const QString broken = Source_File({Song("Fine", qint64(1999), 1.5), badDuration});
    const QString catalogue = server.New_Catalogue();
    const QString empty = server.New_Database();
    const QString newFile = folder.file(QStringLiteral("new.mdb"));

    struct Case {
        const char* what;
        QString source;
        QString target;
        const char* message;
    };
    const Case cases[] = {
        {"missing source file", folder.file("missing.mdb"), catalogue, "does not exist"},
        {"source file not a catalogue", folder.write("notes.txt", "not a database at all"), newFile,
         "file is not a database"},
        {"source server not running", "host=" + folder.path() + " dbname=catalogue user=brindle", newFile,
         "Cannot connect to"},
        {"source database not a catalogue", server.New_Database(), newFile, "is not a catalogue"},
        {"text in a number field into a server", broken, catalogue, "the text \"three minutes\" as its Duration"},
        {"text in a number field into a new file", broken, newFile, "the text \"three minutes\" as its Duration"},
        {"text in a number field into an empty database", broken, empty, "three minutes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Tool_Run run = Catalogue_Tool({"copy", c.source, c.target});
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.output.contains(c.message)) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("Nothing was copied")) << run.output.toStdString();
        EXPECT_EQ(server.Query_Sql(catalogue, "SELECT count(*) FROM main"), QStringList{"0"});
        EXPECT_EQ(server.Query_Sql(catalogue, "SELECT records FROM maincount"), QStringList{"0"});
        EXPECT_FALSE(QFile::exists(newFile));
        EXPECT_EQ(server.Query_Sql(empty, "SELECT to_regclass('main')"), QStringList{"NULL"});
    }
}

// A file's Year is NUMERIC: there "07", "1975 " and "1975.0" would become
// the number 1975 or 7, and a NaN time nothing at all.
TEST_F(CatalogueCopyTest, ValuesAFileWouldChangeAreNamedAndNothingIsCopied)
{
    const QString database = server.New_Catalogue();
    server.Run_Sql(database, "INSERT INTO main (title, year) VALUES ('Plain', '1975'), ('Circa', 'c. 1975'), "
                             "('Half', '1975.5'), ('Seven', '07'), ('Spaced', '1975 '), ('Decimal', '1975.0'), "
                             "('Thousand', '1e3')");
    server.Run_Sql(database, "INSERT INTO main (title, duration) VALUES ('Not a number', 'NaN')");
    const QString existing = Source_File({Song("Kept", qint64(1960))});
    const QString newFile = folder.file(QStringLiteral("copy.mdb"));

    for (const QStringList& arguments : {QStringList{"copy", database, newFile},
                                         QStringList{"copy", "--add", database, existing}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const Tool_Run run = Catalogue_Tool(arguments);
        EXPECT_EQ(run.code, 1) << run.output.toStdString();
        for (const char* named : {"\"Seven\"", "\"07\"", "\"Spaced\"", "\"Decimal\""})
            EXPECT_TRUE(run.output.contains(named)) << named << "\n" << run.output.toStdString();
        for (const char* fine : {"Plain", "Circa", "Half"})
            EXPECT_FALSE(run.output.contains(fine)) << fine << "\n" << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("Nothing was copied")) << run.output.toStdString();
    }
    EXPECT_FALSE(QFile::exists(newFile));
    EXPECT_EQ(Read_Rows(existing), (std::vector<Row>{Song("Kept", qint64(1960))}));

    server.Run_Sql(database, "DELETE FROM main WHERE title NOT IN ('Plain', 'Circa', 'Half')");
    const Tool_Run fine = Catalogue_Tool({"copy", database, newFile});
    EXPECT_EQ(fine.code, 0) << fine.output.toStdString();
    EXPECT_EQ(Read_Rows(newFile), (std::vector<Row>{Song("Plain", qint64(1975)), Song("Circa", QByteArray("c. 1975")),
                                                    Song("Half", 1975.5)}));
}

// Other users see a program's arguments: the password comes from libpq's
// own places, and a name that holds one is refused before anything is done.
TEST_F(CatalogueCopyTest, PasswordsComeFromLibpqNeverFromTheCommandLine)
{
    const QString source = Source_File({Song("Secretly", qint64(1984))});
    const QString database = server.New_Database();
    server.Add_Password_User("producer", "Sesame-4711");
    const QString name = database.section("dbname=", 1).section(' ', 0, 0);
    server.Run_Sql(server.Connection_String("postgres"), "ALTER DATABASE " + name + " OWNER TO producer");
    const QString keywords = server.Connection_String(name, "producer");
    const QString uri = "postgresql://producer@" + QUrl::toPercentEncoding(server.Folder()) + "/" + name;
    QProcessEnvironment right = QProcessEnvironment::systemEnvironment();
    right.insert("PGPASSWORD", "Sesame-4711");
    QProcessEnvironment wrong = right;
    wrong.insert("PGPASSWORD", "Sesame-4711-wrong");

    const struct {
        QStringList arguments;
        QProcessEnvironment environment;
        int code;
        const char* message;
    } runs[] = {
        {{"copy", source, keywords}, right, 0, "Copied 1 record"},
        {{"copy", "--add", source, uri}, right, 0, "Copied 1 record"},
        {{"copy", "--add", source, keywords}, wrong, 1, "password authentication failed"},
        {{"copy", "--add", source, keywords + " password=Sesame-4711"}, right, 2, "PGPASSWORD"},
        {{"copy", "--add", source, "postgresql://producer:Sesame-4711@" + QUrl::toPercentEncoding(server.Folder()) +
                                       "/" + name}, right, 2, "PGPASSWORD"},
        {{"copy", keywords + " password=Sesame-4711", folder.file("back.mdb")}, right, 2, "PGPASSWORD"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.arguments.join(' ').toStdString());
        const Tool_Run result = Catalogue_Tool(run.arguments, run.environment);
        EXPECT_EQ(result.code, run.code) << result.output.toStdString();
        EXPECT_TRUE(result.output.contains(run.message)) << result.output.toStdString();
        EXPECT_FALSE(result.output.contains("Sesame")) << result.output.toStdString();
    }
    EXPECT_EQ(server.Query_Sql(database, "SELECT title FROM main"), (QStringList{"Secretly", "Secretly"}));
    EXPECT_FALSE(QFile::exists(folder.file("back.mdb")));
}

// A mistyped connection string is no file's name: the tool must not make a
// file called after it, password and all.
TEST_F(CatalogueCopyTest, ConnectionStringsThatCannotBeUsedAreRefusedAndNothingIsMade)
{
    const QString source = Source_File({Song("One", qint64(1980))});
    const QString database = server.New_Catalogue();
    TestFolder current;
    std::vector<SecretCatalogue> names(std::begin(Secret_Catalogues), std::end(Secret_Catalogues));
    for (const QString& text : Unreadable_Connection_Strings)
        names.push_back({text, {}, text});
    for (const SecretCatalogue& c : names) {
        for (const QStringList& arguments : {QStringList{"copy", source, c.text}, QStringList{"copy", c.text, database},
                                             QStringList{"copy", c.text, "back.mdb"}}) {
            SCOPED_TRACE(arguments.join(' ').toStdString());
            const Tool_Run run = Catalogue_Tool(arguments, QProcessEnvironment::systemEnvironment(), current.path());
            EXPECT_EQ(run.code, 2) << run.output.toStdString();
            EXPECT_TRUE(run.output.contains(c.named)) << run.output.toStdString();
            for (const QString& secret : c.secrets)
                EXPECT_FALSE(run.output.contains(secret)) << run.output.toStdString();
            EXPECT_EQ(current.names(), QStringList()) << "nothing made in the current folder";
        }
    }
    EXPECT_EQ(server.Query_Sql(database, "SELECT count(*) FROM main"), QStringList{"0"});
}

// A file is made only under a catalogue's name, or when asked for.
TEST_F(CatalogueCopyTest, ANewFileNeedsTheCatalogueEndingOrTheFlag)
{
    const QString source = Source_File({Song("One", qint64(1980))});
    const QString existing = Make_Catalogue(folder.file(QStringLiteral("existing.db")));
    const struct {
        QStringList arguments;
        QString target;
        int code;
    } runs[] = {
        {{"copy", source, folder.file("typo")}, folder.file("typo"), 2},
        {{"copy", source, folder.file("back.sqlite")}, folder.file("back.sqlite"), 2},
        {{"copy", "--new-file", source, folder.file("back.sqlite")}, folder.file("back.sqlite"), 0},
        {{"copy", source, folder.file("back.mdb")}, folder.file("back.mdb"), 0},
        {{"copy", source, existing}, existing, 0},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.arguments.join(' ').toStdString());
        const Tool_Run result = Catalogue_Tool(run.arguments);
        EXPECT_EQ(result.code, run.code) << result.output.toStdString();
        EXPECT_EQ(QFile::exists(run.target), run.code == 0);
        if (run.code == 2)
            EXPECT_TRUE(result.output.contains("--new-file")) << result.output.toStdString();
        else
            EXPECT_EQ(Read_Rows(run.target), (std::vector<Row>{Song("One", qint64(1980))}));
    }
}

}  // namespace

// An old list's bytes: Latin-1 in a title, a NUL in a comment. A server holds
// neither: the copy names the records and offers the conversion, which then
// stores what the catalogue window showed.
TEST_F(CatalogueCopyTest, TextAServerCannotHoldIsNamedAndConvertedOnlyWhenAsked)
{
    Row nul = Song("Plain");
    nul[2] = QByteArray("before\0after", 12);
    const QString source = Source_File({Song("Caf\xe9 \x93Noir\x94"), nul, Song("Fine")});
    const QString database = server.New_Catalogue();

    const Tool_Run refused = Catalogue_Tool({"copy", source, database});
    EXPECT_EQ(refused.code, 1);
    for (const char* named : {"\"Café “Noir”\" has bytes that are not UTF-8 in its Title",
                              "\"Plain\" has a NUL character in its Comments", "--convert-text",
                              "Nothing was copied"})
        EXPECT_TRUE(refused.output.contains(QString::fromUtf8(named))) << named << "\n" << refused.output.toStdString();
    EXPECT_EQ(server.Query_Sql(database, "SELECT count(*) FROM main"), QStringList{"0"});

    const Tool_Run converted = Catalogue_Tool({"copy", "--convert-text", source, database});
    EXPECT_EQ(converted.code, 0) << converted.output.toStdString();
    EXPECT_EQ(server.Query_Sql(database, "SELECT title || '|' || coalesce(comments, '') FROM main ORDER BY id"),
              (QStringList{QString::fromUtf8("Café “Noir”|"), "Plain|beforeafter", "Fine|"}));
}

// A title longer than a server's index row holds (2,704 bytes; random, so
// that it does not compress) is copied whole; a record the server refuses
// (an administrator's rule) is named by its title, not by its line in the
// server's stream.
TEST_F(CatalogueCopyTest, AnyTitleIsCopiedAndARefusedRecordIsNamedByItsTitle)
{
    QByteArray title = "Endless ";
    QRandomGenerator random(8);
    while (title.size() < 3000)
        title += "0123456789abcdef"[random.bounded(16)];
    const QString source = Source_File({Song("Short"), Song(title), Song("After")});
    const QString database = server.New_Catalogue();
    const Tool_Run copied = Catalogue_Tool({"copy", source, database});
    EXPECT_EQ(copied.code, 0) << copied.output.toStdString();
    EXPECT_EQ(server.Query_Sql(database, "SELECT length(title) FROM main ORDER BY id"),
              (QStringList{"5", "3000", "5"}));

    const QString ruled = server.New_Catalogue();
    server.Run_Sql(ruled, "ALTER TABLE main ADD CONSTRAINT titles_short CHECK (length(title) < 100)");
    const Tool_Run refused = Catalogue_Tool({"copy", source, ruled});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.output.contains("It refused the record \"" + title.left(60) + "… (3000 characters)\", number 2 in"))
        << refused.output.toStdString();
    EXPECT_TRUE(refused.output.contains("titles_short")) << refused.output.toStdString();
    EXPECT_FALSE(refused.output.contains("line 2")) << refused.output.toStdString();
    EXPECT_EQ(server.Query_Sql(ruled, "SELECT count(*) FROM main"), QStringList{"0"});
}
