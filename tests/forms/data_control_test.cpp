/*
 * Tests DataControl, the record bar that binds four edit boxes to the Main table of a seeded
 * catalogue. Every test runs once per Engine. The fixture logs each event the control raises:
 * Validate as "action:save", a count of Reposition, and Error codes. Validate fires before the
 * current record is left and Reposition after the boxes show the new one. The tests check bar
 * clicks and direct Recordset moves, adding and storing records, closing, and how a failure
 * reaches the Error event instead of being thrown.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "forms/data_control.h"
#include "support/test_catalogue.h"
#include "support/test_folder.h"

namespace {

// The parameter picks the storage engine. The catalogue member is built from it, so each test runs
// against a fresh catalogue on that engine.
class DataControlTest : public ::testing::TestWithParam<Engine> {
protected:
    // Seeds three rows: Alpha has every column set, Beta has a non-numeric Year and NULL Duration
    // and path, and Gamma has no Year. It then binds the boxes and opens nothing until a test
    // calls Refresh.
    void SetUp() override
    {
        ASSERT_TRUE(catalogue.Ready()) << catalogue.Error().toStdString();
        // Year quoted, as the server's is text: the file's NUMERIC Year still takes it as a number.
        catalogue.Run_Sql("INSERT INTO Main (Title, Year, Duration, PathFilename) VALUES "
                          "('Alpha', '1975', 215.2653, '/m/alpha.mp3'), ('Beta', 'c. 1980', NULL, NULL), "
                          "('Gamma', NULL, 65.3, '/m/gamma.mp3')");
        // setEditText only takes effect on an editable combo box, and the tests type a Year that
        // is in no list.
        year.setEditable(true);
        // The lowercase "title" still fills the box with the Title column, as every Shown()
        // expectation depends on.
        control.Bind("title", &title);
        control.Bind("Year", &year);
        control.Bind("Duration", &duration);
        control.Bind("PathFilename", &path);
        control.setDatabaseName(catalogue.Name());
        // Logs the action code and the control's offer to save, and refuses the save whenever
        // keepEdits is false. An offer of false stays false.
        QObject::connect(&control, &DataControl::Validate, [this](int action, bool& save) {
            validates << QString("%1:%2").arg(action).arg(save);
            save = save && keepEdits;
        });
        QObject::connect(&control, &DataControl::Reposition, [this] { ++repositions; });
        // Logs the error code and answers every error with response 0, so the control continues
        // without a dialog.
        QObject::connect(&control, &DataControl::Error, [this](int dataErr, int& response) {
            errors << dataErr;
            response = 0;
        });
    }
    // The bar's buttons are child widgets of the control and are found by accessible name. An
    // unknown name fails the test instead of silently clicking nothing.
    void Click(const char* name)
    {
        for (QPushButton* button : control.findChildren<QPushButton*>())
            if (button->accessibleName() == name)
                return QTest::mouseClick(button, Qt::LeftButton);
        ADD_FAILURE() << "no button " << name;
    }
    // The order is title, year, duration, path, which matches every expected list below. Year is
    // read as the combo's current text.
    QStringList Shown() const
    {
        return {title.text(), year.currentText(), duration.text(), path.toPlainText()};
    }

    // Members are built in declaration order, so the folder exists before the catalogue is created
    // in its path.
    TestFolder folder;
    TestCatalogue catalogue{GetParam(), folder.path()};
    QLineEdit title, duration;
    QComboBox year;
    QPlainTextEdit path;
    DataControl control;
    // Entries look like "3:1": the action code, then 1 if the control offered to store edits.
    QStringList validates;
    int repositions = 0;
    QList<int> errors;
    // Set to false to make the Validate handler refuse the control's offer to store edits.
    bool keepEdits = true;
};

}  // namespace

// With three records, a Next at the last record and a Previous at the first still raise Validate
// and Reposition. Five clicks plus the Refresh therefore give 6 repositions.
TEST_P(DataControlTest, ShowsTheCurrentRecordAndMovesWithItsButtons)
{
    EXPECT_EQ(control.caption(), " Record number");
    EXPECT_EQ(control.size(), QSize(181, 23));
    EXPECT_FALSE(control.IsOpen());
    // No record set exists until Refresh opens the catalogue, and asking for one throws.
    EXPECT_THROW(control.Recordset(), DbError);
    Click("Next record");  // nothing to move in: the window hears why
    // A bar click on an unopened control reports NotOpen through the Error event and raises no
    // Reposition.
    EXPECT_EQ(errors, QList<int>{NotOpen});
    EXPECT_EQ(repositions, 0);
    errors.clear();

    // Refresh opens the database named in SetUp and shows the first record, which raises
    // Reposition once.
    control.Refresh();
    EXPECT_EQ(Shown(), (QStringList{"Alpha", "1975", "215.2653", "/m/alpha.mp3"}));
    EXPECT_EQ(repositions, 1);

    Click("Next record");
    // NULL Duration and PathFilename show as empty boxes.
    EXPECT_EQ(Shown(), (QStringList{"Beta", "c. 1980", "", ""}));
    Click("Last record");
    Click("Next record");  // the bar stays on the last record
    EXPECT_EQ(Shown(), (QStringList{"Gamma", "", "65.3", "/m/gamma.mp3"}));
    Click("First record");
    Click("Previous record");
    EXPECT_EQ(title.text(), "Alpha");
    // The expected list follows the five clicks in order: Next, Last, Next, First, Previous. Every
    // save flag is 0 because no box was edited.
    EXPECT_EQ(validates, (QStringList{"3:0", "4:0", "3:0", "1:0", "2:0"}));
    EXPECT_EQ(repositions, 6);
    EXPECT_TRUE(errors.isEmpty());

    // Moves that code makes on the record set show as well.
    control.Recordset().MoveLast();
    EXPECT_EQ(title.text(), "Gamma");
    EXPECT_EQ(validates.last(), "4:0");
    // AbsolutePosition counts from zero, so Gamma, the third record, is at 2.
    EXPECT_EQ(control.Recordset().AbsolutePosition(), 2);
}

// An edited box makes the control offer to save ("3:1"), and the offer is stored before moving.
// The duration "1:05.3" is stored as 1×60+5.3 = 65.3 seconds.
TEST_P(DataControlTest, BarMoveSavesEditsUnlessValidateSaysNo)
{
    control.Refresh();
    title.setText("Alpha edited");
    duration.setText("1:05.3");
    Click("Next record");
    EXPECT_EQ(validates, QStringList{"3:1"});
    EXPECT_EQ(title.text(), "Beta");
    EXPECT_EQ(catalogue.Query_Sql("SELECT Title || ' ' || Duration FROM Main WHERE ID = 1"),
              QStringList{"Alpha edited 65.3"});

    // With the save refused, the move still happens but row 2 keeps its old title.
    keepEdits = false;
    title.setText("Beta dropped");
    Click("Next record");
    EXPECT_EQ(title.text(), "Gamma");
    EXPECT_EQ(catalogue.Query_Sql("SELECT Title FROM Main WHERE ID = 2"), QStringList{"Beta"});
}

// AddNew clears every box and raises Validate with action 5. A pending new record is discarded by
// Refresh and stored by UpdateRecord or by a bar move.
TEST_P(DataControlTest, PendingNewRecordIsStoredByUpdateRecordOrDroppedByRefresh)
{
    control.Refresh();
    control.Recordset().AddNew();
    EXPECT_EQ(Shown(), (QStringList{"", "", "", ""}));
    EXPECT_EQ(validates.last(), "5:0");
    title.setText("Dropped");
    control.Refresh();
    EXPECT_EQ(title.text(), "Alpha");
    // The pending "Dropped" row never reached the table, so the count stays at 3.
    EXPECT_EQ(catalogue.Query_Sql("SELECT count(*) FROM Main"), QStringList{"3"});

    control.Recordset().AddNew();
    title.setText("Delta");
    duration.setText("206.9653");
    path.setPlainText("/m/delta.mp3");
    control.UpdateRecord();
    ::Recordset& set = control.Recordset();
    // LastModified gives the bookmark of the row just stored. Moving there shows it, since after
    // UpdateRecord the current record is not the new one.
    set.SetBookmark(set.LastModified());
    EXPECT_EQ(Shown(), (QStringList{"Delta", "", "206.9653", "/m/delta.mp3"}));
    EXPECT_EQ(set.AbsolutePosition(), 2);  // Alpha, Beta, Delta, Gamma
    EXPECT_EQ(catalogue.Query_Sql("SELECT count(*) FROM Main"), QStringList{"4"});

    // Moving with the bar stores a pending record too.
    set.AddNew();
    title.setText("Epsilon");
    Click("Next record");
    EXPECT_EQ(catalogue.Query_Sql("SELECT count(*) FROM Main WHERE Title = 'Epsilon'"), QStringList{"1"});
}

// UpdateRecord writes every bound box, not just the changed ones. The emptied duration box becomes
// NULL, which the query's "Duration IS NULL" checks.
TEST_P(DataControlTest, UpdateRecordStoresEveryBoxIntoTheCurrentRecord)
{
    control.Refresh();
    control.Recordset().MoveNext();  // Beta
    year.setEditText("1981");
    duration.setText("");
    control.UpdateRecord();
    EXPECT_EQ(catalogue.Query_Sql("SELECT Title || '|' || Year FROM Main WHERE ID = 2 AND Duration IS NULL"),
              QStringList{"Beta|1981"});
    // Column types are checked only on the File engine. There typeof reports how the typed "1981"
    // was stored.
    if (GetParam() == Engine::File) {
        EXPECT_EQ(catalogue.Query_Sql("SELECT typeof(Year) || '|' || typeof(Duration) FROM Main WHERE ID = 2"),
                  QStringList{"integer|null"});
    }
    // LastModified is the bookmark of row ID 2, returned as text.
    EXPECT_EQ(control.Recordset().LastModified(), "2");
}

// The row under the edits is deleted behind the control's back, so storing on the bar move fails.
// The failure arrives as RecordDeleted through the Error event, and LastError names the catalogue.
TEST_P(DataControlTest, FailureOfItsOwnWorkGoesToTheErrorEvent)
{
    control.Refresh();
    title.setText("Alpha edited");
    catalogue.Run_Sql("DELETE FROM Main WHERE ID = 1");
    Click("Next record");
    EXPECT_EQ(errors, QList<int>{RecordDeleted});
    EXPECT_TRUE(control.LastError().message.contains(catalogue.Name()));

    control.setDatabaseName(folder.file("missing.mdb"));
    // A Refresh called from code throws instead of going to the Error event, and leaves the
    // current connection open.
    EXPECT_THROW(control.Refresh(), DbError);
    EXPECT_TRUE(control.IsOpen());  // the open catalogue is kept
}

// Validate comes while the record being left is still current and shown;
// Reposition once the new record is current and already in the boxes.
TEST_P(DataControlTest, ValidateSeesTheOldRecordAndRepositionTheNewOneInTheBoxes)
{
    QStringList events;
    // Reports "-" when there is no current record to read, which happens after Delete.
    auto current = [this] {
        try {
            return control.Recordset().Field("Title").toString();
        } catch (const DbError&) {
            return QString("-");  // none current
        }
    };
    // Connections made with this context object are dropped when it is destroyed, so the lambdas
    // never outlive the locals they capture.
    QObject listening;
    QObject::connect(&control, &DataControl::Validate, &listening,
                     [&](int, bool&) { events << "V " + current() + "/" + title.text(); });
    QObject::connect(&control, &DataControl::Reposition, &listening,
                     [&] { events << "R " + current() + "/" + title.text(); });

    control.Refresh();
    EXPECT_EQ(events, QStringList{"R Alpha/Alpha"});
    // Each change starts from where the previous one left the record set, so the rows depend on
    // their order. After "add new" the Title is empty rather than missing. Storing the new record
    // raises no Validate and returns to Alpha. After "delete" no record is current and the boxes
    // are cleared.
    const struct {
        const char* change;
        std::function<void()> make;
        QStringList events;
    } changes[] = {
        {"bar", [&] { Click("Next record"); }, {"V Alpha/Alpha", "R Beta/Beta"}},
        {"move", [&] { control.Recordset().MoveLast(); }, {"V Beta/Beta", "R Gamma/Gamma"}},
        {"bookmark", [&] { control.Recordset().SetBookmark("1"); }, {"V Gamma/Gamma", "R Alpha/Alpha"}},
        {"add new", [&] { control.Recordset().AddNew(); }, {"V Alpha/Alpha", "R /"}},
        {"store the new record", [&] { title.setText("Aleph"); control.UpdateRecord(); },
         {"R Alpha/Alpha"}},
        {"delete", [&] { control.Recordset().Delete(); }, {"V Alpha/Alpha", "R -/"}},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        events.clear();
        c.make();
        // The lists are joined into strings so a mismatch prints both whole sequences.
        EXPECT_EQ(events.join(" | ").toStdString(), c.events.join(" | ").toStdString());
    }
}

// Close raises Validate with action 10 and stores edits exactly as a move would. The save flag is
// 1 when a box was edited or a new record was typed into, and a blank new record is not stored.
TEST_P(DataControlTest, ClosingStoresEditsAsAMoveWouldThenLetsGoOfTheCatalogue)
{
    struct Case {
        const char* name;
        std::function<void()> edit;
        bool keep;
        const char* validate;
        QStringList titles;
    };
    const Case cases[] = {
        {"nothing edited", [] {}, true, "10:0", {"Alpha", "Beta", "Gamma"}},
        {"edited", [&] { title.setText("Alpha edited"); }, true, "10:1",
         {"Alpha edited", "Beta", "Gamma"}},
        {"edits refused by Validate", [&] { title.setText("Alpha edited"); }, false, "10:1",
         {"Alpha", "Beta", "Gamma"}},
        {"new record",
         [&] {
             control.Recordset().AddNew();
             title.setText("Delta");
         },
         true, "10:1", {"Alpha", "Beta", "Delta", "Gamma"}},
        {"new record left blank", [&] { control.Recordset().AddNew(); }, true, "10:0",
         {"Alpha", "Beta", "Gamma"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what earlier cases stored, the edited title and any added rows, so every case
        // starts from the three seeded rows.
        catalogue.Run_Sql("UPDATE Main SET Title = 'Alpha' WHERE ID = 1;"
                      "DELETE FROM Main WHERE ID > 3");
        control.Refresh();
        c.edit();
        keepEdits = c.keep;
        // Drops the Validate that AddNew raised, so only the one from Close is compared.
        validates.clear();
        control.Close();
        EXPECT_EQ(validates, QStringList{c.validate});
        EXPECT_EQ(catalogue.Query_Sql("SELECT Title FROM Main ORDER BY Title").join(", ").toStdString(),
                  c.titles.join(", ").toStdString());
        EXPECT_FALSE(control.IsOpen());
        EXPECT_THROW(control.Recordset(), DbError);
        validates.clear();
        // After Close, the bar behaves as before the first Refresh: NotOpen and no move.
        Click("Next record");
        EXPECT_EQ(errors, QList<int>{NotOpen}) << "a closed control moves nothing, and says why";
        errors.clear();
        // A second Close on a closed control raises no Validate.
        control.Close();
        EXPECT_TRUE(validates.isEmpty()) << "a closed control stores nothing";
    }
    EXPECT_TRUE(errors.isEmpty());

    // A store that fails on closing goes to the Error event.
    control.Refresh();
    title.setText("Alpha edited");
    catalogue.Run_Sql("DELETE FROM Main WHERE ID = 1");
    // The store fails because row 1 is gone. Close reports RecordDeleted through Error and still
    // lets go of the catalogue.
    control.Close();
    EXPECT_EQ(errors, QList<int>{RecordDeleted});
    EXPECT_FALSE(control.IsOpen());
}

// Each test runs once per engine in Both_Engines, named by Engine_Name.
INSTANTIATE_TEST_SUITE_P(, DataControlTest, Both_Engines, Engine_Name);
