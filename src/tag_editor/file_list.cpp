/*
 * Keeps a list view of one folder's sound files in step with the disk. setPath and Refresh list
 * the folder through an AwayWork. It either returns the names within a short wait or hands them to
 * a callback later. Show_Folder moves the watch and replaces the names. Show_Refreshed replaces
 * the names while keeping the selection and the scroll position. Folder changes start a
 * single-shot timer, so a burst of changes leads to at most one re-read per interval.
 */
#include "tag_editor/file_list.h"

#include "tag_editor/sound_files.h"

#include <QDir>
#include <QScrollBar>

namespace {

// A copy into the folder changes it thousands of times: read it at most this often.
constexpr int File_List_Refresh_Ms = 200;

// A folder is read in milliseconds; the window answers within 100 ms.
constexpr auto File_List_Wait = std::chrono::milliseconds(80);

// The names and whether the folder could be read go back together, so an empty folder is told from
// an unreadable one.
FolderNames Sound_Files_Of(const QString& folder)
{
    FolderNames names;
    names.read = List_Sound_Files(folder, names.names);
    return names;
}

}  // namespace

FileList::FileList(QWidget* parent) : QListView(parent)
{
    setModel(&model_);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QListView::doubleClicked, this,
            [this](const QModelIndex& index) { emit doubleClicked(index.data().toString()); });

    pendingRefresh_.setSingleShot(true);
    pendingRefresh_.setInterval(File_List_Refresh_Ms);
    connect(&pendingRefresh_, &QTimer::timeout, this, &FileList::Refresh);
    // Not restarted by later changes, so a steady stream still shows.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!pendingRefresh_.isActive())
            pendingRefresh_.start();
    });
}

bool FileList::setPath(const QString& folder)
{
    // Cleaned and made absolute, so one folder written two ways compares equal with wanted_ and
    // path_.
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    wanted_ = clean;
    // A later setPath changes wanted_, so a slow answer for an abandoned folder is dropped.
    const auto shown_late = [this, clean](const FolderNames& late) {
        if (late.read && wanted_ == clean)
            Show_Folder(clean, late.names);
    };
    const std::optional<FolderNames> names =
        listing_.Start([clean] { return Sound_Files_Of(clean); }, File_List_Wait, shown_late);
    // With no answer within the wait, the old folder stays shown until the late answer comes.
    if (!names)
        return true;
    if (!names->read)
        return false;
    Show_Folder(clean, names->names);
    return true;
}

void FileList::Show_Folder(const QString& folder, const QStringList& names)
{
    // The watch moves only on a change of folder, and a refresh timed for the old folder's changes
    // is stopped.
    if (folder != path_) {
        if (!path_.isEmpty())
            watcher_.removePath(path_);
        watcher_.addPath(folder);
        pendingRefresh_.stop();
    }
    path_ = folder;
    model_.setStringList(names);
}

void FileList::Refresh()
{
    const QString folder = path_;
    // Takes the folder at the time of the read, so a late answer is dropped if the list has moved
    // to another folder since.
    const auto shown_late = [this, folder](const FolderNames& late) {
        if (late.read && folder == path_)
            Show_Refreshed(late.names);
    };
    const std::optional<FolderNames> names =
        refreshing_.Start([folder] { return Sound_Files_Of(folder); }, File_List_Wait, shown_late);
    // A folder that cannot be read on refresh leaves the list as it was.
    if (names && names->read)
        Show_Refreshed(names->names);
}

void FileList::Show_Refreshed(const QStringList& names)
{
    // With unchanged names, the model is left alone, so the selection and scroll are not
    // disturbed.
    if (names == model_.stringList())
        return;
    const QString selected = fileName();
    const int scrolled = verticalScrollBar()->value();
    model_.setStringList(names);
    // Lays the rows out now, so the scroll bar has its range back.
    executeDelayedItemsLayout();
    // Restores the selection by name, so a file that moved to another row stays selected; a
    // removed file leaves nothing selected.
    select(selected);
    verticalScrollBar()->setValue(scrolled);
}

QString FileList::fileName() const
{
    return currentIndex().isValid() ? currentIndex().data().toString() : QString();
}

void FileList::select(const QString& name)
{
    // Takes the first match; an unknown or empty name gives -1 and clears the selection.
    const int row = int(model_.stringList().indexOf(name));
    if (row >= 0) {
        setCurrentIndex(model_.index(row));
        return;
    }
    clearSelection();
    setCurrentIndex({});
}
