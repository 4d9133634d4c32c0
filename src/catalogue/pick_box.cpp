#include "catalogue/pick_box.h"

#include "catalogue/pick_step.h"

#include <QAbstractItemView>
#include <QKeyEvent>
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
    event->accept();
    // A notch is 120; a touchpad sends it in slices.
    wheelAngle_ += event->angleDelta().y();
    while (wheelAngle_ >= 120 || wheelAngle_ <= -120) {
        const int notch = wheelAngle_ > 0 ? 1 : -1;
        wheelAngle_ -= notch * 120;
        Step(-notch);  // away from the operator goes up the list
    }
}

void PickBox::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
    const bool up = event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp;
    const bool down = event->key() == Qt::Key_Down || event->key() == Qt::Key_PageDown;
    if (held == Qt::NoModifier && (up || down)) {
        event->accept();
        Step(up ? -1 : 1);
        return;
    }
    QComboBox::keyPressEvent(event);
}

void PickBox::Step(int step)
{
    QStringList entries;
    for (int row = 0; row < count(); ++row)
        entries << itemText(row);
    const QString shown = currentText();
    std::optional<int> emptyAt;
    if (openAt_ && shown.isEmpty())
        if (const int row = findText(openAt_(shown)); row >= 0)
            emptyAt = row;
    const std::optional<int> row = Pick_Step(entries, shown, step, emptyAt);
    if (!row)
        return;
    setCurrentIndex(*row);
    setEditText(itemText(*row));  // the same index again leaves the text as typed
    emit activated(*row);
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
