/*
 * Adds a folder's sound files to the catalogue in steps the caller drives. Start opens the
 * catalogue, loads the paths already recorded under the folder, and walks the folder on a detached
 * thread; Listed polls that walk, and Found reports its running count. Each batch is read on
 * another detached thread, through Next_Batch or through Begin_Batch followed by End_Batch once
 * Batch_Read is true. The batch is then checked for titles and marks on the caller's thread and
 * stored in one transaction, or song by song when the catalogue refuses a record. Cancellations,
 * stops and skips end up in the text that Summary gives.
 */
#include "tag_editor/folder_add.h"

#include "store/database.h"
#include "store/db_connection.h"
#include "store/db_engine.h"
#include "store/recordset.h"
#include "catalogue/song_record.h"
#include "player/tag_bounds.h"
#include "common/numeric_text.h"
#include "tag_editor/marked_name.h"
#include "tag_editor/sound_files.h"
#include "tag_editor/transfer.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tfilestream.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Summary names at most this many skipped files and outside links; the rest are counted in one
// line.
constexpr int Skipped_Listed = 30;

// A function-local static, so the hook exists before first use; Start copies it into each walk's
// control, so setting it affects only adds started later.
std::function<void(const QString&)>& Folder_Walk_Hook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

QString In_Folder(const QString& folder, const QString& name)
{
    // Joins with exactly one slash; with an empty name it gives the folder with a trailing slash,
    // so "/music" and "" give "/music/".
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

}  // namespace

void Set_Folder_Walk_Hook(std::function<void(const QString& folder)> hook)
{
    Folder_Walk_Hook() = std::move(hook);
}

// The cheap checks run before TagLib opens the file, each giving its own reason; a failure gives
// zero seconds, a reason and no tags.
SongFile Read_Song_File(const QString& file, int currentYear)
{
    const QFileInfo info(file);
    if (!info.exists())
        return {0, QStringLiteral("it is not there any more"), {}};
    if (!info.isReadable())
        return {0, QStringLiteral("it may not be read (no permission)"), {}};
    if (!Tags_Within_Bounds(file))
        return {0, Tags_Too_Large_Reason(), {}};
    try {
        // TagLib would open the file for writing too, where it may.
        TagLib::FileStream stream(QFile::encodeName(file).constData(), true);
        // Fast reading takes the length from what the file declares, so a file whose header lacks
        // it is refused below.
        const TagLib::FileRef ref(&stream, true, TagLib::AudioProperties::Fast);
        if (!stream.isOpen() || ref.isNull())
            return {0, QStringLiteral("it is not a sound file that can be read"), {}};
        const TagLib::AudioProperties* properties = ref.audioProperties();
        // TagLib takes any file named like a sound file; one without sound has no rate.
        if (!properties || properties->sampleRate() <= 0)
            return {0, QStringLiteral("it is not a sound file"), {}};
        if (properties->lengthInMilliseconds() <= 0)
            return {0, QStringLiteral("its header gives no length"), {}};
        // The length keeps its milliseconds, so 183456 ms gives 183.456 s.
        return {properties->lengthInMilliseconds() / 1000.0, {}, Song_Tags(*ref.file(), currentYear)};
    } catch (const std::bad_alloc&) {
        // Running out of memory while reading tags is reported with the same reason as the size
        // check above.
        return {0, Tags_Too_Large_Reason(), {}};
    }
}

// Gives an empty reason when both marks are non-negative and no larger than the length. Otherwise
// the reason names each mark written in the name, rounded to tenths, so 245.06 shows as 245.1.
QString Marks_Misfit(const MarkedName& name, double seconds)
{
    const double intro = Time_Value(name.intro);
    const double end = Time_Value(name.end);
    if (intro >= 0 && end >= 0 && intro <= seconds && end <= seconds)
        return {};
    const auto text = [](double value) { return Number_Text(std::round(value * 10) / 10); };
    QStringList marks;
    if (!name.intro.isEmpty())
        marks << QStringLiteral("intro %1 s").arg(text(intro));
    if (!name.end.isEmpty())
        marks << QStringLiteral("end %1 s").arg(text(end));
    return QStringLiteral("its marks do not fit its length of %1 s (%2)").arg(text(seconds), marks.join(", "));
}

// The folder is cleaned once here, so the walk, the known-path range and Summary's relative names
// all use the same spelling.
FolderAdd::FolderAdd(QString folder, bool withSubfolders, QString catalogueFile, int currentYear)
    : folder_(QDir::cleanPath(std::move(folder))),
      withSubfolders_(withSubfolders),
      catalogueFile_(std::move(catalogueFile)),
      currentYear_(currentYear)
{
}

// A listing still under way, held up by a share, is left to end on its own.
FolderAdd::~FolderAdd()
{
    // Only raises the stop flags; the detached threads hold their own shared_ptr copies of the
    // batch and the walk control, so they can outlive this object.
    Cancel();
}

void FolderAdd::Start()
{
    database_ = DBEngine::OpenDatabase(catalogueFile_);
    records_ = database_->OpenRecordset(QStringLiteral("Main"));
    // Must come before any batch, since Begin_Batch answers whether each file is known from
    // known_.
    Load_Known_Paths();
    walkControl_ = std::make_shared<FolderWalkControl>();
    walkControl_->entering = Folder_Walk_Hook();
    // The lambda takes copies of the folder and the flag and a shared_ptr to the control, not
    // this, so the walk thread never touches the FolderAdd.
    std::packaged_task<FolderWalk()> task(
        [folder = folder_, withSubfolders = withSubfolders_, control = walkControl_] {
            return Walk_Folder(folder, withSubfolders, *control);
        });
    walk_ = task.get_future();
    std::thread(std::move(task)).detach();
}

bool FolderAdd::Listed()
{
    // A zero wait only polls; get may be called once, and listed_ keeps Take_Listing from running
    // twice.
    if (!listed_ && walk_.valid() && walk_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        Take_Listing();
    return listed_;
}

void FolderAdd::Take_Listing()
{
    // Blocks if the walk is still running, which Begin_Batch relies on to wait for the listing.
    FolderWalk walk = walk_.get();
    files_ = std::move(walk.files);
    for (const QString& folder : walk.unreadable)
        skipped_.append({folder, QStringLiteral("the folder cannot be read")});
    linksOut_ = std::move(walk.linksOut);
    listed_ = true;
}

int FolderAdd::Found() const
{
    // Zero before Start; otherwise the walk's running count, read from another thread.
    return walkControl_ ? walkControl_->found.load() : 0;
}

// One read of the names under the folder: by the PathFilename index where the
// catalogue has one, else one pass over the table.
void FolderAdd::Load_Known_Paths()
{
    const QString from = In_Folder(folder_, {});
    // The range from "/music/" up to "/music0" holds every path under /music, because '0' is the
    // character after '/'. So "/music2/x" falls outside it, while "/music/a/x" is inside.
    const QString below = from.chopped(1) + QChar(u'/' + 1);
    DbConnection& connection = database_->Connection();
    auto statement = connection.Prepare(QStringLiteral("SELECT PathFilename FROM Main WHERE %1")
                                            .arg(connection.Path_Within(QStringLiteral("?1"), QStringLiteral("?2"))));
    statement.Bind(1, from).Bind(2, below);
    // Path_Within builds the engine's range test on ?1 and ?2; the names fill known_, so later
    // batches count these files without reading them.
    while (statement.Step())
        known_.insert(statement.Column(0).toString());
}

namespace {

// Whether the catalogue refused a record for what it holds, not for the
// catalogue's state: the server's own reasons, SQLite's too big, constraint
// and mismatch.
bool Refused_For_Its_Record(const DbError& error)
{
    // Any other error, such as a lost connection, stops the whole add rather than skipping one
    // song.
    return error.number == Unexplained || error.number == SQLITE_TOOBIG || error.number == SQLITE_CONSTRAINT ||
           error.number == SQLITE_MISMATCH;
}

}  // namespace

// One batch's files, read on a thread of their own: a file that a share
// holds holds only that thread, which the add may leave to end on its own.
struct FolderAdd::BatchRead {
    struct Read {
        bool known = false;  // a record names it: not read
        SongFile song;
        // Set when a read failed and the folder is no longer a directory; the thread reads no
        // further.
        bool folderGone = false;
    };

    std::mutex lock;
    std::condition_variable done;
    // Set by Cancel; the thread checks it after each file, so a read already under way still
    // finishes.
    bool stop = false;      // guarded by lock
    bool finished = false;  // guarded by lock
    // One entry per file read, in order. It may end short after a stop or a vanished folder, and
    // End_Batch pairs the entries with files_ by position.
    QList<Read> reads;      // guarded by lock, in the files' order

    bool Finished()
    {
        const std::lock_guard guard(lock);
        return finished;
    }
};

bool FolderAdd::Next_Batch()
{
    if (!Begin_Batch())
        return false;
    {
        std::unique_lock lock(batch_->lock);
        // The predicate also covers a notify sent before this wait began.
        batch_->done.wait(lock, [&] { return batch_->finished; });
    }
    return End_Batch();
}

bool FolderAdd::Begin_Batch()
{
    // A stop already recorded ends every later batch.
    if (!stopped_.isEmpty())
        return false;
    if (cancelled_) {
        stopped_ = QStringLiteral("Cancelled. What was added before stays in the catalogue.");
        return false;
    }
    if (!Listed() && walk_.valid())
        Take_Listing();
    if (next_ >= files_.size())
        return false;
    // With 250 files, next_ at 200 and a Batch_Size of 100, end is capped at 250, giving files 200
    // to 249.
    const int end = std::min<int>(next_ + Batch_Size, int(files_.size()));
    QStringList files = files_.mid(next_, end - next_);
    QList<bool> known;
    // known_ is read here on the caller's thread; the reading thread gets only a copy of the
    // answers.
    for (const QString& file : files)
        known.append(known_.contains(file));
    batch_ = std::make_shared<BatchRead>();
    std::thread([batch = batch_, files = std::move(files), known = std::move(known), folder = folder_,
                 year = currentYear_] {
        for (qsizetype i = 0; i < files.size(); ++i) {
            BatchRead::Read read;
            read.known = known[i];
            if (!read.known) {
                read.song = Read_Song_File(files[i], year);
                // The folder is checked only after a failed read, to tell a vanished folder from
                // one bad file.
                read.folderGone = !read.song.failure.isEmpty() && !QFileInfo(folder).isDir();
            }
            const std::lock_guard lock(batch->lock);
            // Checked under the lock after the read, so a cancelled batch drops the file it just
            // read.
            if (batch->stop)
                break;
            batch->reads.append(std::move(read));
            // The vanishing read is kept so that End_Batch can turn it into a stop.
            if (batch->reads.back().folderGone)
                break;
        }
        const std::lock_guard lock(batch->lock);
        // Set however the loop ends, so the wait in Next_Batch always returns once the thread gets
        // here.
        batch->finished = true;
        batch->done.notify_all();
    }).detach();
    return true;
}

bool FolderAdd::Batch_Read() const
{
    // A check that does not block, for a caller that polls instead of waiting in Next_Batch.
    return batch_ && batch_->Finished();
}

bool FolderAdd::End_Batch()
{
    QList<BatchRead::Read> reads;
    {
        const std::lock_guard lock(batch_->lock);
        // End_Batch needs a current batch. Files past the last read stay for the next batch,
        // because next_ only moves past reads that were taken.
        reads = std::move(batch_->reads);
    }
    batch_.reset();
    QList<Song> songs;
    int i = next_;
    for (const BatchRead::Read& read : reads) {
        const QString& file = files_[i++];
        // known_ is checked again because Store adds to it after the batch's answers were copied.
        if (read.known || known_.contains(file)) {
            ++already_;
            continue;
        }
        if (!read.song.failure.isEmpty()) {
            if (read.folderGone) {
                stopped_ = QStringLiteral("The folder %1 is not there any more. "
                                          "What was added before stays in the catalogue.").arg(folder_);
                // Steps back, so next_ stays on the file not handled; with stopped_ set, no batch
                // follows.
                --i;
                break;
            }
            skipped_.append({file, read.song.failure});
            continue;
        }
        const std::optional<QString> title = Catalogue_Title(file);
        if (!title || title->isEmpty()) {
            skipped_.append({file, QStringLiteral("its name gives no title")});
            continue;
        }
        MarkedName name;
        Parse_Marked_Name(file, name);
        // The marks come from Parse_Marked_Name on the file's path and must fit the length that
        // was read.
        if (const QString misfit = Marks_Misfit(name, read.song.seconds); !misfit.isEmpty()) {
            skipped_.append({file, misfit});
            continue;
        }
        songs.append({file, read.song.seconds, name, read.song.tags});
    }
    QList<Song> stored;
    // Store_Each adds its refusals to skipped_; this count keeps them out of already_.
    const qsizetype skippedBefore = skipped_.size();
    try {
        try {
            stored = Store(songs);
        } catch (const DbError& error) {
            if (!Refused_For_Its_Record(error))
                throw;
            stored = Store_Each(songs);
        }
    } catch (const DbError& error) {
        stopped_ = error.message + QStringLiteral(" The add stopped; what was added before stays in the catalogue.");
        return false;
    }
    added_ += int(stored.size());
    // Songs neither stored nor refused were named by a record by now: of 10 songs, with 7 stored
    // and 1 refused, already_ rises by 2.
    already_ += int(songs.size() - stored.size() - (skipped_.size() - skippedBefore));
    for (const Song& song : stored)
        artistsFromTags_ += song.tags.artist.isEmpty() ? 0 : 1;
    next_ = i;
    // True only while files remain and nothing has stopped the add.
    return stopped_.isEmpty() && next_ < files_.size();
}

// The songs stored: one that a record names by now (another add of the same
// folder, on this workstation or another, stored it since the names were
// read) is left out. The hold on the batch's songs, taken first, keeps any
// other add from storing one before this batch commits.
QList<FolderAdd::Song> FolderAdd::Store(const QList<Song>& songs)
{
    // An empty batch opens no transaction.
    if (songs.isEmpty())
        return {};
    DbConnection& connection = database_->Connection();
    QStringList paths;
    for (const Song& song : songs)
        paths << song.file;
    connection.Begin_Adding(paths);
    QList<Song> stored;
    try {
        for (const Song& song : songs) {
            auto named = connection.Prepare(
                QStringLiteral("SELECT 1 FROM Main WHERE %1 LIMIT 1").arg(connection.Path_Is(QStringLiteral("?1"))));
            // Checked inside the hold, so a record stored by another add after Load_Known_Paths is
            // found here and the song is not stored twice.
            if (named.Bind(1, song.file).Step()) {
                known_.insert(song.file);
                continue;
            }
            const TransferValues transfer =
                Transfer_Values(song.name.intro, song.name.end, song.seconds, song.file);
            SongBoxes boxes;
            boxes.title = transfer.title.value_or(QString());
            boxes.artist = song.tags.artist;
            boxes.year = song.tags.year;
            boxes.introTime = transfer.introTime;
            boxes.ovlapTime = transfer.ovlapTime;
            boxes.duration = transfer.duration;
            boxes.playTime = transfer.playTime;
            boxes.pathFileName = transfer.pathFileName;
            records_->AddNew();
            // Add's current year is for a box the operator left empty; a song
            // no one looked at keeps no year, so the finds of yearless songs reach it.
            for (const FieldValue& field : Add_Field_Values(boxes, currentYear_))
                records_->SetField(field.name, field.name == u"Year" && boxes.year.isEmpty() ? QVariant() : field.value);
            records_->Update();
            stored.append(song);
        }
        // One commit for the batch; a failure on any song rolls back all of them.
        connection.Commit();
    } catch (const DbError& error) {
        records_->CancelUpdate();
        connection.Rollback();
        // A lost reply leaves the commit's outcome unknown, so the songs tried are counted as
        // maybe added; the error still goes up.
        if (error.number == ReplyLost)
            mayBeAdded_ += int(stored.size());
        throw;
    }
    // known_ grows only after the commit, so a rolled-back song can still be tried by Store_Each.
    for (const Song& song : stored)
        known_.insert(song.file);
    return stored;
}

// A batch refused for one song's record (too long for the server's index,
// say) goes in song by song, so that only that song is left out, named.
QList<FolderAdd::Song> FolderAdd::Store_Each(const QList<Song>& songs)
{
    QList<Song> stored;
    for (const Song& song : songs) {
        try {
            // Each song gets its own transaction; a refusal names only that song, and any other
            // error ends the add through End_Batch.
            stored += Store({song});
        } catch (const DbError& error) {
            if (!Refused_For_Its_Record(error))
                throw;
            skipped_.append({song.file, QStringLiteral("the catalogue refused its record: %1").arg(error.message)});
        }
    }
    return stored;
}

void FolderAdd::Cancel()
{
    // Read at the next Begin_Batch, which records the cancelled message; a running batch stops
    // after its current file.
    cancelled_ = true;
    if (batch_) {
        const std::lock_guard lock(batch_->lock);
        batch_->stop = true;
    }
    if (walkControl_)
        walkControl_->stop = true;
}

QString FolderAdd::Summary() const
{
    // Any stop reason comes first, then the counts. For example: "3 added, 2 of them with the
    // artist from their tags, 5 already in the catalogue, 1 not added:", followed by the named
    // file.
    QString text = stopped_.isEmpty() ? QString() : stopped_ + u'\n';
    text += QStringLiteral("%1 added").arg(added_);
    if (added_ > 0)
        text += QStringLiteral(", %1 of them with the artist from their tags").arg(artistsFromTags_);
    if (mayBeAdded_ > 0)
        text += QStringLiteral(", %1 may have been added (the server's reply was lost)").arg(mayBeAdded_);
    text += QStringLiteral(", %1 already in the catalogue, %2 not added").arg(already_).arg(skipped_.size());
    if (linksOut_.size() == 1)
        text += QStringLiteral(", 1 link out of the folder left out");
    else if (linksOut_.size() > 1)
        text += QStringLiteral(", %1 links out of the folder left out").arg(linksOut_.size());
    QList<Skip> named = skipped_;
    // Links left out are named after the skipped files but are not counted in "not added".
    for (const FolderWalk::LinkOut& link : linksOut_)
        named.append({link.link, QStringLiteral("it leads out of the folder, to %1").arg(link.target)});
    if (named.isEmpty())
        return text;
    text += u':';
    const QString base = In_Folder(folder_, {});
    for (qsizetype i = 0; i < std::min<qsizetype>(named.size(), Skipped_Listed); ++i) {
        const QString& file = named[i].file;
        // Paths under the folder lose the folder's prefix; any other path is shown whole.
        text += u'\n' + (file.startsWith(base) ? file.mid(base.size()) : file) + QStringLiteral(": ") +
                named[i].reason;
    }
    if (named.size() > Skipped_Listed)
        text += QStringLiteral("\n… and %1 more").arg(named.size() - Skipped_Listed);
    return text;
}
