// Random command sequences on the catalogue window, checked after every step
// against a plain model of table Main: what the catalogue holds, a file or a
// database server (read through a connection of its own), which record the window shows, its boxes and its
// caption. The steps include finds by title and renames that records follow.
// Fixed seeds, so a failure prints the seed and the steps that led to it and
// replays the same way.
#include "catalogue_model.h"
#include "catalogue_model_inputs.h"
#include "catalogue_window_fixture.h"

#include "forms/data_control.h"
#include "forms/mouse_pointer.h"
#include "store/recordset.h"
#include "catalogue/find_box.h"
#include "catalogue/follow_rename.h"
#include "tag_editor/frm_first.h"

#include "support/fake_player.h"
#include "support/test_scale.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <vector>

namespace {

using namespace catalogue_model;

// The number of seeds on the file engine. The server engine runs fewer, as the test body sets.
const int Sequences = Scaled(150);
constexpr int Steps_Per_Sequence = 60;

// ---- The window's boxes by field

QString Box_Text(frmMusicDB* w, int field)
{
    // Combo boxes are read by their edit text and the path box by its plain text, so each field is
    // compared as typed. DayPart falls to the default.
    switch (field) {
    case Title: return w->txtFields[0]->text();
    case Artist: return w->txtFields[1]->text();
    case Comments: return w->txtFields[2]->text();
    case Year: return w->CboYear->currentText();
    case ArtistType: return w->CboArtistType->currentText();
    case Tempo: return w->CboTempo->currentText();
    case SongEnd: return w->CboSongEnd->currentText();
    case MFGO: return w->CboMFGOType->currentText();
    case Race: return w->CboRaceType->currentText();
    case Duration: return w->TxtDuration->text();
    case IntroTime: return w->TxtIntroTime->text();
    case Ovlaptime: return w->TxtOvlapTime->text();
    case PlayTime: return w->TxtPlayTime->text();
    case PathFilename: return w->TxtPathFileName->toPlainText();
    case SongKey: return w->CboSongKey->currentText();
    default: return w->CboDayPart->currentText();
    }
}

void Type_Into(frmMusicDB* w, int field, const QString& text)
{
    // setEditText and setText put the text in as typing would, and each box keeps it within its
    // limit.
    switch (field) {
    case Title: w->txtFields[0]->setText(text); break;
    case Artist: w->txtFields[1]->setText(text); break;
    case Comments: w->txtFields[2]->setText(text); break;
    case Year: w->CboYear->setEditText(text); break;
    case ArtistType: w->CboArtistType->setEditText(text); break;
    case Tempo: w->CboTempo->setEditText(text); break;
    case SongEnd: w->CboSongEnd->setEditText(text); break;
    case MFGO: w->CboMFGOType->setEditText(text); break;
    case Race: w->CboRaceType->setEditText(text); break;
    case Duration: w->TxtDuration->setText(text); break;
    case IntroTime: w->TxtIntroTime->setText(text); break;
    case Ovlaptime: w->TxtOvlapTime->setText(text); break;
    case PlayTime: w->TxtPlayTime->setText(text); break;
    case SongKey: w->CboSongKey->setEditText(text); break;
    case DayPart: w->CboDayPart->setEditText(text); break;
    // PathFilename is never typed, and Type_Some skips it too, so the model's path box changes
    // only by Transfer or a followed rename.
    default: break;  // the path box is locked
    }
}

frmMusicDB* Open_Catalogue_Window()
{
    // Used once the tag editor's transfer has opened the window itself. It returns nullptr when no
    // catalogue window is visible, and Check then reports the window as gone.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<frmMusicDB*>(window); found && found->isVisible())
            return found;
    return nullptr;
}

// ---- One sequence

class Sequence {
public:
    // catalogue_ is declared before db_, so it is built first and db_ can connect to the catalogue
    // by its name.
    Sequence(unsigned seed, Engine engine, const QString& folder, FrmFirst& editor, FakePlayer& player)
        : seed_(seed), random_(seed), editor_(editor), player_(player),
          catalogue_(engine, folder), db_(catalogue_.Name())
    {
        if (!catalogue_.Ready())
            ADD_FAILURE() << catalogue_.Error().toStdString();
        // The records are seeded before the window opens, so the first Check already sees them.
        Set_Catalogue_Folder(folder);
        catalogue_.Use_In_Settings();
        Seed_Records();
        // Messages with only an Ok button get Ok. Any other message gets answer_, which Delete
        // sets. Every text is kept for Check to compare with what the model expects.
        Set_Message_Answerer([this](const MessageShown& shown) {
            messages_ << shown.text;
            return shown.buttons == MessageButtons::Ok ? MessageAnswer::Ok : answer_;
        });
    }

    ~Sequence()
    {
        // Posted deferred deletes are flushed, so the closed window is destroyed before the next
        // sequence opens its own.
        if (window_)
            window_->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Set_Message_Answerer({});
    }

    // Runs the steps; false (and a test failure naming the seed) at the first
    // difference from the model.
    bool Run(int steps)
    {
        // The window is checked once before any step, so a wrong first view fails at step 0.
        Open();
        if (!Check())
            return false;
        for (int i = 0; i < steps; ++i) {
            Step();
            // stepsRun_ is raised before Check, so a failure names the step just taken.
            ++stepsRun_;
            if (!Check())
                return false;
        }
        return true;
    }

    int Steps_Run() const { return stepsRun_; }

private:
    // Uniform over 0..n-1, so n must be at least 1. Chance(40) is true for the 40 values 0..39.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool Chance(int percent) { return Pick(100) < percent; }
    template <typename List>
    auto Pick_From(const List& list) { return list[Pick(int(list.size()))]; }

    void Log(const QString& what) { trail_ << what; }

    void Seed_Records()
    {
        // From 0 to 4 records. Each text is cut as a box would cut it, so the table and the model
        // hold the same text. For example, 130 L's become 128.
        const int count = Pick(5);
        for (int i = 0; i < count; ++i) {
            Values v;
            v[Title] = Cut(Title, Pick_From(Titles()));
            v[Artist] = Cut(Artist, Pick_From(Artists()));
            // Only Title and Artist are written. The other fields stay invalid in the model, which
            // stands for NULL.
            db_.Insert({{"Title", v[Title]}, {"Artist", v[Artist]}});
            model_.Insert(v);
        }
        Log(QString("seeded %1 records").arg(count));
    }

    void Open()
    {
        window_ = frmMusicDB::Show_Window();
        // On opening, the window shows the last record in title order, with no default genre.
        Opened();
    }

    void Opened()
    {
        model_.open = true;
        model_.defaultGenre.clear();
        model_.Show(model_.Last());
    }

    void Type(int field, const QString& text)
    {
        Type_Into(window_, field, text);
        // The model keeps what the box would hold after its limit. For example, 127 E's followed
        // by the emoji fits within 128 units only without the emoji's second half, so Cut drops
        // the whole emoji.
        model_.boxes[field] = Cut(field, text);
    }

    // Types into a few boxes, sometimes the default genre as well.
    void Type_Some()
    {
        // One to three picks over every field. A pick of the path box is skipped, so fewer boxes
        // may change.
        const int count = 1 + Pick(3);
        for (int i = 0; i < count; ++i) {
            const int field = Pick(Field_Count);
            if (field == PathFilename)
                continue;
            const QString text = field == Title ? Pick_From(Titles())
                               : field == Artist ? Pick_From(Artists())
                                                 : Pick_From(Choices(field));
            Type(field, text);
            Log(QString("  type %1 = \"%2\"").arg(Field_Names[field], text.left(20)));
        }
        if (Chance(10)) {
            const QString genre = Pick_From(QStringList{"", "Rock", "*WEATHER*"});
            window_->TxtDefGenre->setText(genre);
            model_.defaultGenre = genre;
            Log("  default genre = " + genre);
        }
    }

    void Step()
    {
        // While the window is closed, a step either reopens it or transfers, which opens it
        // through the tag editor.
        if (!model_.open) {
            if (Chance(50)) {
                Log("reopen");
                Open();
            } else {
                Transfer();
            }
            return;
        }
        // Shares of 100: Add 22, Update 16, Delete 10, Refresh 6, Sort 5, bar move 13, find 7,
        // followed rename 4, transfer 7, typing 6, close 4.
        const int roll = Pick(100);
        if (roll < 22) Add();
        else if (roll < 38) Update();
        else if (roll < 48) Delete();
        else if (roll < 54) Refresh();
        else if (roll < 59) Sort();
        else if (roll < 72) Bar_Move();
        else if (roll < 79) Find();
        else if (roll < 83) Follow_Rename_Of_A_Song();
        else if (roll < 90) Transfer();
        else if (roll < 96) { Log("type"); Type_Some(); }
        else Close();
    }

    void Add()
    {
        Type(Title, Pick_From(Titles()));
        Type(Artist, Pick_From(Artists()));
        Log(QString("add \"%1\" / \"%2\"").arg(model_.boxes[Title].left(20), model_.boxes[Artist].left(20)));
        if (Chance(40))
            Type_Some();
        window_->cmdAdd->click();
        // A box holding only a space is not empty and passes. An empty title or artist stores
        // nothing and is expected to show MISSING DATA.
        if (model_.boxes[Title].isEmpty() || model_.boxes[Artist].isEmpty()) {
            model_.messages << "MISSING DATA";
            return;
        }
        model_.Insert(Added_From_Boxes(model_.boxes, model_.defaultGenre));
        // The window moves to the last record in title order, not to the new one. For example,
        // adding Alpha beside Zulu leaves Zulu shown.
        model_.Show(model_.Last());
    }

    // Update first sets the boxes by the default genre and the non-song rule.
    void Apply_Update_Rules()
    {
        if (!model_.defaultGenre.isEmpty())
            model_.boxes[ArtistType] = model_.defaultGenre;
        // A genre beginning with '*', such as "*SPOT*" or "*WEATHER*", overwrites the race, type,
        // year and tempo boxes before storing.
        if (model_.boxes[ArtistType].startsWith('*')) {
            model_.boxes[Race] = "None";
            model_.boxes[MFGO] = "Other";
            model_.boxes[Year] = QString::number(Current_Year);
            model_.boxes[Tempo] = "M-M";
        }
    }

    void Update()
    {
        Log("update");
        if (Chance(80))
            Type_Some();
        window_->cmdUpdate->click();
        Apply_Update_Rules();
        // A pending transfer is stored as a new row from every box, DayPart included, unlike Add.
        // That row becomes current.
        if (model_.pending) {
            model_.Show(model_.Insert(model_.Boxes_As_New_Record()));
        } else if (model_.current) {
            // Showing the stored record again puts the converted values into the boxes. For
            // example, a duration typed as "1:05.3" is stored as 65.3 and shown as "65.3".
            model_.Store_Boxes_Into(*model_.current);
            model_.Show(model_.current);
        }
        // With no record current nothing is stored and the boxes keep what they hold.
    }

    void Delete()
    {
        // Yes is picked half the time, No and Cancel a quarter each.
        answer_ = Pick_From(std::array{MessageAnswer::Yes, MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Cancel});
        Log(QString("delete, answered %1").arg(int(answer_)));
        window_->cmdDelete->click();
        // The confirmation is expected even when there is nothing to delete.
        model_.messages << "Are You SURE you want to Delete this Record?";
        if (answer_ != MessageAnswer::Yes || !model_.current)
            return;
        if (model_.pending) {
            // Nothing stored to delete: the pending record is dropped by the move on.
            const auto next = model_.Neighbour(*model_.current, 1);
            model_.Show(next ? next : model_.Last());
            return;
        }
        const int index = model_.Index_Of(*model_.current);
        model_.rows.erase(model_.rows.begin() + index);
        // The record that took the deleted one's place is shown. When the deleted one was last,
        // the new last record is shown instead.
        if (index < int(model_.rows.size()))
            model_.Show(model_.rows[index].id);
        else
            model_.Show(model_.Last());
    }

    void Refresh()
    {
        Log("refresh");
        window_->cmdRefresh->click();
        // Refresh and Sort store nothing. Showing a record overwrites any edited boxes in the
        // model as it does in the window.
        model_.Show(model_.Last());
    }

    void Sort()
    {
        Log("sort");
        window_->CmdSort->click();
        model_.Show(model_.First());
    }

    // Before the data control leaves the record (a move with its bar, or the
    // window closing), edited boxes are stored; false when that failed.
    bool Store_Edits()
    {
        // Boxes that still hold what the data control put in them count as unedited, and nothing
        // is stored.
        if (model_.boxes == model_.shown)
            return true;
        if (model_.pending) {
            // The new row is inserted but not shown, because the move that follows decides what is
            // shown.
            model_.Insert(model_.Boxes_As_New_Record());
        } else if (model_.current) {
            model_.Store_Boxes_Into(*model_.current);
        } else {
            model_.messages << "Data error event hit err:No record is current.";
            return false;
        }
        return true;
    }

    // The data control's bar: edited boxes are stored before the move.
    void Bar_Move()
    {
        static const char* const names[] = {"First record", "Previous record", "Next record", "Last record"};
        const int action = Pick(4);
        Log(QString("bar: %1").arg(names[action]));
        if (Chance(40))
            Type_Some();
        Bar_Button(window_, names[action])->click();

        // When storing fails, the bar does not move and the model keeps its boxes.
        if (!Store_Edits())
            return;
        model_.pending = false;
        if (model_.rows.empty()) {
            model_.Show(std::nullopt);
            return;
        }
        const std::optional<qlonglong> from = model_.current;
        std::optional<qlonglong> to;
        switch (action) {
        case 0: to = model_.First(); break;
        // Previous from the first record stays on the first, and Next from the last stays on the
        // last. With no current record, they go to the first and the last.
        case 1: to = from ? model_.Neighbour(*from, -1) : std::nullopt; if (!to) to = model_.First(); break;
        case 2: to = from ? model_.Neighbour(*from, 1) : std::nullopt; if (!to) to = model_.Last(); break;
        default: to = model_.Last(); break;
        }
        model_.Show(to);
    }

    QString Find_Text()
    {
        // When there are no rows, or 40% of the time, a fixed text is used. Otherwise one to three
        // whole characters are taken from a present title, half the time from its start so that
        // typed prefixes find something. For example, "Alpha" from 0 with length 2 gives "Al".
        if (model_.rows.empty() || Chance(40))
            return Pick_From(Find_Texts());
        const QString title = model_.rows[Pick(int(model_.rows.size()))].values[Title].toString();
        const QStringList points = Code_Points(title);
        if (points.isEmpty())
            return Pick_From(Find_Texts());
        const int from = Chance(50) ? 0 : Pick(int(points.size()));
        // points.size() - from is at least 1, so Pick never gets 0 and the piece never runs past
        // the end.
        const int length = 1 + Pick(std::min<int>(3, int(points.size()) - from));
        return points.mid(from, length).join(QString());
    }

    std::optional<qlonglong> First_Starting(const QString& text) const
    {
        // Rows are in title order, so this is the first match in that order. Only A-Z fold, so "é"
        // never matches "É".
        for (const Row& row : model_.rows)
            if (Starts_With(row.values[Title].toString(), text))
                return row.id;
        return std::nullopt;
    }

    // From the record after the current one to the last, then from the first
    // through the current one.
    std::optional<qlonglong> Next_Holding(const QString& text) const
    {
        const int n = int(model_.rows.size());
        // With no current record, the search starts at n-1, so k = 1 wraps to row 0. For example,
        // n = 4 with the current record at index 2 checks 3, 0, 1 and then 2. An empty table skips
        // the loop, so there is no modulo by zero.
        const int start = model_.current ? model_.Index_Of(*model_.current) : n - 1;
        for (int k = 1; k <= n; ++k) {
            const Row& row = model_.rows[(start + k) % n];
            if (Holds(row.values[Title].toString(), text))
                return row.id;
        }
        return std::nullopt;
    }

    // Ctrl+F, the text typed key by key (each key moves to the first title that
    // begins with it), sometimes Enter (the next title that holds it), Escape.
    // A find that moves stores edited boxes first, as a move of the bar does.
    void Find()
    {
        if (Chance(30))
            Type_Some();
        const QString text = Find_Text();
        const bool next = Chance(60);
        Log(QString("find \"%1\"%2").arg(text, next ? " then Enter" : ""));
        window_->findBox->Open();
        QLineEdit* box = window_->findBox->text();
        box->clear();
        QString typed;
        for (const QString& key : Code_Points(text)) {
            box->insert(key);
            typed += key;
            // Edits are stored only when a prefix finds a title. Storing may insert the pending
            // row, which can itself match or shift the order, so the target is looked up again
            // afterwards. After one store, the boxes equal what is shown, so later keys store
            // nothing more.
            if (First_Starting(typed) && Store_Edits()) {
                const auto target = First_Starting(typed);
                model_.Show(target ? target : model_.current);
            }
        }
        if (next) {
            QTest::keyClick(box, Qt::Key_Return);
            const auto found = Next_Holding(text);
            if (found && Store_Edits())
                model_.Show(found);
        }
        QTest::keyClick(box, Qt::Key_Escape);
    }

    // The tag editor renamed a song: the records naming it follow, and an open
    // window showing one of them shows the new values, keeping unsaved edits.
    void Follow_Rename_Of_A_Song()
    {
        QStringList paths;
        // Transfer files and the paths already in rows, so a rename sometimes renames records and
        // sometimes none.
        for (const Transfer_Case& c : Transfer_Cases())
            paths << c.file;
        for (const Row& row : model_.rows)
            if (!row.values[PathFilename].toString().isEmpty())
                paths << row.values[PathFilename].toString();
        RenamedFile rename{Pick_From(paths), {}, {}};
        // The step number in the folder keeps each new path apart from the paths of earlier
        // renames.
        rename.newFile = QString("/renamed/%1/").arg(stepsRun_) + rename.oldFile.section('/', -1);
        if (Chance(50))
            rename.times = FollowedTimes{Pick_From(QStringList{"12.3", "0", "65.3"}),
                                         Pick_From(QStringList{"4.5", "0"}),
                                         Chance(50) ? std::optional<QString>("210.7") : std::nullopt};
        Log(QString("rename %1 -> %2%3").arg(rename.oldFile.left(30), rename.newFile.left(30),
                                              rename.times ? " with new marks" : ""));
        if (Chance(30))
            Type_Some();
        // A failure is recorded but the model is still updated, so the following Check reports the
        // table as well.
        const FollowResult result = Follow_Rename(catalogue_.Name(), rename);
        frmMusicDB::Records_Followed_Rename(rename, result.followed);
        if (!result.failure.isEmpty())
            ADD_FAILURE() << "the records did not follow: " << result.failure.toStdString();

        for (Row& row : model_.rows) {
            if (row.values[PathFilename].toString() != rename.oldFile)
                continue;
            row.values[PathFilename] = rename.newFile;
            if (rename.times) {
                // The new marks are converted as the data control stores box text. For example,
                // "0" becomes 0.0 and "65.3" becomes 65.3.
                row.values[IntroTime] = Stored_From_Box(IntroTime, rename.times->introTime);
                row.values[Ovlaptime] = Stored_From_Box(Ovlaptime, rename.times->ovlapTime);
                if (rename.times->playTime)
                    row.values[PlayTime] = Stored_From_Box(PlayTime, *rename.times->playTime);
            }
        }
        model_.Sort();
        // A transferred record not yet added follows the file too.
        if (model_.open && model_.pending && model_.boxes[PathFilename] == rename.oldFile) {
            model_.boxes[PathFilename] = rename.newFile;
            if (rename.times) {
                model_.boxes[IntroTime] = rename.times->introTime;
                model_.boxes[Ovlaptime] = rename.times->ovlapTime;
                if (rename.times->playTime)
                    model_.boxes[PlayTime] = *rename.times->playTime;
            }
        }
        if (!model_.open || model_.pending || !model_.current)
            return;
        const Values& now = model_.rows[model_.Index_Of(*model_.current)].values;
        if (now[PathFilename].toString() != rename.newFile)
            return;
        for (int f = 0; f < Field_Count; ++f) {
            const QString shown = Shown_Text(f, now[f]);
            // Unedited boxes take the renamed record's values, while edited ones keep what was
            // typed. shown is updated either way, so a later Store_Edits compares against the new
            // values.
            if (model_.boxes[f] == model_.shown[f])
                model_.boxes[f] = shown;
            model_.shown[f] = shown;
        }
    }

    // "Transfer Info" in the tag editor, with a scripted player.
    void Transfer()
    {
        const Transfer_Case& c = Pick_From(Transfer_Cases());
        Log("transfer " + c.title.left(20));
        // The player reports this file, stopped and ready with this length, and the marks go into
        // the editor's intro and end boxes before the transfer is clicked.
        player_.fileName = c.file;
        player_.playState = MediaPlayer::Stopped;
        player_.becomeReady(c.length);
        editor_.TxtIntroSet->setText(c.intro);
        editor_.TxtEndSet->setText(c.end);
        editor_.CmdXferData->click();
        if (!model_.open) {
            window_ = Open_Catalogue_Window();
            // Opened runs before pending is set, because showing a record clears pending.
            Opened();
        }
        model_.pending = true;
        model_.boxes = {};
        // shown is blanked too, so every box the transfer filled counts as edited. For example,
        // the first case gives a play time of 215.2653 - 8.3 = 206.9653.
        model_.shown = {};
        model_.boxes[Title] = c.title;
        model_.boxes[PathFilename] = c.file;
        model_.boxes[Duration] = c.duration;
        model_.boxes[IntroTime] = c.introTime;
        model_.boxes[Ovlaptime] = c.ovlapTime;
        model_.boxes[PlayTime] = c.playTime;
        if (Chance(50)) {
            Log("  and types");
            Type_Some();
        }
    }

    void Close()
    {
        Log("close");
        window_->cmdClose->click();
        // Deferred deletes are flushed so the closed window is really gone. Its store on closing
        // is modelled, and its result is ignored.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Store_Edits();  // the close goes on when storing fails
        model_.open = false;
        model_.pending = false;
        model_.current.reset();
    }

    // ---- The check after every step

    bool Fail(const QString& what)
    {
        // The seed and the logged steps are enough to replay the same sequence.
        ADD_FAILURE() << "seed " << seed_ << ", after step " << stepsRun_ << ": " << what.toStdString()
                      << "\nsteps:\n  " << trail_.join("\n  ").toStdString();
        return false;
    }

    bool Check()
    {
        // Messages must match exactly and in order. Both lists are then cleared, so each step
        // answers only for its own messages.
        if (messages_ != model_.messages)
            return Fail("messages [" + messages_.join(" | ") + "], expected [" + model_.messages.join(" | ") + "]");
        messages_.clear();
        model_.messages.clear();

        const std::vector<Row> table = Table_Rows(db_);
        if (table.size() != model_.rows.size())
            return Fail(QString("the table holds %1 records, the model %2").arg(table.size()).arg(model_.rows.size()));
        // The table is compared position by position with the model's order of title without case,
        // then ID. Values must have the same type, and doubles may differ by 1e-9 relative.
        for (size_t i = 0; i < table.size(); ++i) {
            if (table[i].id != model_.rows[i].id)
                return Fail(QString("record %1 in title order has ID %2, the model %3")
                                .arg(i).arg(table[i].id).arg(model_.rows[i].id));
            for (int f = 0; f < Field_Count; ++f)
                if (!Same_Value(table[i].values[f], model_.rows[i].values[f]))
                    return Fail(QString("record ID %1 field %2 holds %3, the model %4")
                                    .arg(table[i].id).arg(Field_Names[f], Describe(table[i].values[f]),
                                                          Describe(model_.rows[i].values[f])));
        }

        if (!model_.open)
            return true;
        if (!window_)
            return Fail("the window is gone");
        for (int f = 0; f < Field_Count; ++f)
            if (Box_Text(window_, f) != model_.boxes[f])
                return Fail(QString("box %1 shows \"%2\", the model \"%3\"")
                                .arg(Field_Names[f], Box_Text(window_, f), model_.boxes[f]));
        // The caption counts from 1 in title order and shows 0 while a record is pending or none
        // is current. For example, index 2 gives "Record: 3".
        const int position = model_.pending || !model_.current ? 0 : model_.Index_Of(*model_.current) + 1;
        if (window_->datPrimaryRS->caption() != QString("Record: %1").arg(position))
            return Fail(QString("caption \"%1\", expected Record: %2").arg(window_->datPrimaryRS->caption()).arg(position));
        Recordset& set = window_->datPrimaryRS->Recordset();
        if (set.AddNewPending() != model_.pending)
            return Fail(QString("a new record pending: %1, the model %2").arg(set.AddNewPending()).arg(model_.pending));
        if (model_.current && !model_.pending) {
            try {
                // The bookmark is the record's ID in decimal. A DbError thrown when the data
                // control has no current record fails the check rather than the test run.
                if (set.Bookmark() != QByteArray::number(*model_.current))
                    return Fail("current record ID " + set.Bookmark() + ", the model " + QString::number(*model_.current));
            } catch (const DbError& error) {
                return Fail("no current record: " + error.message);
            }
        }
        // The hourglass must be back to the default pointer after every step.
        if (Mouse_Pointer() != Default_Pointer)
            return Fail("the hourglass stays");
        return true;
    }

    unsigned seed_;
    std::mt19937 random_;
    FrmFirst& editor_;
    FakePlayer& player_;
    TestCatalogue catalogue_;
    Sql db_;
    QPointer<frmMusicDB> window_;
    Model model_;
    QStringList messages_;
    // Yes until the first Delete picks an answer.
    MessageAnswer answer_ = MessageAnswer::Yes;
    // One line per step and typing, printed by Fail.
    QStringList trail_;
    int stepsRun_ = 0;
};

}  // namespace

using CatalogueModel = CatalogueWindowTest;

TEST_P(CatalogueModel, RandomCommandSequencesKeepEveryRecordTheModelHolds)
{
    // One player and one tag editor serve every sequence. The timer is stopped so that only the
    // scripted clicks drive the editor.
    FakePlayer player;
    FrmFirst editor(player);
    editor.Timer1->stop();

    // Each step's round trips to the server take several times a file's.
    const unsigned count = Server() ? Scaled(15) : Sequences;
    int failed = 0;
    long long steps = 0;
    int sequences = 0;
    // Seeds run from 1 upward. The run stops after three failed sequences so a broken build does
    // not print every one.
    for (unsigned seed = 1; seed <= count && failed < 3; ++seed) {
        const QString run = folder.file(QString("run%1").arg(seed));
        QDir().mkpath(run);
        // Each seed gets its own folder and catalogue, and the sequence's destructor closes the
        // window before the next seed starts.
        Sequence sequence(seed, Kind(), run, editor, player);
        if (!sequence.Run(Steps_Per_Sequence))
            ++failed;
        steps += sequence.Steps_Run();
        ++sequences;
    }
    std::printf("catalogue model: %d sequences, %lld steps checked\n", sequences, steps);
}

INSTANTIATE_TEST_SUITE_P(, CatalogueModel, Both_Engines, Engine_Name);
