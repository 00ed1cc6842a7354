/*
 * Ties Qt edits, check boxes, radio groups and combo boxes to a dataset field through a field data
 * link. DataChange brings the field's value to the screen; user input first has EditCanModify open
 * the record for editing, then marks the link modified; UpdateData carries the value back, at the
 * latest when the focus leaves. FShowing and signal blockers keep a refresh from passing for user
 * input. Starting an edit can itself refresh the control, so the handlers save the caret or the
 * new choice beforehand, or read the state afterwards. Escape drops the pending change through the
 * link's Reset.
 */
#include "dbcontrols.h"

#include <frame/big5.h>
#include <frame/exceptions.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// A key that changes an edit's text.
bool ChangesText(const QKeyEvent *e)
{
    // These shortcuts need not carry printable text, so the character test at the end could miss
    // them and the text would change without the record being opened for editing.
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo) ||
        e->matches(QKeySequence::Redo) || e->matches(QKeySequence::DeleteEndOfWord) ||
        e->matches(QKeySequence::DeleteStartOfWord))
        return true;
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)
        return true;
    const QString text = e->text();
    // Ctrl and Alt combinations such as Ctrl+C are commands, not typed characters, and must not
    // start an edit.
    return !text.isEmpty() && text.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

QString FirstValue(const QString &values)
{
    // Reading accepts each value of the list, writing uses the first: with "Y;1" a stored "1"
    // counts as a match, but "Y" is what gets written.
    return values.section(QLatin1Char(';'), 0, 0);
}

bool AmongValues(const QString &text, const QString &values)
{
    for (const QString &v : values.split(QLatin1Char(';')))
        if (text.compare(v, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Writes the pending values of the data source's controls when the focus leaves one of them; a field's refusal
// takes the focus back to the control.
void UpdateOnLeave(QWidget *control, TFieldDataLink &link)
{
    // A control that was only visited writes nothing.
    if (!link.IsModified())
        return;
    Guarded(control, [&] {
        try {
            link.UpdateRecord();
        } catch (...) {
            control->setFocus();
            // Passed on so that Guarded still deals with the error once the focus is back.
            throw;
        }
    });
}

} // namespace

// ---- TDBFieldBinding

TDBFieldBinding::TDBFieldBinding()
{
    // The callbacks reach the control's own overrides through virtual calls and hold this, which
    // is why the controls' destructors detach the link themselves.
    FDataLink.OnDataChange = [this](TFieldDataLink *) { DataChange(); };
    FDataLink.OnUpdateData = [this](TFieldDataLink *) { UpdateData(); };
    FDataLink.OnActiveChange = [this](TFieldDataLink *) { ActiveChange(); };
    FDataLink.OnEditingChange = [this](TFieldDataLink *) { EditingChange(); };
}

bool TDBFieldBinding::EditCanModify()
{
    if (!FDataLink.DataSource())
        return true;   // not bound: a plain control
    if (!FDataLink.CanModify())
        return false;
    // Edit may show the field again through DataChange, so callers must not count on text, caret
    // or check state surviving this call.
    return FDataLink.Edit();
}

bool TDBFieldBinding::CanCommit() const
{
    TDataSource *source = FDataLink.DataSource();
    if (!source || !source->DataSet())
        return false;
    // Unlike EditCanModify this never starts an edit: it asks whether the record is already being
    // edited or inserted.
    const TDataSetState s = source->DataSet()->State();
    if (s != dsEdit && s != dsInsert)
        return false;
    TField *field = source->DataSet()->FindField(FDataLink.FieldName());
    return field && !field->ReadOnly();
}

// ---- TDBEdit

TDBEdit::TDBEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!FShowing)
            FDataLink.Modified();
    });
}

TDBEdit::~TDBEdit()
{
    // Cleared first, so that detaching the source does not redraw a control that is being
    // destroyed.
    FDataLink.OnDataChange = nullptr;
    FDataLink.SetDataSource(nullptr);
}

void TDBEdit::SetEditMask(const QString &mask)
{
    if (mask == FEditMask)
        return;
    FEditMask = mask;
    DataChange();
}

void TDBEdit::ApplyMask()
{
    TField *field = Field();
    // The edit's own mask wins over the field's; with neither, the mask is empty and the edit is
    // plain.
    const QString mask = !FEditMask.isEmpty() ? FEditMask : field ? field->EditMask() : QString();
    // Setting an input mask makes Qt rework the text, so an unchanged mask is left alone.
    if (mask == FMask.Mask())
        return;
    FMask = TEditMask(mask);
    FShowing = true;
    setInputMask(FMask.QtInputMask());
    FShowing = false;
}

QString TDBEdit::Text() const
{
    if (!FMask.IsMasked())
        return text();
    const QString shown = displayText();
    // An untouched mask still displays its separators and blanks; it has to read as an empty text,
    // or those would be written to the field.
    return FMask.IsEmptyDisplay(shown) ? QString() : FMask.TextFromDisplay(shown);
}

void TDBEdit::SetText(const QString &text)
{
    FShowing = true;
    setText(FMask.IsMasked() ? FMask.DisplayFromText(text) : text);
    // A value longer than the edit shows its beginning, as a record is read, not its end.
    setCursorPosition(0);
    FShowing = false;
}

void TDBEdit::SetReadOnly(bool value)
{
    FReadOnly = value;
    FDataLink.SetReadOnly(value);
    setReadOnly(value);
}

int TDBEdit::MaxLength() const
{
    // 0 means no limit: a mask already fixes the length. Without one, the edit's own limit comes
    // before the size of a string field.
    if (FMask.IsMasked())
        return 0;
    if (FMaxLength > 0)
        return FMaxLength;
    TField *field = Field();
    return field && field->DataType() == ftString ? field->Size() : 0;
}

// Lets the change happen, then takes it back if the text is too long, measured by Big5::length and
// not by QString's character count. Only growth is taken back, so a value already over the limit
// can be shortened: with a limit of 10, going from 12 to 11 stands, while going from 12 to 13 is
// undone and the caret returns.
template <class F>
void TDBEdit::WithinLimit(F &&change)
{
    const int max = MaxLength();
    const QString before = text();
    const int pos = cursorPosition();
    change();
    if (max > 0 && Big5::length(text()) > max && Big5::length(text()) > Big5::length(before)) {
        FShowing = true;
        setText(before);
        setCursorPosition(pos);
        FShowing = false;
        QApplication::beep();
    }
}

void TDBEdit::Reset()
{
    FDataLink.Reset();
    // Selected after the reset, because showing the field again moves the caret to the start and
    // drops a selection.
    selectAll();
}

void TDBEdit::DataChange()
{
    // The mask comes first, since SetText formats the value by it.
    ApplyMask();
    TField *field = Field();
    SetText(field ? field->Text() : QString());
    setModified(false);
}

void TDBEdit::UpdateData()
{
    if (TField *field = Field())
        field->SetText(Text());
}

void TDBEdit::ActiveChange()
{
    ApplyMask();
}

bool TDBEdit::StartEdit()
{
    // Starting the edit shows the field again; the caret stays where the user put it.
    const int pos = cursorPosition(), start = selectionStart(), length = selectionLength();
    const bool may = EditCanModify();
    // selectionStart is -1 when nothing is selected, and only then is the bare caret put back.
    if (start >= 0)
        setSelection(start, length);
    else
        setCursorPosition(pos);
    return may;
}

void TDBEdit::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && Field()) {
        Guarded(this, [this] { Reset(); });
        e->accept();
        return;
    }
    if (ChangesText(e)) {
        bool may = false;
        // FReadOnly is tested first, so a read-only edit never opens the record. If StartEdit
        // throws, may stays false and the key is dropped.
        Guarded(this, [&] { may = !FReadOnly && StartEdit(); });
        if (!may) {
            if (!e->text().isEmpty() || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)
                QApplication::beep();
            e->accept();
            return;
        }
    }
    WithinLimit([&] { QLineEdit::keyPressEvent(e); });
}

void TDBEdit::inputMethodEvent(QInputMethodEvent *e)
{
    // Text still being composed in an input method passes freely; only committed text needs the
    // record open for editing.
    if (!e->commitString().isEmpty()) {
        bool may = false;
        Guarded(this, [&] { may = !FReadOnly && StartEdit(); });
        if (!may) {
            e->accept();
            return;
        }
    }
    WithinLimit([&] { QLineEdit::inputMethodEvent(e); });
}

void TDBEdit::focusOutEvent(QFocusEvent *e)
{
    // Qt finishes its own focus handling first, because the write below may take the focus
    // straight back.
    QLineEdit::focusOutEvent(e);
    UpdateOnLeave(this, FDataLink);
}

// ---- TDBCheckBox

TDBCheckBox::TDBCheckBox(QWidget *parent) : QCheckBox(parent)
{
    // The third state is always on, as a null field is shown with it; FAllowGrayed only decides
    // whether the user can choose it.
    setTristate(true);
}

TDBCheckBox::~TDBCheckBox()
{
    FDataLink.OnDataChange = nullptr;
    FDataLink.SetDataSource(nullptr);
}

void TDBCheckBox::SetValueChecked(const QString &v)
{
    FValueChecked = v;
    DataChange();
}

void TDBCheckBox::SetValueUnchecked(const QString &v)
{
    FValueUnchecked = v;
    DataChange();
}

QVariant TDBCheckBox::StateValue() const
{
    switch (checkState()) {
    case Qt::Checked: return FirstValue(FValueChecked);
    case Qt::Unchecked: return FirstValue(FValueUnchecked);
    case Qt::PartiallyChecked: break;
    }
    // An invalid value stands for null: WriteState clears the field instead of storing a text.
    return QVariant();
}

void TDBCheckBox::WriteState(TField *field) const
{
    if (!field)
        return;
    const QVariant v = StateValue();
    if (v.isValid())
        field->SetAsString(v.toString());
    else
        field->Clear();
}

void TDBCheckBox::DataChange()
{
    // Showing a record must not look like a toggle to connected slots.
    const QSignalBlocker blocker(this);
    TField *field = Field();
    if (!field) {
        setCheckState(Qt::Unchecked);
        return;
    }
    if (field->IsNull()) {
        setCheckState(Qt::PartiallyChecked);
        return;
    }
    // A boolean is compared by the fixed words True and False, not by the field's display text,
    // which may be worded differently.
    const QString text = field->DataType() == ftBoolean ? (field->AsBoolean() ? QStringLiteral("True")
                                                                               : QStringLiteral("False"))
                                                        : field->Text();
    // With the default lists the boolean decides directly. Other lists go through the text
    // comparison, so a checked list of "False" inverts the box, and a text in neither list shows
    // as grayed.
    if (field->DataType() == ftBoolean && FValueChecked == QLatin1String("True") &&
        FValueUnchecked == QLatin1String("False"))
        setCheckState(field->AsBoolean() ? Qt::Checked : Qt::Unchecked);
    else if (AmongValues(text, FValueChecked))
        setCheckState(Qt::Checked);
    else if (AmongValues(text, FValueUnchecked))
        setCheckState(Qt::Unchecked);
    else
        setCheckState(Qt::PartiallyChecked);
}

void TDBCheckBox::UpdateData()
{
    WriteState(Field());
}

// Replaces Qt's own cycle of states when the user toggles the box. Without FAllowGrayed a grayed
// box goes to checked and then alternates between checked and unchecked, so null cannot be brought
// back by clicking.
void TDBCheckBox::nextCheckState()
{
    Guarded(this, [this] {
        if (!EditCanModify())
            return;
        Qt::CheckState next = Qt::Checked;
        // Read after EditCanModify, which may have shown the field again; the step starts from the
        // state now on screen.
        switch (checkState()) {
        case Qt::Unchecked: next = Qt::Checked; break;
        case Qt::Checked: next = FAllowGrayed ? Qt::PartiallyChecked : Qt::Unchecked; break;
        case Qt::PartiallyChecked: next = FAllowGrayed ? Qt::Unchecked : Qt::Checked; break;
        }
        setCheckState(next);
        FDataLink.Modified();
    });
}

void TDBCheckBox::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && Field()) {
        Guarded(this, [this] { FDataLink.Reset(); });
        e->accept();
        return;
    }
    QCheckBox::keyPressEvent(e);
}

void TDBCheckBox::focusOutEvent(QFocusEvent *e)
{
    QCheckBox::focusOutEvent(e);
    UpdateOnLeave(this, FDataLink);
}

// ---- TDBRadioGroup

TDBRadioGroup::TDBRadioGroup(QWidget *parent) : QGroupBox(parent), FLayout(new QVBoxLayout(this)) {}

TDBRadioGroup::~TDBRadioGroup()
{
    FDataLink.OnDataChange = nullptr;
    FDataLink.SetDataSource(nullptr);
}

void TDBRadioGroup::SetItems(const QStringList &items)
{
    FItems = items;
    qDeleteAll(FButtons);
    FButtons.clear();
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        // Without this Qt would not let the last checked button be unchecked, and a null field
        // could not show an empty group.
        b->setAutoExclusive(false);   // the group itself keeps one or none chosen
        // Keys and focus go to the buttons, not to the group box, so Escape and leaving are
        // watched on each of them.
        b->installEventFilter(this);
        FLayout->addWidget(b);
        // By now Qt has already toggled the button, even switching off the chosen one. Choose sets
        // all buttons again from the index, and a refused edit puts the former choice back.
        connect(b, &QAbstractButton::clicked, this, [this, i] {
            Guarded(this, [this, i] {
                if (EditCanModify()) {
                    Choose(i);
                    FDataLink.Modified();
                } else {
                    ShowIndex(FItemIndex);
                }
            });
        });
        FButtons.append(b);
    }
    // The old index may mean another item now, so the choice is looked up afresh from the field.
    DataChange();
}

void TDBRadioGroup::SetValues(const QStringList &values)
{
    FValues = values;
    DataChange();
}

// Changes what is shown without marking the link modified, so this alone causes no write when the
// focus leaves.
void TDBRadioGroup::SetItemIndex(int index) { Choose(index); }

void TDBRadioGroup::Choose(int index)
{
    // An index out of range means no choice, kept as -1.
    FItemIndex = index >= 0 && index < FButtons.size() ? index : -1;
    ShowIndex(FItemIndex);
}

void TDBRadioGroup::ShowIndex(int index)
{
    for (int i = 0; i < FButtons.size(); ++i) {
        const QSignalBlocker blocker(FButtons[i]);
        FButtons[i]->setChecked(i == index);
    }
}

QString TDBRadioGroup::Value() const
{
    if (FItemIndex < 0)
        return QString();
    // Items beyond the end of FValues stand for themselves: with items A, B, C and values 1, 2,
    // the third button gives "C".
    return FItemIndex < FValues.size() ? FValues[FItemIndex] : FItems.value(FItemIndex);
}

void TDBRadioGroup::DataChange()
{
    int index = -1;
    if (TField *field = Field(); field && !field->IsNull()) {
        const QString text = field->Text();
        // Applies the same rule as Value in reverse and stops at the first match, so among
        // duplicate values the first button is shown. A text that matches none leaves the group
        // empty.
        for (int i = 0; i < FItems.size() && index < 0; ++i)
            if ((i < FValues.size() ? FValues[i] : FItems[i]) == text)
                index = i;
    }
    Choose(index);
}

void TDBRadioGroup::UpdateData()
{
    TField *field = Field();
    if (!field)
        return;
    // No choice is written as null, which DataChange shows as no choice again.
    if (FItemIndex >= 0)
        field->SetText(Value());
    else
        field->Clear();
}

bool TDBRadioGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && Field()) {
        Guarded(this, [this] { FDataLink.Reset(); });
        return true;
    }
    if (event->type() == QEvent::FocusOut) {
        // Leaving the group, not moving between its buttons.
        QWidget *next = QApplication::focusWidget();
        // At FocusOut the application already names the new focus widget; none means the focus
        // left for another window or program, which counts as leaving too.
        if (!next || !isAncestorOf(next))
            UpdateOnLeave(this, FDataLink);
    }
    return QGroupBox::eventFilter(watched, event);
}

// ---- TDBComboBox

TDBComboBox::TDBComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    // Typed text belongs in the field and must not be added to the list.
    setInsertPolicy(QComboBox::NoInsert);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (!FShowing)
            FDataLink.Modified();
    });
    // activated is sent for a choice made by the user, even of the same item, and not for changes
    // made by code.
    connect(this, &QComboBox::activated, this, [this] {
        Guarded(this, [this] {
            const QString chosen = currentText();
            if (EditCanModify()) {
                FShowing = true;
                setCurrentText(chosen);   // starting the edit showed the field again
                FShowing = false;
                FDataLink.Modified();
            } else {
                // The combo already displays the refused choice, so the field's value is shown
                // again.
                DataChange();
            }
        });
    });
}

TDBComboBox::~TDBComboBox()
{
    FDataLink.OnDataChange = nullptr;
    FDataLink.SetDataSource(nullptr);
}

void TDBComboBox::Reset()
{
    FDataLink.Reset();
    lineEdit()->selectAll();
}

void TDBComboBox::DataChange()
{
    FShowing = true;
    // The blocker silences the combo box only; its inner line edit is a separate object, and
    // FShowing covers that one.
    const QSignalBlocker blocker(this);
    TField *field = Field();
    setCurrentText(field ? field->Text() : QString());
    FShowing = false;
}

void TDBComboBox::UpdateData()
{
    // Takes the text as it stands, so a value that is not in the list is written as well.
    if (TField *field = Field())
        field->SetText(currentText());
}

bool TDBComboBox::StartEdit()
{
    QLineEdit *edit = lineEdit();
    const int pos = edit->cursorPosition(), start = edit->selectionStart(), length = edit->selectionLength();
    // The caret was read just before because this may show the field again.
    const bool may = EditCanModify();
    if (start >= 0)
        edit->setSelection(start, length);
    else
        edit->setCursorPosition(pos);
    return may;
}

void TDBComboBox::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && Field()) {
        Guarded(this, [this] { Reset(); });
        e->accept();
        return;
    }
    // Up and Down pick another list item and so change the value, which needs the record open just
    // as typing does.
    if (ChangesText(e) || e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        bool may = false;
        Guarded(this, [&] { may = StartEdit(); });
        if (!may) {
            // A refused key stops here, before the combo box can change its text or item.
            e->accept();
            return;
        }
    }
    QComboBox::keyPressEvent(e);
}

void TDBComboBox::inputMethodEvent(QInputMethodEvent *e)
{
    // As in the edit, only committed text asks for the record; composing alone does not.
    if (!e->commitString().isEmpty()) {
        bool may = false;
        Guarded(this, [&] { may = StartEdit(); });
        if (!may) {
            e->accept();
            return;
        }
    }
    QComboBox::inputMethodEvent(e);
}

void TDBComboBox::focusOutEvent(QFocusEvent *e)
{
    QComboBox::focusOutEvent(e);
    UpdateOnLeave(this, FDataLink);
}
