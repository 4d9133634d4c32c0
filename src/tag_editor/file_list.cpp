#include "tag_editor/file_list.h"

#include "tag_editor/sound_files.h"

#include <QDir>
#include <QScrollBar>

namespace {

// A copy into the folder changes it thousands of times: read it at most this often.
constexpr int File_List_Refresh_Ms = 200;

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
    QStringList names;
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (!List_Sound_Files(clean, names))
        return false;
    if (clean != path_) {
        if (!path_.isEmpty())
            watcher_.removePath(path_);
        watcher_.addPath(clean);
        pendingRefresh_.stop();
    }
    path_ = clean;
    model_.setStringList(names);
    return true;
}

void FileList::Refresh()
{
    QStringList names;
    if (!List_Sound_Files(path_, names) || names == model_.stringList())
        return;
    const QString selected = fileName();
    const int scrolled = verticalScrollBar()->value();
    model_.setStringList(names);
    // Lays the rows out now, so the scroll bar has its range back.
    executeDelayedItemsLayout();
    select(selected);
    verticalScrollBar()->setValue(scrolled);
}

QString FileList::fileName() const
{
    return currentIndex().isValid() ? currentIndex().data().toString() : QString();
}

void FileList::select(const QString& name)
{
    const int row = int(model_.stringList().indexOf(name));
    if (row >= 0) {
        setCurrentIndex(model_.index(row));
        return;
    }
    clearSelection();
    setCurrentIndex({});
}
