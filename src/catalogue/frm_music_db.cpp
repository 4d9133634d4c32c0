#include "catalogue/frm_music_db.h"

#include "forms/button_face.h"
#include "forms/clipboard.h"
#include "forms/clock.h"
#include "forms/data_control.h"
#include "store/db_engine.h"
#include "forms/fitted_text.h"
#include "forms/message_box.h"
#include "forms/mouse_pointer.h"
#include "forms/slim_arrow_style.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace {

struct Twips {
    int left, top, width, height;
};

template <typename Control>
Control* Place(Control* control, const Twips& place)
{
    ::Place(control, place.left, place.top, place.width, place.height);
    return control;
}

QLabel* New_Label(QWidget* parent, const QString& caption, const Twips& place)
{
    auto* label = new QLabel(caption, parent);
    label->setTextFormat(Qt::PlainText);
    return Place(label, place);
}

QLineEdit* New_Text_Box(QWidget* parent, const QString& text, const Twips& place,
                        int maxLength = 32767)
{
    auto* box = new QLineEdit(text, parent);
    box->setMaxLength(maxLength);
    // The limit counts UTF-16 units and Qt cuts there even inside a character
    // such as an emoji; a half character would be stored as garbage.
    QObject::connect(box, &QLineEdit::textChanged, box, [box](const QString& shown) {
        if (shown.size() == box->maxLength() && shown.back().isHighSurrogate())
            box->setText(shown.chopped(1));
    });
    return Place(box, place);
}

PickBox* New_Combo_Box(QWidget* parent, const QString& text, const Twips& place)
{
    auto* box = new PickBox(parent);
    box->setEditText(text);
    return Place(box, place);
}

QPushButton* New_Button(QWidget* parent, const QString& caption, const Twips& place,
                        const QColor& face = {})
{
    auto* button = new QPushButton(caption, parent);
    if (face.isValid())
        Paint_Face(button, face);
    return Place(button, place);
}

// Appends entries at the end of a box's list; what the box shows stays.
void Append_Items(QComboBox* box, const QStringList& entries)
{
    const QString shown = box->currentText();
    box->addItems(entries);
    box->setCurrentIndex(-1);
    box->setEditText(shown);
}

int Button_Number(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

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
    openWindow->Form_Load();
    return openWindow;
}

void frmMusicDB::Records_Followed_Rename(const RenamedFile& rename, const QList<qint64>& bookmarks)
{
    if (!openWindow || !openWindow->datPrimaryRS->IsOpen())
        return;
    if (openWindow->datPrimaryRS->Recordset().AddNewPending()) {
        openWindow->Pending_Record_Follows(rename);
        return;
    }
    if (bookmarks.isEmpty())
        return;
    try {
        Recordset& records = openWindow->datPrimaryRS->Recordset();
        if (bookmarks.contains(records.Bookmark().toLongLong()))
            openWindow->datPrimaryRS->Reread_Current();
    } catch (const DbError&) {
        // No record current, or it is gone: nothing shown to follow.
    }
}

// A transfer made before the rename filled these boxes from the old name.
void frmMusicDB::Pending_Record_Follows(const RenamedFile& rename)
{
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
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Database");
    Build_Controls();
    Wire_Events();
    // The client area's place on the screen; the frame lies outside it.
    Place(this, {1110, 345, 8085, 3960});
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
    if (!datPrimaryRS->IsOpen() || (sinceCaption_.isValid() && sinceCaption_.elapsed() < Idle_Per_Busy * captionCostMs_))
        return;
    try {
        const ChangeStamp stamp = datPrimaryRS->Recordset().Stamp();
        if (stamp == captionStamp_)
            return;
        sinceCaption_.start();
        Show_Caption();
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
    const long long place = records.AbsolutePosition() + 1;
    datPrimaryRS->setCaption("Record: " + QString::number(place));
    datPrimaryRS->setToolTip(QStringLiteral("Record %1 of %2").arg(place).arg(records.RecordCount()));
}

frmMusicDB::~frmMusicDB() = default;

void frmMusicDB::Build_Controls()
{
    // No face here has the widths of the system font that the window was
    // drawn for; Arial's narrow cut fits every caption in its place.
    setFont(QFont(QStringLiteral("Liberation Sans Narrow"), 8));
    lblLabels[0] = New_Label(this, "Title:", {0, 60, 495, 255});
    txtFields[0] = New_Text_Box(this, "", {480, 0, 3375, 285}, 128);
    txtFields[1] = New_Text_Box(this, "", {480, 360, 3375, 285}, 128);
    txtFields[2] = New_Text_Box(this, "", {480, 720, 3375, 285}, 32);
    CboYear = New_Combo_Box(this, "", {4800, 0, 855, 315});
    CboYear->Open_List_At([](const QString& text) { return Year_To_Open_At(text, Year_Of(Today())); });
    CboArtistType = New_Combo_Box(this, "Genre", {4200, 480, 1455, 315});
    CboRaceType = New_Combo_Box(this, "Race", {4560, 960, 1095, 315});
    CboMFGOType = New_Combo_Box(this, "MFGO", {4320, 1440, 1335, 315});
    CboTempo = New_Combo_Box(this, "Tempo", {840, 1800, 1095, 315});
    Append_Items(CboTempo, Tempo_List());
    CboSongEnd = New_Combo_Box(this, "Ends", {3000, 1800, 1095, 315});
    CboSongKey = New_Combo_Box(this, "Combo1", {480, 2280, 615, 315});

    // Locked: the user selects and copies from it, but only the program writes it.
    TxtPathFileName = new QPlainTextEdit(this);
    TxtPathFileName->setReadOnly(true);
    TxtPathFileName->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                             Qt::TextSelectableByKeyboard);
    TxtPathFileName->setTabChangesFocus(true);
    Place(TxtPathFileName, {0, 3240, 6375, 525});

    // Drawn 975 wide, the buttons would reach 90 twips past the client area
    // and lose their right edge: they end at the window's edge instead.
    constexpr int buttonWidth = 8085 - 7200;
    cmdAdd = New_Button(this, "&Add", {7200, 1800, buttonWidth, 300}, QColor(192, 255, 192));
    cmdRefresh = New_Button(this, "&Refresh", {7200, 2280, buttonWidth, 300});
    cmdUpdate = New_Button(this, "&Update", {7200, 2760, buttonWidth, 300}, QColor(255, 224, 192));
    cmdClose = New_Button(this, "&Close", {7200, 3240, buttonWidth, 255}, QColor(192, 255, 255));
    cmdDelete = New_Button(this, "&Delete", {7200, 3600, buttonWidth, 300}, QColor(255, 192, 192));

    lblLabels[1] = New_Label(this, "Artist:", {0, 375, 495, 255});
    lblLabels[2] = New_Label(this, "Comm:", {0, 720, 495, 255});
    Label1 = New_Label(this, "Year", {5760, 30, 495, 255});
    TxtPlayTime = New_Text_Box(this, "Playtime", {3240, 1080, 855, 285});
    TxtDuration = New_Text_Box(this, "Duration", {480, 1080, 855, 285});
    TxtIntroTime = New_Text_Box(this, "INtro", {1560, 1080, 735, 285});
    TxtOvlapTime = New_Text_Box(this, "Ovlap", {2400, 1080, 735, 285});
    Label2 = New_Label(this, "Key", {0, 2280, 375, 255});
    Label3 = New_Label(this, "Use this window below to cut & paste title/artist to above",
                       {720, 2880, 4215, 255});
    Label4 = New_Label(this, "Song Ends:", {2040, 1800, 855, 255});
    Label5 = New_Label(this, "Male/Fem", {5640, 1440, 855, 255});
    Label6 = New_Label(this, "Race", {5760, 980, 495, 255});
    Label7 = New_Label(this, "Tempo", {240, 1800, 495, 255});
    Label8 = New_Label(this, "Type", {4200, 240, 495, 255});
    Label9 = New_Label(this, "Duration           Intro            Overlap      Playtime",
                       {600, 1440, 3495, 255});
    // Its blanks were counted for a wider face: at this size they set every
    // heading over its box.
    QFont headings(QStringLiteral("Liberation Sans Narrow"));
    headings.setPointSizeF(9.75);
    Label9->setFont(headings);
    TxtDefGenre = New_Text_Box(this, "", {5760, 480, 1095, 285});
    CmdSort = New_Button(this, "Sort", {120, 2760, 495, 375});
    CboTop40 = New_Combo_Box(this, "", {4440, 2040, 1455, 315});
    Label10 = New_Label(this, "Top 40 select", {6120, 2040, 615, 375});
    Label10->setWordWrap(true);
    CboDayPart = New_Combo_Box(this, "", {4440, 2520, 855, 315});
    Label11 = New_Label(this, "Day Part Select", {6120, 2520, 615, 375});
    Label11->setWordWrap(true);

    // Values are read from their beginning; one too long for its box, such
    // as the key box's first text, is told whole in the box's tooltip.
    for (QComboBox* box : {CboYear, CboArtistType, CboRaceType, CboMFGOType, CboTempo,
                           CboSongEnd, CboSongKey, CboTop40, CboDayPart}) {
        box->setStyle(Slim_Arrow_Style());
        Show_Beginning(box->lineEdit());
    }
    for (QLineEdit* box : {txtFields[0], txtFields[1], txtFields[2], TxtPlayTime, TxtDuration,
                           TxtIntroTime, TxtOvlapTime, TxtDefGenre})
        Show_Beginning(box);

    datPrimaryRS = new DataControl(this);
    Place(datPrimaryRS, {1320, 2280, 2715, 345});
    datPrimaryRS->setRecordSource("select * from [Main] Order by [Title]");
    datPrimaryRS->setCaption(" Record number");

    datPrimaryRS->Bind("Title", txtFields[0]);
    datPrimaryRS->Bind("Artist", txtFields[1]);
    datPrimaryRS->Bind("Comments", txtFields[2]);
    datPrimaryRS->Bind("Year", CboYear);
    datPrimaryRS->Bind("ArtistType", CboArtistType);
    datPrimaryRS->Bind("Race", CboRaceType);
    datPrimaryRS->Bind("MFGO", CboMFGOType);
    datPrimaryRS->Bind("Tempo", CboTempo);
    datPrimaryRS->Bind("SongEnd", CboSongEnd);
    datPrimaryRS->Bind("SongKey", CboSongKey);
    datPrimaryRS->Bind("PathFilename", TxtPathFileName);
    datPrimaryRS->Bind("PlayTime", TxtPlayTime);
    datPrimaryRS->Bind("Duration", TxtDuration);
    datPrimaryRS->Bind("IntroTime", TxtIntroTime);
    datPrimaryRS->Bind("Ovlaptime", TxtOvlapTime);
    datPrimaryRS->Bind("DayPart", CboDayPart);

    QWidget* tabOrder[] = {txtFields[0], txtFields[1],  txtFields[2], CboYear,      CboArtistType,
                           CboRaceType,  CboMFGOType,   CboTempo,     CboSongEnd,   CboSongKey,
                           TxtPathFileName, cmdAdd,     cmdRefresh,   cmdUpdate,    cmdClose,
                           cmdDelete,    TxtPlayTime,   TxtDuration,  TxtIntroTime, TxtOvlapTime,
                           TxtDefGenre,  CmdSort,       CboTop40,     CboDayPart};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    txtFields[0]->setFocus();

    // Hidden menus: no menu bar, shown only as popups.
    MnuSelect = new QMenu("Select", this);
    MnuSetDefaultGenre = MnuSelect->addAction("Set as default");
    mnuPick = new QMenu("Pick", this);
    mnuSetSong = mnuPick->addAction("Set as Song Name");
    mnuSetArtist = mnuPick->addAction("Set as Artist");
    mnuSetDate = mnuPick->addAction("Set as Date");

    // Over the hint above the path box while open, up to the day part's label.
    findBox = Place(new FindBox(this), {720, 2835, 5385, 375});
}

void frmMusicDB::Wire_Events()
{
    connect(datPrimaryRS, &DataControl::Reposition, this, &frmMusicDB::datPrimaryRS_Reposition);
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
    TxtPathFileName->viewport()->installEventFilter(this);
}

// ---- Loading and closing

void frmMusicDB::Form_Load()
{
    Fill_Lists();
    const QString catalogue = Catalogue_Name();
    datPrimaryRS->setDatabaseName(catalogue);
    try {
        Place_Catalogue_File(catalogue);
        recset = DBEngine::OpenDatabase(catalogue)->OpenRecordset("main");
        datPrimaryRS->Refresh();
        if (datPrimaryRS->Recordset().RecordCount() > 0)
            datPrimaryRS->Recordset().MoveLast();
    } catch (const DbError& error) {
        recset.reset();
        Show_Message(this, "The catalogue cannot be opened.\n" + error.message);
    }
}

void frmMusicDB::Fill_Lists()
{
    const QDate today = Today();
    Append_Items(CboYear, Year_List(Year_Of(today)));
    Append_Items(CboSongKey, Key_List());
    Append_Items(CboMFGOType, Performer_Type_List());
    Append_Items(CboRaceType, Race_List());
    Append_Items(CboTop40, Top40_List(today));
    Append_Items(CboSongEnd, Song_End_List());
    Append_Items(CboArtistType, Genre_List());
    Append_Items(CboDayPart, Day_Part_List());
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
        if (!recset || recset->RecordCount() == 0)
            return;
    } catch (const DbError&) {
        return;
    }
    Set_Mouse_Pointer(Hourglass_Pointer);
}

void frmMusicDB::datPrimaryRS_Error(int /*dataErr*/, int& response)
{
    Show_Message(this, "Data error event hit err:" + datPrimaryRS->LastError().message);
    response = 0;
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
    fieldsNOTOK = 0;
    if (Fields_Not_OK(Read_Boxes()))
        fieldsNOTOK = 1;
}

Recordset& frmMusicDB::Open_Recset()
{
    if (!recset)
        throw DbError{NotOpen, "The catalogue " + datPrimaryRS->databaseName() + " is not open."};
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
            records.CancelUpdate();
            throw;
        }
    } catch (const DbError& error) {
        Show_Message(this, "The record was not added.\n" + error.message);
        return;
    }
    try {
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
        if (!Nothing_To_Act_On(error)) {
            // Going on would show the stored record in place of what was typed.
            Show_Message(this, "The record was not stored.\n" + error.message);
            return;
        }
    }
    try {
        Recordset& records = datPrimaryRS->Recordset();
        records.SetBookmark(records.LastModified());
    } catch (const DbError&) {
    }
}

void frmMusicDB::cmdDelete_Click()
{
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
            if (Nothing_To_Act_On(error))
                break;
            Set_Mouse_Pointer(Default_Pointer);
            if (error.number != RecordChanged) {
                // Moving on would look as if the record were gone.
                Show_Message(this, "The record was not deleted.\n" + error.message);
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
    selected.replace(QChar::ParagraphSeparator, '\n');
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
    TxtDefGenre->setText(CboArtistType->currentText());
}

void frmMusicDB::CboTop40_Click()
{
    txtFields[2]->setText(CboTop40->currentText());
}

// ---- Find by title

void frmMusicDB::Find_Open()
{
    findBox->Open();
}

void frmMusicDB::Find_Start(const QString& text)
{
    ++search_;
    if (text.isEmpty()) {
        findBox->Show_Found(true);
        return;
    }
    findBox->Show_Found(datPrimaryRS->Find([&text](const Recordset& set) { return set.Find_Title_Start(text); }));
}

// From the record after the current one to the last, then from the first up
// to the current one.
void frmMusicDB::Find_Next(const QString& text)
{
    if (text.isEmpty() || !datPrimaryRS->IsOpen())
        return;
    searchText_ = text;
    try {
        searchByPieces_ = datPrimaryRS->Recordset().Title_Pieces_Serve(text);
    } catch (const DbError&) {
        searchByPieces_ = false;
    }
    searchStart_ = datPrimaryRS->Recordset().Search_Key();
    searchAfter_ = searchStart_;
    searchWrapped_ = !searchStart_;
    Find_Slice(++search_);
}

// A turn reads few enough titles (at most two slices, at the wrap) to keep
// the window answering keys. When the index of title pieces serves, the
// titles next in order come first: a common text is among them, and the
// index would list every title holding it; a rare one then comes from the
// index at once.
void frmMusicDB::Find_Slice(int search)
{
    constexpr int Slice_Rows = 25000;
    constexpr int Rows_Before_Pieces = 5000;
    if (search != search_ || !datPrimaryRS->IsOpen())
        return;
    try {
        const Recordset& set = datPrimaryRS->Recordset();
        const bool pieces = searchByPieces_;
        const auto through = searchWrapped_ ? searchStart_ : std::nullopt;
        auto scan = set.Scan_Titles_Holding(searchText_, searchAfter_, through,
                                            pieces ? Rows_Before_Pieces : Slice_Rows);
        if (pieces && !scan.found && scan.next)
            scan = {set.Find_Title_Holding(searchText_, scan.next, through), std::nullopt};
        if (scan.found) {
            const QByteArray found = *scan.found;
            findBox->Show_Found(datPrimaryRS->Find([&found](const Recordset&) { return found; }));
            return;
        }
        if (!scan.next && searchWrapped_) {
            findBox->Show_Found(false);
            return;
        }
        if (!scan.next) {  // past the last record: on from the first in this turn
            searchWrapped_ = true;
            searchAfter_.reset();
            Find_Slice(search);
            return;
        }
        searchAfter_ = scan.next;
        QTimer::singleShot(0, this, [this, search] { Find_Slice(search); });
    } catch (const DbError&) {
        findBox->Show_Found(false);
    }
}

// The box that lacks its value takes the focus, so the operator types it and
// the next F2 stores it as it moves on.
void frmMusicDB::Find_Missing(Missing what)
{
    ++search_;
    if (!findBox->isVisible()) {
        findBox->show();
        findBox->raise();
    }
    if (!datPrimaryRS->IsOpen())
        return;
    const bool found = datPrimaryRS->Find([what](const Recordset& set) { return set.Find_Missing(what); });
    long long left = -1;
    try {
        left = datPrimaryRS->Recordset().Count_Missing(what);
    } catch (const DbError&) {
    }
    findBox->Show_Left(left);
    if (found) {
        QWidget* box = what == Missing::Artist ? static_cast<QWidget*>(txtFields[1]) : CboYear;
        box->setFocus();
    }
}
