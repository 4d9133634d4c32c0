// The catalogue window in another process stores a stream of records and says
// so after each; it is killed at random moments. Every record it said it had
// stored must be in the catalogue as stored, a file must be sound, and the
// catalogue must still open in the window. On both engines.
#include "forms/data_control.h"
#include "forms/message_box.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/frm_music_db.h"

#include "catalogue_writer_process.h"
#include "support/catalogue_fixture.h"
#include "support/test_catalogue.h"
#include "support/test_folder.h"
#include "support/test_scale.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>

namespace {

const int Kills = Scaled(30);

struct Command {
    QString kind;  // ADD, UPD or NEW
    QString title;
    QString artist;
};

std::optional<Command> Parse(const QString& line)
{
    const QStringList words = line.section(' ', 2).split('\t');
    if (words.size() != 2)
        return std::nullopt;
    return Command{line.section(' ', 1, 1), words[0], words[1]};
}

class CatalogueKill : public ::testing::TestWithParam<Engine> {
protected:
    void TearDown() override { Forget_Settings(); }
};

}  // namespace

TEST_P(CatalogueKill, EveryRecordStoredBeforeAKillIsThereAfterIt)
{
    TestFolder folder;
    const TestCatalogue catalogue(GetParam(), folder.path());
    ASSERT_TRUE(catalogue.Ready()) << catalogue.Error().toStdString();
    // The writer, a process of its own, finds a server catalogue by the settings.
    catalogue.Use_In_Settings();
    std::mt19937 random(1975);
    auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

    QMap<QString, QString> stored;  // title -> artist, as the writer said it stored them
    int survived = 0, commandsDone = 0, killsMidCommand = 0;
    for (int run = 1; run <= Kills && !::testing::Test::HasFailure(); ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        QProcess writer;
        writer.setProcessChannelMode(QProcess::SeparateChannels);
        writer.start(Catalogue_Writer, {folder.path(), "stream", QString::number(run)});
        ASSERT_TRUE(writer.waitForStarted());
        Writer_Output output(writer);
        if (run % 5 == 0) {
            QThread::msleep(between(0, 150));  // perhaps while it opens the catalogue
        } else {
            ASSERT_TRUE(output.Wait_For("READY", 20000)) << writer.readAllStandardError().toStdString();
            QThread::msleep(between(5, 250));
        }
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(10000));
        ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit) << "the writer stopped by itself";

        std::optional<Command> inFlight;
        for (const QString& line : output.Lines()) {
            ASSERT_FALSE(line.startsWith("MSG")) << line.toStdString();
            if (line.startsWith("BEGIN ")) {
                inFlight = Parse(line);
                ASSERT_TRUE(inFlight) << line.toStdString();
            } else if (line == "DONE") {
                ASSERT_TRUE(inFlight);
                if (inFlight->kind != "UPD") {
                    ASSERT_FALSE(stored.contains(inFlight->title)) << "stored twice: " << line.toStdString();
                }
                stored[inFlight->title] = inFlight->artist;
                inFlight.reset();
                ++commandsDone;
            }
        }
        if (inFlight)
            ++killsMidCommand;

        if (GetParam() == Engine::File) {
            ASSERT_EQ(catalogue.Query_Sql("PRAGMA integrity_check"), QStringList{"ok"});
        } else {
            // The killed writer's session may still be ending its command on
            // the server: what it stores counts once its session has gone.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return catalogue.Query_Sql("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                               "current_database() AND pid <> pg_backend_pid()") == QStringList{"0"};
                },
                10000))
                << "the killed writer's session never ended";
        }
        const QStringList rows = catalogue.Query_Sql("SELECT Title || '\t' || Artist FROM Main");
        QMap<QString, QString> found;
        for (const QString& row : rows) {
            const QString title = row.section('\t', 0, 0);
            ASSERT_FALSE(found.contains(title)) << "a record twice: " << title.toStdString();
            found[title] = row.section('\t', 1);
        }
        // The command cut short may have stored its record or not, nothing else.
        if (inFlight && found.value(inFlight->title) == inFlight->artist)
            stored[inFlight->title] = inFlight->artist;
        EXPECT_EQ(found, stored);
        if (found == stored)
            ++survived;
    }
    std::printf("catalogue kill: %d kills survived (%d in the middle of a command), %d commands "
                "acknowledged, %lld records\n",
                survived, killsMidCommand, commandsDone, static_cast<long long>(stored.size()));
    EXPECT_GT(commandsDone, 0) << "no kill came after a stored record";

    // The catalogue still opens in the window, on its last record.
    QStringList messages;
    Set_Catalogue_Folder(folder.path());
    Set_Message_Answerer([&](const MessageShown& shown) {
        messages << shown.text;
        return MessageAnswer::Ok;
    });
    QPointer<frmMusicDB> window = frmMusicDB::Show_Window();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(window->datPrimaryRS->caption(), QString("Record: %1").arg(stored.size()));
    if (!stored.isEmpty()) {
        EXPECT_EQ(window->txtFields[0]->text(), stored.lastKey());
    }
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Set_Message_Answerer({});
    Set_Catalogue_Folder({});
}

INSTANTIATE_TEST_SUITE_P(, CatalogueKill, Both_Engines, Engine_Name);
