/*
 * Runs a folder add from the event loop and shows its progress. Run builds and starts a FolderAdd,
 * then opens the window. The listing_ timer polls every 50 ms until the files are listed. After
 * that, Step begins a batch, the reading_ timer polls Batch_Read every few milliseconds, and
 * End_Batch stores the batch before Step runs again. Reject cancels and lets the add run out
 * without waiting on a stalled share. Finish then shows the summary and deletes the window, which
 * also destroys the add.
 */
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

namespace {

// A batch of local files is read in a few milliseconds.
constexpr int Batch_Poll_Ms = 5;

}  // namespace

FolderAddWindow* FolderAddWindow::Run(QWidget* parent, const QString& folder, bool withSubfolders)
{
    // The settings problems are only reported: the add goes ahead after the message.
    if (const QString problems = Untold_Settings_Problems(); !problems.isEmpty())
        Show_Message(parent, problems);
    auto add = std::make_unique<FolderAdd>(folder, withSubfolders, Catalogue_Name(), Year_Of(Today()));
    try {
        add->Start();
    } catch (const DbError& error) {
        Show_Message(parent, "The catalogue cannot be opened.\n" + error.message);
        // Nothing is shown and `add` is destroyed here, since the window never takes it.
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
    // A 0..0 range draws the bar as busy without a fill.
    bar_->setRange(0, 0);  // busy until the files are counted
    cancel = new QPushButton(tr("Cancel"), this);
    layout->addWidget(count);
    layout->addWidget(bar_);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    // Clicking Cancel goes through the override below, as Escape does, so the dialog is never
    // closed directly.
    connect(cancel, &QPushButton::clicked, this, &FolderAddWindow::reject);
    count->setText(tr("Listing the files…"));
    listing_ = new QTimer(this);
    listing_->setInterval(50);
    connect(listing_, &QTimer::timeout, this, &FolderAddWindow::Wait_For_Listing);
    listing_->start();
    reading_ = new QTimer(this);
    reading_->setInterval(Batch_Poll_Ms);
    connect(reading_, &QTimer::timeout, this, &FolderAddWindow::Wait_For_Batch);
}

FolderAddWindow::~FolderAddWindow() = default;

void FolderAddWindow::reject()
{
    add_->Cancel();
    cancel->setEnabled(false);
    count->setText(tr("Cancelling…"));
    // Neither a listing nor a batch's reads held up by a share are waited for.
    if (listing_->isActive() || reading_->isActive()) {
        listing_->stop();
        reading_->stop();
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
    // With zero files, a 0..0 range would leave the bar busy; a maximum of 1 shows it empty and
    // finished instead.
    bar_->setRange(0, std::max(1, add_->Total()));
    Show_Count();
    Step();
}

void FolderAddWindow::Show_Count()
{
    count->setText(tr("%1 of %2 files, %3 added").arg(add_->Done()).arg(add_->Total()).arg(add_->Added()));
    bar_->setValue(add_->Done());
}

// One batch at a time, its files read away from the window, so Cancel is
// heard while they are read.
void FolderAddWindow::Step()
{
    if (add_->Begin_Batch())
        reading_->start();
    else
        Finish();
}

void FolderAddWindow::Wait_For_Batch()
{
    if (!add_->Batch_Read())
        return;
    reading_->stop();
    if (!add_->End_Batch())
        return Finish();
    Show_Count();
    // Stepping through the event loop instead of calling Step directly lets a Cancel click land
    // between batches.
    QTimer::singleShot(0, this, &FolderAddWindow::Step);
}

void FolderAddWindow::Finish()
{
    hide();
    Show_Message(parentWidget(), add_->Summary());
    // Hiding and a later delete close the window instead of reject, which never closes it.
    deleteLater();
}
