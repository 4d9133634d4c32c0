/*
 * The catalogue window edits one song record at a time through a data control bound to the Main
 * table. It offers add, update, delete, refresh and sort, a search by title or for a missing
 * artist or year, and popup menus that copy parts of the file path into the boxes. Show_Window
 * keeps a single window, and Form_Load opens the catalogue once the window is on screen. A timer
 * refreshes the caption when others change the catalogue, and Records_Followed_Rename lets a
 * rename made elsewhere reach the record shown.
 */
#include "catalogue/frm_music_db.h"

#include "forms/clipboard.h"
#include "forms/clock.h"
#include "forms/data_control.h"
#include "store/connection_secrets.h"
#include "store/db_engine.h"
#include "forms/message_box.h"
#include "forms/mouse_pointer.h"
#include "forms/twips.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/find_box.h"
#include "catalogue/missing_file.h"
#include "catalogue/pick_box.h"
#include "catalogue/pick_lists.h"
#include "catalogue/song_record.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace {
// Maps the buttons to 1, 2 and 4 for the mouse-down handlers; 2, the right button, is the one that
// opens the menus.
int Button_Number(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

// The window deletes itself on close, and the QPointer then turns null, so the next Show_Window
// builds a new window.
QPointer<frmMusicDB> openWindow;

// No catalogue open, or no record current: the command has nothing to act on
// and goes on quietly. Any other failure is a write that did not happen.
bool Nothing_To_Act_On(const DbError& error)
{
    return error.number == NoCurrentRecord || error.number == NotOpen;
}

}  // namespace

frmMusicDB* frmMusicDB::Show_Window()
{
    if (openWindow) {
        openWindow->show();
        openWindow->raise();
        openWindow->activateWindow();
        return openWindow;
    }
    openWindow = new frmMusicDB;
    openWindow->show();
    // Loaded only after show, so the window is already visible when messages about the settings or
    // the catalogue appear.
    openWindow->Form_Load();
    return openWindow;
}

void frmMusicDB::Records_Followed_Rename(const RenamedFile& rename, const QList<qint64>& bookmarks)
{
    if (!openWindow || !openWindow->datPrimaryRS->IsOpen())
        return;
    // A new record that is not yet stored has no bookmark, so its boxes are matched by the old
    // path instead.
    if (openWindow->datPrimaryRS->Recordset().AddNewPending()) {
        openWindow->Pending_Record_Follows(rename);
        return;
    }
    if (bookmarks.isEmpty())
        return;
    try {
        Recordset& records = openWindow->datPrimaryRS->Recordset();
        // The record is read again only when the one shown is among the records the rename
        // changed.
        if (bookmarks.contains(records.Bookmark().toLongLong()))
            openWindow->datPrimaryRS->Reread_Current();
    } catch (const DbError&) {
        // No record current, or it is gone: nothing shown to follow.
    }
}

// A transfer made before the rename filled these boxes from the old name.
void frmMusicDB::Pending_Record_Follows(const RenamedFile& rename)
{
    // Only boxes that still hold exactly the old name are changed; a path the operator has edited
    // since is left alone.
    if (TxtPathFileName->toPlainText() != rename.oldFile)
        return;
    TxtPathFileName->setPlainText(rename.newFile);
    Show_Whether_File_Is_Gone(TxtPathFileName);
    if (!rename.times)
        return;
    TxtIntroTime->setText(rename.times->introTime);
    TxtOvlapTime->setText(rename.times->ovlapTime);
    if (rename.times->playTime)
        TxtPlayTime->setText(*rename.times->playTime);
}

frmMusicDB::frmMusicDB()
{
    // Deleted on close, which also clears openWindow.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Database");
    Build_Controls();
    Wire_Events();
    // The client area's place on the screen; the frame lies outside it.
    Place(this, 1110, 345, 8085, 3960);
    // Other workstations' changes are heard of between commands: reading
    // them costs no round trip, so a short period is cheap.
    auto* othersTimer = new QTimer(this);
    connect(othersTimer, &QTimer::timeout, this, &frmMusicDB::Follow_Other_Changes);
    othersTimer->start(Others_Period_Ms);
}

// The place in the caption follows records that others added or deleted;
// the record shown, and what the operator typed, stay as they are.
void frmMusicDB::Follow_Other_Changes()
{
    // Counting a place far from both ends of a large catalogue that others
    // keep changing costs a pass over its index: then the caption follows
    // less often, so the window stays free for the operator.
    constexpr qint64 Idle_Per_Busy = 20;
    // The wait is twenty times the last caption's cost: a caption that took 30 ms is not refreshed
    // until 600 ms have passed since it was shown.
    if (!datPrimaryRS->IsOpen() || (sinceCaption_.isValid() && sinceCaption_.elapsed() < Idle_Per_Busy * captionCostMs_))
        return;
    try {
        const ChangeStamp stamp = datPrimaryRS->Recordset().Stamp();
        // An unchanged stamp means no one changed the catalogue, so no counting is done.
        if (stamp == captionStamp_)
            return;
        sinceCaption_.start();
        Show_Caption();
        // The clock is read for the cost and then restarted, so the next wait counts from the end
        // of this caption.
        captionCostMs_ = sinceCaption_.elapsed();
        sinceCaption_.start();
    } catch (const DbError&) {
        // Unreachable now: the next command says so.
    }
}

void frmMusicDB::Show_Caption()
{
    Recordset& records = datPrimaryRS->Recordset();
    captionStamp_ = records.Stamp();
    // Positions are counted here from 1, so position 0 is shown as "Record: 1".
    const long long place = records.AbsolutePosition() + 1;
    datPrimaryRS->setCaption("Record: " + QString::number(place));
    datPrimaryRS->setToolTip(QStringLiteral("Record %1 of %2\nCatalogue: %3")
                                 .arg(place)
                                 .arg(records.RecordCount())
                                 .arg(cataloguePlace_));
    // The count shown is the one the operator last asked for; when none was asked for, the label
    // is left as it is.
    if (leftShown_)
        findBox->Show_Left(records.Count_Missing(*leftShown_));
}

frmMusicDB::~frmMusicDB() = default;

void frmMusicDB::Wire_Events()
{
    connect(datPrimaryRS, &DataControl::Reposition, this, &frmMusicDB::datPrimaryRS_Reposition);
    // Direct connections run the handlers at once, so the values they write through the references
    // reach the data control.
    connect(datPrimaryRS, &DataControl::Validate, this, &frmMusicDB::datPrimaryRS_Validate,
            Qt::DirectConnection);
    connect(datPrimaryRS, &DataControl::Error, this, &frmMusicDB::datPrimaryRS_Error,
            Qt::DirectConnection);
    connect(cmdAdd, &QPushButton::clicked, this, &frmMusicDB::cmdAdd_Click);
    connect(cmdUpdate, &QPushButton::clicked, this, &frmMusicDB::cmdUpdate_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmMusicDB::cmdDelete_Click);
    connect(cmdRefresh, &QPushButton::clicked, this, &frmMusicDB::cmdRefresh_Click);
    connect(CmdSort, &QPushButton::clicked, this, &frmMusicDB::CmdSort_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmMusicDB::cmdClose_Click);
    connect(CboTop40, &PickBox::Picked, this, &frmMusicDB::CboTop40_Click);
    connect(mnuSetSong, &QAction::triggered, this, &frmMusicDB::mnuSetSong_Click);
    connect(mnuSetArtist, &QAction::triggered, this, &frmMusicDB::mnuSetArtist_Click);
    connect(mnuSetDate, &QAction::triggered, this, &frmMusicDB::mnuSetDate_Click);
    connect(MnuSetDefaultGenre, &QAction::triggered, this, &frmMusicDB::MnuSetDefaultGenre_Click);
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, &frmMusicDB::Find_Open);
    connect(new QShortcut(Qt::Key_F3, this), &QShortcut::activated, this, [this] {
        if (findBox->isVisible())
            Find_Next(findBox->text()->text());
    });
    connect(new QShortcut(Qt::Key_F2, this), &QShortcut::activated, this, [this] { Find_Missing(Missing::Artist); });
    connect(new QShortcut(Qt::SHIFT | Qt::Key_F2, this), &QShortcut::activated, this,
            [this] { Find_Missing(Missing::Year); });
    connect(findBox, &FindBox::FindNoArtist, this, [this] { Find_Missing(Missing::Artist); });
    connect(findBox, &FindBox::FindNoYear, this, [this] { Find_Missing(Missing::Year); });
    connect(findBox, &FindBox::FindStart, this, &frmMusicDB::Find_Start);
    connect(findBox, &FindBox::FindNext, this, &frmMusicDB::Find_Next);
    connect(findBox, &FindBox::Closed, this, [this] {
        ++search_;
        txtFields[0]->setFocus();
    });

    // Our own popup menus replace the boxes' context menus.
    TxtDefGenre->setContextMenuPolicy(Qt::PreventContextMenu);
    TxtPathFileName->setContextMenuPolicy(Qt::PreventContextMenu);
    TxtPathFileName->viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    TxtDefGenre->installEventFilter(this);
    // Mouse presses on a QPlainTextEdit reach its viewport, so the filter watches the viewport and
    // not the edit itself.
    TxtPathFileName->viewport()->installEventFilter(this);
}

// ---- Loading and closing

void frmMusicDB::Form_Load()
{
    Fill_Lists();
    // The settings problems come first and are told only once in a run.
    if (const QString problems = Untold_Settings_Problems(); !problems.isEmpty())
        Show_Message(this, problems);
    const QString catalogue = Catalogue_Name();
    datPrimaryRS->setDatabaseName(catalogue);
    try {
        // Placed before the open, so on a fresh account the empty catalogue is there to open; a
        // failure to place it is reported as a failed open.
        Place_Catalogue_File(catalogue);
        const std::unique_ptr<Database> database = DBEngine::OpenDatabase(catalogue);
        // Kept for the tooltip that Show_Caption puts on the data control.
        cataloguePlace_ = database->Connection().Place();
        recset = database->OpenRecordset("main");
        datPrimaryRS->Refresh();
        // Starts on the last record when there is one.
        if (datPrimaryRS->Recordset().RecordCount() > 0)
            datPrimaryRS->Recordset().MoveLast();
    } catch (const DbError& error) {
        // With no recordset, Open_Recset throws NotOpen, so Add and Sort report the catalogue as
        // not open.
        recset.reset();
        Show_Message(this, "The catalogue cannot be opened.\n" + error.message);
    }
}

bool frmMusicDB::Said_Not_Open()
{
    if (datPrimaryRS->IsOpen())
        return false;
    Show_Message(this, Not_Open_Text());
    return true;
}

QString frmMusicDB::Not_Open_Text() const
{
    return "No catalogue is open: " + Shown_Catalogue(datPrimaryRS->databaseName()) +
           " could not be opened. Close this window and press OPEN to try again.";
}

void frmMusicDB::closeEvent(QCloseEvent* event)
{
    // A transferred record or edited boxes are stored as a move would store
    // them; a failure is reported through datPrimaryRS_Error.
    datPrimaryRS->Close();
    Form_Unload();
    event->accept();
}

void frmMusicDB::Form_Unload()
{
    Set_Mouse_Pointer(Default_Pointer);
}

void frmMusicDB::cmdClose_Click()
{
    Set_Mouse_Pointer(Default_Pointer);
    close();
}

// ---- Data control events

void frmMusicDB::datPrimaryRS_Reposition()
{
    Set_Mouse_Pointer(Default_Pointer);
    Show_Whether_File_Is_Gone(TxtPathFileName);
    try {
        Show_Caption();
    } catch (const DbError&) {
    }
}

void frmMusicDB::datPrimaryRS_Validate(int /*action*/, bool& /*save*/)
{
    try {
        // The hourglass is shown only when there is at least one record; an error while counting
        // also leaves the pointer as it is.
        if (!recset || recset->RecordCount() == 0)
            return;
    } catch (const DbError&) {
        return;
    }
    // datPrimaryRS_Reposition sets the default pointer back.
    Set_Mouse_Pointer(Hourglass_Pointer);
}

void frmMusicDB::datPrimaryRS_Error(int dataErr, int& response)
{
    response = 0;
    if (dataErr == NotOpen) {
        Show_Message(this, Not_Open_Text());
        return;
    }
    Show_Message(this, "Data error event hit err:" + datPrimaryRS->LastError().message);
}

// ---- Record commands

SongBoxes frmMusicDB::Read_Boxes() const
{
    SongBoxes boxes;
    boxes.title = txtFields[0]->text();
    boxes.artist = txtFields[1]->text();
    boxes.comments = txtFields[2]->text();
    boxes.year = CboYear->currentText();
    boxes.genre = CboArtistType->currentText();
    boxes.tempo = CboTempo->currentText();
    boxes.songEnd = CboSongEnd->currentText();
    boxes.mfgo = CboMFGOType->currentText();
    boxes.race = CboRaceType->currentText();
    boxes.duration = TxtDuration->text();
    boxes.introTime = TxtIntroTime->text();
    boxes.ovlapTime = TxtOvlapTime->text();
    boxes.playTime = TxtPlayTime->text();
    boxes.pathFileName = TxtPathFileName->toPlainText();
    boxes.songKey = CboSongKey->currentText();
    return boxes;
}

void frmMusicDB::chk_valid_fields()
{
    // 1 when Fields_Not_OK finds something wrong with the boxes, else 0.
    fieldsNOTOK = 0;
    if (Fields_Not_OK(Read_Boxes()))
        fieldsNOTOK = 1;
}

Recordset& frmMusicDB::Open_Recset()
{
    if (!recset)
        throw DbError{NotOpen, "The catalogue " + Shown_Catalogue(datPrimaryRS->databaseName()) + " is not open."};
    return *recset;
}

void frmMusicDB::cmdAdd_Click()
{
    chk_valid_fields();
    if (fieldsNOTOK == 1) {
        Show_Message(this, "MISSING DATA");
        fieldsNOTOK = 0;
        return;
    }
    SongBoxes boxes = Read_Boxes();
    // The default genre is applied before the box is set, so the genre shown matches the one
    // stored.
    Apply_Default_Genre(boxes, TxtDefGenre->text());
    CboArtistType->setEditText(boxes.genre);
    try {
        Recordset& records = Open_Recset();
        records.AddNew();
        try {
            for (const FieldValue& field : Add_Field_Values(boxes, Year_Of(Today())))
                records.SetField(field.name, field.value);
            records.Update();
        } catch (const DbError&) {
            // The pending new record is cancelled before the error goes on, so a failed add leaves
            // no record half filled.
            records.CancelUpdate();
            throw;
        }
    } catch (const DbError& error) {
        // With ReplyLost the server may have done the add, so the operator is told to try again
        // rather than that it failed.
        Show_Message(this, error.number == ReplyLost
                               ? "The record may have been added. Press Add again once the server answers: "
                                 "it is not added twice.\n" + error.message
                               : "The record was not added.\n" + error.message);
        return;
    }
    try {
        // A separate try, so a failure to read again after the add is not reported as a failed
        // add.
        Refresh_And_Move_Last();
    } catch (const DbError& error) {
        Show_Message(this, "The record was added, but the catalogue was not read again.\n" +
                               error.message);
    }
}

void frmMusicDB::Refresh_And_Move_Last()
{
    datPrimaryRS->Refresh();
    if (datPrimaryRS->Recordset().RecordCount() > 0)
        datPrimaryRS->Recordset().MoveLast();
}

void frmMusicDB::cmdUpdate_Click()
{
    if (Said_Not_Open())
        return;
    SongBoxes boxes = Read_Boxes();
    Apply_Default_Genre(boxes, TxtDefGenre->text());
    Apply_Non_Song_Rule(boxes, Year_Of(Today()));
    CboArtistType->setEditText(boxes.genre);
    CboRaceType->setEditText(boxes.race);
    CboMFGOType->setEditText(boxes.mfgo);
    CboYear->setEditText(boxes.year);
    CboTempo->setEditText(boxes.tempo);
    try {
        datPrimaryRS->UpdateRecord();
    } catch (const DbError& error) {
        // No open catalogue or no current record is passed over, and the move to the stored record
        // still runs.
        if (!Nothing_To_Act_On(error)) {
            // Going on would show the stored record in place of what was typed.
            Show_Message(this, error.number == ReplyLost
                                   ? "The record may have been stored. Press Update again once the server "
                                     "answers: it is not stored twice.\n" + error.message
                                   : "The record was not stored.\n" + error.message);
            return;
        }
    }
    try {
        Recordset& records = datPrimaryRS->Recordset();
        // Moves to the record changed last, the one just stored.
        records.SetBookmark(records.LastModified());
    } catch (const DbError&) {
    }
}

void frmMusicDB::cmdDelete_Click()
{
    if (Said_Not_Open())
        return;
    // Loops so that after RecordChanged the operator is asked again about the record as it now is.
    for (bool deleted = false; !deleted;) {
        const MessageAnswer answer =
            Show_Message(this, "Are You SURE you want to Delete this Record?",
                         MessageButtons::YesNoCancel, "Delete Record?");
        if (answer != MessageAnswer::Yes)
            return;
        try {
            datPrimaryRS->Recordset().Delete();
            deleted = true;
        } catch (const DbError& error) {
            // No catalogue or no current record: the loop is left and the move on after a delete
            // still runs.
            if (Nothing_To_Act_On(error))
                break;
            Set_Mouse_Pointer(Default_Pointer);
            if (error.number != RecordChanged) {
                // Moving on would look as if the record were gone.
                Show_Message(this, error.number == ReplyLost
                                       ? "The record may have been deleted. Press Delete again once the server "
                                         "answers.\n" + error.message
                                       : "The record was not deleted.\n" + error.message);
                return;
            }
            // Shown as it is now, the record is asked about again.
            try {
                datPrimaryRS->Reread_Current();
            } catch (const DbError&) {
            }
            Show_Message(this, "The record was not deleted.\n" + error.message);
        }
    }
    try {
        // Moves past the deleted record; when that runs off the end, the next step goes back to
        // the last record.
        datPrimaryRS->Recordset().MoveNext();
    } catch (const DbError&) {
    }
    try {
        if (datPrimaryRS->Recordset().EOF_())
            datPrimaryRS->Recordset().MoveLast();
    } catch (const DbError&) {
    }
}

void frmMusicDB::cmdRefresh_Click()
{
    try {
        Refresh_And_Move_Last();
    } catch (const DbError& error) {
        Show_Message(this, "The catalogue was not read again.\n" + error.message);
    }
}

void frmMusicDB::CmdSort_Click()
{
    try {
        // Sorting by title is done by switching the recordset to its Title index and reading the
        // records again.
        Open_Recset().SetIndex("Title");
        datPrimaryRS->Refresh();
    } catch (const DbError& error) {
        Show_Message(this, "The catalogue was not sorted.\n" + error.message);
    }
}

// ---- Editing helpers

bool frmMusicDB::eventFilter(QObject* watched, QEvent* event)
{
    const bool ours = watched == TxtDefGenre || watched == TxtPathFileName->viewport();
    if (!ours || event->type() != QEvent::MouseButtonPress)
        return QWidget::eventFilter(watched, event);
    const int button = Button_Number(static_cast<QMouseEvent*>(event)->button());
    // The right button only opens a popup menu; the other buttons are passed on to the box.
    if (watched == TxtDefGenre)
        TxtDefGenre_MouseDown(button);
    else
        TxtPathFileName_MouseDown(button);
    // The right button only pops up the menu: the selection stays as it was.
    return button == 2;
}

void frmMusicDB::TxtPathFileName_MouseDown(int button)
{
    if (button == 2)
        mnuPick->exec(QCursor::pos());
}

void frmMusicDB::TxtDefGenre_MouseDown(int button)
{
    if (button == 2)
        MnuSelect->exec(QCursor::pos());
}

QString frmMusicDB::Picked_Path_Text() const
{
    QString selected = TxtPathFileName->textCursor().selectedText();
    // selectedText puts U+2029 between lines; it becomes '\n', so a selection over several lines
    // reads as plain lines.
    selected.replace(QChar::ParagraphSeparator, '\n');
    // The selection is put on the clipboard and the clipboard's text is returned, so each pick
    // also leaves the text on the clipboard.
    Set_Clipboard_Text(selected);
    return Clipboard_Text();
}

void frmMusicDB::mnuSetSong_Click()
{
    txtFields[0]->setText(Picked_Path_Text());
}

void frmMusicDB::mnuSetArtist_Click()
{
    txtFields[1]->setText(Picked_Path_Text());
}

void frmMusicDB::mnuSetDate_Click()
{
    CboYear->setEditText(Picked_Path_Text());
}

void frmMusicDB::MnuSetDefaultGenre_Click()
{
    // The genre now in the genre box becomes the default genre.
    TxtDefGenre->setText(CboArtistType->currentText());
}

void frmMusicDB::CboTop40_Click()
{
    // The picked Top 40 entry goes into the comments box, the third text field.
    txtFields[2]->setText(CboTop40->currentText());
}
