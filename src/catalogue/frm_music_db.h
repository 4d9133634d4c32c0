#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include "store/db_connection.h"
#include "store/position_index.h"
#include "catalogue/follow_rename.h"
#include "catalogue/pick_box.h"

#include <array>

// How often the window looks for other workstations' changes.
inline constexpr int Others_Period_Ms = 250;
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class DataControl;
class FindBox;
class Recordset;
struct SongBoxes;

// The catalogue window: one song record of table Main at a time, its pick
// lists and the commands that add, update, delete, refresh and sort records.
class frmMusicDB : public QWidget {
    Q_OBJECT
public:
    // Shows the catalogue window. When none is open, a new one is built and
    // the catalogue loaded; closing the window destroys it.
    static frmMusicDB* Show_Window();
    // A rename changed these records (bookmarks) in the file: an open window
    // showing one of them shows it again as stored, keeping unsaved edits. A
    // new record not yet added that names the old file names the new one,
    // with the new marks' times.
    static void Records_Followed_Rename(const RenamedFile& rename, const QList<qint64>& bookmarks);

    ~frmMusicDB() override;

    std::array<QLabel*, 3> lblLabels{};
    std::array<QLineEdit*, 3> txtFields{};  // title, artist, comments
    PickBox* CboYear = nullptr;
    PickBox* CboArtistType = nullptr;  // the genre
    PickBox* CboRaceType = nullptr;
    PickBox* CboMFGOType = nullptr;
    PickBox* CboTempo = nullptr;
    PickBox* CboSongEnd = nullptr;
    PickBox* CboSongKey = nullptr;
    QPlainTextEdit* TxtPathFileName = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QPushButton* cmdUpdate = nullptr;
    QPushButton* cmdClose = nullptr;
    QPushButton* cmdDelete = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* TxtPlayTime = nullptr;
    QLineEdit* TxtDuration = nullptr;
    QLineEdit* TxtIntroTime = nullptr;
    QLineEdit* TxtOvlapTime = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* TxtDefGenre = nullptr;  // the default genre
    QPushButton* CmdSort = nullptr;
    PickBox* CboTop40 = nullptr;
    QLabel* Label10 = nullptr;
    PickBox* CboDayPart = nullptr;
    QLabel* Label11 = nullptr;
    DataControl* datPrimaryRS = nullptr;
    FindBox* findBox = nullptr;  // Ctrl+F: find by title

    QMenu* MnuSelect = nullptr;
    QAction* MnuSetDefaultGenre = nullptr;
    QMenu* mnuPick = nullptr;
    QAction* mnuSetSong = nullptr;
    QAction* mnuSetArtist = nullptr;
    QAction* mnuSetDate = nullptr;

    int fieldsNOTOK = 0;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmMusicDB();
    void Build_Controls();
    void Wire_Events();

    void Form_Load();
    void Form_Unload();
    void Fill_Lists();
    void chk_valid_fields();
    SongBoxes Read_Boxes() const;
    void Pending_Record_Follows(const RenamedFile& rename);

    void datPrimaryRS_Reposition();
    void datPrimaryRS_Validate(int action, bool& save);
    void datPrimaryRS_Error(int dataErr, int& response);

    void cmdAdd_Click();
    void cmdUpdate_Click();
    void cmdDelete_Click();
    void cmdRefresh_Click();
    void CmdSort_Click();
    void cmdClose_Click();

    void TxtPathFileName_MouseDown(int button);
    void TxtDefGenre_MouseDown(int button);
    void mnuSetSong_Click();
    void mnuSetArtist_Click();
    void mnuSetDate_Click();
    void MnuSetDefaultGenre_Click();
    void CboTop40_Click();

    void Find_Open();
    void Find_Start(const QString& text);
    void Find_Next(const QString& text);
    void Find_Slice(int search);
    void Find_Missing(Missing what);

    void Follow_Other_Changes();
    void Show_Caption();

    QString Picked_Path_Text() const;
    Recordset& Open_Recset();
    // After a failed open a command says so, rather than doing nothing.
    bool Said_Not_Open();
    QString Not_Open_Text() const;
    void Refresh_And_Move_Last();

    std::unique_ptr<Recordset> recset;
    QString cataloguePlace_;  // which catalogue is open, for the operator
    ChangeStamp captionStamp_;  // the catalogue as the caption's place was counted
    QElapsedTimer sinceCaption_;   // since others' changes were last followed
    qint64 captionCostMs_ = 0;     // what following them cost then
    // What the find box counts the records left without, once F2 asked;
    // the count follows the caption.
    std::optional<Missing> leftShown_;

    // The search for a title holding a text, read in slices between events.
    int search_ = 0;  // the search going on; a new one or a keystroke ends it
    QString searchText_;
    std::optional<RecordKey> searchStart_, searchAfter_;
    bool searchWrapped_ = false;
    bool searchByPieces_ = false;  // the index of title pieces answers for the text
};
