/*
 * Keeps fetched records in memory as pointers in an order list, while the records and their values
 * sit in stores that are emptied together at close. Rows come in through a sink handed to the
 * provider's cursor, as value slots, as a row shared with the provider or as packed bytes. Local
 * edits set a record's status and enter it in a change log, which ApplyUpdates shows to the
 * provider and then settles record by record with Merge or Revert. Compact has to follow, since it
 * takes settled entries out of the log and dropped records out of the order.
 */
#include "clientdataset.h"
#include "blockstore_p.h"
#include "gapvector_p.h"
#include "rowpack.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_set>

TClientDataSet::TClientDataSet(QObject *owner)
    : TDataSet(owner), FSlots(std::make_unique<TBlockStore<QVariant>>()), FRows(std::make_unique<TBlockStore<TProviderRow>>()),
      FPacker(std::make_unique<TRowPacker>(sizeof(TRecord))),
      FStore(std::make_unique<TBlockStore<TRecord>>()), FOrder(std::make_unique<TGapVector<TRecord *>>())
{
}

TClientDataSet::~TClientDataSet()
{
    // No events while going: the links learn it from the base, the records simply go.
    FCursor.reset();
}

TClientDataSet::TRecord *TClientDataSet::NewRecord()
{
    return FStore->Take(1);
}

void TClientDataSet::Place(TRecord *r, TProviderRow &&row)
{
    const int n = int(row.size());
    if (!row.isDetached()) {
        // Shared with the provider's own copy: kept as it is, neither list nor values copied.
        r->Shared = FRows->Take(1);
        *r->Shared = std::move(row);
        // constData does not detach, so these are the provider's own values. The cast only fits
        // the pointer type: nothing may be written through it, and Assign replaces a shared row
        // for that reason.
        r->Values = const_cast<QVariant *>(r->Shared->constData());
        r->Count = n;
        return;
    }
    QVariant *slots = FSlots->Take(std::size_t(n));
    // The row is the sole holder of its values here, so data() makes no copy and they can be moved
    // out.
    QVariant *from = row.data();
    for (int c = 0; c < n; ++c)
        slots[c] = std::move(from[c]);
    r->Values = slots;
    r->Count = n;
}

void TClientDataSet::KeepOriginal(TRecord *r)
{
    // Has to run while the record still holds its values as fetched, so InternalPostEdit calls it
    // before Assign.
    r->Original = FRows->Take(1);
    *r->Original = RowOf(r);
}

void TClientDataSet::DropOriginal(TRecord *r)
{
    // Assigning an empty row lets the values go now; the row's place in FRows stays taken until
    // DropRecords.
    if (r->Original)
        *r->Original = TProviderRow();
    r->Original = nullptr;
}

QVariant *TClientDataSet::PlaceNulls(TRecord *r, int count)
{
    // A negative count is taken as no values. The caller fills the returned slots in place,
    // without a row in between.
    const int n = std::max(count, 0);
    QVariant *slots = FSlots->Take(std::size_t(n));
    r->Values = slots;
    r->Count = n;
    return slots;
}

void TClientDataSet::Assign(TRecord *r, TProviderRow &&row)
{
    // Only a record with its own slots and the same number of values is overwritten in place.
    // Packed bytes are not QVariants and a shared row is not ours to write, so both are placed
    // anew, as is a row of another length: 5 values would run past the slots of a record of 4.
    if (row.size() != r->Count || r->Shared || r->Packed) {
        ClearValues(r);
        Place(r, std::move(row));
        return;
    }
    // data() first gives the row its own copy if another list shares it, as the original passed by
    // Revert does, so the moves leave that list whole.
    QVariant *from = row.data();
    for (int c = 0; c < r->Count; ++c)
        r->Values[c] = std::move(from[c]);
}

void TClientDataSet::ClearValues(TRecord *r)
{
    // The slots (and a compact record's bytes) stay taken until the records close; only what they hold goes.
    if (r->Packed) {
        r->Packed = nullptr;
    } else if (r->Shared) {
        *r->Shared = TProviderRow();
        r->Shared = nullptr;
    } else {
        for (int c = 0; c < r->Count; ++c)
            r->Values[c] = QVariant();
    }
    // With no values and a count of 0 a second call finds nothing to clear, and Place can start
    // afresh.
    r->Values = nullptr;
    r->Count = 0;
}

// Records of a packet go straight into the store and the order.
class TClientDataSet::TSink final : public IRowSink
{
public:
    explicit TSink(TClientDataSet &ds) : FDs(ds) {}
    QVariant *Row(int count) override
    {
        TRecord *r = FDs.NewRecord();
        QVariant *values = FDs.PlaceNulls(r, count);
        // The record joins the order before the cursor has filled its values; if the fetch throws
        // later, FetchMore takes it out again.
        FDs.FOrder->push_back(r);
        return values;
    }
    void Take(TProviderRow &&row) override
    {
        TRecord *r = FDs.NewRecord();
        FDs.Place(r, std::move(row));
        FDs.FOrder->push_back(r);
    }
    TRowPacker *Packer() override { return FDs.FPacker.get(); }
    void TakePacked(TRowPacker &packer) override
    {
        if (packer.Written() != packer.Count())
            throw EDatabaseError(QStringLiteral("The provider handed out a record with missing values"));
        // The record's bookkeeping goes in the header the packer left before its values.
        static_assert(sizeof(TRecord) % 8 == 0 && std::is_trivially_destructible_v<TRecord>);
        // The record is built at the start of the finished block with its values right behind it,
        // which is why the packer was made with sizeof(TRecord): for a record of 40 bytes, Packed
        // is at + 40. It lives in the packer's memory, not in FStore, and gets no destructor call
        // of its own.
        char *at = packer.Finish();
        TRecord *r = new (at) TRecord;
        r->Packed = at + sizeof(TRecord);
        r->Count = packer.Count();
        FDs.FOrder->push_back(r);
    }

private:
    TClientDataSet &FDs;
};

// Every record with what it owns, and the log over them: the stores go in one step.
void TClientDataSet::DropRecords()
{
    // The order, the log and the held list point into the stores, so they are emptied first.
    FOrder->clear();
    FLog.clear();
    FHeld.clear();
    FStore->clear();
    FSlots->clear();
    FPacker->Clear();
    FRows->clear();
    FChangeCount = FHidden = FDropped = 0;
}

void TClientDataSet::InternalOpen()
{
    IDataProvider *provider = GetProvider();
    if (!provider)
        throw EDatabaseError(QStringLiteral("Missing data provider or data packet"));
    DropRecords();
    FCursor = provider->Open(FCommandText, FParams.ProviderParams());
    if (!FCursor)
        throw EDatabaseError(QStringLiteral("The provider returned no records"));
    // Kept beyond the open, because ApplyUpdates hands this same list back to the provider with
    // the changes.
    FProviderFields = FCursor->Fields();
    FieldDefsRef().Assign(FProviderFields);
    FAllFetched = false;
    // The result is not looked at: a provider without a single record still makes a valid open.
    FetchMore();
}

void TClientDataSet::InternalClose()
{
    FCursor.reset();
    FAllFetched = true;
    DropRecords();
}

int TClientDataSet::PhysicalCount() const
{
    return int(FOrder->size());
}

TRowRef TClientDataSet::PhysicalRow(int index) const
{
    return RefOf((*FOrder)[size_t(index)]);
}

bool TClientDataSet::PhysicalHidden(int index) const
{
    return (*FOrder)[size_t(index)]->Hidden;
}

bool TClientDataSet::FetchMore()
{
    if (FAllFetched || !FCursor)
        return false;
    const std::size_t before = FOrder->size();
    TSink sink(*this);
    bool more = false;
    try {
        more = FCursor->FetchInto(FPacketRecords > 0 ? FPacketRecords : INT_MAX, sink);
    } catch (...) {
        // A packet that failed on the way brings none of its records.
        while (FOrder->size() > before)
            FOrder->erase(FOrder->size() - 1);
        // The cursor and FAllFetched stay as they were, so a later call asks the same cursor
        // again.
        throw;
    }
    if (!more) {
        FAllFetched = true;
        FCursor.reset();
    }
    // The cursor's answer says whether more may follow, not whether this packet held records: a
    // last packet of 3 records still returns true here.
    return FOrder->size() > before;
}

int TClientDataSet::GetNextPacket()
{
    CheckActive();
    const int before = PhysicalCount();
    if (!FetchMore())
        return 0;
    RecordsArrived();
    return PhysicalCount() - before;
}

void TClientDataSet::Log(TRecord *r)
{
    r->Sent = false;   // changed again: what was sent is no longer the record
    // A record is entered once, at the place of its first change, however often it is edited.
    if (!r->Logged) {
        r->Logged = true;
        FLog.push_back(r);
    }
}

void TClientDataSet::InternalPostInsert(int position, TProviderRow &&row)
{
    TRecord *r = NewRecord();
    Place(r, std::move(row));
    // No original is kept for an insert: there are no fetched values to return to, and Revert
    // drops the record instead.
    r->Status = usInserted;
    Log(r);
    ++FChangeCount;
    FOrder->insert(size_t(position), r);
}

void TClientDataSet::InternalPostEdit(int position, TProviderRow &&row)
{
    TRecord *r = (*FOrder)[size_t(position)];
    // Only the first edit of a fetched record keeps the original and counts as a change. Later
    // edits, and edits of an inserted record, just replace the values.
    if (r->Status == usUnmodified) {
        KeepOriginal(r);
        r->Status = usModified;
        Log(r);
        ++FChangeCount;
    }
    Assign(r, std::move(row));
}

void TClientDataSet::InternalDelete(int position)
{
    TRecord *r = (*FOrder)[size_t(position)];
    // The record is only hidden and stays in the order, so the positions of the others do not
    // shift before Compact.
    r->Hidden = true;
    ++FHidden;
    switch (r->Status) {
    case usInserted:
        // Never applied: it leaves without a trace in the change log.
        r->Status = usUnmodified;
        ClearValues(r);
        --FChangeCount;
        // Tells Compact that the order has something to lose; the log entry also stays until then,
        // marked as unmodified.
        ++FDropped;
        break;
    case usUnmodified:
        KeepOriginal(r);
        Log(r);
        ++FChangeCount;
        r->Status = usDeleted;
        break;
    case usModified:
        // The original from the first edit serves the delete too, and the change is already
        // counted, so only its kind changes.
        r->Status = usDeleted;
        break;
    case usDeleted:
        break;
    }
}

TUpdateStatus TClientDataSet::UpdateStatus() const
{
    // A record being inserted enters the order only when posted, so the dataset's state is asked
    // before the position.
    if (State() == dsInsert)
        return usInserted;
    const int pos = CursorPosition();
    if (!Active() || pos < 0)
        return usUnmodified;
    return (*FOrder)[size_t(pos)]->Status;
}

QList<TRecordUpdate> TClientDataSet::Delta() const
{
    QList<TRecordUpdate> delta;
    for (TRecord *r : FLog) {
        if (r->Sent)
            continue;
        switch (r->Status) {
        case usModified: delta.append({ukModify, *r->Original, RowOf(r)}); break;
        case usInserted: delta.append({ukInsert, TProviderRow(), RowOf(r)}); break;
        case usDeleted: delta.append({ukDelete, *r->Original, TProviderRow()}); break;
        // An insert deleted again before it was applied stays in the log until Compact and yields
        // nothing.
        case usUnmodified: break;
        }
    }
    return delta;
}

void TClientDataSet::Merge(TRecord *r)
{
    // Keeps FChangeCount from being lowered twice for one change.
    if (r->Status == usUnmodified)
        return;
    if (r->Status == usDeleted) {
        ClearValues(r);   // hidden for good; Compact takes it out of the order
        ++FDropped;
    }
    // With the original gone, the present values become the ones a later edit keeps and a later
    // cancel restores.
    DropOriginal(r);
    r->Status = usUnmodified;
    --FChangeCount;
}

void TClientDataSet::Revert(TRecord *r)
{
    r->Sent = false;
    switch (r->Status) {
    case usModified:
        Assign(r, TProviderRow(*r->Original));
        break;
    case usInserted:
        r->Hidden = true;
        ++FHidden;
        ++FDropped;
        ClearValues(r);
        break;
    case usDeleted:
        // A record edited and then deleted returns to its values from before the edit, since that
        // is when the original was taken.
        Assign(r, TProviderRow(*r->Original));
        r->Hidden = false;
        --FHidden;
        break;
    case usUnmodified:
        return;
    }
    DropOriginal(r);
    r->Status = usUnmodified;
    --FChangeCount;
}

void TClientDataSet::Compact()
{
    std::vector<TRecord *> log;
    for (TRecord *r : FLog) {
        // Clearing Logged lets a later change enter the record again, then at the end of the log.
        if (r->Status != usUnmodified)
            log.push_back(r);
        else
            r->Logged = false;
    }
    FLog.swap(log);
    if (FDropped == 0) {
        Resync();
        return;
    }
    // Records dropped for good (applied deletes, cancelled inserts) leave the order; the cursor stays on its
    // record or, when that one went, on the next one still shown.
    const int current = CursorPosition();
    TGapVector<TRecord *> order;
    order.reserve(FOrder->size());
    int newCurrent = -1, hidden = 0;
    for (size_t i = 0; i < FOrder->size(); ++i) {
        TRecord *r = (*FOrder)[i];
        // Noted before the skip below, so a dropped record hands its place to the next one kept.
        // With A, B, C and the cursor on B at 1, dropping B gives 1, where C now stands; dropping
        // C with the cursor at 2 gives 2, past the end, and is brought back to 1.
        if (int(i) == current)
            newCurrent = int(order.size());
        // A hidden record with status usDeleted still waits to be applied and stays; hidden with
        // another status means dropped for good.
        if (r->Hidden && r->Status != usDeleted)
            continue;
        hidden += r->Hidden ? 1 : 0;
        order.push_back(r);
    }
    *FOrder = std::move(order);
    FHidden = hidden;
    FDropped = 0;
    SetCursorPosition(newCurrent >= int(FOrder->size()) ? int(FOrder->size()) - 1 : newCurrent);
    Resync();
}

// The change log as the provider reads it: the logged records themselves, no row made for any of them.
class TClientDataSet::TLogView final : public IChangeLog
{
public:
    // Holds only a reference: the entries must outlive the view and keep their order, because the
    // provider's error indexes count into them.
    explicit TLogView(const std::vector<TRecord *> &entries) : FEntries(entries) {}
    int Size() const override { return int(FEntries.size()); }
    TUpdateKind Kind(int index) const override
    {
        switch (FEntries[size_t(index)]->Status) {
        case usInserted: return ukInsert;
        case usDeleted: return ukDelete;
        default: return ukModify;
        }
    }
    const QVariant *Original(int index, qsizetype &count) const override
    {
        const TRecord *r = FEntries[size_t(index)];
        if (r->Status == usInserted || !r->Original) {
            count = 0;
            return nullptr;
        }
        count = r->Original->size();
        return r->Original->constData();
    }
    const QVariant *Current(int index, qsizetype &count) const override
    {
        const TRecord *r = FEntries[size_t(index)];
        if (r->Status == usDeleted) {
            count = 0;
            return nullptr;
        }
        count = r->Count;
        // Null for a packed record, which is why ApplyUpdates turns changed records into plain
        // values before it builds the view.
        return r->Values;
    }

    TRecordUpdate Update(int index) const override
    {
        const TRecord *r = FEntries[size_t(index)];
        switch (r->Status) {
        case usModified: return {ukModify, *r->Original, RowOf(r)};
        case usInserted: return {ukInsert, TProviderRow(), RowOf(r)};
        case usDeleted: return {ukDelete, *r->Original, TProviderRow()};
        case usUnmodified: break;
        }
        return IChangeLog::Update(index);
    }

private:
    const std::vector<TRecord *> &FEntries;
};

int TClientDataSet::ApplyUpdates(int maxErrors)
{
    CheckActive();
    CheckBrowseMode();
    if (FChangeCount == 0)
        return 0;
    IDataProvider *provider = GetProvider();
    if (!provider)
        throw EDatabaseError(QStringLiteral("Missing data provider or data packet"));
    std::vector<TRecord *> entries;
    entries.reserve(size_t(FChangeCount));
    for (TRecord *r : FLog) {
        if (r->Sent || r->Status == usUnmodified)
            continue;
        // A changed record holds its values as values; one still compact would be read back as values first.
        if (r->Packed && r->Status != usDeleted)
            Assign(r, RowOf(r));
        entries.push_back(r);
    }
    if (entries.empty())
        return 0;
    const TLogView log(entries);
    QList<TReconcileError> errors;
    // Errors come back with an index into entries, not into FLog: if the first of three log
    // records was already sent, index 0 means the second.
    const int refused = provider->ApplyChanges(FProviderFields, log, maxErrors, errors);
    std::unordered_set<int> refusedIndex;
    for (const TReconcileError &e : errors)
        refusedIndex.insert(e.Index);
    // With maxErrors 0 a single refusal is over the limit; with 2, two pass and three do not. Over
    // the limit the accepted records are not merged, but the refused ones still go to
    // OnReconcileError.
    const bool overLimit = maxErrors >= 0 && refused > maxErrors;
    // The refused changes as sent, taken before any record is merged, reverted or changed by a handler.
    std::vector<std::pair<TRecord *, TRecordUpdate>> refusals;
    refusals.reserve(size_t(errors.size()));
    // An index outside entries gets a null record, so refusals stays in step with errors and the
    // loop below can skip it.
    for (const TReconcileError &e : errors)
        if (e.Index >= 0 && e.Index < int(entries.size()))
            refusals.emplace_back(entries[size_t(e.Index)], log.Update(e.Index));
        else
            refusals.emplace_back(nullptr, TRecordUpdate());
    if (!overLimit)
        for (size_t i = 0; i < entries.size(); ++i)
            if (!refusedIndex.count(int(i))) {
                if (FHoldApplied) {
                    entries[i]->Sent = true;
                    FHeld.push_back(entries[i]);
                } else {
                    Merge(entries[i]);
                }
            }
    bool asking = true;
    for (qsizetype k = 0; k < errors.size(); ++k) {
        const TReconcileError &e = errors[k];
        TRecord *r = refusals[size_t(k)].first;
        if (!asking || !r)
            continue;
        const TRecordUpdate &update = refusals[size_t(k)].second;
        // Without a handler the record keeps its change and goes out again with the next call.
        TReconcileAction action = raSkip;
        if (OnReconcileError) {
            EReconcileError error(e.Message, e.ErrorCode, update);
            OnReconcileError(this, error, update.Kind, action);
        }
        switch (action) {
        case raCancel: Revert(r); break;
        case raMerge: Merge(r); break;
        case raAbort: asking = false; break;
        default: break;
        }
    }
    Compact();
    return refused;
}

void TClientDataSet::ReleaseHeld(bool applied)
{
    std::vector<TRecord *> held;
    held.swap(FHeld);
    for (TRecord *r : held) {
        if (applied && r->Sent)
            Merge(r);
        // After a rollback this lets the record pass the Sent test in ApplyUpdates again.
        r->Sent = false;
    }
    // When nothing was applied, nothing has left the log or the order, so there is nothing to
    // compact.
    if (applied && !held.empty() && Active())
        Compact();
}

void TClientDataSet::CancelUpdates()
{
    if (!Active())
        return;
    Cancel();
    for (TRecord *r : FHeld)
        r->Sent = false;
    FHeld.clear();
    // Revert leaves the log itself alone, so it can be walked here; each entry ends up unmodified
    // and Compact then empties the log.
    for (TRecord *r : FLog)
        Revert(r);
    FChangeCount = 0;
    Compact();
}

QVariant TClientDataSet::DataRequest(const QVariant &data)
{
    IDataProvider *provider = GetProvider();
    if (!provider)
        throw EDatabaseError(QStringLiteral("Missing data provider or data packet"));
    return provider->DataRequest(data);
}
