/*
 * Moves a cursor over physical records that a descendant supplies, and keeps one edit buffer and
 * the field bindings on top of it. FCurrent is a physical index, or -1 for no record; FState
 * decides whether FActiveRow, through which fields read, points at that record or at FEditRow, so
 * UpdateActive() must follow a change to any of them. Navigation, Insert(), Append() and Locate()
 * first settle a pending edit through CheckBrowseMode(), which posts or cancels it. Post() and
 * Delete() hand the real work to the Internal... methods inside WithErrorEvent(), then set state,
 * position and active row before the attached data sources are told by DataEvent(). The searches
 * skip hidden and filtered-out records, and going forward they fetch further records on demand.
 */
#include "dataset.h"
#include "datasource.h"

namespace {

QString notEditing()
{
    return QStringLiteral("Dataset not in edit or insert mode");
}

} // namespace

TDataSet::TDataSet(QObject *owner) : QObject(owner), FFieldDefs(this) {}

// Both lists are copied and emptied first, so nothing called from the loops finds a
// half-dismantled list here. Fields made by BindFields() are deleted; those the program made only
// lose their link.
TDataSet::~TDataSet()
{
    // The descendant has closed its records already; here the links and the fields let go of this dataset.
    FActive = false;
    FState = dsInactive;
    FActiveRow = TRowRef();
    const QList<TDataSource *> sources = FDataSources;
    FDataSources.clear();
    for (TDataSource *s : sources) {
        s->FDataSet = nullptr;
        s->UpdateState();
    }
    const QList<TField *> fields = FFields;
    FFields.clear();
    for (TField *f : fields) {
        f->FDataSet = nullptr;
        if (f->FAutomatic)
            delete f;
    }
}

// Decodes a column of the active row on first use and keeps it for later reads. An entry counts
// only while its round equals FDecodeRound, so moving to another row drops the old values by one
// increment instead of clearing them. The row is recognised by its address, hence ForgetDecoded()
// whenever the storage changes hands.
const QVariant &TDataSet::DecodedValue(int column) const
{
    const char *row = FActiveRow.PackedData();
    if (row != FDecodedFor) {
        FDecodedFor = row;
        if (++FDecodeRound == 0) {
            // Wrapped: no entry may look current by chance.
            std::fill(FDecodedRound.begin(), FDecodedRound.end(), 0);
            // Round 0 is kept for entries not decoded yet: it is also what the resize below gives
            // new ones, so the counter must not rest on it.
            FDecodeRound = 1;
        }
        const size_t n = size_t(FActiveRow.size());
        if (FDecoded.size() < n) {
            FDecoded.resize(n);
            FDecodedRound.resize(n, 0);
        }
    }
    QVariant &v = FDecoded[size_t(column)];
    if (FDecodedRound[size_t(column)] != FDecodeRound) {
        v = RowPack::Value(row, int(FActiveRow.size()), column);
        FDecodedRound[size_t(column)] = FDecodeRound;
    }
    return v;
}

void TDataSet::ForgetDecoded() const
{
    // The records' storage goes: an address seen before may hold another record next time.
    FDecodedFor = nullptr;
    FDecoded.clear();
    FDecodedRound.clear();
}

void TDataSet::SetActive(bool value)
{
    if (value == FActive)
        return;
    if (value)
        DoOpen();
    else
        DoClose();
}

// FActive turns true only once the cursor is open and the fields are bound; sources and the After
// events then find the first visible record already current.
void TDataSet::DoOpen()
{
    DoBeforeOpen();
    ForgetDecoded();
    try {
        OpenCursor();
    } catch (...) {
        // An error while cleaning up is swallowed so that the caller gets the error that made the
        // opening fail.
        try {
            InternalClose();
        } catch (...) {
        }
        UnbindFields();
        throw;
    }
    FActive = true;
    FState = dsBrowse;
    FModified = false;
    FCurrent = FindForward(0);
    FBof = true;
    FEof = FCurrent < 0;
    UpdateActive();
    DataEvent(deUpdateState);
    DoAfterOpen();
    DoAfterScroll();
}

void TDataSet::OpenCursor()
{
    InternalOpen();
    BindFields();
}

// The row reference and the decoded values are dropped before InternalClose(), since the records
// they refer to may go with it. If InternalClose() raises, the dataset still ends up closed, with
// its fields unbound and the sources told, but DoAfterClose() is not run.
void TDataSet::DoClose()
{
    DoBeforeClose();
    // Closing drops the current record and its edits without the cancel events.
    FEditRow.clear();
    FActive = false;
    FState = dsInactive;
    FActiveRow = TRowRef();
    ForgetDecoded();
    FCurrent = -1;
    FInsertPos = -1;
    FBof = FEof = true;
    FModified = false;
    try {
        InternalClose();
    } catch (...) {
        UnbindFields();
        DataEvent(deUpdateState);
        throw;
    }
    UnbindFields();
    DataEvent(deUpdateState);
    DoAfterClose();
}

void TDataSet::AddField(TField *f)
{
    // Checked before the list is touched, so a refused field leaves the dataset unchanged.
    if (FActive && f->IsDataField() && !FFieldDefs.FindDef(f->FieldName()))
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(f->FieldName()));
    FFields.append(f);
    f->FDataSet = this;
    if (FActive) {
        BindField(f);
        if (!f->IsDataField()) {
            FHasCalc = true;
            // The next free slot is the present size: with slots 0 and 1 taken, the new field gets
            // 2. The values are then calculated at once, as the active row was computed without
            // this field.
            f->FCalcNo = int(FCalcRow.size());
            FCalcRow.append(QVariant());
            CalculateFields();
        }
    }
}

// The field's slot in FCalcRow is left in place, because the other calculated fields hold their
// slots by number.
void TDataSet::RemoveField(TField *f)
{
    FFields.removeOne(f);
    f->FDataSet = nullptr;
    f->FFieldNo = f->FCalcNo = -1;
}

void TDataSet::BindField(TField *f)
{
    if (!f->IsDataField())
        return;
    const TFieldDef &d = FFieldDefs.Find(f->FieldName());
    f->FFieldNo = d.FieldNo();
}

bool TDataSet::HasPersistentDataFields() const
{
    for (TField *f : FFields)
        if (!f->FAutomatic && f->IsDataField())
            return true;
    return false;
}

// It is all or nothing: a single data field made by the program stops the automatic ones, and
// columns without a field of their own then have none. Calculated fields are numbered separately
// from columns, so with three columns and two calculated fields the latter get slots 0 and 1.
void TDataSet::BindFields()
{
    if (!HasPersistentDataFields()) {
        // Fields made here belong to this dataset and go at close; calculated fields made by the program stay.
        QList<TField *> calculated = FFields;
        FFields.clear();
        for (int i = 0; i < FFieldDefs.Count(); ++i) {
            const TFieldDef &d = FFieldDefs.Items(i);
            auto *f = new TField(this, d.DataType());
            f->FFieldName = d.Name();
            f->FSize = d.Size();
            f->FRequired = d.Required();
            f->FReadOnly = d.ReadOnly();
            f->FAutomatic = true;
            f->FDataSet = this;
            FFields.append(f);
        }
        FFields.append(calculated);
    }
    FHasCalc = false;
    int calc = 0;
    for (TField *f : FFields) {
        if (f->IsDataField()) {
            BindField(f);
        } else {
            f->FCalcNo = calc++;
            FHasCalc = true;
        }
    }
    FCalcRow = QList<QVariant>(calc);
}

void TDataSet::UnbindFields()
{
    // A copy is walked because automatic fields are taken out of FFields along the way.
    const QList<TField *> fields = FFields;
    for (TField *f : fields) {
        f->FFieldNo = f->FCalcNo = -1;
        if (f->FAutomatic) {
            FFields.removeOne(f);
            f->FDataSet = nullptr;
            delete f;
        }
    }
    FCalcRow.clear();
    FHasCalc = false;
}

// Names are compared without regard to case, and with duplicates the first in FFields is found.
TField *TDataSet::FindField(const QString &name) const
{
    for (TField *f : FFields)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TField *TDataSet::FieldByName(const QString &name) const
{
    if (TField *f = FindField(name))
        return f;
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

void TDataSet::CheckActive() const
{
    if (!FActive)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::CheckCanModify() const
{
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

void TDataSet::SetState(TDataSetState s)
{
    if (s == FState)
        return;
    // IsVisible() and CalculateFields() assign FState directly instead of coming here, so their
    // passing states are not announced to the sources.
    FState = s;
    DataEvent(deUpdateState);
}

void TDataSet::DataEvent(TDataEvent event, TField *field)
{
    if (FDataSources.isEmpty())
        return;
    // One source (a window's usual case, told at every move) needs no copy of the list.
    if (FDataSources.size() == 1) {
        FDataSources.first()->DataEvent(event, field);
        return;
    }
    const QList<TDataSource *> sources = FDataSources;
    // A source's handler may detach another source; the check against the live list keeps the loop
    // from calling one that has left.
    for (TDataSource *s : sources)
        if (FDataSources.contains(s))
            s->DataEvent(event, field);
}

// Lets OnFilterRecord read the tested record through the ordinary fields by making it the active
// row for the length of the call. State, row and calculated values are put back on both ways out,
// so the search can run while another record is current or being edited. With the filter on but no
// handler, just the physically hidden records are left out.
bool TDataSet::IsVisible(int index)
{
    if (PhysicalHidden(index))
        return false;
    if (!FFiltered || !OnFilterRecord)
        return true;
    const TDataSetState saved = FState;
    const TRowRef savedRow = FActiveRow;
    const QList<QVariant> savedCalc = FCalcRow;
    FState = dsFilter;
    FActiveRow = PhysicalRow(index);
    bool accept = true;
    try {
        CalculateFields();
        OnFilterRecord(this, accept);
    } catch (...) {
        FState = saved;
        FActiveRow = savedRow;
        FCalcRow = savedCalc;
        throw;
    }
    FState = saved;
    FActiveRow = savedRow;
    FCalcRow = savedCalc;
    return accept;
}

// Returns the first visible index at or after from, fetching whenever the index runs past what has
// arrived; -1 means that fetching has ended without a match. With a strict filter one call can
// therefore read the whole result.
int TDataSet::FindForward(int from)
{
    for (int i = std::max(from, 0);; ++i) {
        while (i >= PhysicalCount())
            if (!FetchMore())
                return -1;
        if (IsVisible(i))
            return i;
    }
}

// Looks only at records already fetched. A start beyond the end is pulled back to the last record,
// and -1 as start gives -1.
int TDataSet::FindBackward(int from)
{
    for (int i = std::min(from, PhysicalCount() - 1); i >= 0; --i)
        if (IsVisible(i))
            return i;
    return -1;
}

void TDataSet::UpdateActive()
{
    if (FState == dsEdit || FState == dsInsert)
        FActiveRow = TRowRef(&FEditRow);
    else
        FActiveRow = FCurrent >= 0 ? PhysicalRow(FCurrent) : TRowRef();
    if (FHasCalc)
        CalculateFields();
}

// Values are emptied first, so a field that neither the lookup nor the handler sets reads as empty
// instead of keeping the previous record's value. Lookups come before OnCalcFields, which can thus
// use their results. FInCalc stops a nested call from starting over, and dsCalcFields is the state
// in which SetFieldValue() lets calculated fields be written.
void TDataSet::CalculateFields()
{
    if (!FHasCalc || FInCalc)
        return;
    for (QVariant &v : FCalcRow)
        v = QVariant();
    if (!FActiveRow)
        return;
    const TDataSetState saved = FState;
    FState = dsCalcFields;
    FInCalc = true;
    try {
        for (TField *f : FFields)
            if (f->FieldKind() == fkLookup)
                CalculateLookup(f);
        if (OnCalcFields)
            OnCalcFields(this);
    } catch (...) {
        FState = saved;
        FInCalc = false;
        throw;
    }
    FState = saved;
    FInCalc = false;
}

// Key fields pair up by position: KeyFields "A;B" with LookupKeyFields "X;Y" compares A with X and
// B with Y. The first matching record supplies the result; an invalid key value matches nothing.
// On each early return the slot stays as CalculateFields() emptied it.
void TDataSet::CalculateLookup(TField *f)
{
    TDataSet *lookup = f->LookupDataSet();
    if (!lookup || !lookup->Active() || f->FCalcNo < 0 || lookup == this)
        return;
    const QStringList keys = f->KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QStringList lookupKeys = f->LookupKeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (keys.isEmpty() || keys.size() != lookupKeys.size())
        return;
    QList<int> mine, theirs;
    for (int i = 0; i < keys.size(); ++i) {
        const TFieldDef *a = FFieldDefs.FindDef(keys[i].trimmed());
        const TFieldDef *b = lookup->FieldDefs().FindDef(lookupKeys[i].trimmed());
        if (!a || !b)
            return;
        mine.append(a->FieldNo());
        theirs.append(b->FieldNo());
    }
    const TFieldDef *result = lookup->FieldDefs().FindDef(f->LookupResultField.trimmed());
    if (!result)
        return;
    // Read the lookup records where they are: the lookup dataset's cursor does not move.
    while (lookup->FetchMore()) {
    }
    for (int r = 0; r < lookup->PhysicalCount(); ++r) {
        if (lookup->PhysicalHidden(r))
            continue;
        const TRowRef row = lookup->PhysicalRow(r);
        bool match = true;
        for (int k = 0; k < mine.size() && match; ++k)
            match = mine[k] < FActiveRow.size() && theirs[k] < row.size() && FActiveRow[mine[k]].isValid() &&
                    FActiveRow[mine[k]] == row[theirs[k]];
        if (match) {
            FCalcRow[f->FCalcNo] = result->FieldNo() < row.size() ? row[result->FieldNo()] : QVariant();
            return;
        }
    }
}

void TDataSet::SetFieldValue(TField *f, QVariant &&value)
{
    if (!f->IsDataField()) {
        if (FState != dsCalcFields || f->FCalcNo < 0)
            throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(f->DisplayName()));
        FCalcRow[f->FCalcNo] = std::move(value);
        return;
    }
    CheckActive();
    if (FState != dsEdit && FState != dsInsert)
        throw EDatabaseError(notEditing());
    if (f->ReadOnly())
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(f->DisplayName()));
    if (f->FFieldNo < 0 || f->FFieldNo >= FEditRow.size())
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(f->FieldName()));
    // The new value goes in before OnValidate so that the handler reads it through the field; if
    // the handler raises, the old value returns and FModified stays as it was.
    QVariant old = FEditRow[f->FFieldNo];
    FEditRow[f->FFieldNo] = std::move(value);
    if (f->OnValidate) {
        try {
            f->OnValidate(f);
        } catch (...) {
            FEditRow[f->FFieldNo] = std::move(old);
            throw;
        }
    }
    FModified = true;
    // Dependent values are recalculated before OnChange and the sources' event, so both see
    // figures that match the new value.
    if (FHasCalc)
        CalculateFields();
    if (f->OnChange)
        f->OnChange(f);
    DataEvent(deFieldChange, f);
}

// Runs step until it succeeds or the error is passed on. The event starts from daFail, so without
// a handler the error simply goes up; daRetry runs the whole step again, daAbort ends through
// Abort(). An EAbort goes up without asking the event.
template <typename F>
void TDataSet::WithErrorEvent(const TDataSetErrorEvent &event, F &&step)
{
    for (;;) {
        try {
            step();
            return;
        } catch (EAbort &) {
            throw;
        } catch (Exception &e) {
            TDataAction action = daFail;
            if (event)
                event(this, e, action);
            if (action == daRetry)
                continue;
            if (action == daAbort)
                Abort();
            throw;
        }
    }
}

// Counts visible records from 1, giving 0 for an empty dataset and for a record being inserted.
// With physical record 1 hidden and FCurrent 3, records 0, 2 and 3 count and the result is 3.
// Unfiltered and with nothing hidden, the index alone answers.
int TDataSet::RecNo() const
{
    if (!FActive || FCurrent < 0)
        return 0;
    if (FState == dsInsert)
        return 0;
    if (!FFiltered && HiddenCount() == 0)
        return FCurrent + 1;
    int n = 0;
    for (int i = 0; i <= FCurrent; ++i)
        if (const_cast<TDataSet *>(this)->IsVisible(i))
            ++n;
    return n;
}

// Turns a number as RecNo() counts it back into a physical index, among the records fetched so
// far, without moving the cursor. A number out of range gives an empty value.
QVariant TDataSet::RecordValue(int RecNo, const TField *field)
{
    if (!FActive || !field || field->FFieldNo < 0 || RecNo < 1)
        return QVariant();
    int index = -1;
    if (!FFiltered && HiddenCount() == 0) {
        index = RecNo - 1 < PhysicalCount() ? RecNo - 1 : -1;
    } else {
        for (int i = 0, n = 0; i < PhysicalCount() && index < 0; ++i)
            if (IsVisible(i) && ++n == RecNo)
                index = i;
    }
    if (index < 0)
        return QVariant();
    // For the current record the active row is read, so edits not yet posted show. During an
    // insert the active row is the new record, not the one at FCurrent, and the stored row is
    // used.
    const TRowRef row = index == FCurrent && FState != dsInsert && FActiveRow ? FActiveRow : PhysicalRow(index);
    return field->FFieldNo < row.size() ? row[field->FFieldNo] : QVariant();
}

// Covers only records already fetched, so the count can grow as more arrive.
int TDataSet::RecordCount() const
{
    if (!FActive)
        return 0;
    if (!FFiltered || !OnFilterRecord)
        return PhysicalCount() - HiddenCount();
    int n = 0;
    for (int i = 0; i < PhysicalCount(); ++i)
        if (const_cast<TDataSet *>(this)->IsVisible(i))
            ++n;
    return n;
}

void TDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    const int old = FCurrent;
    FCurrent = FindForward(0);
    FBof = true;
    FEof = FCurrent < 0;
    UpdateActive();
    // Sources are told only of a real move, while the scroll events around it run in either case.
    if (FCurrent != old)
        DataEvent(deDataSetScroll);
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    // The last record is known only when everything has been fetched, since FindBackward() does
    // not fetch.
    while (FetchMore()) {
    }
    const int old = FCurrent;
    FCurrent = FindBackward(PhysicalCount() - 1);
    FEof = true;
    FBof = FCurrent < 0;
    UpdateActive();
    if (FCurrent != old)
        DataEvent(deDataSetScroll);
    DoAfterScroll();
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

// Returns the signed number of steps made, which can be fewer than asked. From index 1 of three
// visible records, MoveBy(5) stops at index 2 with FEof set and returns 1. Landing on the last
// record does not set FEof; only a try to go past it does, which is what lets a loop of Next()
// until FEof handle the last record.
int TDataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    int moved = 0;
    const int old = FCurrent;
    if (distance > 0 && FCurrent >= 0) {
        FBof = false;
        while (moved < distance) {
            const int next = FindForward(FCurrent + 1);
            if (next < 0) {
                FEof = true;
                break;
            }
            FCurrent = next;
            FEof = false;
            ++moved;
        }
    } else if (distance < 0 && FCurrent >= 0) {
        FEof = false;
        while (moved < -distance) {
            const int prior = FindBackward(FCurrent - 1);
            if (prior < 0) {
                FBof = true;
                break;
            }
            FCurrent = prior;
            FBof = false;
            ++moved;
        }
        moved = -moved;
    }
    if (FCurrent != old) {
        UpdateActive();
        DataEvent(deDataSetScroll);
    }
    DoAfterScroll();
    return moved;
}

// Finds a valid place after the records changed beneath the cursor: the same index if still
// visible, otherwise the next visible record, otherwise the nearest before it. A pending edit is
// not settled here.
void TDataSet::Resync()
{
    CheckActive();
    if (FCurrent >= PhysicalCount())
        FCurrent = PhysicalCount() - 1;
    if (FCurrent < 0 || !IsVisible(FCurrent)) {
        int pos = FindForward(std::max(FCurrent, 0));
        if (pos < 0)
            pos = FindBackward(FCurrent);
        FCurrent = pos;
    }
    FBof = FCurrent < 0 || FindBackward(FCurrent - 1) < 0;
    FEof = FCurrent < 0;
    UpdateActive();
    DataEvent(deDataSetChange);
}

// Takes the index as given, with no visibility check, and sends no event; that is left to the
// caller. FBof and FEof change only when there is no record.
void TDataSet::SetCursorPosition(int position)
{
    FCurrent = position;
    if (FCurrent < 0)
        FBof = FEof = true;
    UpdateActive();
}

void TDataSet::RecordsArrived()
{
    if (!FActive)
        return;
    if (FCurrent < 0) {
        // FindBackward() first tests the records at hand. FindForward() would fetch more if none
        // of them were visible, so it is called only when it is sure to hit.
        FCurrent = FindBackward(PhysicalCount() - 1) < 0 ? -1 : FindForward(0);
        FBof = true;
        FEof = FCurrent < 0;
        // During an insert into an empty dataset the active row must stay the edit buffer.
        if (FState == dsBrowse)
            UpdateActive();
    } else if (FEof) {
        // FEof was set when nothing followed; a visible newcomer behind the current record makes
        // it untrue.
        for (int i = FCurrent + 1; i < PhysicalCount(); ++i)
            if (IsVisible(i)) {
                FEof = false;
                break;
            }
    }
    DataEvent(deDataSetChange);
}

// On a closed dataset the value is only stored and takes effect in the search DoOpen() makes. On
// an open one the cursor goes to the first visible record, without the scroll events.
void TDataSet::SetFiltered(bool value)
{
    if (value == FFiltered)
        return;
    FFiltered = value;
    if (FActive) {
        CheckBrowseMode();
        FCurrent = FindForward(0);
        FBof = true;
        FEof = FCurrent < 0;
        UpdateActive();
        DataEvent(deDataSetChange);
    }
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    if (FState != dsEdit && FState != dsInsert)
        return;
    DataEvent(deCheckBrowseMode);
    // Sources get to write their pending input before FModified is read, because that input may be
    // the only change. An insert left untouched is cancelled, not stored. If Post() raises, the
    // caller's move does not take place.
    UpdateRecord();
    if (FModified)
        Post();
    else
        Cancel();
}

void TDataSet::UpdateRecord()
{
    if (FState != dsEdit && FState != dsInsert)
        throw EDatabaseError(notEditing());
    DataEvent(deUpdateRecord);
}

void TDataSet::Edit()
{
    if (FState == dsEdit || FState == dsInsert)
        return;
    CheckActive();
    if (FCurrent < 0) {
        // Editing an empty dataset starts its first record.
        Insert();
        return;
    }
    CheckCanModify();
    DoBeforeEdit();
    WithErrorEvent(OnEditError, [this] { InternalEdit(); });
    // Edits work on a copy, so the stored record stays intact until Post(). It is taken only after
    // InternalEdit() has agreed; a refusal leaves the dataset in browse state.
    FEditRow = PhysicalRow(FCurrent).ToRow();
    FModified = false;
    FState = dsEdit;
    UpdateActive();
    DataEvent(deUpdateState);
    DataEvent(deRecordChange);
    DoAfterEdit();
}

void TDataSet::Insert()
{
    CheckActive();
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeInsert();
    DoBeforeScroll();
    // The new record goes in at the current one's place: FCurrent 2 gives position 2. FCurrent
    // itself does not move yet, which is how Cancel() finds its way back.
    FInsertPos = FCurrent >= 0 ? FCurrent : PhysicalCount();
    FEditRow = TProviderRow(FFieldDefs.Count());
    FModified = false;
    FState = dsInsert;
    UpdateActive();
    DataEvent(deUpdateState);
    try {
        DoOnNewRecord();
    } catch (...) {
        FEditRow.clear();
        FState = dsBrowse;
        UpdateActive();
        DataEvent(deUpdateState);
        throw;
    }
    // Values set by the new-record step are the record's start, not the user's changes.
    FModified = false;
    DataEvent(deDataSetChange);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::Append()
{
    CheckActive();
    CheckBrowseMode();
    while (FetchMore()) {
    }
    const int last = FindBackward(PhysicalCount() - 1);
    if (last != FCurrent) {
        FCurrent = last;
        UpdateActive();
    }
    Insert();
    // Insert() has just set the position to that of the last visible record, so this must come
    // after it. The end counts hidden records too.
    FInsertPos = PhysicalCount();
}

// Stops at the first empty field in list order. Read-only fields are exempt, as the user could not
// fill them. Post() runs this inside the error step, so OnPostError hears of it and can ask for a
// retry.
void TDataSet::CheckRequiredFields()
{
    for (TField *f : FFields)
        if (f->IsDataField() && f->Required() && !f->ReadOnly() && f->IsNull()) {
            f->FocusControl();
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayName()));
        }
}

void TDataSet::Post()
{
    CheckActive();
    if (FState != dsEdit && FState != dsInsert)
        throw EDatabaseError(notEditing());
    UpdateRecord();
    DoBeforePost();
    // The BeforePost step may itself have ended the edit; there would then be no buffer left to
    // store.
    if (FState != dsEdit && FState != dsInsert)
        throw EDatabaseError(notEditing());
    WithErrorEvent(OnPostError, [this] {
        CheckRequiredFields();
        // A new record is stored even if nothing was changed in it, an edited one only when
        // FModified is set. An error that gets out of here leaves the state in edit or insert.
        if (FState == dsInsert) {
            InternalPostInsert(FInsertPos, std::move(FEditRow));
            FCurrent = FInsertPos;
        } else if (FModified) {
            InternalPostEdit(FCurrent, std::move(FEditRow));
        }
    });
    if (FState == dsInsert)
        FBof = FEof = false;
    FEditRow.clear();
    FModified = false;
    FState = dsBrowse;
    UpdateActive();
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    DoAfterPost();
}

// Does nothing outside edit and insert, so it can be called without testing the state first. After
// an insert, UpdateActive() returns to the record that was current before.
void TDataSet::Cancel()
{
    if (!FActive || (FState != dsEdit && FState != dsInsert))
        return;
    DoBeforeCancel();
    const bool inserting = FState == dsInsert;
    FEditRow.clear();
    FModified = false;
    FState = dsBrowse;
    if (inserting && FCurrent < 0)
        FBof = FEof = true;
    UpdateActive();
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    DoAfterCancel();
}

void TDataSet::Delete()
{
    CheckActive();
    if (FState == dsInsert) {
        Cancel();
        return;
    }
    if (FCurrent < 0)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    CheckCanModify();
    DoBeforeDelete();
    DoBeforeScroll();
    WithErrorEvent(OnDeleteError, [this] { InternalDelete(FCurrent); });
    // Edits on the deleted record are dropped without the cancel events, and only once the
    // deletion has succeeded.
    if (FState == dsEdit) {
        FEditRow.clear();
        FModified = false;
        FState = dsBrowse;
        DataEvent(deUpdateState);
    }
    // The search starts behind FCurrent, so it counts on the deleted record keeping its physical
    // index. Deleting the last of three, index 2, finds nothing ahead and goes back to 1 with FEof
    // set and FBof clear; deleting the only record sets both.
    int pos = FindForward(FCurrent + 1);
    FBof = FEof = false;
    if (pos < 0) {
        pos = FindBackward(FCurrent - 1);
        FEof = true;
        FBof = pos < 0;
    }
    FCurrent = pos;
    UpdateActive();
    DataEvent(deDataSetChange);
    DoAfterDelete();
    DoAfterScroll();
}

// Goes to the first visible record whose fields equal all the values, fetching as it searches.
// Fields and values are resolved before CheckBrowseMode(), so a wrong name raises before a pending
// edit is touched; that edit is settled even if nothing is found.
bool TDataSet::Locate(const QString &keyFields, const QVariantList &values)
{
    CheckActive();
    const QStringList names = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.isEmpty() || names.size() != values.size())
        throw EDatabaseError(QStringLiteral("Locate needs one value per field"));
    QList<TField *> fields;
    QVariantList wanted;
    for (int i = 0; i < names.size(); ++i) {
        TField *f = FieldByName(names[i].trimmed());
        fields.append(f);
        wanted.append(f->Converted(values[i]));
    }
    CheckBrowseMode();
    const TRowRef savedRow = FActiveRow;
    for (int i = FindForward(0); i >= 0; i = FindForward(i + 1)) {
        // Each candidate becomes the active row for a moment, so Value() reads it as usual, and
        // calculated fields can serve as keys because they are worked out for it.
        FActiveRow = PhysicalRow(i);
        if (FHasCalc)
            CalculateFields();
        bool match = true;
        for (int k = 0; k < fields.size() && match; ++k)
            match = fields[k]->Value() == wanted[k];
        if (match) {
            FActiveRow = savedRow;
            DoBeforeScroll();
            FCurrent = i;
            FBof = FEof = false;
            UpdateActive();
            DataEvent(deDataSetScroll);
            DoAfterScroll();
            return true;
        }
    }
    FActiveRow = savedRow;
    // The cursor has not moved, but the calculated values still belong to the last candidate and
    // are worked out again for the current record.
    UpdateActive();
    return false;
}
