#include "memprovider.h"

#include <frame/exceptions.h>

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

QString TMemoryProvider::KeyOf(const TProviderRow &row) const
{
    // Type and value of each key column, so 1 and "1" and null stay apart.
    QString key;
    for (int c : FKey) {
        const QVariant v = c < row.size() ? row[c] : QVariant();
        key += v.isValid() ? QString::number(v.metaType().id()) + QLatin1Char(':') + v.toString() : QStringLiteral("N");
        key += QChar(0x1F);
    }
    return key;
}

void TMemoryProvider::Reindex()
{
    FIndex.clear();
    if (FKey.isEmpty())
        return;
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FAlive[i])
            FIndex.insert(KeyOf(FRows[i]), int(i));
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
    FIndex.reserve(rows);
}

void TMemoryProvider::AppendRow(const TProviderRow &row)
{
    FRows.push_back(row);
    FAlive.push_back(1);
    if (!FKey.isEmpty())
        FIndex.insert(KeyOf(row), int(FRows.size() - 1));
}

const TProviderRow *TMemoryProvider::FindRow(const TProviderRow &keyRow) const
{
    const auto it = FIndex.constFind(KeyOf(keyRow));
    return it == FIndex.cend() ? nullptr : &FRows[size_t(*it)];
}

bool TMemoryProvider::UpdateRow(const TProviderRow &keyRow, const TProviderRow &row)
{
    const auto it = FIndex.find(KeyOf(keyRow));
    if (it == FIndex.end())
        return false;
    const int i = *it;
    FIndex.erase(it);
    FRows[size_t(i)] = row;
    FIndex.insert(KeyOf(row), i);
    return true;
}

bool TMemoryProvider::RemoveRow(const TProviderRow &keyRow)
{
    const auto it = FIndex.find(KeyOf(keyRow));
    if (it == FIndex.end())
        return false;
    FAlive[size_t(*it)] = 0;
    ++FDead;
    FIndex.erase(it);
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
    // Work on a copy and keep it only when the log went through within its error limit, as a server
    // transaction would.
    std::vector<TProviderRow> rows = FRows;
    std::vector<char> alive = FAlive;
    QHash<QString, int> index = FIndex;
    int dead = FDead;
    int refused = 0;
    auto refuse = [&](int i, int code, const QString &message) {
        errors.append({i, code, message});
        ++refused;
    };
    for (int i = 0; i < delta.size(); ++i) {
        const TRecordUpdate &u = delta[i];
        if (u.Kind == ukInsert) {
            const QString key = KeyOf(u.Current);
            if (index.contains(key)) {
                refuse(i, ReconcileCode::DuplicateOnInsert, QStringLiteral("duplicate key value violates the primary key"));
            } else {
                rows.push_back(u.Current);
                alive.push_back(1);
                index.insert(key, int(rows.size() - 1));
            }
        } else {
            const auto it = index.find(KeyOf(u.Original));
            if (it == index.end() || rows[size_t(*it)] != u.Original) {
                refuse(i, ReconcileCode::ChangedMeanwhile,
                       QStringLiteral("the record was changed or deleted by another user"));
            } else if (u.Kind == ukDelete) {
                alive[size_t(*it)] = 0;
                ++dead;
                index.erase(it);
            } else {
                const int row = *it;
                const QString key = KeyOf(u.Current);
                const auto other = index.constFind(key);
                if (other != index.cend() && *other != row) {
                    refuse(i, ReconcileCode::DuplicateOnUpdate, QStringLiteral("duplicate key value violates the primary key"));
                } else {
                    index.erase(index.find(KeyOf(u.Original)));
                    rows[size_t(row)] = u.Current;
                    index.insert(key, row);
                }
            }
        }
        if (maxErrors >= 0 && refused > maxErrors)
            return refused;
    }
    FRows.swap(rows);
    FAlive.swap(alive);
    FIndex.swap(index);
    FDead = dead;
    return refused;
}
