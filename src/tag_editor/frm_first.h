#pragma once

#include "common/away_work.h"
#include "player/media_player.h"
#include "store/server_wait.h"
#include "tag_editor/drive_list.h"
#include "tag_editor/file_list.h"
#include "tag_editor/folder_list.h"
#include "tag_editor/marked_name.h"
#include "tag_editor/song_tags.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <memory>
#include <optional>

class PlayerWidget;
class frmMusicDB;
class SongDecoder;
class SongShapeLoader;
class SummaryCache;

// The tag editor window, "Media Tag Editor": browse, load, play, mark, rename.
class FrmFirst : public QWidget {
    Q_OBJECT
public:
    explicit FrmFirst(MediaPlayer& player, QWidget* parent = nullptr);
    ~FrmFirst() override;

    // Controls, in the window's own order.
    QPushButton* CmdView;
    QPushButton* CmdXferData;
    QTextEdit* TxtSongTitle;
    QLineEdit* TxtEndSet;
    QLineEdit* TxtCDnTime;
    QPushButton* CmdSetEndTime;
    QLineEdit* TxtCUpTime;
    DriveList* Drive1;
    FolderList* Dir1;
    FileList* File1;
    QTimer* Timer1;
    QLineEdit* TxtIntroSet;
    QPushButton* CmdSetIntroTime;
    PlayerWidget* PlayerStrip;
    QLabel* Label11;
    QLabel* Label10;
    QLabel* Label9;
    QLabel* Label8;
    QLabel* Label7;
    QLabel* Label5;
    QLabel* Label4;
    QLabel* Label3;
    QLabel* Label1[1];
    QLabel* Label2;

    MediaPlayer& Player;
    // The loaded song's shape on the player strip, and how it ends.
    SongShapeLoader* SongShape;

    // The editing state.
    short SetIntro = 0;
    short SetTilde = 0;
    short ChangeFileName = 0;
    QString SongPath;
    QString SongNameOnly;
    QString Introstr;
    QString Tildestr;
    QString FileExten;
    QString temp1;
    QString TmpFile;
    QString FreezeTitle;
    double Tin = 0;
    double Tout = 0;
    double t = 0;
    double T1 = 0;
    static constexpr double Ovlaptime0 = 0;  // never assigned: clocks run once past 0
    std::optional<double> SongDuration;
    std::optional<double> SongDuration1;
    // The title was taken from the box since the file was loaded, so a name
    // outside the layout may be replaced by it.
    bool TitleTyped = false;
    // The operator changed the title box since the program last wrote it; until
    // then the box holds `SongNameOnly` (as the box shows it, spaces altered).
    bool TitleEdited = false;
    // The marks a refused rename carried, 1 each: INTRO or END pressed before
    // the song plays again tries the rename once more with them, instead of
    // taking the clocks frozen since the stop.
    short HeldIntro = 0;
    short HeldTilde = 0;
    // The clocks have run on the loaded song: until then they still show the
    // previous song's time, and INTRO or END take nothing.
    bool ClocksOfLoadedSong = false;
    // Where the last rename put the song, for a transfer while the player
    // holds the placeholder.
    QString RenamedSong;

    void Form_Load();
    void Drive1_Change();
    void Dir1_Change();
    void File1_dBLClick();
    void Timer1_Timer();
    void display_remaining_time();
    void Player_ReadyStateChange(int readyState);
    void CmdSetIntroTime_Click();
    void CmdSetEndTime_Click();
    // END as it would have been pressed at the suggested end: the mark is
    // exactly the suggestion, however long the operator listened from there.
    void Take_Suggested_End();
    void TxtSongTitle_GotFocus();
    void Rename_File();
    void CmdView_Click();
    void CmdXferData_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build_Controls();
    void Wire_Events();
    MarkedName Editing_Name() const;
    void Show_Rename_Result(const QString& failure);
    bool Retry_Held_Marks();
    bool Clocks_Give_A_Mark();
    void Keep_Playing_Song_Highlighted();
    void Wire_Song_Shape();
    void Show_Marks_On_Waveform();
    void Read_Clocks();
    void Keep_Clocks_Going();
    void Tell_Of_A_Held_Load();
    static void Fill_From_Tags(frmMusicDB& catalogue, const SongTags& tags);

    std::unique_ptr<SongDecoder> shapeDecoder_;
    std::unique_ptr<SummaryCache> shapeCache_;
    std::optional<WhileServerWaits> clocksWhileServerWaits_;
    AwayWork<SongTags> tagRead_{this};
    QElapsedTimer loadWaited_;
    QString waitedFile_;
};
