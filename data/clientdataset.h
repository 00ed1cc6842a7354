#pragma once
// The client dataset: records fetched from a provider in packets and held in memory, changed locally with a
// change log of inserted, modified and deleted records (with their values as fetched), and applied through the
// provider with an error limit. The remote query derives from it.

#include "dataset.h"
#include "params.h"
#include "provider.h"

#include <QPointer>

#include <memory>
#include <vector>

template <typename T> class TGapVector;
template <typename T> class TBlockStore;

enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
// What becomes of a refused record: raSkip keeps it in the change log (the default), raCancel drops its change,
// raMerge takes it as applied, raAbort keeps it and stops asking about the rest; raCorrect and raRefresh keep it.
enum TReconcileAction { raSkip, raAbort, raMerge, raCorrect, raCancel, raRefresh };

// A record the provider refused, with the server's error code and message and the change it refused.
class EReconcileError : public EDatabaseError
{
public:
    EReconcileError(const QString &message, int errorCode, const TRecordUpdate &update)
        : EDatabaseError(message), FErrorCode(errorCode), FUpdate(update) {}
    const char *ClassName() const noexcept override { return "EReconcileError"; }
    int ErrorCode() const { return FErrorCode; }
    const TRecordUpdate &Update() const { return FUpdate; }

private:
    int FErrorCode;
    TRecordUpdate FUpdate;
};

class TClientDataSet;
using TReconcileErrorEvent =
    std::function<void(TClientDataSet *DataSet, EReconcileError &E, TUpdateKind UpdateKind, TReconcileAction &Action)>;

class TClientDataSet : public TDataSet
{
    Q_OBJECT
public:
    explicit TClientDataSet(QObject *owner = nullptr);
    ~TClientDataSet() override;

    // The provider the records come from; not owned, it must outlive the open dataset.
    IDataProvider *Provider() const { return FProvider; }
    void SetProvider(IDataProvider *provider) { FProvider = provider; }
    // The connection and provider name a descendant resolves its provider from (not owned).
    QObject *RemoteServer() const { return FRemoteServer; }
    void SetRemoteServer(QObject *server) { FRemoteServer = server; }
    const QString &ProviderName() const { return FProviderName; }
    void SetProviderName(const QString &name) { FProviderName = name; }
    // The statement sent at open; empty: the one the last data request named.
    const QString &CommandText() const { return FCommandText; }
    void SetCommandText(const QString &text) { FCommandText = text; }
    // Records per packet; -1 (the default) and 0 fetch all at open.
    int PacketRecords() const { return FPacketRecords; }
    void SetPacketRecords(int count) { FPacketRecords = count == 0 ? -1 : count; }
    TParams &Params() { return FParams; }
    const TParams &Params() const { return FParams; }

    // Fetches the next packet; returns the number of records it brought (0 once all are here).
    int GetNextPacket();
    // Whether the provider has handed out its last record.
    bool AllFetched() const { return FAllFetched; }
    // Records with changes not yet applied.
    int ChangeCount() const { return FChangeCount; }
    // Sends the change log; maxErrors -1 means no limit. Records the provider took leave the log; each refused one
    // raises OnReconcileError once. When more than maxErrors are refused nothing leaves the log. Returns the
    // number of refusals.
    int ApplyUpdates(int maxErrors);
    // Drops every change: the records return to their values as fetched (or last applied).
    void CancelUpdates();
    // Inside a server transaction: records the provider took stay in the change log, marked as sent and not
    // sent again, until ReleaseHeld(true) takes them as applied (the transaction was committed) or
    // ReleaseHeld(false) leaves them changed, so the next save sends them again (it was rolled back).
    void SetHoldApplied(bool hold) { FHoldApplied = hold; }
    bool HoldApplied() const { return FHoldApplied; }
    void ReleaseHeld(bool applied);
    // The change log as the provider would receive it, in the order the records were first changed.
    QList<TRecordUpdate> Delta() const;
    TUpdateStatus UpdateStatus() const;
    // Passes a request to the provider and returns its answer.
    QVariant DataRequest(const QVariant &data);
    // The columns as the provider described them.
    const QList<TProviderField> &ProviderFields() const { return FProviderFields; }

    TReconcileErrorEvent OnReconcileError;

protected:
    // The provider to use at open, apply and data request; a descendant may find it through RemoteServer.
    virtual IDataProvider *GetProvider() const { return FProvider; }

    void InternalOpen() override;
    void InternalClose() override;
    int PhysicalCount() const override;
    TRowRef PhysicalRow(int index) const override;
    bool PhysicalHidden(int index) const override;
    int HiddenCount() const override { return FHidden; }
    bool FetchMore() override;
    void InternalPostInsert(int position, TProviderRow &&row) override;
    void InternalPostEdit(int position, TProviderRow &&row) override;
    void InternalDelete(int position) override;

private:
    // Plain data, ended without a call: what a record owns lives in the stores and goes with them at close.
    struct TRecord {
        QVariant *Values = nullptr;   // Count values: in FSlots, or the data of Shared
        const char *Packed = nullptr; // instead: the record as fetched, in compact form (in FPacker)
        TProviderRow *Shared = nullptr;     // a record the provider still shares, kept as it came (never written)
        TProviderRow *Original = nullptr;   // as fetched, for a modified or deleted record
        int Count = 0;
        TUpdateStatus Status : 8 = usUnmodified;   // a byte: a record of 40 bytes, a million of them 40 MB
        bool Hidden = false;     // deleted (awaiting apply) or dropped
        bool Logged = false;
        bool Sent = false;       // taken by the provider inside a transaction not yet committed
    };
    static TRowRef RefOf(const TRecord *r) { return r->Packed ? TRowRef::Packed(r->Packed, r->Count) : TRowRef(r->Values, r->Count); }
    static TProviderRow RowOf(const TRecord *r) { return RefOf(r).ToRow(); }
    void DropRecords();
    void Place(TRecord *r, TProviderRow &&row);
    void KeepOriginal(TRecord *r);
    void DropOriginal(TRecord *r);
    QVariant *PlaceNulls(TRecord *r, int count);
    class TSink;
    friend class TSink;
    class TLogView;
    void Assign(TRecord *r, TProviderRow &&row);
    void ClearValues(TRecord *r);
    TRecord *NewRecord();
    void Log(TRecord *r);
    void Revert(TRecord *r);
    void Merge(TRecord *r);
    void Compact();

    IDataProvider *FProvider = nullptr;
    QPointer<QObject> FRemoteServer;
    QString FProviderName;
    QString FCommandText;
    int FPacketRecords = -1;
    TParams FParams;
    std::unique_ptr<IProviderCursor> FCursor;
    QList<TProviderField> FProviderFields;
    bool FAllFetched = true;
    std::unique_ptr<TBlockStore<QVariant>> FSlots;   // every record's values, side by side
    std::unique_ptr<TBlockStore<TProviderRow>> FRows;   // shared and original rows
    std::unique_ptr<TRowPacker> FPacker;             // the compact records as fetched, each behind its record
    std::unique_ptr<TBlockStore<TRecord>> FStore;    // stable addresses for the order and the log
    std::unique_ptr<TGapVector<TRecord *>> FOrder;
    std::vector<TRecord *> FLog;                  // in the order of first change
    int FChangeCount = 0;
    int FHidden = 0;
    int FDropped = 0;                             // hidden records that no longer belong in the order
    bool FHoldApplied = false;
    std::vector<TRecord *> FHeld;                 // sent inside the open transaction
};
