/*
 * Passes a dataset's state and change events on to the links attached to a data source, and from
 * each link to its control's callbacks. State is pulled: the source derives its own from the
 * dataset, and links compare that with their active and editing flags to see what changed. Other
 * events are pushed through DataEvent, but only while the source is active. A field link also
 * tracks whether its control holds a value not yet written to the field.
 */
#include "datasource.h"

TDataSource::TDataSource(QObject *owner) : QObject(owner) {}

TDataSource::~TDataSource()
{
    DetachDataSet();
    const QList<TDataLink *> links = FLinks;
    for (TDataLink *l : links) {
        // Cleared before the update, so the link sees itself as inactive and no longer refers to
        // this source.
        l->FDataSource = nullptr;
        l->UpdateState();
    }
    FLinks.clear();
}

void TDataSource::DetachDataSet()
{
    if (!FDataSet)
        return;
    FDataSet->FDataSources.removeOne(this);
    // Without this, destroying the old dataset later would clear a newer FDataSet.
    disconnect(FDataSet, nullptr, this, nullptr);
    FDataSet = nullptr;
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == FDataSet)
        return;
    DetachDataSet();
    FDataSet = dataSet;
    if (dataSet) {
        dataSet->FDataSources.append(this);
        connect(dataSet, &QObject::destroyed, this, [this] {
            FDataSet = nullptr;   // the dataset has already let go of its list
            Guarded(this, [this] { UpdateState(); });
        });
    }
    UpdateState();
}

void TDataSource::SetEnabled(bool value)
{
    if (value == FEnabled)
        return;
    // To the links, disabling looks like the dataset closing: the state becomes dsInactive though
    // the dataset stays open.
    FEnabled = value;
    UpdateState();
}

void TDataSource::Edit()
{
    if (FAutoEdit && FDataSet && FState == dsBrowse)
        FDataSet->Edit();
}

template <typename F>
void TDataSource::ForEachLink(F &&f)
{
    // A callback may detach links (a control destroyed on the way): each is called only while still attached.
    // One link needs no copy of the list: nothing after its call looks at the list again.
    if (FLinks.size() <= 1) {
        if (!FLinks.isEmpty())
            f(FLinks.first());
        return;
    }
    const QList<TDataLink *> links = FLinks;
    // The loop runs over a copy, so links removed by a callback are skipped and links added by one
    // wait for the next event.
    for (TDataLink *l : links)
        if (FLinks.contains(l))
            f(l);
}

void TDataSource::UpdateState()
{
    const TDataSetState s = FEnabled && FDataSet && FDataSet->Active() ? FDataSet->State() : dsInactive;
    const bool changed = s != FState;
    // Stored before the links are called, because they read State() to work out their own flags.
    FState = s;
    ForEachLink([](TDataLink *l) { l->UpdateState(); });
    if (changed && OnStateChange)
        OnStateChange(this);
}

void TDataSource::DataEvent(TDataEvent event, TField *field)
{
    // Handled ahead of the check below: at opening FState is still dsInactive, and the event that
    // changes it would otherwise be dropped.
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (!FEnabled || FState == dsInactive)
        return;
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        ForEachLink([field](TDataLink *l) { l->RecordChanged(field); });
        if (OnDataChange)
            OnDataChange(this, field);
        break;
    case deDataSetChange:
        ForEachLink([](TDataLink *l) { l->DataSetChanged(); });
        if (OnDataChange)
            OnDataChange(this, nullptr);
        break;
    case deDataSetScroll:
        ForEachLink([](TDataLink *l) { l->DataSetScrolled(); });
        if (OnDataChange)
            OnDataChange(this, nullptr);
        break;
    case deLayoutChange:
    case dePropertyChange:
        ForEachLink([](TDataLink *l) { l->LayoutChanged(); });
        break;
    case deUpdateRecord:
        ForEachLink([](TDataLink *l) { l->UpdateData(); });
        if (OnUpdateData)
            OnUpdateData(this);
        break;
    case deCheckBrowseMode:
        ForEachLink([](TDataLink *l) { l->CheckBrowseMode(); });
        break;
    case deFocusControl: {
        bool handled = false;
        // The first link to set handled ends the search; those after it are not asked.
        ForEachLink([&](TDataLink *l) {
            if (!handled)
                l->FocusControl(field, handled);
        });
        break;
    }
    case deUpdateState:
        break;
    }
}

TDataLink::~TDataLink()
{
    if (FDataSource)
        FDataSource->FLinks.removeOne(this);
}

void TDataLink::SetDataSource(TDataSource *source)
{
    if (source == FDataSource)
        return;
    if (FDataSource)
        FDataSource->FLinks.removeOne(this);
    FDataSource = source;
    if (source)
        source->FLinks.append(this);
    UpdateState();
}

void TDataLink::SetReadOnly(bool value)
{
    if (value == FReadOnly)
        return;
    FReadOnly = value;
    UpdateState();
}

bool TDataLink::Edit()
{
    if (!FReadOnly && FDataSource)
        FDataSource->Edit();
    // The answer comes from the flag that UpdateState maintains, so a read-only link still returns
    // true when the dataset is already being edited.
    return FEditing;
}

void TDataLink::UpdateRecord()
{
    if (TDataSet *ds = DataSet(); ds && FActive) {
        FUpdating = true;
        try {
            ds->UpdateRecord();
        } catch (...) {
            FUpdating = false;
            throw;
        }
        FUpdating = false;
    }
}

void TDataLink::UpdateState()
{
    const bool active = FDataSource && FDataSource->State() != dsInactive;
    if (active != FActive) {
        FActive = active;
        // Going from dsEdit to dsInactive clears this first, so the comparison below finds false
        // on both sides: closing raises ActiveChanged but not EditingChanged.
        if (!active)
            FEditing = false;
        ActiveChanged();
    }
    const bool editing = active &&
                         (FDataSource->State() == dsEdit || FDataSource->State() == dsInsert);
    if (editing != FEditing) {
        FEditing = editing;
        EditingChanged();
    }
}

void TFieldDataLink::SetFieldName(const QString &name)
{
    if (name == FFieldName)
        return;
    FFieldName = name;
    UpdateField();
    Call(OnDataChange);
}

void TFieldDataLink::UpdateField()
{
    TDataSet *ds = DataSet();
    // Null whenever the link is inactive, so no field pointer is kept past closing.
    FField = Active() && ds && !FFieldName.isEmpty() ? ds->FindField(FFieldName) : nullptr;
}

bool TFieldDataLink::CanModify() const
{
    return !ReadOnly() && FField && FField->IsDataField() && !FField->ReadOnly() && DataSet() &&
           DataSet()->CanModify();
}

void TFieldDataLink::Reset()
{
    FModified = false;
    Call(OnDataChange);
}

void TFieldDataLink::ActiveChanged()
{
    // Looked up first, so both callbacks already see the new Field().
    UpdateField();
    FModified = false;
    Call(OnActiveChange);
    Call(OnDataChange);
}

void TFieldDataLink::DataSetChanged()
{
    FModified = false;
    Call(OnDataChange);
}

void TFieldDataLink::EditingChanged()
{
    Call(OnEditingChange);
}

void TFieldDataLink::RecordChanged(TField *field)
{
    // A null field means the whole record changed and concerns every link; a change to another
    // field leaves this control's pending value alone.
    if (field && field != FField)
        return;
    FModified = false;
    Call(OnDataChange);
}

void TFieldDataLink::LayoutChanged()
{
    // The name is looked up again because a layout change may have replaced the field.
    UpdateField();
    DataSetChanged();
}

void TFieldDataLink::UpdateData()
{
    if (FModified && FField) {
        Call(OnUpdateData);
        // Reached only when the callback returns: if it throws, this line does not mark the value
        // as written.
        FModified = false;
    }
}

void TFieldDataLink::FocusControl(TField *field, bool &handled)
{
    if (field && field == FField && OnFocusControl)
        OnFocusControl(this, handled);
}
