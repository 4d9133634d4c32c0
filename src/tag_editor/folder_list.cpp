#include "tag_editor/folder_list.h"

#include "tag_editor/sound_files.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QStyle>

FolderList::FolderList(QWidget* parent)
    : QListWidget(parent),
      catalogueMenu(new QMenu(this)),
      addFolder(catalogueMenu->addAction(tr("Add the songs of this folder to the catalogue"))),
      addWithSubfolders(catalogueMenu->addAction(tr("Add the songs of this folder and its subfolders to the catalogue")))
{
    connect(addFolder, &QAction::triggered, this, [this] { emit addToCatalogue(menuFolder_, false); });
    connect(addWithSubfolders, &QAction::triggered, this, [this] { emit addToCatalogue(menuFolder_, true); });
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { setPath(item->data(Qt::UserRole).toString()); });
}

bool FolderList::setPath(const QString& folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    QStringList subfolders;
    if (!QDir(clean).isReadable() || !List_Subfolders(clean, subfolders))
        return false;

    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    QString walked = QStringLiteral("/");
    auto add = [this](const QIcon& icon, const QString& text, const QString& target, int depth) {
        auto* item = new QListWidgetItem(icon, QString(depth * 2, u' ') + text, this);
        item->setData(Qt::UserRole, target);
    };
    add(open, walked, walked, 0);
    for (int i = 0; i < parts.size(); ++i) {
        walked += (i ? QStringLiteral("/") : QString()) + parts[i];
        add(open, parts[i], walked, i + 1);
    }
    setCurrentRow(count() - 1);
    const QString base = clean == QStringLiteral("/") ? clean : clean + u'/';
    for (const QString& name : subfolders)
        add(closed, name, base + name, int(parts.size()) + 1);

    const bool changed = clean != path_;
    path_ = clean;
    if (changed)
        emit pathChanged();
    return true;
}

void FolderList::contextMenuEvent(QContextMenuEvent* event)
{
    const QListWidgetItem* item = itemAt(event->pos());
    menuFolder_ = item ? item->data(Qt::UserRole).toString() : path_;
    catalogueMenu->exec(event->globalPos());
}
