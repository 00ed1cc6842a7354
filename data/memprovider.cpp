#include "memprovider.h"

#include <frame/exceptions.h>

#include <QDate>

#include <algorithm>

class TMemoryCursor : public IProviderCursor
{
public:
    TMemoryCursor(TMemoryProvider *owner, QList<TProviderField> fields, QList<TProviderRow> rows)
        : FOwner(owner), FFields(std::move(fields)), FRows(std::move(rows)) {}
    const QList<TProviderField> &Fields() const override { return FFields; }
    bool Fetch(int count, QList<TProviderRow> &rows) override
    {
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

bool isInteger(int id)
{
    return id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::Short || id == QMetaType::UShort ||
           id == QMetaType::UInt;
}

// Columns combine in order; a key of one column keeps its own hash, so neighbouring integer keys land in
// neighbouring slots as a server's index keeps them together.
quint64 mix(quint64 h, quint64 v)
{
    return h * 0x100000001B3ull + v;
}

} // namespace

quint32 TMemoryProvider::HashOf(const TProviderRow &row) const
{
    static const QVariant null;
    quint64 h = 0;
    for (int c : FKey) {
        const QVariant &v = c < row.size() ? row[c] : null;
        const int id = v.isValid() ? v.metaType().id() : 0;
        quint64 x = 0x6E756C6Cull;
        if (id == 0)
            ;
        else if (isInteger(id))
        {
            // One integer, whatever its width; the high bits are folded in so keys that differ only there
            // still spread.
            const quint64 i = quint64(v.toLongLong());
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

bool TMemoryProvider::SameKey(const TProviderRow &a, const TProviderRow &b) const
{
    static const QVariant null;
    for (int c : FKey) {
        const QVariant &x = c < a.size() ? a[c] : null;
        const QVariant &y = c < b.size() ? b[c] : null;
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

int TMemoryProvider::FindSlot(const TProviderRow &keyRow, quint32 hash) const
{
    if (FSlots.empty())
        return -1;
    const size_t mask = FSlots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const TKeySlot &s = FSlots[i];
        if (s.Row == -1)
            return -1;
        if (s.Row >= 0 && s.Hash == hash && SameKey(FRows[size_t(s.Row)], keyRow))
            return int(i);
    }
}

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
    FSlots[size_t(slot)].Row = -2;
}

void TMemoryProvider::Rehash(size_t capacity)
{
    size_t cap = 16;
    while (cap < capacity)
        cap *= 2;
    std::vector<TKeySlot> old;
    old.swap(FSlots);
    FSlots.assign(cap, TKeySlot());
    FSlotsUsed = 0;
    const size_t mask = cap - 1;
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
    Rehash(FRows.size() * 2);
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FAlive[i])
            InsertSlot(HashOf(FRows[i]), int(i));
}

QList<TProviderRow> TMemoryProvider::Rows() const
{
    QList<TProviderRow> out;
    out.reserve(RowCount());
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FAlive[i])
            out.append(FRows[i]);
    return out;
}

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
        const size_t cap = std::max(want, FRows.capacity() * 2);
        FRows.reserve(cap);
        FAlive.reserve(cap);
    }
    if ((FSlotsUsed + more) * 2 > FSlots.size())
        Rehash((FSlotsUsed + more) * 2);
}

void TMemoryProvider::AppendRow(const TProviderRow &row)
{
    FRows.push_back(row);
    FAlive.push_back(1);
    if (!FKey.isEmpty())
        InsertSlot(HashOf(row), int(FRows.size() - 1));
}

const TProviderRow *TMemoryProvider::FindRow(const TProviderRow &keyRow) const
{
    const int s = FindSlot(keyRow, HashOf(keyRow));
    return s < 0 ? nullptr : &FRows[size_t(FSlots[size_t(s)].Row)];
}

bool TMemoryProvider::UpdateRow(const TProviderRow &keyRow, const TProviderRow &row)
{
    const int s = FindSlot(keyRow, HashOf(keyRow));
    if (s < 0)
        return false;
    const int i = FSlots[size_t(s)].Row;
    EraseSlot(s);
    FRows[size_t(i)] = row;
    InsertSlot(HashOf(row), i);
    return true;
}

bool TMemoryProvider::RemoveRow(const TProviderRow &keyRow)
{
    const int s = FindSlot(keyRow, HashOf(keyRow));
    if (s < 0)
        return false;
    FAlive[size_t(FSlots[size_t(s)].Row)] = 0;
    ++FDead;
    EraseSlot(s);
    return true;
}

std::unique_ptr<IProviderCursor> TMemoryProvider::Open(const QString &sql, const TProviderParams &params)
{
    ++OpenCount;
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
    if (list.size() == 3 && list[0].toInt() == 4096 && list[1].toInt() == 4097)
        FRequestedSQL = list[2].toString();
    return QVariant();
}

int TMemoryProvider::ApplyUpdates(const QList<TProviderField> &fields, const QList<TRecordUpdate> &delta,
                                  int maxErrors, QList<TReconcileError> &errors)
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
    size_t inserts = 0;
    for (const TRecordUpdate &u : delta)
        inserts += u.Kind == ukInsert ? 1 : 0;
    Reserve(inserts);
    auto refuse = [&](int i, int code, const QString &message) {
        errors.append({i, code, message});
        ++refused;
    };
    for (int i = 0; i < delta.size() && !(limited && refused > maxErrors); ++i) {
        const TRecordUpdate &u = delta[i];
        if (u.Kind == ukInsert) {
            const quint32 h = HashOf(u.Current);
            if (FindSlot(u.Current, h) >= 0) {
                refuse(i, ReconcileCode::DuplicateOnInsert, QStringLiteral("duplicate key value violates the primary key"));
            } else {
                FRows.push_back(u.Current);
                FAlive.push_back(1);
                InsertSlot(h, int(FRows.size() - 1));
                if (limited)
                    undo.push_back({ukInsert, int(FRows.size() - 1), {}});
            }
            continue;
        }
        const int slot = FindSlot(u.Original, HashOf(u.Original));
        const int row = slot < 0 ? -1 : FSlots[size_t(slot)].Row;
        if (slot < 0 || FRows[size_t(row)] != u.Original) {
            refuse(i, ReconcileCode::ChangedMeanwhile, QStringLiteral("the record was changed or deleted by another user"));
        } else if (u.Kind == ukDelete) {
            FAlive[size_t(row)] = 0;
            ++FDead;
            EraseSlot(slot);
            if (limited)
                undo.push_back({ukDelete, row, {}});
        } else {
            const quint32 h = HashOf(u.Current);
            const int other = FindSlot(u.Current, h);
            if (other >= 0 && FSlots[size_t(other)].Row != row) {
                refuse(i, ReconcileCode::DuplicateOnUpdate, QStringLiteral("duplicate key value violates the primary key"));
            } else {
                EraseSlot(slot);
                if (limited)
                    undo.push_back({ukModify, row, FRows[size_t(row)]});
                FRows[size_t(row)] = u.Current;
                InsertSlot(h, row);
            }
        }
    }
    if (limited && refused > maxErrors) {
        for (auto u = undo.rbegin(); u != undo.rend(); ++u) {
            const size_t row = size_t(u->Row);
            switch (u->Kind) {
            case ukInsert:
                EraseSlot(FindSlot(FRows[row], HashOf(FRows[row])));
                FRows.pop_back();
                FAlive.pop_back();
                break;
            case ukDelete:
                FAlive[row] = 1;
                --FDead;
                InsertSlot(HashOf(FRows[row]), u->Row);
                break;
            case ukModify:
                EraseSlot(FindSlot(FRows[row], HashOf(FRows[row])));
                FRows[row] = u->Old;
                InsertSlot(HashOf(FRows[row]), u->Row);
                break;
            }
        }
    }
    return refused;
}
