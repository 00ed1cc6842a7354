#pragma once
// The data-bound controls: each shows one field of the current record of a data source and writes what the
// user changed back into it through its data link when the focus leaves (or when a navigator commits it).
// Typing starts editing the dataset when the data source allows it; Escape drops what was typed.
//
// TDBEdit is the plain data-bound edit with an optional edit mask; the data-bound entry controls derive from it.

#include <controls/editmask.h>
#include <data/datasource.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QList>
#include <QStringList>

class QRadioButton;
class QVBoxLayout;

// What the data-bound controls share: the link to one field and the property pair that names it.
class TDBFieldBinding
{
public:
    TDBFieldBinding();
    virtual ~TDBFieldBinding() = default;
    TDBFieldBinding(const TDBFieldBinding &) = delete;
    TDBFieldBinding &operator=(const TDBFieldBinding &) = delete;

    TDataSource *DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource *source) { FDataLink.SetDataSource(source); }
    const QString &DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString &name) { FDataLink.SetFieldName(name); }
    // The field shown while the dataset is open, else none.
    TField *Field() const { return FDataLink.Field(); }
    TFieldDataLink &DataLink() { return FDataLink; }
    // Whether the user's change may go into the field: starts editing the dataset when the data source allows
    // it; true when it is editing now.
    bool EditCanModify();
    // Whether the control takes part in a commit: a data source with a dataset in edit or insert state and a
    // field that is not read-only.
    bool CanCommit() const;

protected:
    // Show the field again (the record moved, or changed, or the edit was dropped).
    virtual void DataChange() = 0;
    // Write the control's value into the field.
    virtual void UpdateData() = 0;
    virtual void ActiveChange() {}
    virtual void EditingChange() {}

    TFieldDataLink FDataLink;
};

class TDBEdit : public QLineEdit, public TDBFieldBinding
{
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr);
    ~TDBEdit() override;

    // The edit's own mask; without one the field's EditMask is used.
    const QString &EditMask() const { return FEditMask; }
    void SetEditMask(const QString &mask);
    const TEditMask &Mask() const { return FMask; }
    // The text as the field takes it: with a mask, what the mask yields for what is shown.
    QString Text() const;
    void SetText(const QString &text);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    // In Big5 bytes; without one set, a string field's size. Typing, commits and pastes that would go past it
    // are refused. 0: no limit (and none under a mask, which has its own).
    int MaxLength() const;
    void SetMaxLength(int value) { FMaxLength = qMax(0, value); }
    // Drops what was typed: the field's value is shown again.
    void Reset();

protected:
    void DataChange() override;
    void UpdateData() override;
    void ActiveChange() override;
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    // Starts the record's edit (false: it may not be changed); the selection and the caret stay put.
    bool StartEdit();

private:
    void ApplyMask();
    // Runs the platform's handling of a change and takes it back when it went past MaxLength.
    template <class F> void WithinLimit(F &&change);

    QString FEditMask;
    int FMaxLength = 0;
    TEditMask FMask;
    bool FReadOnly = false;
    bool FShowing = false;   // the program is writing the text: not a user's change
};

// A check box over a field whose value is ValueChecked or ValueUnchecked; any other value (and null) greys it.
class TDBCheckBox : public QCheckBox, public TDBFieldBinding
{
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget *parent = nullptr);
    ~TDBCheckBox() override;

    // Several values may be given, separated by ";": the first is the one written.
    const QString &ValueChecked() const { return FValueChecked; }
    void SetValueChecked(const QString &v);
    const QString &ValueUnchecked() const { return FValueUnchecked; }
    void SetValueUnchecked(const QString &v);
    // Whether the user may grey the box (clear the field) by clicking.
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool v) { FAllowGrayed = v; }
    // The value the state stands for: ValueChecked's first, ValueUnchecked's first, or null when greyed.
    QVariant StateValue() const;
    // Writes the state into field as the navigator's commit does.
    void WriteState(TField *field) const;

protected:
    void DataChange() override;
    void UpdateData() override;
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    QString FValueChecked = QStringLiteral("True");
    QString FValueUnchecked = QStringLiteral("False");
    bool FAllowGrayed = false;
};

// A radio group over a field: item i stands for Values[i] (or, without one, Items[i]).
class TDBRadioGroup : public QGroupBox, public TDBFieldBinding
{
    Q_OBJECT
public:
    explicit TDBRadioGroup(QWidget *parent = nullptr);
    ~TDBRadioGroup() override;

    const QStringList &Items() const { return FItems; }
    void SetItems(const QStringList &items);
    const QStringList &Values() const { return FValues; }
    void SetValues(const QStringList &values);
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int index);
    QRadioButton *Button(int i) const { return FButtons.value(i); }
    // The value of the chosen item, empty when none is chosen.
    QString Value() const;

protected:
    void DataChange() override;
    void UpdateData() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Choose(int index);
    void ShowIndex(int index);

    QStringList FItems, FValues;
    QList<QRadioButton *> FButtons;
    QVBoxLayout *FLayout;
    int FItemIndex = -1;
};

// An editable combo box over a field: its text is the field's text.
class TDBComboBox : public QComboBox, public TDBFieldBinding
{
    Q_OBJECT
public:
    explicit TDBComboBox(QWidget *parent = nullptr);
    ~TDBComboBox() override;

    QString Text() const { return currentText(); }
    void Reset();

protected:
    void DataChange() override;
    void UpdateData() override;
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    bool StartEdit();
    bool FShowing = false;
};
