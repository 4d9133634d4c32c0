#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "store/database.h"
#include "store/db_error.h"
#include "store/recordset.h"

// The data control bar: buttons to the first, previous, next and last record
// with its caption between them, 181 x 23 pixels (2715 x 345 twips). It holds
// its own connection to the file named by DatabaseName and one record set over
// table Main, and shows that set's current record in the boxes bound to it.
//
// Events (connect them directly: they carry references to be answered):
// - Validate(action, save), before the current record changes. Actions:
//   1 first, 2 previous, 3 next, 4 last (bar buttons or moves of Recordset()),
//   5 AddNew, 7 Delete, 9 bookmark (on Recordset()), 8 Find, 10 Close. Refresh,
//   Requery and UpdateRecord raise none. For the bar buttons and Close
//   `save` comes in true when a bound box's text differs from what the
//   control last showed (or a new record is pending with any text typed);
//   left true, the boxes are stored before the move or close (as a new
//   record while AddNew is pending); set false, the edits (and a pending new
//   record) are dropped. Find validates as the bar buttons do. On moves
//   that code makes through Recordset() nothing is saved: `save` comes in
//   false.
// - Reposition(), after a record became current (or a new record pending, or
//   none current): the bound boxes already show it.
// - Error(dataErr, response), when the control's own work fails: its buttons,
//   including storing the bound boxes before a move or close. `response`
//   comes in 1; whatever it is left at, the control shows no message of its
//   own: the window reports it, reading the text from LastError(). Operations
//   that code calls (Refresh, UpdateRecord, Recordset(), moves) throw DbError
//   instead.
// Until Refresh has opened a catalogue the buttons report NotOpen to Error. Delete on
// Recordset() raises Validate(7), then Reposition with the boxes empty.
class DataControl : public QWidget {
    Q_OBJECT
public:
    enum Actions {
        ActionMoveFirst = 1, ActionMovePrevious = 2, ActionMoveNext = 3, ActionMoveLast = 4,
        ActionAddNew = 5, ActionUpdate = 6, ActionDelete = 7, ActionFind = 8,
        ActionBookmark = 9, ActionClose = 10
    };

    explicit DataControl(QWidget* parent = nullptr);
    ~DataControl() override;

    void setDatabaseName(const QString& fileName);
    QString databaseName() const;
    // Kept as given; the order is always (Title, ID) of table Main.
    void setRecordSource(const QString& recordSource);
    QString recordSource() const;
    void setCaption(const QString& caption);  // starts " Record number"
    QString caption() const;

    // The control's record set. Throws DbError NotOpen until Refresh opened it.
    ::Recordset& Recordset();
    bool IsOpen() const;

    // Opens the file named by DatabaseName (again if the name changed) and
    // re-reads the table: the first record becomes current and the bound boxes
    // show it; a pending new record and unsaved typed values are dropped.
    // Raises Reposition. Throws DbError (the file, when it can't be opened).
    void Refresh();
    // Stores the bound boxes' values into the current record, or as a new
    // record while AddNew is pending (then the record current before AddNew is
    // current again and LastModified names the new one). The boxes then show
    // the current record as stored; raises Reposition. Throws DbError, e.g.
    // NoCurrentRecord when no record is current and none pending.
    // When another program changed the record since it was shown, nothing is
    // stored (RecordChanged): the boxes typed in keep their text, the others
    // show the stored values, and a second UpdateRecord stores them.
    void UpdateRecord();
    // The window is closing: raises Validate(ActionClose) and stores the
    // bound boxes as a move with the bar would, then lets go of the catalogue
    // (Recordset() throws NotOpen until a Refresh). A failure to store goes
    // to Error; nothing can refuse the close.
    void Close();

    // Moves to the record that `find` names (a bookmark, or none) as the bar
    // moves: Validate(ActionFind) and the edited boxes stored first, then
    // Reposition. `find` is asked before and, when the boxes were stored,
    // again after, as storing may move records. Returns false, raising nothing
    // and keeping the edits, when it names no record; failures go to Error.
    bool Find(const std::function<std::optional<QByteArray>(const ::Recordset&)>& find);

    // Another connection changed the current record: reads it again and
    // raises Reposition. Boxes the operator has edited keep their text (still
    // counted as edits, so storing writes them over the new values); the others
    // show the stored values. Nothing happens while a new record is pending.
    // Throws DbError (NoCurrentRecord, InvalidBookmark when it is gone).
    void Reread_Current();

    // Binds a QLineEdit, QPlainTextEdit or editable QComboBox (its edit text)
    // to a field (name matched without regard to case when the set opens).
    // NULL shows as empty, numbers by Number_Text.
    void Bind(const QString& field, QWidget* box);

    // The failure last reported through Error.
    const DbError& LastError() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

signals:
    void Reposition();
    void Validate(int action, bool& save);
    void Error(int dataErr, int& response);

private:
    class Listener;
    struct Binding {
        QString field;
        QWidget* box;
        QString shown;  // the text last put into the box
    };

    void Bar_Move(int action);
    void Validate_And_Store(int action);
    void Report(const DbError& error);
    DbError Not_Open() const;
    void Move_In_Set(int action);
    bool Boxes_Changed() const;
    void Store_Boxes();
    void Show_Current();

    QString databaseName_;
    QString recordSource_;
    std::unique_ptr<Database> database_;
    std::unique_ptr<::Recordset> recordset_;
    std::unique_ptr<Listener> listener_;
    QVector<Binding> bindings_;
    DbError lastError_{0, {}};
    bool quiet_ = false;  // the control moves the set itself: no events from the listener

    QPushButton* first_;
    QPushButton* previous_;
    QLabel* caption_;
    QPushButton* next_;
    QPushButton* last_;
};
