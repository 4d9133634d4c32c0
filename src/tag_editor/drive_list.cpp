#include "tag_editor/drive_list.h"

#include <QStorageInfo>

DriveList::DriveList(QWidget* parent) : QComboBox(parent)
{
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        roots.append(volume.rootPath());
    roots.removeDuplicates();
    roots.removeAll(QStringLiteral("/"));
    roots.sort();
    roots.prepend(QStringLiteral("/"));
    addItems(roots);
    // `activated` comes also when the operator picks the entry already shown.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index == shownIndex_)
            return;
        shownIndex_ = index;
        emit driveChanged();
    });
}

void DriveList::showDriveOf(const QString& path)
{
    setCurrentText(QStorageInfo(path).rootPath());
    shownIndex_ = currentIndex();
}
