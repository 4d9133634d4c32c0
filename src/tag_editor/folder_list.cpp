#include "tag_editor/folder_list.h"

#include "tag_editor/sound_files.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>

namespace {

// A copy of many folders changes the folder again and again: read it at most this often.
constexpr int Refresh_Pace_Ms = 200;

}  // namespace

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

    pendingRefresh_.setSingleShot(true);
    pendingRefresh_.setInterval(Refresh_Pace_Ms);
    connect(&pendingRefresh_, &QTimer::timeout, this, &FolderList::Refresh);
    // Not restarted by later changes, so a steady stream still shows.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!pendingRefresh_.isActive())
            pendingRefresh_.start();
    });
}

void FolderList::Refresh()
{
    QStringList subfolders;
    // Files come and go far more often than folders: only a change of folders is shown.
    if (!List_Subfolders(path_, subfolders) || subfolders == subfolders_)
        return;
    const QString picked = currentItem() ? currentItem()->data(Qt::UserRole).toString() : QString();
    const int scrolled = verticalScrollBar()->value();
    Show(subfolders);
    for (int row = 0; row < count(); ++row)
        if (item(row)->data(Qt::UserRole).toString() == picked)
            setCurrentRow(row);
    verticalScrollBar()->setValue(scrolled);
}

bool FolderList::setPath(const QString& folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    QStringList subfolders;
    if (!QDir(clean).isReadable() || !List_Subfolders(clean, subfolders))
        return false;

    const bool changed = clean != path_;
    if (changed) {
        if (!path_.isEmpty())
            watcher_.removePath(path_);
        watcher_.addPath(clean);
        pendingRefresh_.stop();
    }
    path_ = clean;
    Show(subfolders);
    if (changed)
        emit pathChanged();
    return true;
}

void FolderList::Show(const QStringList& subfolders)
{
    subfolders_ = subfolders;
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QStringList parts = path_.split(u'/', Qt::SkipEmptyParts);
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
    const QString base = path_ == QStringLiteral("/") ? path_ : path_ + u'/';
    for (const QString& name : subfolders)
        add(closed, name, base + name, int(parts.size()) + 1);
}

void FolderList::contextMenuEvent(QContextMenuEvent* event)
{
    const QListWidgetItem* item = itemAt(event->pos());
    menuFolder_ = item ? item->data(Qt::UserRole).toString() : path_;
    catalogueMenu->exec(event->globalPos());
}
