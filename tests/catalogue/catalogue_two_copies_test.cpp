// Two copies of the program on one catalogue, and another program reading or
// writing the file while the window stores records.
#include "catalogue_window_fixture.h"
#include "catalogue_writer_process.h"

#include "forms/data_control.h"
#include "forms/mouse_pointer.h"
#include "store/recordset.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSet>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {

// Each copy process adds this many records. Titles are padded to four digits (Copy1-0000 to
// Copy1-0119), so string order matches number order.
constexpr int Records_Per_Copy = 120;

// Sleeps that SQLite's busy handler makes in this process: the default file
// system layer of every connection opened here is wrapped to count them, so
// a lock holder can tell that a writer is waiting on it.
std::atomic<int> busySleeps{0};
// Set once, by Count_Busy_Sleeps, to the real layer's sleep, which Counting_Sleep calls after it
// counts.
int (*realSleep)(sqlite3_vfs*, int) = nullptr;

int Counting_Sleep(sqlite3_vfs* vfs, int microseconds)
{
    ++busySleeps;
    return realSleep(vfs, microseconds);
}

// The static lambda runs once per process. Registering with makeDefault set to 1 makes the
// counting layer the default for every connection opened afterwards that does not name a layer.
void Count_Busy_Sleeps()
{
    static sqlite3_vfs counting;
    static const bool installed = [] {
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        // The copy keeps every method of the real layer. Only the name and xSleep differ.
        counting = *real;
        counting.zName = "counting-sleeps";
        realSleep = real->xSleep;
        counting.xSleep = Counting_Sleep;
        return sqlite3_vfs_register(&counting, 1) == SQLITE_OK;
    }();
    ASSERT_TRUE(installed);
}

// Another program holds the catalogue's write lock, on a thread of its own,
// with a record of its own in the transaction, until it is told to let go:
// at once, or as soon as a writer of this process has waited on it.
class Write_Lock {
public:
    // The constructor returns only once BEGIN IMMEDIATE and the insert have run, so the lock is
    // held before the caller acts. `locked` is captured by reference, which holds because
    // isLocked.wait() keeps the constructor's frame alive until set_value runs.
    explicit Write_Lock(const QString& fileName)
    {
        std::promise<void> locked;
        auto isLocked = locked.get_future();
        thread_ = std::thread([this, fileName, &locked] {
            sqlite3* db = nullptr;
            sqlite3_open(fileName.toUtf8().constData(), &db);
            // BEGIN IMMEDIATE takes the write lock at once rather than at the first write. Other
            // writers then wait, or fail as busy, until COMMIT.
            sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO Main (Title, Artist) VALUES ('Other program', 'B')",
                         nullptr, nullptr, nullptr);
            locked.set_value();
            std::unique_lock lock(mutex_);
            // Polled: the sleeps are counted on another thread without a signal.
            while (!release_ && !(releaseWhenWaitedOn_ && busySleeps > 0))
                wakeUp_.wait_for(lock, std::chrono::milliseconds(1));
            // The commit keeps the 'Other program' record, so later checks either count it or
            // delete it.
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        });
        isLocked.wait();
    }
    // Releases whatever state the lock is in and joins the thread, so leaving the scope always
    // frees the lock.
    ~Write_Lock()
    {
        {
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        wakeUp_.notify_one();
        thread_.join();
    }

    // Resetting the count drops any sleeps made before this call. Only a writer that waits from
    // now on makes the lock let go.
    void Release_When_Waited_On()
    {
        std::lock_guard lock(mutex_);
        busySleeps = 0;
        releaseWhenWaitedOn_ = true;
    }

private:
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wakeUp_;
    bool release_ = false;
    bool releaseWhenWaitedOn_ = false;
};


}  // namespace

class TwoCopies : public CatalogueWindowTest {
protected:
    void SetUp() override
    {
        CatalogueWindowTest::SetUp();
        // Installed before any connection of the test is opened, so every connection uses the
        // counting layer.
        Count_Busy_Sleeps();
    }
};

TEST_F(TwoCopies, BothAddAtOnceAndAfterRefreshEachSeesEveryRecord)
{
    Make_Catalogue({Song("Before both")});
    QProcess copies[2];
    QStringList expected{"Before both"};
    for (int i = 0; i < 2; ++i) {
        const QString prefix = QString("Copy%1").arg(i + 1);
        copies[i].start(Catalogue_Writer, {folder.path(), "copy", prefix, QString::number(Records_Per_Copy)});
        ASSERT_TRUE(copies[i].waitForStarted());
        for (int n = 0; n < Records_Per_Copy; ++n)
            expected << QString("%1-%2").arg(prefix).arg(n, 4, 10, QChar('0'));
    }
    // QProcess buffers what it has not yet handed out, so lines printed before these readers exist
    // are still read.
    Writer_Output outputs[2] = {Writer_Output(copies[0]), Writer_Output(copies[1])};
    for (Writer_Output& output : outputs)
        ASSERT_TRUE(output.Wait_For("ALL ADDED", 120000)) << output.Lines().join('\n').toStdString();

    // The "list" line ends the writer's wait on standard input. It then refreshes, prints SEEN for
    // each record and END, and exits.
    for (QProcess& copy : copies)
        copy.write("list\n");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("copy " + std::to_string(i + 1));
        ASSERT_TRUE(outputs[i].Wait_For("END", 30000));
        ASSERT_TRUE(copies[i].waitForFinished(10000));
        QStringList seen;
        for (const QString& line : outputs[i].Lines()) {
            // The writer prints a MSG line for every message box, so any MSG line means a store
            // failed.
            EXPECT_FALSE(line.startsWith("MSG")) << "a write failed: " << line.toStdString();
            if (line.startsWith("SEEN "))
                seen << line.mid(5);
        }
        EXPECT_EQ(seen, expected) << "every record of both copies, in title order";
    }
    EXPECT_EQ(Query_Sql(Catalogue(), "PRAGMA integrity_check"), QStringList{"ok"});
    EXPECT_EQ(Stored().size(), expected.size());

    Open_Window();
    // A window opened afterwards must count the same 241 records.
    EXPECT_EQ(window->datPrimaryRS->caption(), QString("Record: %1").arg(expected.size()));
}

// The other program here is the catalogue window of this process, opened on
// the file while a copy in another process keeps adding.
TEST_F(TwoCopies, RefreshShowsWhatTheOtherCopyAddedWhileThisOneWrites)
{
    Make_Catalogue();
    Open_Window();
    QProcess other;
    other.start(Catalogue_Writer, {folder.path(), "copy", "Other", "200"});
    ASSERT_TRUE(other.waitForStarted());
    Writer_Output output(other);
    // Adds Mine-00 to Mine-19. After each add it moves to the first record, so this window reads
    // while the other process is writing.
    for (int i = 0; i < 20; ++i) {
        window->txtFields[0]->setText(QString("Mine-%1").arg(i, 2, 10, QChar('0')));
        window->txtFields[1]->setText("Me");
        window->cmdAdd->click();
        Bar_Button(window, "First record")->click();
    }
    ASSERT_TRUE(output.Wait_For("ALL ADDED", 60000));
    window->cmdRefresh->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
    // 20 records from this window plus 200 from the other process make 220.
    EXPECT_EQ(window->datPrimaryRS->caption(), "Record: 220");
    // "Other-0199" is the last of the 220 titles in order, since "M" sorts before "O".
    EXPECT_EQ(window->txtFields[0]->text(), "Other-0199");
    EXPECT_EQ(window->datPrimaryRS->Recordset().RecordCount(), 220);
    other.write("list\n");
    ASSERT_TRUE(output.Wait_For("END", 30000));
    ASSERT_TRUE(other.waitForFinished(10000));
    // The other process refreshes as well and must see the same 220 records.
    EXPECT_EQ(output.Lines().filter("SEEN ").size(), 220);
    EXPECT_TRUE(output.Lines().filter("MSG").isEmpty()) << output.Lines().filter("MSG").join('\n').toStdString();
}

TEST_F(TwoCopies, WritesGoOnWhileAnotherProgramIsInTheMiddleOfReading)
{
    Make_Catalogue({Song("Alpha"), Song("Beta"), Song("Gamma")});
    Open_Window();
    // The reader has a connection of its own. Its statement is stepped once and not finalised, so
    // its read is still going on during every write below.
    sqlite3* reader = nullptr;
    sqlite3_open(Catalogue().toUtf8().constData(), &reader);
    sqlite3_stmt* reading = nullptr;
    sqlite3_prepare_v2(reader, "SELECT Title FROM Main ORDER BY Title", -1, &reading, nullptr);
    ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);  // its read stays open

    window->txtFields[0]->setText("Delta");
    window->txtFields[1]->setText("D");
    window->cmdAdd->click();
    window->txtFields[1]->setText("Changed");
    window->cmdUpdate->click();
    Bar_Button(window, "First record")->click();
    window->cmdDelete->click();
    // `answer` defaults to Yes, so the delete goes ahead after its question.
    EXPECT_EQ(messages.size(), 1) << "only the question before the delete";

    // The row already read is still "Alpha", although Alpha has since been deleted.
    EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(reading, 0))), "Alpha");
    sqlite3_finalize(reading);
    sqlite3_close(reader);
    const QList<Record> stored = Stored();
    ASSERT_EQ(stored.size(), 3);
    // In title order Beta, Delta and Gamma remain. The test expects the Update to have changed
    // Gamma's artist.
    EXPECT_EQ(stored[0]["Title"], "Beta");
    EXPECT_EQ(stored[1]["Title"], "Delta");
    EXPECT_EQ(stored[2]["Artist"], "Changed");
}

TEST_F(TwoCopies, AShortWriteByAnotherProgramIsWaitedOut)
{
    Make_Catalogue({Song("Alpha")});
    Open_Window();
    window->txtFields[0]->setText("Mine");
    window->txtFields[1]->setText("Me");
    {
        Write_Lock lock(Catalogue());
        // The lock's thread commits as soon as the Add has slept once in the busy handler. The Add
        // then waits and succeeds, with no message.
        lock.Release_When_Waited_On();
        window->cmdAdd->click();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
    EXPECT_EQ(Query_Sql(Catalogue(), "SELECT Title FROM Main ORDER BY Title"),
              (QStringList{"Alpha", "Mine", "Other program"}));
}

// Held past the wait, the lock makes the store fail: the operator is told,
// nothing is stored half, and what was typed is still there to store again.
TEST_F(TwoCopies, AWriteLockHeldTooLongIsReportedAndLosesNothing)
{
    Make_Catalogue({Song("Alpha", "First")});
    Open_Window();
    struct Case {
        const char* artist;  // typed, then stored by
        std::function<void()> store;
    };
    const Case cases[] = {
        {"Added", [this] { window->cmdAdd->click(); }},
        {"Updated", [this] { window->cmdUpdate->click(); }},
        {"Moved", [this] { Bar_Button(window, "First record")->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.artist);
        window->cmdRefresh->click();
        // Only the Added round types a title. The Updated and Moved rounds change the artist of
        // the Mine record it stored.
        if (c.artist == cases[0].artist)
            window->txtFields[0]->setText("Mine");
        window->txtFields[1]->setText(c.artist);
        const QList<Record> before = Stored();
        // Cleared, so the count below holds only this round's report.
        messages.clear();
        {
            // No Release_When_Waited_On here, so the lock is held until the end of the block,
            // longer than the window waits.
            Write_Lock lock(Catalogue());
            c.store();
            EXPECT_EQ(Stored(), before);
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].text.contains("locked")) << messages[0].text.toStdString();
            EXPECT_EQ(window->txtFields[1]->text(), c.artist) << "what was typed is kept";
        }
        // Removes the lock's committed record, so the next round's `before` and the final count of
        // 2 hold only Alpha and Mine.
        Run_Sql(Catalogue(), "DELETE FROM Main WHERE Title = 'Other program'");
        messages.clear();
        // The same command, with the lock gone, stores the text that was kept.
        c.store();
        EXPECT_TRUE(messages.isEmpty());
    }
    const QList<Record> stored = Stored();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1]["Title"], "Mine");
    // The artist comes from the last round, Moved.
    EXPECT_EQ(stored[1]["Artist"], "Moved");
}

TEST_F(TwoCopies, ADeleteThatCannotWriteIsReportedAndTheRecordStaysShown)
{
    Make_Catalogue({Song("Alpha"), Song("Beta")});
    Open_Window();
    {
        Write_Lock lock(Catalogue());
        window->cmdDelete->click();
        // Two messages: the question before the delete, then the report that it failed.
        ASSERT_EQ(messages.size(), 2);
        EXPECT_TRUE(messages[1].text.contains("not deleted")) << messages[1].text.toStdString();
        EXPECT_EQ(window->txtFields[0]->text(), "Beta");
        EXPECT_EQ(window->datPrimaryRS->caption(), "Record: 2");
        // After the failure the mouse pointer is back to the default, not left busy.
        EXPECT_EQ(Mouse_Pointer(), Default_Pointer);
    }
    // The lock's commit has added 'Other program'. This delete asks again, for the third message,
    // and removes Beta.
    window->cmdDelete->click();
    EXPECT_EQ(messages.size(), 3);
    EXPECT_EQ(Query_Sql(Catalogue(), "SELECT Title FROM Main ORDER BY Title"),
              (QStringList{"Alpha", "Other program"}));
}
