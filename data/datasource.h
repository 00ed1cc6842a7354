#pragma once
// Data sources and data links: how controls and bars follow a dataset. A data source stands in front of one
// dataset; each link attached to it is called back at once when the dataset opens or closes, moves or changes,
// and starts or ends editing.

#include "dataset.h"

#include <QList>
#include <QObject>

#include <functional>

class TDataLink;

using TNotifyEvent = std::function<void(QObject *Sender)>;
// Field: the field whose value changed, or none when the record or the position changed.
using TDataChangeEvent = std::function<void(QObject *Sender, TField *Field)>;

class TDataSource : public QObject
{
    Q_OBJECT
public:
    explicit TDataSource(QObject *owner = nullptr);
    ~TDataSource() override;

    TDataSet *DataSet() const { return FDataSet; }
    // Not owned: dropped when the dataset is destroyed.
    void SetDataSet(TDataSet *dataSet);
    // The dataset's state; inactive without a dataset or while the source is disabled.
    TDataSetState State() const { return FState; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    // Whether a control may start editing by itself (typing into a browsed record).
    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool value) { FAutoEdit = value; }
    // Starts editing the dataset when AutoEdit allows it and it is browsing.
    void Edit();
    const QList<TDataLink *> &DataLinks() const { return FLinks; }

    TNotifyEvent OnStateChange;
    TDataChangeEvent OnDataChange;
    TNotifyEvent OnUpdateData;

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent event, TField *field);
    void UpdateState();
    void DetachDataSet();
    template <typename F> void ForEachLink(F &&f);

    TDataSet *FDataSet = nullptr;
    QList<TDataLink *> FLinks;
    TDataSetState FState = dsInactive;
    bool FEnabled = true;
    bool FAutoEdit = true;
};

// A listener of one data source, owned by the control or bar it serves.
class TDataLink
{
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;

    TDataSource *DataSource() const { return FDataSource; }
    // Not owned; the data source clears it when it is destroyed.
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }
    // The dataset is open (behind an enabled data source).
    bool Active() const { return FActive; }
    // The dataset is in edit or insert state.
    bool Editing() const { return FEditing; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    // Asks the data source to edit (unless read-only); true when the dataset is then editing.
    bool Edit();
    // Lets every link of the dataset write its pending value.
    void UpdateRecord();

protected:
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() {}
    virtual void DataSetScrolled() { DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void RecordChanged(TField *) {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void UpdateData() {}
    virtual void CheckBrowseMode() {}
    // Sets handled when the link's control took the focus for field.
    virtual void FocusControl(TField *, bool &) {}

private:
    friend class TDataSource;
    void UpdateState();

    TDataSource *FDataSource = nullptr;
    bool FActive = false;
    bool FEditing = false;
    bool FReadOnly = false;
    bool FUpdating = false;
};

// A link to one field of the current record, by name: what a data-bound control holds.
class TFieldDataLink : public TDataLink
{
public:
    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &name);
    // The field of that name while the dataset is open, else none.
    TField *Field() const { return FField; }
    // The link is active, not read-only, and the field is a writable data field of a modifiable dataset.
    bool CanModify() const;
    // The control has a value not yet written into the field.
    bool IsModified() const { return FModified; }
    void Modified() { FModified = true; }
    // Drops the control's pending value: the control shows the field again.
    void Reset();

    // Called back with the link as the only argument.
    std::function<void(TFieldDataLink *)> OnDataChange, OnEditingChange, OnUpdateData, OnActiveChange;
    // Asked to focus the control when the field asks for it; sets handled when it did.
    std::function<void(TFieldDataLink *, bool &handled)> OnFocusControl;

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void EditingChanged() override;
    void RecordChanged(TField *field) override;
    void LayoutChanged() override;
    void UpdateData() override;
    void FocusControl(TField *field, bool &handled) override;

private:
    void UpdateField();
    void Call(const std::function<void(TFieldDataLink *)> &f) { if (f) f(this); }

    QString FFieldName;
    TField *FField = nullptr;
    bool FModified = false;
};
