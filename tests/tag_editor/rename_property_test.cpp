// Random operator sessions on a real folder: whatever the operator does, and
// whatever happens to the folder behind the program's back, renaming never
// loses a file, never changes or replaces a file's content, and never cuts a
// title the operator did not type.
#include "tag_editor/frm_first.h"

#include "common/numeric_text.h"
#include "support/fake_player.h"
#include "support/test_folder.h"
#include "support/test_scale.h"
#include "tag_editor/rename_rules.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <iostream>
#include <map>
#include <optional>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// Each seed from 1 to Sequences drives one session; the same seed gives the same random choices
// and so the same steps.
const unsigned Sequences = Scaled(200);  // seeds 1..Sequences
constexpr int Steps_Per_Sequence = 80;
// The UTF-8 byte length that library names are trimmed to and that Create will not exceed.
constexpr int Max_Name_Bytes = 255;

// Folder names hold both mark signs, a dot, Cyrillic text and an emoji, so a sign in the folder
// must never be read as a mark.
const QStringList Folder_Names = {"songs", "Rock~Pop `70s", "Музыка", "🎧 mixes", "a.b~c`d"};
const QStringList Plain_Titles = {"Morning Tide", "Song", "Летний дождь", "夏の雨", "Καλημέρα",
                                  "أغنية", "🎸 Riff", "🎵🎶", "Café", "Cafe\u0301", "Mr. Blue Sky",
                                  "Vol.2", "1.5 Miles", "No\u00A0Break", " Spaced ", "...", ""};
// Titles holding a sign, a colon time or a backslash give names outside the layout, which
// Check_Done lets a rename change only under a typed title.
const QStringList Signed_Titles = {"Rock~Pop Anthem", "Don`t Stop", "A~B~C", "`Intro", "Tide`intro",
                                   "Song~4.5`x", "Tide`1`2", "Song~123.4", "Song`1:05.3", "~", "`",
                                   "AC\\DC"};
// The empty mark is listed twice, so about two names in nine carry no mark; "`" alone is an intro
// sign with nothing after it.
const QStringList Marks = {"", "", "`12.3", "~4.5", "`12.3~4.5", "`8.0", "~10.0", "`0", "`"};
const QStringList Extensions = {".mp3", ".wav", ".mp2", ".mpeg", ".wave"};
// Pieces of one to four UTF-8 bytes let a long title stop at any byte count close to its target.
const QStringList Long_Pieces = {"a", "ü", "夏", "🎵", " ", "."};
const QStringList Typed_Titles = {"Evening Tide", "Вечерний звон", "夜の海", "🎹 Keys", "Vol. 3", " ",
                                  "", "Rock~Pop", "Don`t", "AC/DC", "Back\\slash", "Two\nLines", "Tab\there"};

int Bytes(const QString& text)
{
    // Counts UTF-8 bytes, not UTF-16 units: "夏" counts 3 and "🎵" counts 4.
    return int(text.toUtf8().size());
}

// The name on disk: a "\\" is part of it, though names read it as a separator.
QString Disk_Name(const QString& fullName)
{
    // Splits only on "/", so "AC\\DC" stays one disk name even though name parsing treats the
    // backslash as a separator.
    return fullName.section(u'/', -1);
}

// Marks compared by value; an absent mark only equals an absent one.
bool Same_Mark(const QString& a, const QString& b)
{
    // An empty mark equals only another empty one; otherwise both are compared as times, so "8.0"
    // matches "8".
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() == b.isEmpty();
    return Time_Value(a) == Time_Value(b);
}

// What a name gives the next rename: its parts, but marks only from a name of
// the layout, and none where the sign is followed by nothing.
MarkedName Marks_Kept(const QString& fullName)
{
    MarkedName name;
    Parse_Marked_Name(fullName, name);
    // own is the part after the last separator, as name parsing sees it.
    const QString own = fullName.mid(Last_Separator(fullName) + 1);
    // stemEnd is the index in own where the extension begins.
    const qsizetype stemEnd = own.size() - name.extension.size();
    const qsizetype intro = own.indexOf(Intro_Sign);
    const qsizetype end = own.indexOf(End_Sign);
    // The intro is dropped outside the layout, or when the backtick is followed directly by the
    // extension or the tilde: in "Tide`.mp3", stemEnd is 5 and the backtick is at 4, so the "0"
    // the parse reports is cleared.
    if (!Is_Layout_Name(fullName) || (intro >= 0 && (intro + 1 == stemEnd || intro + 1 == end)))
        name.intro.clear();
    // The end is dropped likewise outside the layout, or when the tilde sits right before the
    // extension.
    if (!Is_Layout_Name(fullName) || end + 1 == stemEnd)
        name.end.clear();
    return name;
}

struct Files {
    // Keyed by content, which Write makes distinct through a counter, so a renamed file shows up
    // as the same key under a new name.
    std::map<QByteArray, QString> nameOf;  // by content: every file's content is distinct
    int count = 0;
};

Files Read_Files(const QString& folder)
{
    Files files;
    // Hidden and system files are listed too, so a file renamed to a dot-name still counts.
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        files.nameOf[Read_All(folder + u'/' + name)] = name;
    // The count comes from the listing, not from the map, so two files with equal content show up
    // as a mismatch in Check.
    files.count = int(names.size());
    return files;
}

struct Totals {
    int sequences = 0;
    int steps = 0;
    int renamed = 0;        // "DONE!" and the file has a new name
    int renamedTyped = 0;   // of these, with a title the operator typed
    int doneUnchanged = 0;  // "DONE!" and the composed name was the old one
    int refused = 0;        // "FAILED!"
    // Refusal texts, with quoted names collapsed, each counted for the summary.
    std::map<QString, int> reasons;
};

// What the operator did that the next rename attempt depends on, kept apart
// from the window's own state so the window is checked against it.
struct Operator_Model {
    // A mark button took effect and the rename now waits for the player to stop.
    bool introPending = false;
    bool endPending = false;
    // Taken since the load: a refused rename keeps the taken marks for the next.
    bool introTaken = false;
    bool endTaken = false;
    // The marks of a refused rename, which INTRO or END tries again until the
    // clocks run.
    bool introHeld = false;
    bool endHeld = false;
    // The clocks ran on the loaded song: before, INTRO and END take nothing.
    bool clocksRan = false;
    bool titleEntered = false;
    std::optional<QString> boxTyped;      // the title box holds text the operator typed
    std::optional<QString> typedInForce;  // the loaded song's title as the operator typed it
};

// Snapshot taken by Tick when a rename falls due, so Check judges the rename by what held then
// rather than by later steps.
struct Attempt {
    QString file;  // the full name the player held
    bool introPending = false;
    bool endPending = false;
    bool introTaken = false;
    bool endTaken = false;
    std::optional<QString> typedTitle;
};

class Session {
public:
    // The window's timer is stopped, so Timer1_Timer runs only from Tick and every step stays
    // under the seed's control.
    Session(unsigned seed, Totals& totals) : rng_(seed), totals_(totals)
    {
        folder_ = root_.path() + u'/' + Pick(Folder_Names);
        QDir().mkpath(folder_);
        // A few titles and extensions shared by many files, so marking collides.
        for (int i = Between(2, 4); i > 0; --i)
            titles_ << Library_Title();
        for (int i = Between(1, 3); i > 0; --i)
            extensions_ << Pick(Extensions);
        for (int i = Between(3, 10); i > 0; --i) {
            const QString name = Library_Name();
            // Library_Name can repeat a name; a repeat is skipped because Write opens with NewOnly
            // and would fail on it.
            if (!QFile::exists(folder_ + u'/' + name))
                Write(name);
        }
        window_ = std::make_unique<FrmFirst>(player_);
        window_->Timer1->stop();
        window_->Dir1->setPath(folder_);
    }

    // Returns the steps taken, for the failure message.
    QStringList Run()
    {
        // Stops at the first failure, so the log ends at the step that broke a rule.
        for (int step = 0; step < Steps_Per_Sequence && !::testing::Test::HasFailure(); ++step) {
            // Each step is bracketed by two folder snapshots, and added_, removed_ and attempt_
            // are cleared first, so Check sees only this step's outside changes and rename.
            const Files before = Read_Files(folder_);
            added_.reset();
            removed_.reset();
            attempt_.reset();
            log_ << Step();
            ++totals_.steps;
            Check(before, Read_Files(folder_));
        }
        ++totals_.sequences;
        return log_;
    }

private:
    std::mt19937 rng_;
    Totals& totals_;
    TestFolder root_;
    QString folder_;
    FakePlayer player_;
    std::unique_ptr<FrmFirst> window_;
    Operator_Model model_;
    std::optional<Attempt> attempt_;
    std::optional<QByteArray> added_;
    std::optional<QByteArray> removed_;
    QStringList log_;
    QStringList titles_;
    QStringList extensions_;
    int nextContent_ = 0;

    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    QString Pick(const QStringList& list) { return list[Between(0, int(list.size()) - 1)]; }
    double Tenths(double low, double high)
    {
        // Rounds to one decimal, so 12.34 becomes 12.3.
        return std::round(std::uniform_real_distribution<double>(low, high)(rng_) * 10) / 10;
    }

    QString Long_Title(int targetBytes, int reservedBytes)
    {
        QString title;
        for (;;) {
            const QString piece = Pick(Long_Pieces);
            // Stops before the piece that would push the title plus reservedBytes past the target:
            // with a target of 240 and 5 reserved, the title ends at 235 bytes or just under.
            if (Bytes(title + piece) + reservedBytes > targetBytes)
                return title;
            title += piece;
        }
    }

    QString Library_Title()
    {
        const int kind = Between(0, 9);
        if (kind < 2)  // within a few bytes of the limit, or right at it
            return Long_Title(Between(235, Max_Name_Bytes), Bytes(u".mpeg"_s));
        if (kind < 4)
            return Pick(Signed_Titles);
        return Pick(Plain_Titles);
    }

    QString Library_Name()
    {
        QString name = Pick(titles_) + Pick(Marks) + Pick(extensions_);
        while (Bytes(name) > Max_Name_Bytes)
            name.remove(0, name.front().isHighSurrogate() ? 2 : 1);
        return name;
    }

    QByteArray Write(const QString& name)
    {
        // The counter makes every content distinct, which Files relies on to find each file after
        // a rename.
        const QByteArray content = "content " + QByteArray::number(++nextContent_) + ' '
                                   + QByteArray::number(quint32(rng_()));
        QFile file(folder_ + u'/' + name);
        // NewOnly fails when the name already exists, so Write never replaces a file.
        if (!file.open(QIODevice::NewOnly) || file.write(content) != content.size())
            ADD_FAILURE() << "cannot write " << name.toStdString();
        return content;
    }

    QString Typed_Title()
    {
        // One typed title in ten runs 200 to 320 bytes, so some exceed the 255-byte name limit.
        if (Chance(0.1))
            return Long_Title(Between(200, 320), 0);
        return Pick(Typed_Titles);
    }

    // A position that often gives the marks of the library's names, so that
    // marking collides with names already there.
    double Position()
    {
        const double duration = player_.duration;
        switch (Between(0, 4)) {
        // Cases 0 and 1 aim at 12.3 from the start and 4.5 before the end, clamped into
        // 0..duration.
        case 0: return std::min(12.3, duration);
        case 1: return std::max(0.0, duration - 4.5);
        case 2: return 0;
        default: return Tenths(0, duration);
        }
    }

    void Tick()
    {
        // Once the song plays past position 0, the clocks count as running and marks held from a
        // refusal are dropped.
        if (player_.playState == MediaPlayer::Playing && player_.position > 0) {
            model_.introHeld = model_.endHeld = false;
            model_.clocksRan = true;
        }
        // A rename falls due on the first tick with the player stopped and a mark pending. A typed
        // title becomes the one in force, and the pending flags clear, as Check expects SetIntro
        // and SetTilde to be 0.
        if (player_.playState == MediaPlayer::Stopped && (model_.introPending || model_.endPending)
            && !attempt_) {
            if (model_.boxTyped)
                model_.typedInForce = model_.boxTyped;
            attempt_ = Attempt{player_.fileName, model_.introPending, model_.endPending, model_.introTaken,
                               model_.endTaken, model_.typedInForce};
            model_.introPending = model_.endPending = model_.titleEntered = false;
        }
        // The model is updated before the window's tick, so attempt_ records the state the window
        // acts on.
        window_->Timer1_Timer();
    }

    QString Load()
    {
        const QStringList names = window_->File1->names();
        if (names.isEmpty()) {
            Tick();
            return "double-click on an empty list";
        }
        const QString name = Pick(names);
        // A double-click resets the model only when nothing plays and no mark is pending;
        // otherwise the model keeps its state.
        const bool playing =
            player_.playState == MediaPlayer::Playing || model_.introPending || model_.endPending;
        window_->File1->select(name);
        window_->File1_dBLClick();
        if (!playing) {
            model_.boxTyped.reset();
            model_.introHeld = model_.endHeld = false;
            model_.typedInForce.reset();
            model_.introTaken = model_.endTaken = false;
            model_.clocksRan = false;
            EXPECT_TRUE(window_->Label3->isHidden());
            player_.playState = MediaPlayer::Stopped;
            player_.position = 0;
            // Gives the loaded song a random duration of 1 to 400 seconds, in tenths.
            player_.becomeReady(Tenths(1, 400));
        }
        Tick();
        return (playing ? "double-click while playing " : "load ") + name;
    }

    QString Play()
    {
        if (player_.fileName.isEmpty()) {
            Tick();
            return "play with nothing loaded";
        }
        QStringList positions;
        player_.playState = MediaPlayer::Playing;
        for (int i = Between(1, 3); i > 0; --i) {
            player_.position = Position();
            positions << QString::number(player_.position);
            Tick();
        }
        // About one play in seven runs to the end, which stops the player and can let a pending
        // rename fall due.
        if (Chance(0.15)) {
            player_.position = player_.duration;
            player_.playState = MediaPlayer::Stopped;
            Tick();
            positions << "the end";
        }
        return "play to " + positions.join(", ") + " of " + QString::number(player_.duration);
    }

    QString Stop()
    {
        player_.playState = MediaPlayer::Stopped;
        player_.position = 0;
        for (int i = Between(1, 2); i > 0; --i)
            Tick();
        return "stop";
    }

    QString Remove()
    {
        const QStringList names = QDir(folder_).entryList(QDir::Files | QDir::Hidden);
        if (names.isEmpty()) {
            Tick();
            return "nothing to delete";
        }
        // Half the time the loaded song itself is deleted, so a rename finds its file gone.
        const QString path = Chance(0.5) && QFile::exists(player_.fileName) ? player_.fileName
                                                                             : folder_ + u'/' + Pick(names);
        // The content is kept so Check can drop it from the expected files.
        removed_ = Read_All(path);
        QFile::remove(path);
        Tick();
        return "delete behind its back " + Disk_Name(path);
    }

    // Often a name that the next rename of the loaded song would take.
    QString Create()
    {
        QString name = Library_Name();
        if (Chance(0.6)) {
            const FrmFirst& w = *window_;
            // Each mark comes either from the clock box through Mark_For_Name or from the window's
            // current field, so the created name often equals the one the next rename would
            // compose.
            const QString intro = Chance(0.5) ? Mark_For_Name(w.TxtCUpTime->text()) : w.Introstr;
            const QString end = Chance(0.5) ? Mark_For_Name(w.TxtCDnTime->text()) : w.Tildestr;
            name = Disk_Name(Compose_Marked_Name({{}, w.SongNameOnly, intro, end, w.FileExten}));
        }
        // Skips names that cannot be created here: empty, over 255 bytes, holding "/", or already
        // present.
        if (name.isEmpty() || Bytes(name) > Max_Name_Bytes || name.contains(u'/')
            || QFile::exists(folder_ + u'/' + name)) {
            Tick();
            return "create nothing";
        }
        added_ = Write(name);
        Tick();
        return "create behind its back " + name;
    }

    QString Step()
    {
        // Rolls 0-14 load, 15-36 play, 37-48 INTRO, 49-60 END, 61-65 pause, 66-77 stop, 78-88
        // title box, 89-90 delete, 91-95 create and 96-99 refresh the folder.
        const int roll = Between(0, 99);
        // Reloads more often while the player holds "exp.wav", the placeholder that Check_Done
        // treats as loaded after a done rename.
        if (roll < 15 || (player_.fileName == u"exp.wav" && Chance(0.3)))
            return Load();
        if (roll < 37)
            return Play();
        if (roll < 61) {
            const bool intro = roll < 49;
            if (intro)
                window_->CmdSetIntroTime_Click();
            else
                window_->CmdSetEndTime_Click();
            const QString button = intro ? "INTRO" : "END";
            // After a refusal, either button retries both held marks, whichever button was
            // pressed.
            if (model_.introHeld || model_.endHeld) {
                model_.introPending = model_.introHeld;
                model_.endPending = model_.endHeld;
                model_.introHeld = model_.endHeld = false;
                Tick();
                return button + " to try again";
            }
            // Before the clocks run on this song, a button takes nothing and the model stays as it
            // was.
            if (!model_.clocksRan) {
                Tick();
                return button + " before the clocks ran on this song";
            }
            (intro ? model_.introPending : model_.endPending) = true;
            (intro ? model_.introTaken : model_.endTaken) = true;
            Tick();
            return button + " at " + (intro ? window_->TxtIntroSet : window_->TxtEndSet)->text();
        }
        if (roll < 66) {
            if (player_.playState == MediaPlayer::Playing)
                player_.playState = MediaPlayer::Paused;
            Tick();
            return "pause";
        }
        if (roll < 78)
            return Stop();
        if (roll < 86) {
            const QString title = Typed_Title();
            // The focus handler runs first, as when the operator clicks into the box before
            // typing.
            window_->TxtSongTitle_GotFocus();
            window_->TxtSongTitle->setPlainText(title);
            model_.titleEntered = true;
            model_.boxTyped = title;
            Tick();
            return "type title \"" + title + "\"";
        }
        if (roll < 89) {
            window_->TxtSongTitle_GotFocus();
            model_.titleEntered = true;
            Tick();
            return "enter the title box and leave it";
        }
        if (roll < 91)
            return Remove();
        if (roll < 96)
            return Create();
        window_->Dir1_Change();
        Tick();
        return "show the folder again";
    }

    void Check(const Files& before, const Files& after)
    {
        // Every file from before is expected, less the one deleted behind the window's back.
        std::map<QByteArray, QString> expected = before.nameOf;
        if (removed_)
            expected.erase(*removed_);
        // With 5 files before, one deleted and one created, 5 are expected.
        const int expectedCount = before.count - (removed_ ? 1 : 0) + (added_ ? 1 : 0);
        ASSERT_EQ(after.count, expectedCount) << "a file went missing or appeared";
        // Fewer map entries than files means two files share a content.
        ASSERT_EQ(int(after.nameOf.size()), after.count) << "two files now share a content";
        if (added_) {
            ASSERT_EQ(after.nameOf.count(*added_), 1u);
        }

        std::vector<std::pair<QString, QString>> renames;  // old name, new name
        for (const auto& [content, oldName] : expected) {
            const auto now = after.nameOf.find(content);
            // Every earlier content must still exist; a content found under a different name
            // counts as a rename.
            ASSERT_NE(now, after.nameOf.end()) << "the content of " << oldName.toStdString() << " is gone";
            if (now->second != oldName)
                renames.emplace_back(oldName, now->second);
        }

        // The window's pending flags must match the model's.
        EXPECT_EQ(window_->SetIntro == 1, model_.introPending);
        EXPECT_EQ(window_->SetTilde == 1, model_.endPending);
        // With no rename due, no file may change its name.
        if (!attempt_) {
            EXPECT_TRUE(renames.empty()) << "renamed with no rename due: " << renames[0].first.toStdString();
            return;
        }
        EXPECT_EQ(window_->SetIntro + window_->SetTilde, 0);
        EXPECT_FALSE(window_->Label3->isHidden());
        if (window_->Label3->text() == "DONE!") {
            Check_Done(before, after, renames);
        } else if (window_->Label3->text() == "FAILED!") {
            Check_Refused(renames);
            // The refused rename's pending marks become held, so the next INTRO or END retries
            // them.
            model_.introHeld = attempt_->introPending;
            model_.endHeld = attempt_->endPending;
        }
        else
            ADD_FAILURE() << "rename shows " << window_->Label3->text().toStdString();
    }

    void Check_Done(const Files& before, const Files& after,
                    const std::vector<std::pair<QString, QString>>& renames)
    {
        model_.clocksRan = false;  // the player holds the placeholder
        const QString oldName = Disk_Name(attempt_->file);
        // FreezeTitle holds the new full name; its folder must be the session folder, so a rename
        // never moves a file.
        const QString newFull = window_->FreezeTitle;
        ASSERT_EQ(newFull.left(newFull.lastIndexOf(u'/') + 1), folder_ + u'/');
        const QString newName = Disk_Name(newFull);
        SCOPED_TRACE(("renamed \"" + oldName + "\" to \"" + newName + "\"").toStdString());
        const auto song = std::find_if(before.nameOf.begin(), before.nameOf.end(),
                                       [&](const auto& entry) { return entry.second == oldName; });
        ASSERT_NE(song, before.nameOf.end()) << "\"DONE!\" for a file that was not there";
        EXPECT_EQ(after.nameOf.at(song->first), newName) << "\"DONE!\" but the file lacks the new name";
        // Exactly one file is renamed, or none when the composed name equals the old one.
        EXPECT_EQ(renames.size(), oldName == newName ? 0u : 1u);
        if (oldName == newName) {
            ++totals_.doneUnchanged;
        } else {
            ++totals_.renamed;
            totals_.renamedTyped += attempt_->typedTitle ? 1 : 0;
            // A typed title applies to one rename only.
            model_.typedInForce.reset();
        }

        const std::optional<QString> title = Catalogue_Title(newFull);
        // A typed title must come back whole; without one, only a layout name may be renamed, and
        // its title must stay the same.
        if (attempt_->typedTitle) {
            EXPECT_EQ(title, *attempt_->typedTitle) << "not the title typed";
        } else {
            EXPECT_TRUE(Is_Layout_Name(attempt_->file))
                << "renamed a name outside the layout without a typed title";
            EXPECT_EQ(title, Catalogue_Title(attempt_->file)) << "the title changed";
        }
        // The extension never changes, and a mark not taken keeps its value, compared through
        // Same_Mark.
        const MarkedName was = Marks_Kept(attempt_->file);
        MarkedName now;
        Parse_Marked_Name(newFull, now);
        EXPECT_EQ(now.extension, was.extension);
        if (!attempt_->introTaken) {
            EXPECT_TRUE(Same_Mark(now.intro, was.intro)) << "intro mark changed without INTRO";
        }
        if (!attempt_->endTaken) {
            EXPECT_TRUE(Same_Mark(now.end, was.end)) << "end mark changed without END";
        }

        // The boxes show what the name now holds (the title box reports a
        // non-breaking space as a plain one).
        const QString introBox = window_->TxtIntroSet->text();
        const QString endBox = window_->TxtEndSet->text();
        // The title box must show the title, with a non-breaking space shown as a plain one.
        EXPECT_EQ(window_->TxtSongTitle->toPlainText(), title.value_or(QString()).replace(QChar::Nbsp, u' '));
        EXPECT_TRUE(Same_Mark(introBox, now.intro)) << introBox.toStdString();
        EXPECT_TRUE(Same_Mark(endBox, now.end)) << endBox.toStdString();
    }

    void Check_Refused(const std::vector<std::pair<QString, QString>>& renames)
    {
        ++totals_.refused;
        // A refusal renames nothing, gives a reason in the tooltip and leaves the player holding
        // the song.
        EXPECT_TRUE(renames.empty()) << "\"FAILED!\" but " << renames[0].first.toStdString()
                                     << " was renamed";
        QString reason = window_->Label3->toolTip();
        EXPECT_FALSE(reason.isEmpty()) << "\"FAILED!\" without a reason";
        EXPECT_EQ(player_.fileName, attempt_->file) << "the player no longer holds the song";
        static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\""));
        // Quoted names become "…", so refusals that differ only in a name count as one reason.
        ++totals_.reasons[reason.replace(quoted, QStringLiteral("\"…\""))];
    }
};

}  // namespace

TEST(RenameProperty, RenamingNeverLosesAFileItsContentOrItsTitle)
{
    // One Totals spans all seeds; the first failing seed prints its steps and ends the loop.
    Totals totals;
    for (unsigned seed = 1; seed <= Sequences; ++seed) {
        const QStringList steps = Session(seed, totals).Run();
        if (::testing::Test::HasFailure()) {
            std::cout << "seed " << seed << ", steps up to the failure:\n  "
                      << steps.join(QStringLiteral("\n  ")).toStdString() << '\n';
            break;
        }
    }
    std::cout << "sequences " << totals.sequences << " (seeds 1.." << Sequences << "), steps "
              << totals.steps << ", renamed " << totals.renamed << " (" << totals.renamedTyped
              << " with a typed title), done with the name unchanged " << totals.doneUnchanged
              << ", refused " << totals.refused << '\n';
    for (const auto& [reason, count] : totals.reasons)
        std::cout << "  refused " << count << "x: " << reason.toStdString() << '\n';
    // The sessions must really exercise both outcomes: a guard that refused
    // every rename, or one that let every rename through, would show here.
    EXPECT_GT(totals.renamed, totals.sequences) << "too few renames went ahead";
    EXPECT_GT(totals.renamedTyped, 0);
    EXPECT_GT(totals.doneUnchanged, 0);
    EXPECT_GT(totals.refused, totals.sequences) << "too few renames were refused";
    ::testing::Test::RecordProperty("sequences", totals.sequences);
    ::testing::Test::RecordProperty("steps", totals.steps);
    ::testing::Test::RecordProperty("renamed", totals.renamed);
    ::testing::Test::RecordProperty("refused", totals.refused);
}
