// The journal a catalogue gets: WAL on a local disk, the rollback journal on
// a network file system (pretended through the file-system-type seam).
#include <gtest/gtest.h>

#include <QFile>
#include <sqlite3.h>
#include <thread>

#include "store/db_engine.h"
#include "common/file_system_type.h"
#include "support/catalogue_fixture.h"
#include "support/test_folder.h"

namespace {

class CatalogueJournal : public ::testing::Test {
protected:
    void TearDown() override { Set_File_System_Type(std::nullopt); }
    TestFolder folder;
};

}  // namespace

TEST(NetworkFileSystem, KnownByItsStatfsType)
{
    const struct {
        long type;
        bool network;
    } cases[] = {
        {0x6969, true},      {0x517B, true},      {0xFE534D42, true},  {0xFF534D42, true},
        {long(int(0xFF534D42)), true},  // CIFS as a 32-bit statfs gives it
        {0x00C36400, true},  {0x65735546, false},  {0xEF53, false},     {0x01021994, false},
        {0x9123683E, false}, {0x794C7630, false}, {0x58465342, false}, {0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Is_Network_File_System_Type(c.type), c.network) << std::hex << c.type;
}

TEST_F(CatalogueJournal, RollbackJournalOnANetworkFileSystemWalElsewhere)
{
    const struct {
        const char* name;
        std::optional<long> type;
        const char* journal;
    } cases[] = {
        {"NFS", 0x6969, "delete"},
        {"SMB2", 0xFE534D42, "delete"},
        {"ext4", 0xEF53, "wal"},
        {"this machine's temporary folder", std::nullopt, "wal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Set_File_System_Type(c.type);
        for (const char* before : {"WAL", "DELETE"}) {
            const QString file = Make_Catalogue(folder.file(QString("%1-%2.mdb").arg(c.name, before)));
            Run_Sql(file, QString("PRAGMA journal_mode = %1; INSERT INTO Main (Title) VALUES ('Kept')").arg(before));
            auto set = DBEngine::OpenDatabase(file)->OpenRecordset("Main");
            set->AddNew();
            set->SetField("Title", "Added");
            set->Update();
            EXPECT_EQ(Query_Sql(file, "PRAGMA journal_mode"), QStringList{c.journal}) << before;
            EXPECT_EQ(Query_Sql(file, "SELECT Title FROM Main ORDER BY Title"), QStringList({"Added", "Kept"}));
        }
    }
}

// A write waits out another program's short hold, as it does with WAL.
TEST_F(CatalogueJournal, TheRollbackJournalKeepsTheBusyTimeout)
{
    Set_File_System_Type(0x6969);
    const QString file = Make_Catalogue(folder.file("musiclist.mdb"));
    auto set = DBEngine::OpenDatabase(file)->OpenRecordset("Main");

    sqlite3* holder = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &holder);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    });
    set->AddNew();
    set->SetField("Title", "Waited");
    EXPECT_NO_THROW(set->Update());
    release.join();
    sqlite3_close(holder);
    EXPECT_EQ(Query_Sql(file, "SELECT Title FROM Main"), QStringList{"Waited"});
}
