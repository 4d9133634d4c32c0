#include <gtest/gtest.h>

#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "forms/data_control.h"
#include "error_number.h"
#include "store/db_engine.h"
#include "store/main_record.h"
#include "support/test_catalogue.h"
#include "support/test_folder.h"

// Values that reading could lose: text whose bytes are not UTF-8, doubles
// beyond the shortest digits a session may print, infinities. A record
// holding one must still compare equal to itself, so it can be updated,
// deleted and moved past; what the operator did not edit stays as stored.

namespace {

// Bytes in a text field as the sqlite3 tool's .import leaves a CP1252 list.
QString Stored_Raw_Text(const QByteArray& bytes)
{
    return "CAST(X'" + QString::fromLatin1(bytes.toHex()) + "' AS TEXT)";
}

// Bookmark@place of every record, walked one way; stops at twice the records
// so a move that sticks fails rather than hangs.
QStringList Stored_Walk(Recordset& set, bool forward, long long records)
{
    QStringList seen;
    forward ? set.MoveFirst() : set.MoveLast();
    while (!(forward ? set.EOF_() : set.BOF_()) && seen.size() < 2 * records) {
        seen << QString::fromLatin1(set.Bookmark()) + '@' + QString::number(set.AbsolutePosition());
        forward ? set.MoveNext() : set.MovePrevious();
    }
    if (!forward)
        std::reverse(seen.begin(), seen.end());
    return seen;
}

class StoredText : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(catalogue.Ready()) << catalogue.Error().toStdString(); }
    qint64 Insert(const QString& field, const QByteArray& bytes)
    {
        catalogue.Run_Sql(QStringLiteral("INSERT INTO Main (Title, %1) VALUES ('Song', %2)")
                              .arg(field, Stored_Raw_Text(bytes)));
        return catalogue.Query_Sql("SELECT max(ID) FROM Main").value(0).toLongLong();
    }
    std::string Hex(const QString& field, qint64 id)
    {
        return catalogue.Query_Sql(QStringLiteral("SELECT hex(%1) FROM Main WHERE ID = %2").arg(field).arg(id))
            .value(0)
            .toStdString();
    }

    TestFolder folder;
    TestCatalogue catalogue{Engine::File, folder.path()};
};

}  // namespace

TEST_F(StoredText, MovesPassEveryRecordWhateverItsBytes)
{
    const struct {
        QByteArray title;
        QString shown;
    } records[] = {
        {"Abba", "Abba"},
        {"Caf\xE9", "Café"},
        {"M\xF6tley Cr\xFC" "e", "Mötley Crüe"},
        {"M\xF6tley Cr\xFC" "e", "Mötley Crüe"},
        {"m\xF6tley", "mötley"},
        {"\xEF\xBB\xBF" "Bom", QChar(0xFEFF) + QStringLiteral("Bom")},  // a byte order mark is part of the text
        {"Cut \xC3", "Cut Ã"},                                          // a sequence cut off at the end
        // Windows-1252's own letters, and the five bytes it leaves undefined.
        {"It\x92s \x96 \x80" "5 \x85", "It’s – €5 …"},
        {"\x81\x8D\x8F\x90\x9D", QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D")},
        {"Zappa", "Zappa"},
    };
    for (const auto& record : records)
        catalogue.Run_Sql("INSERT INTO Main (Title) VALUES (" + Stored_Raw_Text(record.title) + ")");
    const QStringList order = catalogue.Query_Sql("SELECT ID FROM Main ORDER BY Title, ID");
    QStringList expected;
    for (int place = 0; place < order.size(); ++place)
        expected << order[place] + '@' + QString::number(place);

    auto database = DBEngine::OpenDatabase(catalogue.Name());
    auto set = database->OpenRecordset("Main");
    EXPECT_EQ(Stored_Walk(*set, true, order.size()).join(' ').toStdString(), expected.join(' ').toStdString());
    EXPECT_EQ(Stored_Walk(*set, false, order.size()).join(' ').toStdString(), expected.join(' ').toStdString());
    for (int id = 1; id <= int(std::size(records)); ++id) {
        SCOPED_TRACE(id);
        set->SetBookmark(QByteArray::number(id));
        EXPECT_EQ(set->Field("Title").toString().toStdString(), records[id - 1].shown.toStdString());
        EXPECT_EQ(set->AbsolutePosition(), order.indexOf(QString::number(id)));
    }
}

// Whichever field holds the bytes, the record is updated and deleted at the
// first attempt, and the bytes stay as they were.
TEST_F(StoredText, RecordsWithUndecodedTextAreUpdatedAndDeleted)
{
    const struct {
        const char* field;
        QByteArray bytes;
    } cases[] = {
        {"Title", "M\xF6tley Cr\xFC" "e"},
        {"Artist", "Bj\xF6rk"},
        {"PathFilename", "/music/Bj\xF6rk.mp3"},
        {"DayPart", "\x80\x81"},
        {"Comments", "caf\xC3"},
    };
    auto database = DBEngine::OpenDatabase(catalogue.Name());
    auto set = database->OpenRecordset("Main");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const qint64 id = Insert(c.field, c.bytes);
        const std::string hex = Hex(c.field, id);
        const char* edited = "SongKey";  // no case's field
        set->SetBookmark(QByteArray::number(id));
        set->SetField(edited, "typed");
        EXPECT_EQ(Error_Of([&] { set->Update(); }), 0);
        EXPECT_EQ(Hex(c.field, id), hex);
        EXPECT_EQ(Hex(edited, id), QByteArray("typed").toHex().toUpper().toStdString());

        EXPECT_EQ(Error_Of([&] { set->Delete(); }), 0);
        EXPECT_EQ(catalogue.Query_Sql(QStringLiteral("SELECT count(*) FROM Main WHERE ID = %1").arg(id)),
                  QStringList{"0"});
    }
}

// The window shows the bytes as Windows-1252; a box left as shown writes back the
// bytes, one the operator typed in stores what was typed.
TEST_F(StoredText, OnlyATypedBoxReplacesUndecodedText)
{
    const qint64 id = Insert("Artist", "M\xF6tley Cr\xFC" "e");
    const std::string hex = Hex("Artist", id);
    QLineEdit title, artist, comments;
    DataControl control;
    control.Bind("Title", &title);
    control.Bind("Artist", &artist);
    control.Bind("Comments", &comments);
    control.setDatabaseName(catalogue.Name());
    control.Refresh();
    control.Recordset().SetBookmark(QByteArray::number(id));
    EXPECT_EQ(artist.text().toStdString(), "Mötley Crüe");

    comments.setText("loud");
    EXPECT_EQ(Error_Of([&] { control.UpdateRecord(); }), 0);
    EXPECT_EQ(Hex("Artist", id), hex);
    EXPECT_EQ(artist.text().toStdString(), "Mötley Crüe");

    artist.setText("Mötley Crüe");  // the same letters again: the bytes stay
    EXPECT_EQ(Error_Of([&] { control.UpdateRecord(); }), 0);
    EXPECT_EQ(Hex("Artist", id), hex);
    artist.setText("Mötley Crüe Live");
    EXPECT_EQ(Error_Of([&] { control.UpdateRecord(); }), 0);
    EXPECT_EQ(catalogue.Query_Sql(QStringLiteral("SELECT Artist FROM Main WHERE ID = %1").arg(id)).value(0).toStdString(),
              "Mötley Crüe Live");
}

// A find typed as the window shows a title stored in Windows-1252 finds it:
// by its start, and anywhere in it read title by title, where the index of
// title pieces, which holds the UTF-8 text's pieces, does not serve.
TEST_F(StoredText, FindsTypedAsShownFindUndecodedTitles)
{
    for (const QByteArray& title : {QByteArray("Caf\xC3\xA9 Ol\xC3\xA9"), QByteArray("Caf\xE9 Society"),
                                    QByteArray("Cafe Noir"), QByteArray("It\x92s Over"), QByteArray("Zappa")})
        catalogue.Run_Sql("INSERT INTO Main (Title) VALUES (" + Stored_Raw_Text(title) + ")");
    const auto shown = [](const std::optional<QByteArray>& id) {
        return id ? "ID " + id->toStdString() : std::string("none");
    };
    auto database = DBEngine::OpenDatabase(catalogue.Name());
    auto set = database->OpenRecordset("Main");
    const std::pair<QString, const char*> starts[] = {
        {"café", "ID 1"},  // both begin so: the first in the record order
        {"café s", "ID 2"},
        {"CAFé SOCIETY", "ID 2"},
        {"CAFÉ", "none"},  // letters beyond A to Z keep their case, as in the record order
        {"it’s", "ID 4"},
        {"It's", "none"},
        {"Cafe", "ID 3"},
    };
    for (const auto& [text, id] : starts)
        EXPECT_EQ(shown(set->Find_Title_Start(text)), id) << text.toStdString();

    const std::pair<QString, const char*> holding[] = {
        {"é soc", "ID 2"},
        {"’S O", "ID 4"},
        {"fé ol", "ID 1"},
        {"’s x", "none"},
    };
    for (const auto& [text, id] : holding) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(set->Title_Pieces_Serve(text)) << "the pieces miss the stored bytes";
        EXPECT_EQ(shown(set->Scan_Titles_Holding(text, std::nullopt, std::nullopt, 100).found), id);
    }
}

namespace {

class StoredNumbers : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(catalogue.Ready()) << catalogue.Error().toStdString();
        // A session printing doubles with 15 digits, as a server once did by default.
        if (On_Server())
            catalogue.Run_Sql("DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET extra_float_digits = 0', "
                              "current_database()); END $$");
    }
    bool On_Server() const { return GetParam() == Engine::Server; }
    struct Number {
        const char* name;
        const char* file;    // SQL literal; none where a file cannot hold it
        const char* server;  // SQL literal
        double value;
    };
    // Whether the record of that title still holds exactly the literal.
    bool Holds(const char* title, const Number& number)
    {
        return catalogue.Query_Sql(QStringLiteral("SELECT count(*) FROM Main WHERE Title = '%1' AND Duration = %2")
                                       .arg(title, On_Server() ? number.server : number.file)) == QStringList{"1"};
    }
    qint64 Insert(const char* title, const Number& number)
    {
        catalogue.Run_Sql(QStringLiteral("INSERT INTO Main (Title, Duration) VALUES ('%1', %2)")
                              .arg(title, On_Server() ? number.server : number.file));
        return catalogue.Query_Sql("SELECT max(ID) FROM Main").value(0).toLongLong();
    }

    static constexpr double Infinity = std::numeric_limits<double>::infinity();
    const Number numbers[6] = {
        {"infinity", "1e999", "'Infinity'", Infinity},
        {"minus infinity", "-1e999", "'-Infinity'", -Infinity},
        {"not a number", nullptr, "'NaN'", std::numeric_limits<double>::quiet_NaN()},
        {"seventeen digits", "215.26530612244898", "215.26530612244898", 215.26530612244898},
        {"the least double", "4.9406564584124654e-324", "4.9406564584124654e-324",
         std::numeric_limits<double>::denorm_min()},
        {"the greatest double", "1.7976931348623157e308", "1.7976931348623157e308",
         std::numeric_limits<double>::max()},
    };
    TestFolder folder;
    TestCatalogue catalogue{GetParam(), folder.path()};
};

bool Stored_Same_Double(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

}  // namespace

TEST_P(StoredNumbers, DoublesReadExactlyAndTheirRecordsUpdateAndDelete)
{
    for (const Number& number : numbers) {
        if (!On_Server() && !number.file)
            continue;
        SCOPED_TRACE(number.name);
        const qint64 id = Insert(number.name, number);
        auto database = DBEngine::OpenDatabase(catalogue.Name());
        auto set = database->OpenRecordset("Main");
        set->SetBookmark(QByteArray::number(id));
        const QVariant read = set->Field("Duration");
        EXPECT_EQ(read.typeId(), QMetaType::Double);
        EXPECT_TRUE(Stored_Same_Double(read.toDouble(), number.value)) << read.toDouble();

        set->SetField("Artist", "Ada");
        EXPECT_EQ(Error_Of([&] { set->Update(); }), 0);
        EXPECT_TRUE(Holds(number.name, number));
        EXPECT_EQ(Error_Of([&] { set->Delete(); }), 0);
        EXPECT_EQ(catalogue.Query_Sql(QStringLiteral("SELECT count(*) FROM Main WHERE ID = %1").arg(id)),
                  QStringList{"0"});
    }
}

// The box shows a time in fewer digits than stored (an infinity as 0): left
// as shown, it writes back the value as stored.
TEST_P(StoredNumbers, ATimeBoxLeftAsShownKeepsTheStoredValue)
{
    for (const Number& number : numbers) {
        if (!On_Server() && !number.file)
            continue;
        SCOPED_TRACE(number.name);
        const qint64 id = Insert(number.name, number);
        QLineEdit duration, artist;
        DataControl control;
        control.Bind("Duration", &duration);
        control.Bind("Artist", &artist);
        control.setDatabaseName(catalogue.Name());
        control.Refresh();
        control.Recordset().SetBookmark(QByteArray::number(id));
        artist.setText("Ada");
        EXPECT_EQ(Error_Of([&] { control.UpdateRecord(); }), 0);
        EXPECT_TRUE(Holds(number.name, number)) << duration.text().toStdString();
        EXPECT_EQ(catalogue.Query_Sql(QStringLiteral("SELECT Artist FROM Main WHERE ID = %1").arg(id)),
                  QStringList{"Ada"});
    }
}

INSTANTIATE_TEST_SUITE_P(, StoredNumbers, Both_Engines, Engine_Name);

namespace {

// Another program changes one field of a record between A's read and A's
// Update or Delete: every field counts, the last one too.
class StoredEveryField : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(catalogue.Ready()) << catalogue.Error().toStdString();
        catalogue.Run_Sql("INSERT INTO Main (Title) VALUES ('Alpha'), ('Song')");
        database = DBEngine::OpenDatabase(catalogue.Name());
        a = database->OpenRecordset("Main");
    }
    static QString Value(int field, bool changed)
    {
        if (Is_Number_Field(field))
            return changed ? "2.5" : "1.5";
        if (QLatin1String(Field_Names[field]) == QLatin1String("Year"))
            return changed ? "'1999'" : "'1975'";
        return QStringLiteral("'%1 %2'").arg(changed ? "now" : "was", Field_Names[field]);
    }
    // Song as A read it, every field set.
    void Reset_And_Read()
    {
        QStringList assignments;
        for (int field = 0; field < int(Field_Names.size()); ++field)
            assignments << QStringLiteral("%1 = %2").arg(Field_Names[field], Value(field, false));
        catalogue.Run_Sql("UPDATE Main SET " + assignments.join(", ") + " WHERE ID = 2");
        a->SetBookmark("2");
    }
    void Another_Changes(int field)
    {
        catalogue.Run_Sql(QStringLiteral("UPDATE Main SET %1 = %2 WHERE ID = 2").arg(Field_Names[field], Value(field, true)));
    }
    QString Stored(const char* field)
    {
        return catalogue.Query_Sql(QStringLiteral("SELECT %1 FROM Main WHERE ID = 2").arg(field)).value(0);
    }

    TestFolder folder;
    TestCatalogue catalogue{GetParam(), folder.path()};
    std::unique_ptr<Database> database;
    std::unique_ptr<Recordset> a;
};

}  // namespace

TEST_P(StoredEveryField, AChangeToAnyFieldRefusesUpdateAndDelete)
{
    // Unchanged, every field set, the record is A's to write.
    Reset_And_Read();
    a->SetField("Comments", "typed");
    ASSERT_EQ(Error_Of([&] { a->Update(); }), 0);

    for (int field = 0; field < int(Field_Names.size()); ++field) {
        SCOPED_TRACE(Field_Names[field]);
        const char* edited = QLatin1String(Field_Names[field]) == QLatin1String("Comments") ? "Artist" : "Comments";
        Reset_And_Read();
        const QString before = Stored(edited);
        Another_Changes(field);
        a->SetField(edited, "typed");
        EXPECT_EQ(Error_Of([&] { a->Update(); }), RecordChanged);
        EXPECT_EQ(Stored(edited), before);
        a->CancelUpdate();

        Reset_And_Read();
        Another_Changes(field);
        EXPECT_EQ(Error_Of([&] { a->Delete(); }), RecordChanged);
        EXPECT_EQ(catalogue.Query_Sql("SELECT count(*) FROM Main WHERE ID = 2"), QStringList{"1"});
    }
}

INSTANTIATE_TEST_SUITE_P(, StoredEveryField, Both_Engines, Engine_Name);

// A database may set the session's rules otherwise (standard_conforming_strings
// off, doubles printed in 15 digits), the connection string another encoding:
// finds with ESCAPE '\' still work, doubles come whole and text as UTF-8, also
// after the connection was made again.
TEST(StoredServerSession, TheEngineSetsTheSessionRulesItReliesOn)
{
    TestFolder folder;
    const TestCatalogue catalogue(Engine::Server, folder.path());
    ASSERT_TRUE(catalogue.Ready()) << catalogue.Error().toStdString();
    catalogue.Run_Sql("INSERT INTO Main (Title, Duration) VALUES ('Rock 100%', 215.26530612244898), "
                      "('Song_1', 1), (E'Back\\\\slash', 2), ('Plain', 3), ('Smile 😀', 4)");
    catalogue.Run_Sql("DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET standard_conforming_strings = off', "
                      "current_database()); EXECUTE format('ALTER DATABASE %I SET extra_float_digits = 0', "
                      "current_database()); END $$");
    auto database = DBEngine::OpenDatabase(catalogue.Name() + " client_encoding=LATIN1");
    auto set = database->OpenRecordset("Main");

    const auto check = [&] {
        const struct {
            QString text;
            QByteArray found;
        } finds[] = {{"100%", "1"}, {"g_1", "2"}, {"k\\s", "3"}, {"lain", "4"}, {"e 😀", "5"}};
        for (const auto& find : finds) {
            SCOPED_TRACE(find.text.toStdString());
            std::optional<QByteArray> scanned, byPieces;
            EXPECT_EQ(Error_Of([&] {
                          scanned = set->Scan_Titles_Holding(find.text, std::nullopt, std::nullopt, 100).found;
                          byPieces = set->Find_Title_Holding(find.text, std::nullopt, std::nullopt);
                      }),
                      0);
            EXPECT_EQ(scanned, find.found);
            EXPECT_EQ(byPieces, find.found);
        }
        set->SetBookmark("1");
        EXPECT_EQ(set->Field("Duration").toDouble(), 215.26530612244898);
        set->SetBookmark("5");
        EXPECT_EQ(set->Field("Title").toString().toStdString(), "Smile 😀");
    };
    check();

    // The server ends the session; the next command connects again.
    catalogue.Run_Sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                      "WHERE datname = current_database() AND pid <> pg_backend_pid()");
    for (int attempt = 0; attempt < 2; ++attempt)
        if (Error_Of([&] { set->Find_Title_Start("P"); }) != ServerUnreachable)
            break;
    check();
}
