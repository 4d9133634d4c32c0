/*
 * Implements a record navigation bar that keeps bound text boxes in step with one record set over
 * table Main. Bar buttons, Find and Close go through Validate_And_Store, which lets the Validate
 * handler decide whether edited boxes are stored before the set moves. The control's own moves run
 * with quiet_ set, so the Listener stays silent, and the control then calls Show_Current and emits
 * Reposition itself. Moves that other code makes on Recordset() reach the Listener instead. Each
 * Binding remembers the text last shown, and edits are found by comparing against it.
 */
#include "forms/data_control.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QStyle>

#include "store/db_engine.h"
#include "common/numeric_text.h"

namespace {

// Any widget other than these three reads as empty, so it never counts as edited.
QString Box_Text(const QWidget* box)
{
    if (auto* line = qobject_cast<const QLineEdit*>(box))
        return line->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(box))
        return plain->toPlainText();
    if (auto* combo = qobject_cast<const QComboBox*>(box))
        return combo->currentText();
    return {};
}

void Set_Box_Text(QWidget* box, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        plain->setPlainText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(box))
        combo->setEditText(text);
}

// An invalid variant shows empty, doubles go through Number_Text (8.0 shows as 8) and byte arrays
// are decoded as UTF-8.
QString Value_Text(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::Double:
        return Number_Text(value.toDouble());
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

}  // namespace

// Turns the moves that code makes on the control's record set into the
// control's events, while the control isn't moving the set itself.
class DataControl::Listener final : public RecordsetListener {
public:
    explicit Listener(DataControl& control) : control_(control) {}

    // The handler may change save, but its answer is dropped, because a move made through
    // Recordset() stores nothing.
    void BeforeChange(int action) override
    {
        if (control_.quiet_)
            return;
        bool save = false;
        emit control_.Validate(action, save);
    }
    void AfterChange() override
    {
        if (control_.quiet_)
            return;
        control_.Show_Current();
        emit control_.Reposition();
    }

private:
    DataControl& control_;
};

DataControl::DataControl(QWidget* parent)
    : QWidget(parent),
      listener_(std::make_unique<Listener>(*this)),
      first_(new QPushButton(this)),
      previous_(new QPushButton(this)),
      caption_(new QLabel(QStringLiteral(" Record number"), this)),
      next_(new QPushButton(this)),
      last_(new QPushButton(this))
{
    // One row per bar button; each click runs Bar_Move with that row's action number.
    const struct {
        QPushButton* button;
        QStyle::StandardPixmap icon;
        const char* name;
        int action;
    } buttons[] = {
        {first_, QStyle::SP_MediaSkipBackward, "First record", ActionMoveFirst},
        {previous_, QStyle::SP_MediaSeekBackward, "Previous record", ActionMovePrevious},
        {next_, QStyle::SP_MediaSeekForward, "Next record", ActionMoveNext},
        {last_, QStyle::SP_MediaSkipForward, "Last record", ActionMoveLast},
    };
    for (const auto& b : buttons) {
        b.button->setIcon(style()->standardIcon(b.icon));
        b.button->setToolTip(tr(b.name));
        b.button->setAccessibleName(tr(b.name));
        // With NoFocus, a click leaves the keyboard focus where it was, for example in a bound
        // box.
        b.button->setFocusPolicy(Qt::NoFocus);
        const int action = b.action;
        connect(b.button, &QPushButton::clicked, this, [this, action] { Bar_Move(action); });
    }
    caption_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    caption_->setFrameShape(QFrame::Panel);
    caption_->setFrameShadow(QFrame::Sunken);
    resize(sizeHint());
}

// listener_ is declared after recordset_ and so is destroyed first; detaching here keeps the set
// from holding a pointer to a destroyed listener.
DataControl::~DataControl()
{
    if (recordset_)
        recordset_->SetListener(nullptr);
}

QSize DataControl::sizeHint() const
{
    return {181, 23};  // 2715 x 345 twips
}

void DataControl::resizeEvent(QResizeEvent* event)
{
    const int h = event->size().height();
    const int w = event->size().width();
    // Each button is three quarters of the height wide, but at most a fifth of the width: at 181 x
    // 23 that is min(17, 36) = 17, leaving the caption 181 - 68 = 113 pixels, from x 34 to 147.
    const int button = qMin(h * 3 / 4, w / 5);
    first_->setGeometry(0, 0, button, h);
    previous_->setGeometry(button, 0, button, h);
    caption_->setGeometry(2 * button, 0, w - 4 * button, h);
    next_->setGeometry(w - 2 * button, 0, button, h);
    last_->setGeometry(w - button, 0, button, h);
}

void DataControl::setDatabaseName(const QString& fileName)
{
    databaseName_ = fileName;
}

QString DataControl::databaseName() const
{
    return databaseName_;
}

void DataControl::setRecordSource(const QString& recordSource)
{
    recordSource_ = recordSource;
}

QString DataControl::recordSource() const
{
    return recordSource_;
}

void DataControl::setCaption(const QString& caption)
{
    caption_->setText(caption);
}

QString DataControl::caption() const
{
    return caption_->text();
}

::Recordset& DataControl::Recordset()
{
    if (!recordset_)
        throw Not_Open();
    return *recordset_;
}

DbError DataControl::Not_Open() const
{
    return {NotOpen, QStringLiteral("The data control has no open catalogue.")};
}

bool DataControl::IsOpen() const
{
    return recordset_ != nullptr;
}

const DbError& DataControl::LastError() const
{
    return lastError_;
}

void DataControl::Refresh()
{
    if (databaseName_.isEmpty())
        throw DbError{FileNotFound, QStringLiteral("The data control names no catalogue file.")};
    // With no database yet, or a different name, the file is opened anew; the same name only
    // requeries the open set.
    if (!database_ || database_->FileName() != databaseName_) {
        // Open the new file fully before letting go of the old one.
        auto database = DBEngine::OpenDatabase(databaseName_);
        auto recordset = database->OpenRecordset(QStringLiteral("Main"));
        recordset->SetListener(listener_.get());
        // recordset_ is replaced before database_, so the old set is destroyed before the database
        // it came from.
        recordset_ = std::move(recordset);
        database_ = std::move(database);
    } else {
        // Requery runs quiet, so the listener raises nothing; the one Reposition comes below.
        QScopedValueRollback quiet(quiet_, true);
        recordset_->Requery();
    }
    Show_Current();
    emit Reposition();
}

void DataControl::UpdateRecord()
{
    Recordset();  // throws when nothing is open
    Store_Boxes();
    Show_Current();
    emit Reposition();
}

void DataControl::Reread_Current()
{
    ::Recordset& set = Recordset();
    // A pending new record has nothing stored to read again, and its typed text stays as it is.
    if (set.AddNewPending())
        return;
    // One entry per binding, in the order of bindings_: the typed text when it differs from what
    // was last shown, otherwise nullopt.
    QVector<std::optional<QString>> edited;
    for (const Binding& binding : bindings_) {
        const QString text = Box_Text(binding.box);
        edited << (text != binding.shown ? std::optional(text) : std::nullopt);
    }
    {
        QScopedValueRollback quiet(quiet_, true);
        // Setting the set's own bookmark again reads the current record anew; quiet keeps the
        // listener from showing it before the edits are saved aside.
        set.SetBookmark(set.Bookmark());
    }
    Show_Current();
    // The typed texts go back over the fresh values after Show_Current has reset shown, so they
    // still count as edits.
    for (int i = 0; i < bindings_.size(); ++i)
        if (edited[i])
            Set_Box_Text(bindings_[i].box, *edited[i]);
    emit Reposition();
}

void DataControl::Bind(const QString& field, QWidget* box)
{
    // shown starts as the box's present text, so whatever the box holds when it is bound is not an
    // edit.
    bindings_.append({field, box, Box_Text(box)});
    if (recordset_)
        Show_Current();
}

bool DataControl::Boxes_Changed() const
{
    for (const Binding& binding : bindings_)
        if (Box_Text(binding.box) != binding.shown)
            return true;
    return false;
}

void DataControl::Store_Boxes()
{
    for (const Binding& binding : bindings_) {
        QVariant value = Box_Text(binding.box);
        // A box left as shown writes back the value as read, which its text
        // may not hold whole (every digit, bytes that are not UTF-8); an empty
        // field its box's text, as any box.
        if (!recordset_->AddNewPending() && value == binding.shown) {
            const QVariant read = recordset_->Field_As_Read(binding.field);
            if (!read.isNull())
                value = read;
        }
        recordset_->SetField(binding.field, value);
    }
    // On RecordChanged the record is read again first, keeping the typed boxes. A failure of that
    // re-read is swallowed, so the caller always sees the original Update error.
    try {
        recordset_->Update();
    } catch (const DbError& error) {
        // Another program changed the record: the boxes not typed in show
        // its values, so storing again keeps them and puts only the typing
        // over them.
        if (error.number == RecordChanged) {
            try {
                Reread_Current();
            } catch (const DbError&) {
            }
        }
        throw;
    }
}

void DataControl::Show_Current()
{
    // shown is read back from the box rather than taken from text, so a box that alters what it is
    // given does not count as edited.
    for (Binding& binding : bindings_) {
        QString text;
        try {
            text = Value_Text(recordset_->Field(binding.field));
        } catch (const DbError&) {
            // No record current (BOF, EOF, deleted): the boxes show empty.
        }
        Set_Box_Text(binding.box, text);
        binding.shown = Box_Text(binding.box);
    }
}

void DataControl::Close()
{
    // Closing twice, or before any Refresh, does nothing.
    if (!recordset_)
        return;
    try {
        // The close goes on either way: a failed store is only reported.
        Validate_And_Store(ActionClose);
    } catch (const DbError& error) {
        Report(error);
    }
    // The set is detached before it is destroyed, and it goes before its database.
    recordset_->SetListener(nullptr);
    recordset_.reset();
    database_.reset();
}

void DataControl::Bar_Move(int action)
{
    if (!recordset_)
        return Report(Not_Open());
    try {
        Validate_And_Store(action);
        {
            // The bar's own move runs quiet. Reposition follows once, even when the bar was
            // already at an end and stayed there.
            QScopedValueRollback quiet(quiet_, true);
            Move_In_Set(action);
        }
        Show_Current();
        emit Reposition();
    } catch (const DbError& error) {
        Report(error);
    }
}

bool DataControl::Find(const std::function<std::optional<QByteArray>(const ::Recordset&)>& find)
{
    if (!recordset_)
        return false;
    try {
        // Asked first on the unchanged set: when it names no record, nothing is validated, stored
        // or cancelled.
        if (!find(*recordset_))
            return false;
        Validate_And_Store(ActionFind);
        // Asked again because storing may have moved records. If it now names none, the current
        // record stays, Reposition still follows, and false is returned.
        const auto found = find(*recordset_);
        if (found) {
            QScopedValueRollback quiet(quiet_, true);
            recordset_->SetBookmark(*found);
        }
        Show_Current();
        emit Reposition();
        return found.has_value();
    } catch (const DbError& error) {
        Report(error);
        return false;
    }
}

// Before the record is left: stores the edited boxes unless Validate said no.
void DataControl::Validate_And_Store(int action)
{
    // The handler may revert the boxes as well as change save, so they are compared again. Any
    // other outcome cancels, dropping the edits and any pending new record.
    bool save = Boxes_Changed();
    emit Validate(action, save);
    if (save && Boxes_Changed())
        Store_Boxes();
    else
        recordset_->CancelUpdate();
}

void DataControl::Report(const DbError& error)
{
    lastError_ = error;
    // response starts at 1, and whatever the handler leaves in it is never read.
    int response = 1;
    emit Error(error.number, response);
}

// The bar never passes the ends: next from the last record stays there.
void DataControl::Move_In_Set(int action)
{
    ::Recordset& set = *recordset_;
    // With no records there is nowhere to move, so the set is requeried instead.
    if (set.RecordCount() == 0) {
        set.Requery();
        return;
    }
    switch (action) {
    case ActionMoveFirst:
        set.MoveFirst();
        break;
    case ActionMovePrevious:
        // Previous from the first record reaches BOF and is pulled back by MoveFirst; Next from
        // the last record mirrors this through EOF and MoveLast.
        if (!set.BOF_())
            set.MovePrevious();
        if (set.BOF_())
            set.MoveFirst();
        break;
    case ActionMoveNext:
        if (!set.EOF_())
            set.MoveNext();
        if (set.EOF_())
            set.MoveLast();
        break;
    case ActionMoveLast:
        set.MoveLast();
        break;
    }
}
