#pragma once

#include "tag_editor/folder_walk.h"
#include "tag_editor/marked_name.h"
#include "tag_editor/song_tags.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <future>
#include <memory>

class Database;
class Recordset;

// Adds the sound files of a folder (and of all its subfolders, when asked)
// to the catalogue, each as a transfer followed by Add would make it: one
// record per file whose full name no record holds yet, its length read from
// the file's header and its artist and year from its tag; a file whose marks
// cannot fit that length is left out.
// Files reached through links that lead out of the folder are left out.
// The files are listed on a thread of their own, so a slow share holds
// neither the progress window nor Cancel; then the add is driven batch by
// batch (the progress window does it); each batch is one transaction, so
// what was stored stays when the add stops.
class FolderAdd {
public:
    static constexpr int Batch_Size = 100;

    struct Skip {
        QString file;  // the full name
        QString reason;
    };

    FolderAdd(QString folder, bool withSubfolders, QString catalogueFile, int currentYear);
    ~FolderAdd();

    // Opens the catalogue and starts listing the files. Throws DbError when
    // the catalogue can't be opened: nothing is added then.
    void Start();
    // True once the files are listed (Total() holds their number); never waits.
    bool Listed();
    // The files found so far while listing.
    int Found() const;
    // Reads and stores the next batch, first waiting for the listing to end.
    // Returns false once every file is dealt with or the add stopped
    // (Stopped() says why).
    bool Next_Batch();
    // The same in steps, so that a window waits for no file: starts reading
    // the next batch's files on a thread of its own (false when there is
    // none, as Next_Batch); Batch_Read() says when they are read, never
    // waiting; End_Batch() stores them and returns as Next_Batch.
    bool Begin_Batch();
    bool Batch_Read() const;
    bool End_Batch();
    // Stops the listing, or the batch being read (its files are left out, a
    // file a share holds is not waited for), or before the next batch.
    void Cancel();

    int Total() const { return int(files_.size()); }
    int Done() const { return next_; }
    int Added() const { return added_; }
    // Stored in a batch whose commit the server never confirmed.
    int May_Be_Added() const { return mayBeAdded_; }
    int Artists_From_Tags() const { return artistsFromTags_; }
    int Already() const { return already_; }
    const QList<Skip>& Skipped() const { return skipped_; }
    // Why the add stopped before the end; empty when it went to the end.
    QString Stopped() const { return stopped_; }
    // "412 added, 37 already in the catalogue, 3 not added" (and how many
    // may have been added when a reply was lost), after why it
    // stopped early, and followed by the files not added and why; the links
    // leading out of the folder are counted and named likewise.
    QString Summary() const;

private:
    struct Song {
        QString file;
        double seconds;
        MarkedName name;
        SongTags tags;
    };
    struct BatchRead;

    void Take_Listing();
    void Load_Known_Paths();
    QList<Song> Store(const QList<Song>& songs);
    QList<Song> Store_Each(const QList<Song>& songs);

    QString folder_;
    bool withSubfolders_;
    QString catalogueFile_;
    int currentYear_;
    std::unique_ptr<Database> database_;
    std::unique_ptr<Recordset> records_;
    std::shared_ptr<FolderWalkControl> walkControl_;
    std::future<FolderWalk> walk_;
    std::shared_ptr<BatchRead> batch_;
    bool listed_ = false;
    QStringList files_;
    QList<FolderWalk::LinkOut> linksOut_;
    QSet<QString> known_;  // full names that records hold
    int next_ = 0;
    int added_ = 0;
    int mayBeAdded_ = 0;
    int artistsFromTags_ = 0;
    int already_ = 0;
    QList<Skip> skipped_;
    QString stopped_;
    bool cancelled_ = false;
};

// Called on the listing's thread as it enters each folder of a folder add:
// lets a test hold the listing as a share that stops answering would.
void Set_Folder_Walk_Hook(std::function<void(const QString& folder)> hook);

// The length in seconds from a sound file's header (no playback), or the
// reason it can't be had, in plain words; and what its tag tells. The file is
// opened for reading only.
struct SongFile {
    double seconds = 0;
    QString failure;  // empty when `seconds` holds the length
    SongTags tags;
};
SongFile Read_Song_File(const QString& file, int currentYear);

// Why marks read from a name cannot belong to a song of `seconds`, in plain
// words; empty when they fit: each lies between the song's start and its end.
QString Marks_Misfit(const MarkedName& name, double seconds);
