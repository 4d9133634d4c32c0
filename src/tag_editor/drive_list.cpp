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
    connect(this, &QComboBox::activated, this, &DriveList::driveChanged);
}

void DriveList::showDriveOf(const QString& path)
{
    setCurrentText(QStorageInfo(path).rootPath());
}
