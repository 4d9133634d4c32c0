/*
 * Builds the find box: a title field, two buttons and a count label in a raised panel that stays
 * hidden until Open. Edits to the field emit FindStart. An event filter on the field turns Enter,
 * Return and F3 into FindNext, and turns Escape into hiding the box and emitting Closed.
 */
#include "catalogue/find_box.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

FindBox::FindBox(QWidget* parent)
    : QFrame(parent),
      text_(new QLineEdit(this)),
      noArtist_(new QToolButton(this)),
      noYear_(new QToolButton(this)),
      left_(new QLabel(this))
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->addWidget(new QLabel(tr("Find title:"), this));
    layout->addWidget(text_, 1);
    noArtist_->setText(tr("No artist"));
    noArtist_->setToolTip(tr("The next record without an artist (F2)"));
    noYear_->setText(tr("No year"));
    noYear_->setToolTip(tr("The next record without a year (Shift+F2)"));
    // The keys stay in the title box or the box being filled.
    noArtist_->setFocusPolicy(Qt::NoFocus);
    noYear_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(noArtist_);
    layout->addWidget(noYear_);
    left_->setTextFormat(Qt::PlainText);
    left_->setToolTip(tr("How many records still lack it"));
    layout->addWidget(left_);
    connect(noArtist_, &QToolButton::clicked, this, &FindBox::FindNoArtist);
    connect(noYear_, &QToolButton::clicked, this, &FindBox::FindNoYear);
    text_->setToolTip(tr("Typing finds the first title that begins with the text; "
                         "Enter or F3 the next title that holds it; Escape closes."));
    text_->installEventFilter(this);
    // textEdited fires only for the operator's typing, so setText and selectAll from code start no
    // search.
    connect(text_, &QLineEdit::textEdited, this, [this](const QString& text) { emit FindStart(text); });
    hide();
}

void FindBox::Open()
{
    show();
    raise();
    text_->setFocus();
    text_->selectAll();
}

void FindBox::Show_Found(bool found)
{
    // An empty style sheet restores the field's normal look.
    text_->setStyleSheet(found ? QString() : QStringLiteral("QLineEdit { background: rgb(255, 192, 192); }"));
}

void FindBox::Show_Left(long long left)
{
    // For example, -1 clears the label, 0 shows "none left" and 7 shows "7 left".
    left_->setText(left < 0 ? QString() : left == 0 ? tr("none left") : tr("%1 left").arg(left));
}

bool FindBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != text_ || event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F3:
        emit FindNext(text_->text());
        // Returning true stops the key here, so the line edit never handles it as well.
        return true;
    case Qt::Key_Escape:
        hide();
        emit Closed();
        return true;
    default:
        return QFrame::eventFilter(watched, event);
    }
}
