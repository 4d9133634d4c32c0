#include "catalogue/pick_box.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QWheelEvent>

PickBox::PickBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The default completer fills in "Cb" for a typed "C".
    setCompleter(nullptr);
    // On Enter or on leaving, QComboBox selects the entry that matches the
    // typed text and reports it as activated: typing is not picking.
    disconnect(lineEdit(), &QLineEdit::returnPressed, this, nullptr);
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    connect(this, &QComboBox::activated, this, &PickBox::Picked);
    // A box that took the focus from the wheel would see itself focused as
    // the wheel arrives, and change.
    setFocusPolicy(Qt::StrongFocus);
}

void PickBox::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

// Only the list's highlight moves: the box's text changes on a pick alone.
void PickBox::showPopup()
{
    QComboBox::showPopup();
    if (!openAt_)
        return;
    const int row = findText(openAt_(currentText()));
    if (row < 0)
        return;
    const QModelIndex entry = model()->index(row, modelColumn(), rootModelIndex());
    view()->setCurrentIndex(entry);
    view()->scrollTo(entry, QAbstractItemView::PositionAtCenter);
}
