/*
 * Keeps a table in memory and serves it as a data provider. Open copies the live rows into a
 * cursor, after OnSelect has had a chance to replace them, and changes come back through Apply,
 * which matches them to rows by primary key. The key index is an open-addressed hash table,
 * FSlots, that holds row numbers. A row is stored either as a list in FRows or as a block of
 * values in FValueRows, and ViewOf hides which. Deleted rows stay in place with FAlive at 0, so
 * the row numbers in the index remain valid.
 */
#include "memprovider.h"

#include <frame/exceptions.h>

#include <QDate>

#include <algorithm>

// One open result, read forward once. It records each fetch in the owner's FetchSizes, so the
// provider must outlive its cursors.
class TMemoryCursor : public IProviderCursor
{
public:
    TMemoryCursor(TMemoryProvider *owner, QList<TProviderField> fields, QList<TProviderRow> rows)
        : FOwner(owner), FFields(std::move(fields)), FRows(std::move(rows)) {}
    const QList<TProviderField> &Fields() const override { return FFields; }
    bool Fetch(int count, QList<TProviderRow> &rows) override
    {
        // The result tells whether rows remain. Five rows fetched two at a time give 2, 2 and 1
        // rows and return true, true and false, and FetchSizes gains those three numbers.
        const qsizetype n = std::min<qsizetype>(count, FRows.size() - FPos);
        for (qsizetype i = 0; i < n; ++i)
            rows.append(FRows[FPos + i]);
        FPos += n;
        FOwner->FetchSizes.append(int(n));
        return FPos < FRows.size();
    }
    bool FetchInto(int count, IRowSink &sink) override
    {
        const qsizetype n = std::min<qsizetype>(count, FRows.size() - FPos);
        // The sink gets a temporary copy of the row, so the snapshot keeps its own.
        for (qsizetype i = 0; i < n; ++i)
            sink.Take(TProviderRow(FRows[FPos + i]));
        FPos += n;
        FOwner->FetchSizes.append(int(n));
        return FPos < FRows.size();
    }

private:
    TMemoryProvider *FOwner;
    QList<TProviderField> FFields;
    QList<TProviderRow> FRows;   // a snapshot: later changes of the table do not reach an open result
    qsizetype FPos = 0;
};

TMemoryProvider::TMemoryProvider(const QList<TProviderField> &fields, const QList<TProviderRow> &rows)
{
    SetFields(fields);
    for (const TProviderRow &r : rows)
        AppendRow(r);
}

// The key columns are collected in column order, and that order enters the hash. The index is
// rebuilt because hashes made from the old key columns no longer match.
void TMemoryProvider::SetFields(const QList<TProviderField> &fields)
{
    FFields = fields;
    FKey.clear();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].InKey)
            FKey.append(i);
    Reindex();
}

namespace {

// HashOf and SameKey must share this test: they treat these types as one, so an Int 5 finds a
// LongLong 5. Other integer types are hashed as text and match only their own type.
bool isInteger(int id)
{
    return id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::Short || id == QMetaType::UShort ||
           id == QMetaType::UInt;
}

// Columns combine in order; a key of one column keeps its own hash, so neighbouring integer keys land in
// neighbouring slots as a server's index keeps them together.
quint64 mix(quint64 h, quint64 v)
{
    // With h at 0 the product vanishes, so the first column's value passes through unchanged.
    return h * 0x100000001B3ull + v;
}

} // namespace

TMemoryProvider::TView TMemoryProvider::ViewOf(size_t row) const
{
    // FValueRows may be shorter than FRows, or empty when no row came from a change log, so the
    // bound is tested first. The view points into the row's storage and must not be used after the
    // row is changed.
    if (row < FValueRows.size() && FValueRows[row].Values)
        return {FValueRows[row].Values, FValueRows[row].Count};
    return ViewOf(FRows[row]);
}

// The values go; their slots stay taken in FValues until the table is cleared.
void TMemoryProvider::Release(TValueRow &v)
{
    for (qint32 c = 0; c < v.Count; ++c)
        v.Values[c] = QVariant();
    v = TValueRow();
}

// Rows taken from a change log become lists when they are first asked for as lists.
const TProviderRow &TMemoryProvider::ListOf(size_t row) const
{
    if (row < FValueRows.size() && FValueRows[row].Values) {
        TValueRow &v = FValueRows[row];
        // The list is built before the block is released, as it is copied from it. Although the
        // method is const, it changes how the row is stored, so an earlier view of this row no
        // longer holds.
        FRows[row] = TProviderRow(v.Values, v.Values + v.Count);
        Release(v);
    }
    return FRows[row];
}

// A row has one form at a time, so the list is emptied before the values go in. A block with the
// same number of columns is overwritten in place, so repeated updates of a row take no further
// slots from FValues.
void TMemoryProvider::SetValues(size_t row, TView values)
{
    FRows[row] = TProviderRow();
    if (FValueRows.size() < FRows.size())
        FValueRows.resize(FRows.size());
    TValueRow &v = FValueRows[row];
    if (!v.Values || v.Count != values.Size) {
        Release(v);
        v.Values = FValues->Take(size_t(values.Size));
        v.Count = qint32(values.Size);
    }
    for (qsizetype c = 0; c < values.Size; ++c)
        v.Values[c] = values.Data[c];
}

// The block must go first, since ViewOf prefers it and would hide the new list.
void TMemoryProvider::SetList(size_t row, const TProviderRow &list)
{
    if (row < FValueRows.size())
        Release(FValueRows[row]);
    FRows[row] = list;
}

void TMemoryProvider::PushRow(bool values)
{
    FRows.emplace_back();
    FAlive.push_back(1);
    // Once one row has a block, FValueRows keeps the length of FRows; until then a table of lists
    // does not pay for it.
    if (values || !FValueRows.empty())
        FValueRows.resize(FRows.size());
}

// Undoes PushRow for the last row. SetList with an empty row clears the values of a block before
// its entry is dropped.
void TMemoryProvider::PopRow()
{
    SetList(FRows.size() - 1, TProviderRow());
    FRows.pop_back();
    FAlive.pop_back();
    if (FValueRows.size() > FRows.size())
        FValueRows.pop_back();
}

quint32 TMemoryProvider::HashOf(TView row) const
{
    static const QVariant null;
    quint64 h = 0;
    for (int c : FKey) {
        // A row shorter than the key counts as null in the columns it lacks; SameKey does the
        // same. Rows that SameKey calls equal must get equal hashes here, or they would not be
        // found.
        const QVariant &v = c < row.Size ? row.Data[c] : null;
        const int id = v.isValid() ? v.metaType().id() : 0;
        quint64 x = 0x6E756C6Cull;
        if (id == 0)
            ;
        else if (isInteger(id))
        {
            // One integer, whatever its width; the high bits are folded in so keys that differ only there
            // still spread.
            const quint64 i = quint64(v.toLongLong());
            // A small key keeps its value: 5 gives 5 ^ 0 ^ 0 = 5, and as the only key column it
            // starts at slot 5.
            x = i ^ (i >> 21) ^ (i >> 42);
        }
        else if (id == QMetaType::QString)
            x = qHash(*static_cast<const QString *>(v.constData()));
        else if (id == QMetaType::QDate)
            x = quint64(v.toDate().toJulianDay());
        else if (id == QMetaType::QByteArray)
            x = qHash(v.toByteArray());
        else
            x = qHash(v.toString());
        h = mix(h, x);
    }
    return quint32(h ^ (h >> 32));
}

bool TMemoryProvider::SameKey(TView a, TView b) const
{
    static const QVariant null;
    for (int c : FKey) {
        const QVariant &x = c < a.Size ? a.Data[c] : null;
        const QVariant &y = c < b.Size ? b.Data[c] : null;
        // Two nulls count as equal here, unlike in SQL, so a row with a null in its key can still
        // be found.
        if (x.isValid() != y.isValid())
            return false;
        if (!x.isValid())
            continue;
        const int ix = x.metaType().id(), iy = y.metaType().id();
        if (isInteger(ix) && isInteger(iy)) {
            if (x.toLongLong() != y.toLongLong())
                return false;
        } else if (ix != iy || x != y) {
            return false;
        }
    }
    return true;
}

int TMemoryProvider::FindSlot(TView keyRow, quint32 hash) const
{
    // Without a key the index is empty and nothing is ever found, so the row methods need no key
    // test of their own.
    if (FSlots.empty())
        return -1;
    const size_t mask = FSlots.size() - 1;
    // Probing stops at a slot that was never used (-1) and passes over erased ones (-2), as the
    // row sought may lie behind them. InsertSlot keeps at least half of the slots at -1, so the
    // loop ends. The stored hash is compared first to save reading the row's values.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const TKeySlot &s = FSlots[i];
        if (s.Row == -1)
            return -1;
        if (s.Row >= 0 && s.Hash == hash && SameKey(ViewOf(size_t(s.Row)), keyRow))
            return int(i);
    }
}

// Does not look for an equal key; Apply does that before it calls. An erased slot is reused
// without raising FSlotsUsed, because it was never taken off the count. A call may rehash, after
// which slot numbers found earlier are void.
void TMemoryProvider::InsertSlot(quint32 hash, int row)
{
    if ((FSlotsUsed + 1) * 2 > FSlots.size())
        Rehash(std::max<size_t>(16, FSlots.size() * 2));
    const size_t mask = FSlots.size() - 1;
    size_t i = hash & mask;
    while (FSlots[i].Row >= 0)
        i = (i + 1) & mask;
    if (FSlots[i].Row == -1)
        ++FSlotsUsed;
    FSlots[i] = {hash, row};
}

void TMemoryProvider::EraseSlot(int slot)
{
    // Marked as erased, not as free: a free slot would cut off the rows that were placed behind it
    // while probing.
    FSlots[size_t(slot)].Row = -2;
}

void TMemoryProvider::Rehash(size_t capacity)
{
    // The size must be a power of two, because hash & mask stands in for a remainder. A request
    // for 20 gives 32.
    size_t cap = 16;
    while (cap < capacity)
        cap *= 2;
    std::vector<TKeySlot, BlockMemory::TAllocator<TKeySlot>> old;
    old.swap(FSlots);
    FSlots.assign(cap, TKeySlot());
    FSlotsUsed = 0;
    const size_t mask = cap - 1;
    // Only live entries move over, so erased slots disappear and the count starts afresh. The
    // stored hashes are reused, so no row is read.
    for (const TKeySlot &s : old)
        if (s.Row >= 0) {
            size_t i = s.Hash & mask;
            while (FSlots[i].Row != -1)
                i = (i + 1) & mask;
            FSlots[i] = s;
            ++FSlotsUsed;
        }
}

void TMemoryProvider::Reindex()
{
    FSlots.clear();
    FSlotsUsed = 0;
    if (FKey.isEmpty())
        return;
    // Room for twice the rows up front, so the inserts below do not rehash again and again.
    Rehash(FRows.size() * 2);
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FAlive[i])
            InsertSlot(HashOf(ViewOf(i)), int(i));
}

QList<TProviderRow> TMemoryProvider::Rows() const
{
    QList<TProviderRow> out;
    out.reserve(RowCount());
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FAlive[i])
            out.append(ListOf(i));
    return out;
}

// Takes the total number of rows, while the overload with size_t takes the number to add; the type
// of the argument decides which one runs.
void TMemoryProvider::Reserve(int rows)
{
    FRows.reserve(size_t(rows));
    FAlive.reserve(size_t(rows));
    if (!FKey.isEmpty() && size_t(rows) * 2 > FSlots.size())
        Rehash(size_t(rows) * 2);
}

void TMemoryProvider::Reserve(size_t more)
{
    // Grows by doubling, so many small applies do not each copy the whole table.
    const size_t want = FRows.size() + more;
    if (want > FRows.capacity()) {
        // With 100 rows in a capacity of 100, one more row reserves 200.
        const size_t cap = std::max(want, FRows.capacity() * 2);
        FRows.reserve(cap);
        FAlive.reserve(cap);
    }
    if ((FSlotsUsed + more) * 2 > FSlots.size())
        Rehash((FSlotsUsed + more) * 2);
}

// Takes the row as given, without a duplicate check; UpdateRow does the same, and only Apply
// refuses a key that is already there.
void TMemoryProvider::AppendRow(const TProviderRow &row)
{
    PushRow(false);
    FRows.back() = row;
    if (!FKey.isEmpty())
        InsertSlot(HashOf(ViewOf(row)), int(FRows.size() - 1));
}

const TProviderRow *TMemoryProvider::FindRow(const TProviderRow &keyRow) const
{
    const int s = FindSlot(ViewOf(keyRow), HashOf(ViewOf(keyRow)));
    // The pointer leads into FRows, so adding rows may invalidate it.
    return s < 0 ? nullptr : &ListOf(size_t(FSlots[size_t(s)].Row));
}

bool TMemoryProvider::UpdateRow(const TProviderRow &keyRow, const TProviderRow &row)
{
    const int s = FindSlot(ViewOf(keyRow), HashOf(ViewOf(keyRow)));
    if (s < 0)
        return false;
    const int i = FSlots[size_t(s)].Row;
    // The slot is given up before InsertSlot runs, since a rehash there would make s meaningless.
    // The row keeps its number, and with it its place in the results.
    EraseSlot(s);
    SetList(size_t(i), row);
    InsertSlot(HashOf(ViewOf(row)), i);
    return true;
}

bool TMemoryProvider::RemoveRow(const TProviderRow &keyRow)
{
    const int s = FindSlot(ViewOf(keyRow), HashOf(ViewOf(keyRow)));
    if (s < 0)
        return false;
    // The values stay where they are; only the mark and the index entry change, so no other row is
    // renumbered.
    FAlive[size_t(FSlots[size_t(s)].Row)] = 0;
    ++FDead;
    EraseSlot(s);
    return true;
}

std::unique_ptr<IProviderCursor> TMemoryProvider::Open(const QString &sql, const TProviderParams &params)
{
    ++OpenCount;
    // An empty statement falls back to the text last kept by DataRequest, which is not cleared by
    // its use. OnSelect sees the statement actually chosen.
    LastSQL = sql.isEmpty() ? FRequestedSQL : sql;
    LastParams = params;
    QList<TProviderRow> rows = Rows();
    if (OnSelect)
        rows = OnSelect(LastSQL, params, rows);
    return std::make_unique<TMemoryCursor>(this, FFields, std::move(rows));
}

QVariant TMemoryProvider::DataRequest(const QVariant &data)
{
    LastRequest = data;
    const QVariantList list = data.toList();
    // Only a list of three that starts with these two numbers sets the text for later Open calls.
    // Any other request is just recorded in LastRequest.
    if (list.size() == 3 && list[0].toInt() == 4096 && list[1].toInt() == 4097)
        FRequestedSQL = list[2].toString();
    return QVariant();
}

namespace {

// A change log given as a list, read through the same walk; its rows are kept as the lists they came in.
class TListLog final : public IChangeLog
{
public:
    // Keeps a reference to the list, which must outlive the log; ApplyUpdates uses it only within
    // one call.
    explicit TListLog(const QList<TRecordUpdate> &delta) : FDelta(delta) {}
    int Size() const override { return int(FDelta.size()); }
    TUpdateKind Kind(int index) const override { return FDelta[index].Kind; }
    const QVariant *Original(int index, qsizetype &count) const override { return Of(FDelta[index].Original, count); }
    const QVariant *Current(int index, qsizetype &count) const override { return Of(FDelta[index].Current, count); }

private:
    static const QVariant *Of(const TProviderRow &row, qsizetype &count)
    {
        count = row.size();
        return row.constData();
    }
    const QList<TRecordUpdate> &FDelta;
};

} // namespace

int TMemoryProvider::ApplyUpdates(const QList<TProviderField> &fields, const QList<TRecordUpdate> &delta,
                                  int maxErrors, QList<TReconcileError> &errors)
{
    return Apply(fields, TListLog(delta), &delta, maxErrors, errors);
}

int TMemoryProvider::ApplyChanges(const QList<TProviderField> &fields, const IChangeLog &log, int maxErrors,
                                  QList<TReconcileError> &errors)
{
    return Apply(fields, log, nullptr, maxErrors, errors);
}

// Applies the changes in log order and returns how many were refused, each with an entry in
// errors. A negative maxErrors sets no limit, so refused changes are skipped and the others stay.
// With a limit of 0 the first refusal stops the loop and takes back all that was done; with 2 it
// is the third.
int TMemoryProvider::Apply(const QList<TProviderField> &fields, const IChangeLog &log,
                           const QList<TRecordUpdate> *lists, int maxErrors, QList<TReconcileError> &errors)
{
    ++ApplyCount;
    if (FKey.isEmpty())
        throw EInOutError(QStringLiteral("The table has no primary key: it cannot take changes"));
    if (fields.size() != FFields.size())
        throw EInOutError(QStringLiteral("The change log does not match the table's columns"));
    // Changes are made in place; with an error limit each leaves a note to undo it, and passing the limit
    // undoes them all, as a server's transaction would.
    struct Undo {
        TUpdateKind Kind;
        int Row;
        TProviderRow Old;
    };
    std::vector<Undo> undo;
    const bool limited = maxErrors >= 0;
    int refused = 0;
    const int size = log.Size();
    size_t inserts = 0;
    // Counting the inserts first lets the table and its index grow once, before the rows are
    // pushed.
    for (int i = 0; i < size; ++i)
        inserts += log.Kind(i) == ukInsert ? 1 : 0;
    Reserve(inserts);
    if (!lists && inserts)
        FValueRows.reserve(FRows.capacity());
    auto refuse = [&](int i, int code, const QString &message) {
        errors.append({i, code, message});
        ++refused;
    };
    // A list given keeps its rows as they came (shared with the giver); values read in place are copied.
    auto store = [&](size_t row, int i, TView current) {
        if (lists)
            SetList(row, (*lists)[i].Current);
        else
            SetValues(row, current);
    };
    // Compares all columns, not just the key, so a change to any column since the record was read
    // is noticed.
    auto same = [](TView a, TView b) {
        if (a.Size != b.Size)
            return false;
        for (qsizetype c = 0; c < a.Size; ++c)
            if (a.Data[c] != b.Data[c])
                return false;
        return true;
    };
    for (int i = 0; i < size && !(limited && refused > maxErrors); ++i) {
        const TUpdateKind kind = log.Kind(i);
        TView current{nullptr, 0}, original{nullptr, 0};
        current.Data = log.Current(i, current.Size);
        original.Data = log.Original(i, original.Size);
        if (kind == ukInsert) {
            const quint32 h = HashOf(current);
            if (FindSlot(current, h) >= 0) {
                refuse(i, ReconcileCode::DuplicateOnInsert, QStringLiteral("duplicate key value violates the primary key"));
            } else {
                PushRow(!lists);
                store(FRows.size() - 1, i, current);
                InsertSlot(h, int(FRows.size() - 1));
                if (limited)
                    undo.push_back({ukInsert, int(FRows.size() - 1), {}});
            }
            continue;
        }
        const int slot = FindSlot(original, HashOf(original));
        const int row = slot < 0 ? -1 : FSlots[size_t(slot)].Row;
        // The row is found by its old key and must still equal the original in full. A missing row
        // and a changed one are reported alike.
        if (slot < 0 || !same(ViewOf(size_t(row)), original)) {
            refuse(i, ReconcileCode::ChangedMeanwhile, QStringLiteral("the record was changed or deleted by another user"));
        } else if (kind == ukDelete) {
            FAlive[size_t(row)] = 0;
            ++FDead;
            EraseSlot(slot);
            if (limited)
                undo.push_back({ukDelete, row, {}});
        } else {
            const quint32 h = HashOf(current);
            // An update that keeps its key finds its own row here, which is no duplicate; only a
            // different row with that key is refused.
            const int other = FindSlot(current, h);
            if (other >= 0 && FSlots[size_t(other)].Row != row) {
                refuse(i, ReconcileCode::DuplicateOnUpdate, QStringLiteral("duplicate key value violates the primary key"));
            } else {
                EraseSlot(slot);
                // Only an update has to save the old row. A deleted row is still in its place, and
                // an inserted one is simply dropped. ListOf has to run before store overwrites the
                // values.
                if (limited)
                    undo.push_back({ukModify, row, ListOf(size_t(row))});
                store(size_t(row), i, current);
                InsertSlot(h, row);
            }
        }
    }
    if (limited && refused > maxErrors) {
        // Newest first, so each step meets the table as its change left it. That also makes an
        // inserted row the last one again when PopRow removes it.
        for (auto u = undo.rbegin(); u != undo.rend(); ++u) {
            const size_t row = size_t(u->Row);
            switch (u->Kind) {
            case ukInsert:
                // The index entry is looked up through the row's values, so it has to go before
                // PopRow clears them.
                EraseSlot(FindSlot(ViewOf(row), HashOf(ViewOf(row))));
                PopRow();
                break;
            case ukDelete:
                FAlive[row] = 1;
                --FDead;
                InsertSlot(HashOf(ViewOf(row)), u->Row);
                break;
            case ukModify:
                // The row still holds its new key, under which it is indexed, so that entry goes
                // before the old values return.
                EraseSlot(FindSlot(ViewOf(row), HashOf(ViewOf(row))));
                SetList(row, u->Old);
                InsertSlot(HashOf(ViewOf(row)), u->Row);
                break;
            }
        }
    }
    return refused;
}
