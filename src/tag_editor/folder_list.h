#pragma once

#include "common/away_work.h"
#include "tag_editor/sound_files.h"

#include <QFileSystemWatcher>
#include <QListWidget>
#include <QTimer>

class QAction;
class QMenu;

// The current folder's path, one open folder a line, then its subfolders,
// which follow what other programs make, remove or rename there.
// Double-clicking a line makes that folder current. The right button offers
// to add the songs of the folder under the pointer (or of the current folder)
// to the catalogue.
class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);
    QString path() const { return path_; }
    // Returns false, changing nothing, when the folder cannot be read. A
    // folder that does not answer at once (a share) is shown when it does,
    // unless another was asked for meanwhile: true then.
    bool setPath(const QString& folder);

    QMenu* catalogueMenu;
    QAction* addFolder;
    QAction* addWithSubfolders;

signals:
    void pathChanged();
    void addToCatalogue(const QString& folder, bool withSubfolders);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Refresh();
    void Show_Folder(const QString& folder, const QStringList& subfolders);
    void Show_Refreshed(const QStringList& subfolders);
    void Show(const QStringList& subfolders);
    QListWidgetItem* Item_Of(const QString& folder) const;

    QString path_;
    QStringList subfolders_;
    QFileSystemWatcher watcher_;
    QTimer pendingRefresh_;
    QString menuFolder_;  // the folder the menu was opened on
    QString wanted_;      // the folder last asked for
    AwayWork<FolderNames> listing_{this};
    AwayWork<FolderNames> refreshing_{this};
};
