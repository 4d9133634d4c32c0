#include "tag_editor/folder_add.h"

#include "store/database.h"
#include "store/db_connection.h"
#include "store/db_engine.h"
#include "store/recordset.h"
#include "catalogue/song_record.h"
#include "common/numeric_text.h"
#include "tag_editor/marked_name.h"
#include "tag_editor/sound_files.h"
#include "tag_editor/transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tfilestream.h>

#include <cmath>

namespace {

constexpr int Skipped_Listed = 30;

QString In_Folder(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

}  // namespace

SongFile Read_Song_File(const QString& file, int currentYear)
{
    const QFileInfo info(file);
    if (!info.exists())
        return {0, QStringLiteral("it is not there any more"), {}};
    if (!info.isReadable())
        return {0, QStringLiteral("it may not be read (no permission)"), {}};
    // TagLib would open the file for writing too, where it may.
    TagLib::FileStream stream(QFile::encodeName(file).constData(), true);
    const TagLib::FileRef ref(&stream, true, TagLib::AudioProperties::Fast);
    if (!stream.isOpen() || ref.isNull())
        return {0, QStringLiteral("it is not a sound file that can be read"), {}};
    const TagLib::AudioProperties* properties = ref.audioProperties();
    // TagLib takes any file named like a sound file; one without sound has no rate.
    if (!properties || properties->sampleRate() <= 0)
        return {0, QStringLiteral("it is not a sound file"), {}};
    if (properties->lengthInMilliseconds() <= 0)
        return {0, QStringLiteral("its header gives no length"), {}};
    return {properties->lengthInMilliseconds() / 1000.0, {}, Song_Tags(*ref.file(), currentYear)};
}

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

FolderAdd::FolderAdd(QString folder, bool withSubfolders, QString catalogueFile, int currentYear)
    : folder_(QDir::cleanPath(std::move(folder))),
      withSubfolders_(withSubfolders),
      catalogueFile_(std::move(catalogueFile)),
      currentYear_(currentYear)
{
}

FolderAdd::~FolderAdd() = default;

void FolderAdd::Start()
{
    database_ = DBEngine::OpenDatabase(catalogueFile_);
    records_ = database_->OpenRecordset(QStringLiteral("Main"));
    QSet<QString> seen;
    List_Files(folder_, seen);
    Load_Known_Paths();
}

// A folder reached twice (a link back up the tree) is listed once.
void FolderAdd::List_Files(const QString& folder, QSet<QString>& seen)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (seen.contains(canonical))
        return;
    seen.insert(canonical);
    QStringList names;
    if (!List_Sound_Files(folder, names)) {
        skipped_.append({folder, QStringLiteral("the folder cannot be read")});
        return;
    }
    for (const QString& name : names)
        files_ << In_Folder(folder, name);
    QStringList subfolders;
    if (withSubfolders_ && List_Subfolders(folder, subfolders))
        for (const QString& name : subfolders)
            List_Files(In_Folder(folder, name), seen);
}

// One read of the names under the folder: by the PathFilename index where the
// catalogue has one, else one pass over the table.
void FolderAdd::Load_Known_Paths()
{
    const QString from = In_Folder(folder_, {});
    const QString below = from.chopped(1) + QChar(u'/' + 1);
    auto statement = database_->Connection().Prepare(
        QStringLiteral("SELECT PathFilename FROM Main WHERE PathFilename >= ?1 AND PathFilename < ?2"));
    statement.Bind(1, from).Bind(2, below);
    while (statement.Step())
        known_.insert(statement.Column(0).toString());
}

bool FolderAdd::Next_Batch()
{
    if (!stopped_.isEmpty() || next_ >= files_.size())
        return false;
    if (cancelled_) {
        stopped_ = QStringLiteral("Cancelled. What was added before stays in the catalogue.");
        return false;
    }
    QList<Song> songs;
    const int end = std::min<int>(next_ + Batch_Size, int(files_.size()));
    int i = next_;
    for (; i < end; ++i) {
        const QString& file = files_[i];
        if (known_.contains(file)) {
            ++already_;
            continue;
        }
        const SongFile read = Read_Song_File(file, currentYear_);
        if (!read.failure.isEmpty()) {
            if (!QFileInfo(folder_).isDir()) {
                stopped_ = QStringLiteral("The folder %1 is not there any more. "
                                          "What was added before stays in the catalogue.").arg(folder_);
                break;
            }
            skipped_.append({file, read.failure});
            continue;
        }
        const std::optional<QString> title = Catalogue_Title(file);
        if (!title || title->isEmpty()) {
            skipped_.append({file, QStringLiteral("its name gives no title")});
            continue;
        }
        MarkedName name;
        Parse_Marked_Name(file, name);
        if (const QString misfit = Marks_Misfit(name, read.seconds); !misfit.isEmpty()) {
            skipped_.append({file, misfit});
            continue;
        }
        songs.append({file, read.seconds, name, read.tags});
    }
    try {
        Store(songs);
    } catch (const DbError& error) {
        stopped_ = error.message + QStringLiteral(" The add stopped; what was added before stays in the catalogue.");
        return false;
    }
    added_ += int(songs.size());
    for (const Song& song : songs)
        artistsFromTags_ += song.tags.artist.isEmpty() ? 0 : 1;
    next_ = i;
    return stopped_.isEmpty() && next_ < files_.size();
}

void FolderAdd::Store(const QList<Song>& songs)
{
    if (songs.isEmpty())
        return;
    DbConnection& connection = database_->Connection();
    // Takes the write lock at once, waiting out the busy timeout.
    connection.Begin_Write();
    try {
        for (const Song& song : songs) {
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
            for (const FieldValue& field : Add_Field_Values(boxes, currentYear_))
                records_->SetField(field.name, field.value);
            records_->Update();
        }
        connection.Commit();
    } catch (const DbError&) {
        records_->CancelUpdate();
        connection.Rollback();
        throw;
    }
    for (const Song& song : songs)
        known_.insert(song.file);
}

void FolderAdd::Cancel()
{
    cancelled_ = true;
}

QString FolderAdd::Summary() const
{
    QString text = stopped_.isEmpty() ? QString() : stopped_ + u'\n';
    text += QStringLiteral("%1 added").arg(added_);
    if (added_ > 0)
        text += QStringLiteral(", %1 of them with the artist from their tags").arg(artistsFromTags_);
    text += QStringLiteral(", %1 already in the catalogue, %2 not added").arg(already_).arg(skipped_.size());
    if (skipped_.isEmpty())
        return text;
    text += u':';
    const QString base = In_Folder(folder_, {});
    for (qsizetype i = 0; i < std::min<qsizetype>(skipped_.size(), Skipped_Listed); ++i) {
        const QString& file = skipped_[i].file;
        text += u'\n' + (file.startsWith(base) ? file.mid(base.size()) : file) + QStringLiteral(": ") +
                skipped_[i].reason;
    }
    if (skipped_.size() > Skipped_Listed)
        text += QStringLiteral("\n… and %1 more").arg(skipped_.size() - Skipped_Listed);
    return text;
}
