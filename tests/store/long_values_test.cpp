#include <gtest/gtest.h>

#include "error_number.h"
#include "store/db_engine.h"
#include "support/test_catalogue.h"
#include "support/test_folder.h"

#include <QRandomGenerator>

// A title or a path longer than a server's index row holds (some 2,700
// bytes), random so that it does not compress: the catalogue stores any
// length a file stores, and the window reaches such records as any other.

namespace {

class LongValues : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(catalogue.Ready()) << catalogue.Error().toStdString();
        database = DBEngine::OpenDatabase(catalogue.Name());
        records = database->OpenRecordset("Main");
    }

    static QString Random_Text(const QString& start, int length, quint32 seed)
    {
        QRandomGenerator random(seed);
        QString text = start;
        while (text.size() < length)
            text += QChar("0123456789abcdef"[random.bounded(16)]);
        return text;
    }
    int Add(const QString& title, const QString& path = {})
    {
        return Error_Of([&] {
            records->AddNew();
            records->SetField("Title", title);
            if (!path.isEmpty())
                records->SetField("PathFilename", path);
            records->Update();
        });
    }
    QStringList Titles_Forward()
    {
        QStringList titles;
        for (records->MoveFirst(); !records->EOF_(); records->MoveNext())
            titles << records->Field("Title").toString();
        return titles;
    }

    TestFolder folder;
    TestCatalogue catalogue{GetParam(), folder.path()};
    std::unique_ptr<Database> database;
    std::unique_ptr<Recordset> records;
};

}  // namespace

TEST_P(LongValues, AnyLengthAFileHoldsIsStoredAndReached)
{
    // Two long titles alike in their first 3,000 letters, and unlike after.
    const QString zeta = Random_Text("Zeta ", 3000, 1);
    const QString zetaA = zeta + " A", zetaB = zeta + " B";
    const QString path = Random_Text("/music/", 3000, 2) + "/Long Path.mp3";
    ASSERT_EQ(Add("Omega"), 0);
    ASSERT_EQ(Add(zetaB, path), 0);
    ASSERT_EQ(Add(zetaA), 0);
    ASSERT_EQ(Add("Alpha"), 0);

    const QStringList forward = Titles_Forward();
    ASSERT_EQ(forward.size(), 4);
    EXPECT_EQ(forward.mid(0, 2), (QStringList{"Alpha", "Omega"}));
    EXPECT_EQ(QSet<QString>(forward.begin() + 2, forward.end()), (QSet<QString>{zetaA, zetaB}));
    records->MoveLast();
    EXPECT_EQ(records->Field("Title").toString(), forward[3]);
    EXPECT_EQ(records->AbsolutePosition(), 3);
    records->MovePrevious();
    EXPECT_EQ(records->Field("Title").toString(), forward[2]);
    records->MovePrevious();
    EXPECT_EQ(records->Field("Title").toString(), "Omega");

    const std::optional<QByteArray> found = records->Find_Title_Start("zeta ");
    ASSERT_TRUE(found);
    records->SetBookmark(*found);
    EXPECT_EQ(records->Field("Title").toString(), forward[2]);
    EXPECT_EQ(catalogue.Query_Sql("SELECT Title FROM Main WHERE PathFilename = '" + path + "'"), QStringList{zetaB});
    EXPECT_EQ(records->RecordCount(), 4);
}

INSTANTIATE_TEST_SUITE_P(, LongValues, Both_Engines, Engine_Name);

// Titles alike in their first 600 letters: a catalogue made now orders them
// as its title index holds them, by ID; one made earlier, whose index holds
// whole titles, still by the whole title, so that its index still serves.
TEST(LongValuesOnServer, TheOrderFollowsTheCataloguesOwnTitleIndex)
{
    TestFolder folder;
    const QString alike(700, u'a');
    const struct {
        const char* what;
        const char* index;
        QStringList order;
    } cases[] = {
        {"made now", nullptr, {alike + "B", alike + "A"}},
        {"made earlier", "CREATE INDEX Title ON Main (lower(Title), ID)", {alike + "A", alike + "B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestCatalogue catalogue(Engine::Server, folder.path());
        ASSERT_TRUE(catalogue.Ready()) << catalogue.Error().toStdString();
        if (c.index) {
            catalogue.Run_Sql("DROP INDEX Title");
            catalogue.Run_Sql(c.index);
        }
        catalogue.Run_Sql("INSERT INTO Main (Title) VALUES ('" + alike + "B'), ('" + alike + "A')");
        const auto database = DBEngine::OpenDatabase(catalogue.Name());
        const auto records = database->OpenRecordset("Main");
        QStringList order;
        for (records->MoveFirst(); !records->EOF_(); records->MoveNext())
            order << records->Field("Title").toString();
        EXPECT_EQ(order, c.order);
    }
}
