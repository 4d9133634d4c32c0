// The catalogue window's controls, placed in twips as the window was drawn,
// and the lists its drop-down boxes offer.
#include "catalogue/frm_music_db.h"

#include "forms/button_face.h"
#include "forms/clock.h"
#include "forms/data_control.h"
#include "forms/fitted_text.h"
#include "forms/slim_arrow_style.h"
#include "forms/twips.h"
#include "catalogue/find_box.h"
#include "catalogue/pick_box.h"
#include "catalogue/pick_lists.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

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

}  // namespace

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
