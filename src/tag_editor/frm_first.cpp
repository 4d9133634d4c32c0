#include "tag_editor/frm_first.h"

#include "forms/button_face.h"
#include "forms/clock.h"
#include "forms/data_control.h"
#include "store/db_error.h"
#include "common/file_rename.h"
#include "forms/fitted_text.h"
#include "player/gst_song_decoder.h"
#include "store/recordset.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/follow_rename.h"
#include "catalogue/frm_music_db.h"
#include "catalogue/pick_lists.h"
#include "player/player_widget.h"
#include "forms/twips.h"
#include "common/numeric_text.h"
#include "common/clock_text.h"
#include "tag_editor/editor_keys.h"
#include "tag_editor/folder_add_window.h"
#include "tag_editor/rename_follow.h"
#include "tag_editor/rename_rules.h"
#include "tag_editor/song_shape_loader.h"
#include "tag_editor/song_tags.h"
#include "tag_editor/transfer.h"

#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardPaths>

namespace {

constexpr auto Placeholder = "exp.wav";

// A song's tags are read in milliseconds; the window answers within 100 ms.
constexpr auto Tag_Read_Wait = std::chrono::milliseconds(80);

// A load takes milliseconds; one this long waits on a share.
constexpr qint64 Held_Load_Seconds = 2;

// Some 2,700 four-minute songs' shapes.
constexpr qint64 Song_Shape_Cache_Bytes = 128LL * 1024 * 1024;

QFont Font(const char* family, double points, bool bold = false, bool italic = false)
{
    // "Arial" and "Times New Roman" find their metric-compatible Liberation
    // faces; the two bitmap fonts have none here, and Arial's widths fit.
    const QString name = QString::fromLatin1(family);
    const bool bitmap = name == u"MS Sans Serif" || name == u"System";
    QFont font{bitmap ? QStringLiteral("Liberation Sans") : name};
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QColor Rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}

void Colour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

QLineEdit* Box(QWidget* parent, Qt::Alignment alignment, const QColor& back, const QColor& text)
{
    auto* box = new QLineEdit(parent);
    box->setFrame(false);
    box->setAlignment(alignment | Qt::AlignVCenter);
    Colour(box, QPalette::Base, back);
    Colour(box, QPalette::Text, text);
    box->setFont(Font("Arial", 14.25, true));
    Keep_Text_Whole(box);
    return box;
}

QPushButton* Button(QWidget* parent, const QString& caption, const QFont& font)
{
    auto* button = new QPushButton(caption, parent);
    button->setFont(font);
    return button;
}

QFont Result_Font()
{
    return Font("Times New Roman", 20.25, true);
}

QLabel* Label(QWidget* parent, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLabel* Opaque_Label(QWidget* parent, const QColor& back)
{
    QLabel* label = Label(parent, {});
    label->setAutoFillBackground(true);
    Colour(label, QPalette::Window, back);
    return label;
}

}  // namespace

FrmFirst::FrmFirst(MediaPlayer& player, QWidget* parent) : QWidget(parent), Player(player)
{
    Build_Controls();
    Wire_Events();
    Wire_Editor_Keys(*this);
    Form_Load();
    Timer1->start();
    clocksWhileServerWaits_.emplace([this] { Keep_Clocks_Going(); });
}

void FrmFirst::Build_Controls()
{
    setWindowTitle(QStringLiteral("Media Tag Editor"));
    setAutoFillBackground(true);
    Colour(this, QPalette::Window, Rgb(192, 192, 255));
    setFont(Font("Times New Roman", 8.25));
    setFixedSize(Twips_To_Pixels(6735), Twips_To_Pixels(5220));

    // Labels first and then lowered, so they lie beneath the windowed controls.
    Label2 = Opaque_Label(this, Rgb(0, 192, 192));
    Place(Label2, 0, 0, 6135, 495);
    Label1[0] = Label(this, QStringLiteral("Hi"));
    Label1[0]->setFont(Font("Arial", 14.25, false, true));
    Place(Label1[0], 240, 0, 2775, 375);
    Label3 = Label(this, QStringLiteral("DONE!"));
    Label3->setFont(Result_Font());
    Colour(Label3, QPalette::WindowText, Rgb(192, 0, 0));
    Place(Label3, 4800, 2040, 1575, 495);
    const QColor face = palette().color(QPalette::Button);
    Label4 = Opaque_Label(this, face);
    Place(Label4, 0, 2280, 495, 255);
    Label5 = Opaque_Label(this, face);
    Place(Label5, 0, 2640, 495, 255);
    Label7 = Opaque_Label(this, face);
    Place(Label7, 0, 3000, 495, 255);
    Label8 = Label(this, QStringLiteral("Ready state"));
    Place(Label8, 720, 2280, 855, 255);
    Label9 = Label(this, QStringLiteral("Open State"));
    Place(Label9, 720, 2640, 855, 255);
    Label10 = Label(this, QStringLiteral("Play State"));
    Place(Label10, 720, 3000, 855, 255);
    Label11 = Label(this, {});
    Label11->setFont(Font("Arial", 12, true));
    Place(Label11, 4920, 2400, 1215, 255);
    for (QLabel* label : {Label11, Label10, Label9, Label8, Label7, Label5, Label4, Label3, Label1[0], Label2})
        label->lower();

    const QFont arial = Font("Arial", 8.25);
    CmdView = Button(this, QStringLiteral("OPEN"), arial);
    Place(CmdView, 6000, 2760, 615, 495);
    CmdXferData = Button(this, QStringLiteral("Transfer Info"), arial);
    Paint_Face(CmdXferData, Rgb(255, 255, 128));
    Place(CmdXferData, 4800, 2760, 975, 495);

    TxtSongTitle = new QTextEdit(this);
    TxtSongTitle->setAcceptRichText(false);
    TxtSongTitle->setFont(Font("MS Sans Serif", 9.75, true));
    TxtSongTitle->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    Colour(TxtSongTitle, QPalette::Base, Rgb(192, 255, 255));
    Place(TxtSongTitle, 0, 360, 6135, 615);

    TxtEndSet = Box(this, Qt::AlignLeft, Rgb(192, 255, 255), Rgb(0, 192, 0));
    Place(TxtEndSet, 5400, 1560, 735, 495);
    TxtCDnTime = Box(this, Qt::AlignHCenter, Rgb(0, 192, 192), Qt::black);
    Place(TxtCDnTime, 4560, 0, 1335, 375);
    CmdSetEndTime = Button(this, QStringLiteral("END"), Font("System", 9.75, true));
    Paint_Face(CmdSetEndTime, Rgb(192, 255, 192));
    Place(CmdSetEndTime, 4560, 1560, 735, 495);
    TxtCUpTime = Box(this, Qt::AlignHCenter, Rgb(0, 192, 192), Qt::black);
    Place(TxtCUpTime, 3240, 0, 1095, 375);

    Drive1 = new DriveList(this);
    Drive1->setFont(Font("MS Sans Serif", 9.75, true));
    Place(Drive1, 2520, 1680, 1335, 360);
    Dir1 = new FolderList(this);
    Dir1->setFont(Font("MS Sans Serif", 9.75));
    Place(Dir1, 1920, 2160, 2655, 1170);
    File1 = new FileList(this);
    File1->setFont(Font("MS Sans Serif", 8.25));
    Colour(File1, QPalette::Base, Rgb(255, 224, 192));
    Place(File1, 120, 3360, 6495, 1785);
    // Lists start on the program's current folder.
    Dir1->setPath(QDir::currentPath());
    File1->setPath(Dir1->path());
    Drive1->showDriveOf(Dir1->path());

    Timer1 = new QTimer(this);
    Timer1->setInterval(50);

    TxtIntroSet = Box(this, Qt::AlignHCenter, Rgb(192, 255, 255), Rgb(255, 128, 255));
    Place(TxtIntroSet, 840, 1680, 735, 495);
    CmdSetIntroTime = Button(this, QStringLiteral("INTRO"), Font("MS Sans Serif", 8.25, true));
    Paint_Face(CmdSetIntroTime, Rgb(255, 192, 255));
    Place(CmdSetIntroTime, 0, 1680, 735, 495);

    PlayerStrip = new PlayerWidget(Player, this);
    PlayerStrip->setPlaceholder(QString::fromLatin1(Placeholder));
    Place(PlayerStrip, 120, 960, 6135, 615);
}

void FrmFirst::Wire_Events()
{
    connect(Drive1, &DriveList::driveChanged, this, &FrmFirst::Drive1_Change);
    connect(Dir1, &FolderList::pathChanged, this, &FrmFirst::Dir1_Change);
    connect(Dir1, &FolderList::addToCatalogue, this,
            [this](const QString& folder, bool withSubfolders) { FolderAddWindow::Run(this, folder, withSubfolders); });
    connect(File1, &FileList::doubleClicked, this, &FrmFirst::File1_dBLClick);
    connect(Timer1, &QTimer::timeout, this, &FrmFirst::Timer1_Timer);
    connect(&Player, &MediaPlayer::ReadyStateChange, this, &FrmFirst::Player_ReadyStateChange);
    connect(CmdSetIntroTime, &QPushButton::clicked, this, &FrmFirst::CmdSetIntroTime_Click);
    connect(CmdSetEndTime, &QPushButton::clicked, this, &FrmFirst::CmdSetEndTime_Click);
    TxtSongTitle->installEventFilter(this);
    connect(TxtSongTitle, &QTextEdit::textChanged, this, [this] { TitleEdited = true; });
    connect(CmdXferData, &QPushButton::clicked, this, &FrmFirst::CmdXferData_Click);
    connect(CmdView, &QPushButton::clicked, this, &FrmFirst::CmdView_Click);
    Wire_Song_Shape();
}

void FrmFirst::Wire_Song_Shape()
{
    shapeDecoder_ = std::make_unique<GstSongDecoder>();
    shapeCache_ = std::make_unique<SummaryCache>(
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/song-shapes"),
        Song_Shape_Cache_Bytes);
    SongShape = new SongShapeLoader(*shapeDecoder_, *shapeCache_, this);
    WaveformBar& waveform = PlayerStrip->Waveform();
    connect(SongShape, &SongShapeLoader::Cleared, &waveform, [&waveform] {
        waveform.Clear_Shape();
        waveform.Set_Suggestion(std::nullopt);
    });
    connect(SongShape, &SongShapeLoader::Grown, &waveform, &WaveformBar::Add_Shape);
    connect(SongShape, &SongShapeLoader::Failed, &waveform, [&waveform](const QString& why) { waveform.Clear_Shape(why); });
    connect(SongShape, &SongShapeLoader::Done, &waveform, [&waveform](const SongEnding& ending) {
        waveform.Set_Suggestion(ending.kind == EndingKind::None ? std::nullopt : std::optional(ending.begins),
                                Ending_Doubt(ending));
    });
    connect(&waveform, &WaveformBar::Suggestion_Taken, this, &FrmFirst::Take_Suggested_End);
    connect(TxtIntroSet, &QLineEdit::textChanged, this, &FrmFirst::Show_Marks_On_Waveform);
    connect(TxtEndSet, &QLineEdit::textChanged, this, &FrmFirst::Show_Marks_On_Waveform);
    connect(&Player, &MediaPlayer::ReadyStateChange, this, &FrmFirst::Show_Marks_On_Waveform);
}

// The loader goes first: it waits for its own thread, and both the decoder
// and the cache it uses are members that go before the window's children.
FrmFirst::~FrmFirst()
{
    delete SongShape;
}

// The intro mark at its elapsed time, the end mark that long before the end.
void FrmFirst::Show_Marks_On_Waveform()
{
    const double length = Player.Duration();
    const QString intro = TxtIntroSet->text().trimmed();
    const QString end = TxtEndSet->text().trimmed();
    PlayerStrip->Waveform().Set_Marks(
        intro.isEmpty() ? std::nullopt : std::optional(Time_Value(intro)),
        end.isEmpty() || !(length > 0) ? std::nullopt : std::optional(length - Time_Value(end)));
}

void FrmFirst::closeEvent(QCloseEvent* event)
{
    // The window's timer ends with it, and nothing plays on without controls.
    Timer1->stop();
    Player.Stop();
    QWidget::closeEvent(event);
}

bool FrmFirst::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TxtSongTitle && event->type() == QEvent::FocusIn)
        TxtSongTitle_GotFocus();
    return QWidget::eventFilter(watched, event);
}

void FrmFirst::Form_Load()
{
    Label3->hide();
}

void FrmFirst::Drive1_Change()
{
    // An unreadable volume leaves both lists on what they showed.
    if (!Dir1->setPath(Drive1->drive()))
        return;
    File1->setPath(Drive1->drive());
}

void FrmFirst::Dir1_Change()
{
    File1->setPath(Dir1->path());
    // The folder list reaches above a volume's root ("/" holds them all): the
    // drive list follows, so that picking the drive shown is never a dead end.
    Drive1->showDriveOf(Dir1->path());
}

void FrmFirst::File1_dBLClick()
{
    // Loading now would put the stored marks and title over those taken
    // during this playback; a paused song's marks wait for its stop.
    const bool marksWait = SetIntro == 1 || SetTilde == 1;
    if (Player.PlayState() == MediaPlayer::Playing || marksWait) {
        PlayerStrip->Tell(marksWait ? QStringLiteral("Nothing loaded while this song's marks wait: stop it first.")
                                    : QStringLiteral("Nothing loaded while a song plays: stop it first."));
        Keep_Playing_Song_Highlighted();
        return;
    }
    Label3->hide();
    SongDuration1 = 0;
    const QString folder = File1->path();
    Player.Open(folder + (folder.endsWith(u'/') ? QString() : QStringLiteral("/")) + File1->fileName());
    temp1 = Player.FileName();
    MarkedName name = Editing_Name();
    Read_Song_Name(temp1, name);
    SongPath = name.folder;
    SongNameOnly = name.title;
    Introstr = name.intro;
    Tildestr = name.end;
    FileExten = name.extension;
    TitleTyped = false;
    HeldIntro = HeldTilde = 0;
    ClocksOfLoadedSong = false;
    RenamedSong.clear();
    SongShape->Load(temp1);
    TxtSongTitle->setPlainText(SongNameOnly);
    TitleEdited = false;
    TxtIntroSet->setText(Introstr);
    TxtEndSet->setText(Tildestr);
}

void FrmFirst::Keep_Playing_Song_Highlighted()
{
    const QString song = Player.FileName();
    const qsizetype separator = Last_Separator(song);
    const bool listed = separator >= 0 && QDir::cleanPath(song.left(separator + 1)) == File1->path();
    File1->select(listed ? song.mid(separator + 1) : QString());
}

void FrmFirst::Timer1_Timer()
{
    Read_Clocks();
    if (Player.PlayState() == MediaPlayer::Stopped && (SetIntro == 1 || SetTilde == 1)) {
        SongDuration1 = Player.Duration();
        Rename_File();
    }
    Tell_Of_A_Held_Load();
    Label4->setText(QString::number(Player.ReadyState()));
    Label5->setText(QString::number(Player.OpenState()));
    Label7->setText(QString::number(Player.PlayState()));
    Show_Number(Label11, Number_Text(Player.Duration()));
}

// A share that stops answering holds the load, never the window: the strip
// says what the program waits for.
void FrmFirst::Tell_Of_A_Held_Load()
{
    if (Player.OpenState() != MediaPlayer::Opening) {
        loadWaited_.invalidate();
        return;
    }
    if (!loadWaited_.isValid() || waitedFile_ != Player.FileName()) {
        waitedFile_ = Player.FileName();
        loadWaited_.start();
    }
    const qint64 seconds = loadWaited_.elapsed() / 1000;
    if (seconds >= Held_Load_Seconds)
        PlayerStrip->Tell(QStringLiteral("Waiting for the share: %1 has not answered for %2 s")
                              .arg(QFileInfo(waitedFile_).fileName())
                              .arg(seconds));
}

void FrmFirst::Read_Clocks()
{
    Tin = Player.CurrentPosition();
    Tout = Player.Duration() - Player.CurrentPosition();
    if (Player.PlayState() == MediaPlayer::Playing)
        display_remaining_time();
}

// While the catalogue waits on its server no event is handled, this
// window's timer neither: the clocks alone go on, read and drawn at once.
// The rest of a tick waits for the next one.
void FrmFirst::Keep_Clocks_Going()
{
    if (!Timer1->isActive())
        return;
    Read_Clocks();
    TxtCUpTime->repaint();
    TxtCDnTime->repaint();
}

void FrmFirst::display_remaining_time()
{
    if (Player.PlayState() != MediaPlayer::Playing || !(Tin > Ovlaptime0))
        return;
    HeldIntro = HeldTilde = 0;  // the clocks run again: a press takes them
    ClocksOfLoadedSong = true;
    t = Tin;
    TxtCUpTime->setText(Clock_Text(t));
    T1 = Tout;
    TxtCDnTime->setText(Clock_Text(T1));
}

void FrmFirst::Player_ReadyStateChange(int)
{
    const int playState = Player.PlayState();
    const int openState = Player.OpenState();
    if (playState == MediaPlayer::Stopped && openState == MediaPlayer::Open_)
        SongDuration = Player.Duration();
}

void FrmFirst::CmdSetIntroTime_Click()
{
    if (Retry_Held_Marks() || !Clocks_Give_A_Mark())
        return;
    TxtIntroSet->setText(TxtCUpTime->text());
    SetIntro = 1;
}

void FrmFirst::CmdSetEndTime_Click()
{
    if (Retry_Held_Marks() || !Clocks_Give_A_Mark())
        return;
    TxtEndSet->setText(TxtCDnTime->text());
    SetTilde = 1;
}

bool FrmFirst::Retry_Held_Marks()
{
    if (HeldIntro == 0 && HeldTilde == 0)
        return false;
    SetIntro = HeldIntro;
    SetTilde = HeldTilde;
    HeldIntro = HeldTilde = 0;
    return true;
}

bool FrmFirst::Clocks_Give_A_Mark()
{
    if (ClocksOfLoadedSong)
        return true;
    PlayerStrip->Tell(QStringLiteral("No mark taken: the clocks have not run on this song yet. Play it first."));
    return false;
}

void FrmFirst::Take_Suggested_End()
{
    const SongEnding ending = SongShape->Ending();
    const double length = Player.Duration();
    if (ending.kind == EndingKind::None || !(length > 0))
        return;
    TxtEndSet->setText(Clock_Text(length - ending.begins));
    SetTilde = 1;
}

void FrmFirst::TxtSongTitle_GotFocus()
{
    ChangeFileName = 1;
}

MarkedName FrmFirst::Editing_Name() const
{
    return {SongPath, SongNameOnly, Introstr, Tildestr, FileExten};
}

void FrmFirst::Rename_File()
{
    if (SetIntro == 0 && SetTilde == 0)
        return;
    TmpFile = Player.FileName();
    if (SetIntro == 1)
        Introstr = Mark_For_Name(TxtIntroSet->text());
    // An unedited box holds the stored title already; taking it would count a
    // title read from the name as typed. An edited one is taken however the
    // operator reached it: keys load songs without moving the focus.
    if (TitleEdited) {
        SongNameOnly = TxtSongTitle->toPlainText();
        TitleTyped = true;
    }
    ChangeFileName = 0;
    if (SetTilde == 1)
        Tildestr = End_Mark_For_Name(TxtEndSet->text());
    FreezeTitle = Compose_Marked_Name(Editing_Name());
    if (Player.PlayState() != MediaPlayer::Stopped)
        return;

    // A refused rename keeps the song in the player, so INTRO or END can retry.
    QString failure = Rename_Refusal(TmpFile, Editing_Name(), TitleTyped);
    QString catalogueFailure;
    if (failure.isEmpty()) {
        Player.Open(QString::fromLatin1(Placeholder));
        const int error = Rename_No_Replace(TmpFile, FreezeTitle);
        if (error == 0) {
            // The catalogue's records of the song follow; the rename stands
            // whatever happens there.
            const RenamedFile renamed = Renamed_File(TmpFile, FreezeTitle, SongDuration1);
            const FollowResult follow = Follow_Rename(Catalogue_Name(), renamed);
            frmMusicDB::Records_Followed_Rename(renamed, follow.followed);
            catalogueFailure = follow.failure;
            RenamedSong = FreezeTitle;
            TitleTyped = false;
            ClocksOfLoadedSong = false;  // the player holds the placeholder now
            // A clock text of a minute or more, or a long end mark, went into
            // the name in another form: show what the name now holds.
            TxtIntroSet->setText(Introstr);
            TxtEndSet->setText(Tildestr);
        } else {
            failure = Rename_Failure_Text(error, FreezeTitle);
            Player.Open(TmpFile);
        }
    }
    // A refused rename keeps its marks for the next press of INTRO or END.
    HeldIntro = failure.isEmpty() ? 0 : SetIntro;
    HeldTilde = failure.isEmpty() ? 0 : SetTilde;
    SetIntro = 0;
    SetTilde = 0;
    Show_Rename_Result(failure);
    if (!catalogueFailure.isEmpty())
        Label3->setToolTip(catalogueFailure);  // "DONE!", but the catalogue names the old file
    File1->Refresh();
    if (failure.isEmpty())
        File1->select(FreezeTitle.mid(Last_Separator(FreezeTitle) + 1));
}

void FrmFirst::Show_Rename_Result(const QString& failure)
{
    Show_Whole(Label3, failure.isEmpty() ? QStringLiteral("DONE!") : QStringLiteral("FAILED!"),
               Result_Font());
    Label3->setToolTip(failure);
    Label3->show();
}

void FrmFirst::CmdView_Click()
{
    frmMusicDB::Show_Window()->repaint();
}

void FrmFirst::Fill_From_Tags(frmMusicDB& catalogue, const SongTags& tags)
{
    if (!tags.artist.isEmpty())
        catalogue.txtFields[1]->setText(tags.artist);
    if (!tags.year.isEmpty())
        catalogue.CboYear->setEditText(tags.year);
}

void FrmFirst::CmdXferData_Click()
{
    frmMusicDB* catalogue = frmMusicDB::Show_Window();
    if (SongDuration1.value_or(0) > 0) {
        SongDuration = SongDuration1;
        SongDuration1 = 0;
    }
    try {
        catalogue->datPrimaryRS->Recordset().AddNew();
    } catch (const DbError&) {
        return;  // no catalogue open: the window has said why
    }
    // While the player holds the placeholder, the song is the file just renamed.
    QString songFile = Player.FileName();
    if (songFile == QLatin1String(Placeholder) && !RenamedSong.isEmpty())
        songFile = RenamedSong;
    const TransferValues values =
        Transfer_Values(TxtIntroSet->text(), TxtEndSet->text(), SongDuration, songFile);
    catalogue->TxtIntroTime->setText(values.introTime);
    catalogue->TxtOvlapTime->setText(values.ovlapTime);
    catalogue->TxtDuration->setText(values.duration);
    catalogue->TxtPlayTime->setText(values.playTime);
    catalogue->TxtPathFileName->setPlainText(values.pathFileName);
    if (values.title)
        catalogue->txtFields[0]->setText(*values.title);
    // A share that stops answering holds the tags' read, never the window:
    // tags that come late go only into the record still being transferred,
    // into boxes the operator has not touched since.
    const QString artistLeft = catalogue->txtFields[1]->text();
    const QString yearLeft = catalogue->CboYear->currentText();
    const std::optional<SongTags> tags = tagRead_.Start(
        [songFile, year = Year_Of(Today())] { return Read_Song_Tags(songFile, year); }, Tag_Read_Wait,
        [catalogue = QPointer<frmMusicDB>(catalogue), songFile, artistLeft, yearLeft](const SongTags& late) {
            if (catalogue && catalogue->datPrimaryRS->Recordset().AddNewPending()
                && catalogue->TxtPathFileName->toPlainText() == songFile
                && catalogue->txtFields[1]->text() == artistLeft && catalogue->CboYear->currentText() == yearLeft)
                Fill_From_Tags(*catalogue, late);
        });
    if (tags)
        Fill_From_Tags(*catalogue, *tags);
    const QString songEnd = Song_End_Text(SongShape->Ending().kind);
    if (!songEnd.isEmpty())
        catalogue->CboSongEnd->setCurrentText(songEnd);
}
