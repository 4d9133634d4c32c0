#include "tag_editor/editor_keys.h"

#include "player/player_widget.h"
#include "tag_editor/frm_first.h"
#include "tag_editor/song_shape_loader.h"

#include <QAbstractButton>
#include <QShortcut>

#include <algorithm>
#include <functional>

namespace {

QString Key_Name(const QKeySequence& key)
{
    return key.toString(QKeySequence::NativeText);
}

QShortcut* Bind(QWidget* where, const QList<QKeySequence>& keys, std::function<void()> action, bool repeats = false)
{
    auto* shortcut = new QShortcut(where);
    shortcut->setKeys(keys);
    shortcut->setAutoRepeat(repeats);
    QObject::connect(shortcut, &QShortcut::activated, where, std::move(action));
    return shortcut;
}

// The strip's own buttons, so a key does just what a click there does.
QAbstractButton* Strip_Button(FrmFirst& window, const char* name)
{
    return window.PlayerStrip->findChild<QAbstractButton*>(QString::fromLatin1(name));
}

void Step(FrmFirst& window, double seconds)
{
    MediaPlayer& player = window.Player;
    const double length = player.Duration();
    if (player.OpenState() != MediaPlayer::Open_ || !(length > 0))
        return;
    player.Seek(std::clamp(player.CurrentPosition() + seconds, 0.0, length));
}

void To_Suggested_End(FrmFirst& window)
{
    const SongEnding ending = window.SongShape->Ending();
    if (ending.kind != EndingKind::None && window.Player.OpenState() == MediaPlayer::Open_)
        window.Player.Seek(ending.begins);
}

void Load_Selected(FrmFirst& window)
{
    if (!window.File1->fileName().isEmpty())
        window.File1_dBLClick();
}

// Selects the file `by` rows on and loads it. While a song plays nothing is
// loaded, and the selection stays on the song that plays.
void Load_Neighbour(FrmFirst& window, int by)
{
    if (window.Player.PlayState() == MediaPlayer::Playing) {
        Load_Selected(window);
        return;
    }
    FileList* list = window.File1;
    const int count = list->model()->rowCount();
    const QModelIndex current = list->currentIndex();
    const int row = current.isValid() ? current.row() + by : (by > 0 ? 0 : count - 1);
    if (row < 0 || row >= count)
        return;
    list->setCurrentIndex(list->model()->index(row, 0));
    Load_Selected(window);
}

void Bind_Keys(FrmFirst& window)
{
    QAbstractButton* play = Strip_Button(window, "Play");
    QAbstractButton* pause = Strip_Button(window, "Pause");
    QAbstractButton* stop = Strip_Button(window, "Stop");
    Bind(&window, {Editor_Key::Play_Pause}, [&window, play, pause] {
        (window.Player.PlayState() == MediaPlayer::Playing ? pause : play)->click();
    });
    Bind(&window, {Editor_Key::Stop}, [stop] { stop->click(); });
    Bind(&window, {Editor_Key::Intro}, [&window] { window.CmdSetIntroTime->click(); });
    Bind(&window, {Editor_Key::End}, [&window] { window.CmdSetEndTime->click(); });
    Bind(&window, {Editor_Key::Take_Suggested_End}, [&window] { window.Take_Suggested_End(); });
    Bind(&window, {Editor_Key::To_Suggested_End}, [&window] { To_Suggested_End(window); });
    Bind(&window, {Editor_Key::Back}, [&window] { Step(window, -Short_Step); }, true);
    Bind(&window, {Editor_Key::Ahead}, [&window] { Step(window, Short_Step); }, true);
    Bind(&window, {Editor_Key::Far_Back, Editor_Key::Far_Back_Too}, [&window] { Step(window, -Long_Step); }, true);
    Bind(&window, {Editor_Key::Far_Ahead, Editor_Key::Far_Ahead_Too}, [&window] { Step(window, Long_Step); }, true);
    Bind(&window, {Editor_Key::Previous_File}, [&window] { Load_Neighbour(window, -1); });
    Bind(&window, {Editor_Key::Next_File}, [&window] { Load_Neighbour(window, 1); });
    // In the file list only: typed in a mark box, Return would load the song
    // again and drop the mark typed there.
    QShortcut* load = Bind(window.File1, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
                           [&window] { Load_Selected(window); });
    load->setContext(Qt::WidgetShortcut);

    play->setToolTip(QObject::tr("Play (%1)").arg(Key_Name(Editor_Key::Play_Pause)));
    pause->setToolTip(QObject::tr("Pause (%1)").arg(Key_Name(Editor_Key::Play_Pause)));
    stop->setToolTip(QObject::tr("Stop (%1)").arg(Key_Name(Editor_Key::Stop)));
    window.CmdSetIntroTime->setToolTip(
        QObject::tr("Intro mark at the elapsed time (%1)").arg(Key_Name(Editor_Key::Intro)));
    window.CmdSetEndTime->setToolTip(QObject::tr("End mark at the remaining time (%1); at the suggested end (%2)")
                                         .arg(Key_Name(Editor_Key::End), Key_Name(Editor_Key::Take_Suggested_End)));
}

// From the file list to the song's title and the player, the marks, the
// catalogue, and round through the drive and folder back to the files. The
// clocks are read, not typed in: Tab passes them by.
void Set_Tab_Order(FrmFirst& window)
{
    window.TxtSongTitle->setTabChangesFocus(true);
    window.TxtCUpTime->setFocusPolicy(Qt::ClickFocus);
    window.TxtCDnTime->setFocusPolicy(Qt::ClickFocus);
    const QList<QWidget*> order = {window.File1,
                                   window.TxtSongTitle,
                                   Strip_Button(window, "Play"),
                                   Strip_Button(window, "Pause"),
                                   Strip_Button(window, "Stop"),
                                   &window.PlayerStrip->Waveform(),
                                   window.CmdSetIntroTime,
                                   window.TxtIntroSet,
                                   window.CmdSetEndTime,
                                   window.TxtEndSet,
                                   window.CmdXferData,
                                   window.CmdView,
                                   window.Drive1,
                                   window.Dir1,
                                   window.File1};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // The operator starts at the files, where Return loads one.
    window.File1->setFocus();
}

}  // namespace

void Wire_Editor_Keys(FrmFirst& window)
{
    Bind_Keys(window);
    Set_Tab_Order(window);
}
