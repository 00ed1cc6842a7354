#pragma once
// A provider that keeps one table in memory. It serves every statement with the table's rows (or what a test's
// selection makes of them) and resolves a change log by the table's key the way a server does: a duplicate key
// and a record changed or deleted meanwhile are refused with the server's codes, and nothing refused is written.

#include "blockstore_p.h"
#include "provider.h"

#include <functional>
#include <memory>
#include <vector>

class TMemoryProvider : public IDataProvider
{
public:
    TMemoryProvider() = default;
    TMemoryProvider(const QList<TProviderField> &fields, const QList<TProviderRow> &rows = {});

    const QList<TProviderField> &Fields() const { return FFields; }
    void SetFields(const QList<TProviderField> &fields);

    // The table itself, as another user on the server would change it.
    int RowCount() const { return int(FRows.size()) - FDead; }
    QList<TProviderRow> Rows() const;
    void AppendRow(const TProviderRow &row);
    void Reserve(int rows);
    // Replaces, or removes, the row whose key equals that of keyRow; false when there is none.
    bool UpdateRow(const TProviderRow &keyRow, const TProviderRow &row);
    bool RemoveRow(const TProviderRow &keyRow);
    // The row with the key of keyRow, if any; valid until the table changes.
    const TProviderRow *FindRow(const TProviderRow &keyRow) const;

    // What a statement selects; by default every row. Tests that check statements set it.
    std::function<QList<TProviderRow>(const QString &sql, const TProviderParams &params,
                                      const QList<TProviderRow> &rows)> OnSelect;

    // What the provider was asked.
    QString LastSQL;             // the statement of the last open (the data request's when the open gave none)
    TProviderParams LastParams;
    QVariant LastRequest;
    int OpenCount = 0;
    QList<int> FetchSizes;       // the records each fetch handed out, in order
    int ApplyCount = 0;

    std::unique_ptr<IProviderCursor> Open(const QString &sql, const TProviderParams &params) override;
    int ApplyUpdates(const QList<TProviderField> &fields, const QList<TRecordUpdate> &delta, int maxErrors,
                     QList<TReconcileError> &errors) override;
    int ApplyChanges(const QList<TProviderField> &fields, const IChangeLog &log, int maxErrors,
                     QList<TReconcileError> &errors) override;
    // Takes the statement from a request of the integers 4096 and 4097 followed by the statement text.
    QVariant DataRequest(const QVariant &data) override;

private:
    friend class TMemoryCursor;
    // The key index: open addressing over the hash of the key columns, so a lookup touches one slot and only
    // a match touches its row.
    struct TKeySlot {
        quint32 Hash = 0;
        qint32 Row = -1;   // -1 empty, -2 left by an erase
    };
    // A row is kept as the list it was given as (shared with its giver), or as values taken from a change log
    // into FValues: a table filled by applies takes its memory in large blocks, not a list per row.
    struct TValueRow {
        QVariant *Values = nullptr;   // null: the row is its list
        qint32 Count = 0;
    };
    struct TView {
        const QVariant *Data;
        qsizetype Size;
    };
    static TView ViewOf(const TProviderRow &row) { return {row.constData(), row.size()}; }
    TView ViewOf(size_t row) const;
    static void Release(TValueRow &v);
    const TProviderRow &ListOf(size_t row) const;
    void SetValues(size_t row, TView values);
    void SetList(size_t row, const TProviderRow &list);
    void PushRow(bool values);
    void PopRow();
    quint32 HashOf(TView row) const;
    bool SameKey(TView a, TView b) const;
    int FindSlot(TView keyRow, quint32 hash) const;
    void InsertSlot(quint32 hash, int row);
    void EraseSlot(int slot);
    void Rehash(size_t capacity);
    void Reserve(size_t more);
    void Reindex();
    int Apply(const QList<TProviderField> &fields, const IChangeLog &log, const QList<TRecordUpdate> *lists,
              int maxErrors, QList<TReconcileError> &errors);

    QList<TProviderField> FFields;
    QList<int> FKey;                    // key columns
    mutable std::vector<TProviderRow, BlockMemory::TAllocator<TProviderRow>> FRows;
    mutable std::vector<TValueRow, BlockMemory::TAllocator<TValueRow>> FValueRows;   // as long as FRows once a row is in values
    std::vector<char, BlockMemory::TAllocator<char>> FAlive;
    std::unique_ptr<TBlockStore<QVariant>> FValues = std::make_unique<TBlockStore<QVariant>>();
    int FDead = 0;
    std::vector<TKeySlot, BlockMemory::TAllocator<TKeySlot>> FSlots;
    size_t FSlotsUsed = 0;   // rows and erase marks
    QString FRequestedSQL;
};
