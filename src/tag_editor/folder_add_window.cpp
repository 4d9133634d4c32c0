#include "tag_editor/folder_add_window.h"

#include "forms/clock.h"
#include "store/db_error.h"
#include "forms/message_box.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/pick_lists.h"
#include "tag_editor/folder_add.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

FolderAddWindow* FolderAddWindow::Run(QWidget* parent, const QString& folder, bool withSubfolders)
{
    auto add = std::make_unique<FolderAdd>(folder, withSubfolders, Catalogue_Name(), Year_Of(Today()));
    try {
        add->Start();
    } catch (const DbError& error) {
        Show_Message(parent, "The catalogue cannot be opened.\n" + error.message);
        return nullptr;
    }
    auto* window = new FolderAddWindow(parent, std::move(add));
    window->setWindowTitle(withSubfolders ? tr("Adding the songs of %1 and its subfolders").arg(folder)
                                          : tr("Adding the songs of %1").arg(folder));
    window->show();
    QTimer::singleShot(0, window, &FolderAddWindow::Step);
    return window;
}

FolderAddWindow::FolderAddWindow(QWidget* parent, std::unique_ptr<FolderAdd> add)
    : QDialog(parent), add_(std::move(add))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    count = new QLabel(this);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, std::max(1, add_->Total()));
    cancel = new QPushButton(tr("Cancel"), this);
    layout->addWidget(count);
    layout->addWidget(bar_);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    connect(cancel, &QPushButton::clicked, this, &FolderAddWindow::reject);
    Show_Count();
}

FolderAddWindow::~FolderAddWindow() = default;

void FolderAddWindow::reject()
{
    add_->Cancel();
    cancel->setEnabled(false);
    count->setText(tr("Cancelling…"));
}

void FolderAddWindow::Show_Count()
{
    count->setText(tr("%1 of %2 files, %3 added").arg(add_->Done()).arg(add_->Total()).arg(add_->Added()));
    bar_->setValue(add_->Done());
}

// One batch per turn of the event loop, so Cancel is heard between batches.
void FolderAddWindow::Step()
{
    if (add_->Next_Batch()) {
        Show_Count();
        QTimer::singleShot(0, this, &FolderAddWindow::Step);
        return;
    }
    hide();
    Show_Message(parentWidget(), add_->Summary());
    deleteLater();
}
