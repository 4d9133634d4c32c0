// A random operator at the real keyboard and mouse, through the X server: it
// loads songs every way there is, plays, seeks, pauses, takes marks and the
// suggestion, types and corrects the title and the marks with the focus moved
// or left, and stops; it opens the catalogue, transfers the song, types,
// turns and keys the drop-downs, and stores with Update, Add and the moves.
// After every rename it checks that the name on disk holds exactly what the
// boxes showed the operator, or that nothing changed and "FAILED!" shows;
// that no song's sound was touched; and that a mark came only from a clock
// the loaded song ran. After every store, that the record holds what the
// catalogue's boxes showed and no other record changed. The seed is printed
// with a failure: BRINDLE_RANDOM_SEED=N runs the same operator again.
#include "player/gst_media_player.h"
#include "player/player_widget.h"
#include "player/waveform_bar.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/frm_music_db.h"
#include "forms/data_control.h"
#include "forms/message_box.h"
#include "store/recordset.h"
#include "common/numeric_text.h"
#include "common/clock_text.h"
#include "tag_editor/frm_first.h"
#include "tag_editor/marked_name.h"
#include "tag_editor/rename_rules.h"
#include "tag_editor/song_shape_loader.h"

#include "support/audio_fixtures.h"
#include "support/catalogue_fixture.h"
#include "support/test_folder.h"
#include "support/test_scale.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <deque>
#include <functional>

namespace {

constexpr int Settle_Ms = 30000;  // a pipeline can be slow to start on a busy machine

// The run's length grows steeply with the test scale: a minute at the quick
// suite's quarter, some 18,000 actions in 25 minutes at full size.
double Run_Seconds()
{
    return 1500 * std::pow(Test_Scale() / 100.0, 2.32);
}

// Polls between events rather than in QTest's 10 ms steps: an action is
// waited for several times, and tens of thousands of them make the run.
bool Wait(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > Settle_Ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
    }
    return true;
}

// Counts a key that no control uses, sent after each action: the server
// delivers input in order, so once it arrives every event before it has been
// handled.
class Barrier : public QObject {
public:
    int seen = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F12)
            return false;
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
            ++seen;
        return true;
    }
};

// One xdotool for the whole run, reading its commands line by line: each
// start of the tool costs a fifth of a second, more than an action.
class XdotoolSession {
public:
    XdotoolSession()
    {
        tool_.setProcessChannelMode(QProcess::ForwardedChannels);
        tool_.start("xdotool", {"-"});
        tool_.waitForStarted(Settle_Ms);
    }
    ~XdotoolSession()
    {
        tool_.closeWriteChannel();
        if (!tool_.waitForFinished(Settle_Ms))
            tool_.kill();
    }

    bool Send(const QStringList& chain)
    {
        if (tool_.state() != QProcess::Running)
            return false;
        tool_.write(chain.join(u' ').toUtf8() + '\n');
        return tool_.waitForBytesWritten(Settle_Ms);
    }

private:
    QProcess tool_;
};

QByteArray Hash_Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A mark as the boxes show it and as a name holds it, compared by value; an
// end mark of 100 s or more goes into a name as whole seconds.
bool Same_Mark(const QString& shown, const QString& named, bool isEnd, double within = 1e-6)
{
    if (shown.trimmed().isEmpty() || named.isEmpty())
        return shown.trimmed().isEmpty() && named.isEmpty();
    double want = Time_Value(shown);
    if (isEnd && want >= 100)
        want = std::round(want);
    return std::abs(want - Numeric_Value(named)) < within;
}

// The suggestion is taken against the song's length, which the player may
// still refine between the look and the key (an MP3's estimate).
constexpr double Length_Refined = 0.35;

struct SongName {
    QString title, intro, end;
};

SongName Name_Parts(const QString& fileName)
{
    MarkedName name;
    Read_Song_Name(fileName, name);
    return {name.title, name.intro, name.end};
}

// The catalogue's boxes and the fields they show.
struct BoundBox {
    const char* field;
    std::function<QString(frmMusicDB&)> text;
};

const QList<BoundBox>& Bound_Boxes()
{
    static const QList<BoundBox> boxes = {
        {"Title", [](frmMusicDB& w) { return w.txtFields[0]->text(); }},
        {"Artist", [](frmMusicDB& w) { return w.txtFields[1]->text(); }},
        {"Comments", [](frmMusicDB& w) { return w.txtFields[2]->text(); }},
        {"Year", [](frmMusicDB& w) { return w.CboYear->currentText(); }},
        {"ArtistType", [](frmMusicDB& w) { return w.CboArtistType->currentText(); }},
        {"Race", [](frmMusicDB& w) { return w.CboRaceType->currentText(); }},
        {"MFGO", [](frmMusicDB& w) { return w.CboMFGOType->currentText(); }},
        {"Tempo", [](frmMusicDB& w) { return w.CboTempo->currentText(); }},
        {"SongEnd", [](frmMusicDB& w) { return w.CboSongEnd->currentText(); }},
        {"SongKey", [](frmMusicDB& w) { return w.CboSongKey->currentText(); }},
        {"DayPart", [](frmMusicDB& w) { return w.CboDayPart->currentText(); }},
        {"PathFilename", [](frmMusicDB& w) { return w.TxtPathFileName->toPlainText(); }},
        {"Duration", [](frmMusicDB& w) { return w.TxtDuration->text(); }},
        {"IntroTime", [](frmMusicDB& w) { return w.TxtIntroTime->text(); }},
        {"Ovlaptime", [](frmMusicDB& w) { return w.TxtOvlapTime->text(); }},
        {"PlayTime", [](frmMusicDB& w) { return w.TxtPlayTime->text(); }},
    };
    return boxes;
}

bool Is_Time_Field(const QString& field)
{
    return field == u"Duration" || field == u"IntroTime" || field == u"Ovlaptime" || field == u"PlayTime";
}

// A box's text as its field stores it: times as seconds, a year that is a
// number as that number.
bool Stored_As_Shown(const QString& field, const QString& shown, const QString& stored)
{
    const QString value = stored == u"NULL" ? QString() : stored;
    if (Is_Time_Field(field)) {
        if (shown.trimmed().isEmpty())
            return value.isEmpty() || Numeric_Value(value) == 0;
        return std::abs(Time_Value(shown) - Numeric_Value(value)) < 1e-6;
    }
    bool shownIsNumber = false, storedIsNumber = false;
    const double a = shown.toDouble(&shownIsNumber), b = value.toDouble(&storedIsNumber);
    if (field == u"Year" && shownIsNumber && storedIsNumber)
        return a == b;
    return value == shown;
}

using Catalogue_Rows = QMap<QString, QStringList>;  // by ID, the bound fields in order

class RandomOperator : public ::testing::Test {
protected:
    TestFolder folder;
    TestFolder catalogueFolder;
    GstMediaPlayer player;
    std::unique_ptr<FrmFirst> window;
    Barrier barrier;
    std::unique_ptr<XdotoolSession> xdotool;
    QRandomGenerator random;
    std::deque<QString> recent;  // the last actions, for a failure's report
    int actions = 0, renames = 0, refusals = 0;

    // What the operator knows of the loaded song.
    QString loaded;            // the file, empty when none
    SongName named;            // its name's parts when loaded or last renamed
    // The marks a rename writes unless taken anew: the name's, or those of a
    // refused rename, which stay taken.
    QString introInForce, endInForce;
    bool titleTyped = false;   // the operator typed into the title box since the load
    bool pressedPlay = false;  // the operator started playback since the load
    bool introTaken = false, endTaken = false;
    bool heldIntro = false, heldEnd = false;  // the marks of a refused rename, for INTRO or END to retry
    int loads = 0;                            // songs loaded into the window, the same one again too
    bool shapeKnown = false;                  // the loaded song's shape is read, and with it any suggestion
    bool playOut = false;                     // the action waits for the song to end
    QMap<QByteArray, int> sounds;  // every song's bytes, by hash: never changed
    QList<MessageShown> messages;  // the catalogue's message boxes, answered at once
    int stores = 0, storesRefused = 0;

    void SetUp() override
    {
        Make_Catalogue(catalogueFolder.file("musiclist.mdb"));
        Set_Catalogue_Folder(catalogueFolder.path());
        Set_Message_Answerer([this](const MessageShown& shown) {
            messages << shown;
            return shown.buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
        });
        qApp->installEventFilter(&barrier);
    }
    void TearDown() override
    {
        xdotool.reset();
        qApp->removeEventFilter(&barrier);
        if (frmMusicDB* db = Catalogue_Window())
            delete db;
        window.reset();
        Set_Catalogue_Folder({});
        Set_Message_Answerer({});
    }

    void Make_Songs()
    {
        ASSERT_TRUE(Run_Sox({"-n", "-r", "8000", "-c", "1", folder.file("Alpha song.wav"), "synth", "20", "sine",
                             "440", "vol", "0.5"}));
        ASSERT_TRUE(Run_Sox({"-n", "-r", "8000", "-c", "1", folder.file("tone.wav"), "synth", "24", "sine", "330",
                             "vol", "0.5"}));
        ASSERT_TRUE(Encode_Mp3(folder.file("tone.wav"), folder.file("Beta song`2.5~3.mp3")));
        ASSERT_TRUE(Run_Sox({"-n", "-r", "44100", "-c", "2", folder.file("fade.wav"), "synth", "26", "pinknoise",
                             "vol", "0.3", "fade", "t", "0", "26", "7", "pad", "0", "1"}));
        ASSERT_TRUE(Encode_Mp3(folder.file("fade.wav"), folder.file("Gamma fade.mp3")));
        QFile::remove(folder.file("tone.wav"));
        QFile::remove(folder.file("fade.wav"));
        folder.write("x.mp3", "this is no sound file\n");
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
            ++sounds[Hash_Of(folder.file(name))];
    }

    QStringList Files() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }

    std::string Report() const
    {
        QStringList lines(recent.begin(), recent.end());
        return QString("after %1 actions; the last ones:\n  %2").arg(actions).arg(lines.join("\n  ")).toStdString();
    }

    void Note(const QString& action)
    {
        recent.push_back(action);
        if (recent.size() > 25)
            recent.pop_front();
        ++actions;
    }

    // Sends the action, then waits until every input sent has been handled,
    // and for the rename that a stop with a mark taken starts on the next tick.
    bool Send_And_Settle(const QStringList& chain)
    {
        const int before = barrier.seen;
        if (!xdotool->Send(chain + QStringList{"key", "F12"}) || !Wait([&] { return barrier.seen > before; }))
            return false;
        if ((playOut || Near_End()) && !Wait([&] { return player.PlayState() == MediaPlayer::Stopped; }))
            return false;
        playOut = false;
        if (!Wait([&] {
                return player.PlayState() != MediaPlayer::Stopped || (window->SetIntro == 0 && window->SetTilde == 0);
            }))
            return false;
        // A song that plays has run the clocks by the next tick: the operator
        // sees them move before pressing a mark. The amber line comes once
        // the shape is read.
        if (!Wait([&] {
                return player.PlayState() != MediaPlayer::Playing ||
                       (window->ClocksOfLoadedSong && window->HeldIntro == 0 && window->HeldTilde == 0);
            }) ||
            !Wait([&] { return loads == 0 || shapeKnown; }))
            return false;
        QCoreApplication::processEvents();
        return true;
    }

    QPoint Row_Point(int row)
    {
        const QRect rect = window->File1->visualRect(window->File1->model()->index(row, 0));
        return rect.center();
    }

    QWidget* List_Viewport() { return window->File1->viewport(); }

    QString Random_Title()
    {
        static const QStringList words = {"Morning", "Tide", "Blue", "Song", "Cafe", "Night", "Run", "2"};
        QString title;
        const int count = 1 + random.bounded(3);
        for (int i = 0; i < count; ++i)
            title += (i ? " " : "") + words[random.bounded(words.size())];
        if (random.bounded(12) == 0)
            title += random.bounded(2) ? "~x" : "`y";  // refused: the signs that part a name
        return title;
    }

    QString Random_Mark()
    {
        static const QStringList marks = {"", "0.5", "7", "12.3", "1:05.3", "3.25", "19.9"};
        return marks[random.bounded(marks.size())];
    }

    // xdotool types what the keyboard can: letters beyond it come through
    // the key's name.
    QStringList Key_Names(const QString& text)
    {
        QStringList keys;
        for (const QChar c : text) {
            if (c == u' ')
                keys << "space";
            else if (c == u'~')
                keys << "asciitilde";
            else if (c == u'`')
                keys << "grave";
            else if (c == u':')
                keys << "colon";
            else if (c == u'.')
                keys << "period";
            else if (c == QChar(0xE9))
                keys << "eacute";
            else
                keys << QString(c);
        }
        return keys;
    }

    // The action is sent to xdotool as one chain of commands, ended by the
    // barrier's key: one process for each action, keys at a typist's pace.
    static QStringList Keys_Of(const QStringList& keys)
    {
        return keys.isEmpty() ? QStringList() : QStringList{"key", "--delay", "4"} + keys;
    }
    QStringList Type(const QString& text) { return Keys_Of(Key_Names(text)); }
    static QStringList Click_At(QWidget* widget, const QPoint& point, int clicks = 1)
    {
        QWidget* top = widget->window();
        const QPoint at = widget->mapTo(top, point);
        return {"mousemove", "--window", QString::number(top->winId()), QString::number(at.x()),
                QString::number(at.y()), "click", "--repeat", QString::number(clicks), "--delay", "60", "1"};
    }

    static frmMusicDB* Catalogue_Window()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* db = qobject_cast<frmMusicDB*>(top); db && db->isVisible())
                return db;
        return nullptr;
    }

    Catalogue_Rows Stored_Rows()
    {
        QStringList columns;
        for (const BoundBox& box : Bound_Boxes())
            columns << QString("coalesce(%1, 'NULL')").arg(box.field);
        Catalogue_Rows rows;
        for (const QString& row : Query_Sql(catalogueFolder.file("musiclist.mdb"),
                                            "SELECT ID || char(31) || " + columns.join(" || char(31) || ") +
                                                " FROM Main")) {
            QStringList values = row.split(QChar(31));
            const QString id = values.takeFirst();
            rows[id] = values;
        }
        return rows;
    }

    // Raises and focuses the window the action is for: without a window
    // manager, the keys go where the test says and the other window may lie
    // over this one.
    // Only on a change of window: focusing the window again would give its
    // focused box the focus anew, which the operator never does.
    QStringList Focus(QWidget* widget)
    {
        if (QApplication::activeWindow() == widget->window())
            return {};
        const QString id = QString::number(widget->window()->winId());
        return {"windowraise", id, "windowfocus", "--sync", id};
    }

    QStringList Catalogue_Action(frmMusicDB& db)
    {
        const int roll = random.bounded(100);
        if (roll < 30) {
            QLineEdit* box = db.txtFields[random.bounded(3)];
            static const QStringList words = {"Tide", "Blue", "Someone", "", "Old Hand", "2"};
            const QString text = words[random.bounded(words.size())];
            Note(QString("in the catalogue, type \"%1\" into the %2 box").arg(text, box->objectName().isEmpty()
                ? QString::number(int(std::find(db.txtFields.begin(), db.txtFields.end(), box) - db.txtFields.begin()))
                : box->objectName()));
            return Focus(&db) + Click_At(box, {box->width() - 4, box->height() / 2}) +
                   Keys_Of({"ctrl+a", "BackSpace"}) + Type(text);
        }
        if (roll < 55) {
            const QList<PickBox*> picks = {db.CboYear,  db.CboArtistType, db.CboRaceType, db.CboMFGOType,
                                           db.CboTempo, db.CboSongEnd,    db.CboSongKey,  db.CboDayPart};
            PickBox* box = picks[random.bounded(picks.size())];
            const int how = random.bounded(3);
            const QStringList step = how == 0   ? QStringList{"click", "--repeat", "1", random.bounded(2) ? "4" : "5"}
                                     : how == 1 ? Keys_Of({random.bounded(2) ? "Up" : "Down"})
                                                : Keys_Of({"ctrl+a", "BackSpace"}) + Type(random.bounded(2) ? "197" : "M");
            Note(QString("in the catalogue, %1 the drop-down showing \"%2\"")
                     .arg(QStringList{"wheel", "arrow-key", "type into"}[how], box->currentText()));
            return Focus(&db) + Click_At(box, {box->width() / 3, box->height() / 2}) + step;
        }
        if (roll < 75) {
            QPushButton* button = random.bounded(2) ? db.cmdUpdate : db.cmdAdd;
            Note(QString("in the catalogue, %1").arg(button == db.cmdUpdate ? "Update" : "Add"));
            return Focus(&db) + Click_At(button, button->rect().center());
        }
        QList<QPushButton*> moves = db.datPrimaryRS->findChildren<QPushButton*>();
        std::sort(moves.begin(), moves.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
        if (moves.isEmpty()) {
            Note("in the catalogue, nothing");
            return {};
        }
        QPushButton* move = moves[random.bounded(moves.size())];
        Note("in the catalogue, " + move->toolTip());
        return Focus(&db) + Click_At(move, move->rect().center());
    }

    // One random action of the operator's, as the xdotool commands that do it.
    QStringList Act()
    {
        if (frmMusicDB* db = Catalogue_Window(); db && random.bounded(4) == 0)
            return Catalogue_Action(*db);
        if (random.bounded(25) == 0) {
            QPushButton* button = random.bounded(2) ? window->CmdXferData : window->CmdView;
            Note(button == window->CmdXferData ? "Transfer Info" : "OPEN");
            return Focus(window.get()) + Click_At(button, button->rect().center());
        }
        return Focus(window.get()) + Editor_Action();
    }

    // An operator in the title box mostly stays at the keyboard: loads the
    // next song, plays, marks, stops and types there without a click.
    QStringList Keyboard_Action()
    {
        static const QStringList keys = {"alt+Down", "alt+Up", "F5", "F5", "F6", "F7", "F8", "shift+F8"};
        if (random.bounded(4) == 0) {
            if (Typing_Would_Race())
                return Play_Out();
            const QString title = Random_Title();
            Note(QString("type the title \"%1\"").arg(title));
            return Keys_Of({"ctrl+a", "BackSpace"}) + Type(title);
        }
        const QString key = keys[random.bounded(keys.size())];
        Note(key);
        return Keys_Of({key});
    }

    QStringList Editor_Action()
    {
        if (window->TxtSongTitle->hasFocus() && random.bounded(10) < 7)
            return Keyboard_Action();
        const int roll = random.bounded(100);
        const int rows = window->File1->model()->rowCount();
        if (roll < 8 && rows > 0) {
            const int row = random.bounded(rows);
            Note("double-click " + window->File1->model()->index(row, 0).data().toString());
            return Click_At(List_Viewport(), Row_Point(row), 2);
        }
        if (roll < 12 && rows > 0) {
            const int row = random.bounded(rows);
            Note("click " + window->File1->model()->index(row, 0).data().toString() + ", Return");
            return Click_At(List_Viewport(), Row_Point(row)) + Keys_Of({"Return"});
        }
        if (roll < 18) {
            const QString key = random.bounded(2) ? "alt+Down" : "alt+Up";
            Note(key);
            return Keys_Of({key});
        }
        if (roll < 34) {
            Note("F5");
            return Keys_Of({"F5"});
        }
        if (roll < 42) {
            Note("F6");
            return Keys_Of({"F6"});
        }
        if (roll < 52) {
            const QString key = random.bounded(2) ? "F7" : "F8";
            Note(key);
            return Keys_Of({key});
        }
        if (roll < 56) {
            const QString key = random.bounded(2) ? "shift+F8" : "F9";
            Note(key);
            return Keys_Of({key});
        }
        if (roll < 62) {
            static const QStringList steps = {"alt+Left", "alt+Right", "alt+shift+Left", "alt+shift+Right"};
            const QString key = steps[random.bounded(steps.size())];
            Note(key);
            return Keys_Of({key});
        }
        if (roll < 68) {
            WaveformBar& bar = window->PlayerStrip->Waveform();
            const int x = 1 + random.bounded(std::max(1, bar.width() - 2));
            Note(QString("click the waveform at %1 of %2").arg(x).arg(bar.width()));
            return Click_At(&bar, {x, bar.height() / 2});
        }
        if (roll < 92 && Typing_Would_Race())
            return Play_Out();
        if (roll < 82) {
            const bool moveFocus = !window->TxtSongTitle->hasFocus() || random.bounded(3) == 0;
            const QString title = Random_Title();
            Note(QString("%1type the title \"%2\"").arg(moveFocus ? "click into the title box, " : "").arg(title));
            const QStringList into =
                moveFocus ? Click_At(window->TxtSongTitle, {window->TxtSongTitle->width() - 6, 6}) : QStringList();
            return into + Keys_Of({"ctrl+a", "BackSpace"}) + Type(title);
        }
        if (roll < 92) {
            QLineEdit* box = random.bounded(2) ? window->TxtIntroSet : window->TxtEndSet;
            const QString mark = Random_Mark();
            Note(QString("click into the %1 box, type \"%2\"").arg(box == window->TxtIntroSet ? "intro" : "end", mark));
            return Click_At(box, box->rect().center()) + Keys_Of({"ctrl+a", "BackSpace"}) + Type(mark);
        }
        // Tab only from where it leads to the boxes: the drive and folder
        // lists would take the operator out of the songs' folder.
        QWidget* focus = QApplication::focusWidget();
        if (focus != window->File1 && focus != window->TxtSongTitle && focus != window->TxtIntroSet)
            return Editor_Action();
        Note("Tab");
        return Keys_Of({"Tab"});
    }

    // A song left playing near its end plays out as part of the action, so
    // that it never ends in the middle of the next one.
    bool Ends_Within(double seconds)
    {
        return player.PlayState() == MediaPlayer::Playing && player.Duration() - player.CurrentPosition() < seconds;
    }
    bool Near_End() { return Ends_Within(6); }

    // Typing takes a while on a busy machine: a song ending in the middle of
    // it would be renamed with half a title. The operator lets it end first.
    bool Typing_Would_Race() { return Ends_Within(15); }
    QStringList Play_Out()
    {
        Note("(the song plays to its end)");
        playOut = true;
        return {};
    }

    struct Seen {
        QString title, intro, end, upClock, downClock, suggestedEnd, labelText;
        bool labelShown = false;
        QStringList files;
        QString playerFile;
        int playState = 0;
        int loads = 0;
        bool clocksOwn = false;  // the clocks have run on the loaded song
        bool held = false;       // a refused rename's marks wait for INTRO or END
    };

    Seen Look()
    {
        Seen seen;
        seen.title = window->TxtSongTitle->toPlainText();
        seen.intro = window->TxtIntroSet->text();
        seen.end = window->TxtEndSet->text();
        seen.upClock = window->TxtCUpTime->text();
        seen.downClock = window->TxtCDnTime->text();
        const SongEnding ending = window->SongShape->Ending();
        if (ending.kind != EndingKind::None && player.Duration() > 0)
            seen.suggestedEnd = Clock_Text(player.Duration() - ending.begins);
        seen.labelShown = !window->Label3->isHidden();
        seen.labelText = window->Label3->text();
        seen.files = Files();
        seen.playerFile = player.FileName();
        seen.playState = player.PlayState();
        seen.loads = loads;
        seen.clocksOwn = window->ClocksOfLoadedSong;
        seen.held = window->HeldIntro == 1 || window->HeldTilde == 1;
        return seen;
    }

    // The catalogue as the operator saw it before an action.
    struct Shown {
        bool open = false;
        bool newRecord = false;  // a transferred or added record not yet stored
        QString bookmark;        // the record shown, when stored
        QStringList boxes;
        Catalogue_Rows rows;
    };

    Shown Catalogue_Shown()
    {
        Shown shown;
        shown.rows = Stored_Rows();
        frmMusicDB* db = Catalogue_Window();
        if (!db)
            return shown;
        shown.open = true;
        Recordset& records = db->datPrimaryRS->Recordset();
        shown.newRecord = records.AddNewPending();
        if (!shown.newRecord && !records.EOF_() && !records.BOF_())
            shown.bookmark = QString::fromLatin1(records.Bookmark());
        for (const BoundBox& box : Bound_Boxes())
            shown.boxes << box.text(*db);
        return shown;
    }

    // Update and the moves store the record shown as its boxes showed it, Add
    // a new one; nothing else changes. A refusal (a message) stores nothing.
    void Check_Catalogue(const QString& action, const Shown& shown, bool told)
    {
        if (!shown.open)
            return;
        const bool update = action.endsWith("Update") || action.endsWith(" record");
        const bool add = action.endsWith(", Add");
        if (!update && !add)
            return;
        const Catalogue_Rows now = Stored_Rows();
        if (told) {
            ++storesRefused;
            EXPECT_EQ(now, shown.rows) << "a refused store changed the catalogue; " << Report();
            return;
        }
        QStringList changed;
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            if (shown.rows.value(it.key()) != it.value())
                changed << it.key();
        for (auto it = shown.rows.cbegin(); it != shown.rows.cend(); ++it)
            EXPECT_TRUE(now.contains(it.key())) << "record " << it.key().toStdString() << " went; " << Report();
        if (changed.isEmpty())
            return;  // nothing edited, or stored as it was
        ++stores;
        ASSERT_EQ(changed.size(), 1) << "several records changed: " << changed.join(", ").toStdString() << "; "
                                     << Report();
        const QString id = changed.first();
        const bool added = !shown.rows.contains(id);
        if (!added) {
            EXPECT_EQ(id, shown.bookmark) << "another record than the one shown changed; " << Report();
        }
        const QStringList& stored = now[id];
        const bool nonSong = shown.boxes[4].startsWith(u'*');
        for (qsizetype i = 0; i < Bound_Boxes().size(); ++i) {
            const QString field = Bound_Boxes()[i].field;
            // A new record's empty boxes take Add's choices, and a non-song
            // genre its own; Add stores no day part.
            if (added && (shown.boxes[i].isEmpty() || field == u"DayPart"))
                continue;
            if (nonSong && (field == u"Race" || field == u"MFGO" || field == u"Year" || field == u"Tempo"))
                continue;
            EXPECT_TRUE(Stored_As_Shown(field, shown.boxes[i], stored[i]))
                << field.toStdString() << " shown \"" << shown.boxes[i].toStdString() << "\", stored \""
                << stored[i].toStdString() << "\"; " << Report();
        }
    }

    // What the model expects of the action just done, given what was seen
    // before it, and the new model.
    void Check(const QString& action, const Seen& before, const Seen& after)
    {
        if (after.loads != before.loads) {
            EXPECT_TRUE(before.playState != MediaPlayer::Playing && !introTaken && !endTaken)
                << "loaded while a song played or its marks waited; " << Report();
            EXPECT_EQ(after.files, before.files) << "a load renamed a file; " << Report();
            loaded = after.playerFile;
            named = Name_Parts(loaded);
            introInForce = named.intro;
            endInForce = named.end;
            titleTyped = pressedPlay = introTaken = endTaken = heldIntro = heldEnd = false;
            EXPECT_EQ(after.title, named.title) << Report();
            return;
        }
        if (action.contains("type the title"))
            titleTyped = true;
        // Play and a click on the waveform start the song, which may play
        // out within the action.
        if (action == "F5" || action.startsWith("click the waveform"))
            pressedPlay = true;
        if (after.playState == MediaPlayer::Playing)
            heldIntro = heldEnd = false;
        if (!pressedPlay) {
            EXPECT_FALSE(window->ClocksOfLoadedSong) << "the clocks ran without playing; " << Report();
        }

        // A mark press takes the loaded song's clock, or nothing; after a
        // refusal it tries the refused marks again.
        const bool retry = (action == "F7" || action == "F8") && before.held;
        if (retry) {
            introTaken = heldIntro;
            endTaken = heldEnd;
        } else {
            if (action == "F7" && !before.clocksOwn) {
                EXPECT_EQ(after.intro, before.intro) << "INTRO took another song's clock; " << Report();
            }
            if (action == "F8" && !before.clocksOwn) {
                EXPECT_EQ(after.end, before.end) << "END took another song's clock; " << Report();
            }
            introTaken = introTaken || (action == "F7" && before.clocksOwn);
            endTaken = endTaken || (action == "F8" && before.clocksOwn) ||
                       (action == "shift+F8" && !before.suggestedEnd.isEmpty());
        }
        // A stop with a mark taken tries the rename: a refusal again may
        // change nothing that shows.
        const bool renamed = after.files != before.files || (after.labelShown && !before.labelShown) ||
                             after.labelText != before.labelText ||
                             (after.playState == MediaPlayer::Stopped && (introTaken || endTaken));
        if (!renamed && before.files == after.files)
            return;
        Check_Rename(action, before, after);
    }

    void Check_Rename(const QString& action, const Seen& before, const Seen& after)
    {
        ASSERT_FALSE(loaded.isEmpty()) << "a rename with no song loaded; " << Report();
        // What the boxes showed when the rename came: the action itself
        // wrote a mark from a clock at rest when it came at a stop.
        QString intro = before.intro, end = before.end;
        if (action == "F7" && !before.held)
            intro = before.upClock;
        if (action == "F8" && !before.held)
            end = before.downClock;
        if (action == "shift+F8")
            end = before.suggestedEnd;
        const QString title = titleTyped ? before.title : named.title;
        const QString wantIntro = introTaken ? intro : introInForce;
        const QString wantEnd = endTaken ? end : endInForce;
        const QString oldName = loaded.mid(loaded.lastIndexOf(u'/') + 1);

        QStringList gone = before.files, added = after.files;
        for (const QString& name : after.files)
            gone.removeOne(name);
        for (const QString& name : before.files)
            added.removeOne(name);
        if (added.isEmpty()) {
            EXPECT_TRUE(gone.isEmpty()) << "a file went missing; " << Report();
            if (after.labelText == "FAILED!") {
                ++refusals;
                EXPECT_TRUE(after.labelShown);
                heldIntro = introTaken;
                heldEnd = endTaken;
            } else {
                // Renamed to the name it had.
                EXPECT_EQ(after.labelText, "DONE!") << Report();
                const SongName now = Name_Parts(loaded);
                EXPECT_EQ(now.title, title) << Report();
                EXPECT_TRUE(Same_Mark(wantIntro, now.intro, false)) << Report();
                EXPECT_TRUE(Same_Mark(wantEnd, now.end, true, action == "shift+F8" ? Length_Refined : 1e-6))
                    << Report();
            }
        } else {
            ++renames;
            ASSERT_EQ(added.size(), 1) << Report();
            ASSERT_EQ(gone, QStringList{oldName}) << "another file was renamed; " << Report();
            EXPECT_EQ(after.labelText, "DONE!") << Report();
            const SongName now = Name_Parts(folder.file(added.first()));
            EXPECT_EQ(now.title, title) << "the name's title is not the title shown; " << Report();
            EXPECT_TRUE(Same_Mark(wantIntro, now.intro, false))
                << "intro shown \"" << wantIntro.toStdString() << "\", named \"" << now.intro.toStdString() << "\"; "
                << Report();
            EXPECT_TRUE(Same_Mark(wantEnd, now.end, true, action == "shift+F8" ? Length_Refined : 1e-6))
                << "end shown \"" << wantEnd.toStdString() << "\", named \"" << now.end.toStdString() << "\"; "
                << Report();
            EXPECT_TRUE(Same_Mark(after.intro, now.intro, false)) << "the boxes show the name's marks; " << Report();
            EXPECT_TRUE(Same_Mark(after.end, now.end, true)) << Report();
            loaded = folder.file(added.first());
            named = now;
        }
        introInForce = wantIntro;
        endInForce = wantEnd;
        introTaken = endTaken = false;
        QMap<QByteArray, int> now;
        for (const QString& name : after.files)
            ++now[Hash_Of(folder.file(name))];
        EXPECT_EQ(now, sounds) << "a song's bytes changed; " << Report();
    }
};

}  // namespace

TEST_F(RandomOperator, WhatTheBoxesShowIsWhatTheNamesHold)
{
    const QByteArray seedText = qgetenv("BRINDLE_RANDOM_SEED");
    const quint32 seed = seedText.isEmpty() ? QRandomGenerator::global()->generate() : seedText.toUInt();
    random.seed(seed);
    std::printf("RandomOperator seed %u (BRINDLE_RANDOM_SEED=%u repeats it)\n", seed, seed);
    SCOPED_TRACE(QString("seed %1").arg(seed).toStdString());

    Make_Songs();
    window = std::make_unique<FrmFirst>(player);
    QObject::connect(window->SongShape, &SongShapeLoader::Cleared, [this] {
        ++loads;
        shapeKnown = false;
    });
    QObject::connect(window->SongShape, &SongShapeLoader::Done, [this] { shapeKnown = true; });
    QObject::connect(window->SongShape, &SongShapeLoader::Failed, [this] { shapeKnown = true; });
    window->Dir1->setPath(folder.path());
    window->show();
    ASSERT_TRUE(Focus_Window(window.get()));
    xdotool = std::make_unique<XdotoolSession>();

    QElapsedTimer clock;
    clock.start();
    const double seconds = Run_Seconds();
    while (clock.elapsed() < seconds * 1000 && !HasFailure()) {
        const QStringList chain = Act();
        const Seen before = Look();
        const Shown shown = Catalogue_Shown();
        const qsizetype messagesBefore = messages.size();
        ASSERT_TRUE(Send_And_Settle(chain)) << "xdotool failed or the window did not take the input; " << Report();
        const Seen after = Look();
        Check_Catalogue(recent.back(), shown, messages.size() > messagesBefore);
        const QString action = recent.back();
        recent.back() += QString("  [title \"%1\", intro \"%2\", end \"%3\", %4%5]")
                             .arg(after.title, after.intro, after.end,
                                  QStringList{"stopped", "paused", "playing"}.value(after.playState),
                                  after.labelShown ? ", " + after.labelText : QString());
        Check(action, before, after);
    }
    std::printf("RandomOperator: %d actions in %.0f s, %d renames, %d refused, %d records stored, %d stores refused\n",
                actions, clock.elapsed() / 1000.0, renames, refusals, stores, storesRefused);
    EXPECT_GT(renames, 0) << "the operator never renamed a song; " << Report();
}
