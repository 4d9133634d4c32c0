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
    if (const QString problems = Untold_Settings_Problems(); !problems.isEmpty())
        Show_Message(parent, problems);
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
    bar_->setRange(0, 0);  // busy until the files are counted
    cancel = new QPushButton(tr("Cancel"), this);
    layout->addWidget(count);
    layout->addWidget(bar_);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    connect(cancel, &QPushButton::clicked, this, &FolderAddWindow::reject);
    count->setText(tr("Listing the files…"));
    listing_ = new QTimer(this);
    listing_->setInterval(50);
    connect(listing_, &QTimer::timeout, this, &FolderAddWindow::Wait_For_Listing);
    listing_->start();
}

FolderAddWindow::~FolderAddWindow() = default;

void FolderAddWindow::reject()
{
    add_->Cancel();
    cancel->setEnabled(false);
    count->setText(tr("Cancelling…"));
    // A listing held up by a share is not waited for.
    if (listing_->isActive()) {
        listing_->stop();
        QTimer::singleShot(0, this, &FolderAddWindow::Step);
    }
}

void FolderAddWindow::Wait_For_Listing()
{
    if (!add_->Listed()) {
        count->setText(tr("Listing the files… %1 found").arg(add_->Found()));
        return;
    }
    listing_->stop();
    bar_->setRange(0, std::max(1, add_->Total()));
    Show_Count();
    Step();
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
