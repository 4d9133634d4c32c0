#include "tag_editor/drive_list.h"

#include <QStorageInfo>
#include <QWheelEvent>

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
    // Focus from the wheel would come just before the wheel event itself.
    setFocusPolicy(Qt::StrongFocus);
}

void DriveList::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void DriveList::showDriveOf(const QString& path)
{
    // Qt leaves out volumes it takes for the system's own (under /dev, /run):
    // the folder list can still reach one, and the list must not go on
    // showing the volume left behind.
    const QString root = QStorageInfo(path).rootPath();
    int index = findText(root);
    if (index < 0) {
        index = 1;
        while (index < count() && itemText(index) < root)
            ++index;
        insertItem(index, root);
    }
    setCurrentIndex(index);
    shownIndex_ = index;
}
