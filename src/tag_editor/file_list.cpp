#include "tag_editor/file_list.h"

#include "tag_editor/sound_files.h"

#include <QDir>

FileList::FileList(QWidget* parent) : QListView(parent)
{
    setModel(&model_);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QListView::doubleClicked, this,
            [this](const QModelIndex& index) { emit doubleClicked(index.data().toString()); });
}

bool FileList::setPath(const QString& folder)
{
    QStringList names;
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (!List_Sound_Files(clean, names))
        return false;
    path_ = clean;
    model_.setStringList(names);
    return true;
}

void FileList::Refresh()
{
    const QString selected = fileName();
    QStringList names;
    if (List_Sound_Files(path_, names)) {
        model_.setStringList(names);
        select(selected);
    }
}

QString FileList::fileName() const
{
    return currentIndex().isValid() ? currentIndex().data().toString() : QString();
}

void FileList::select(const QString& name)
{
    const int row = int(model_.stringList().indexOf(name));
    if (row >= 0)
        setCurrentIndex(model_.index(row));
}
