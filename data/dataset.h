#pragma once
// The dataset: a cursor over records with the states inactive, browse, edit and insert, the before and after
// events of every step, calculated fields, a filter and the data sources that tell controls what changed.
// Where the records live is a descendant's business (the client dataset keeps them in memory).

#include "fields.h"
#include "rowpack.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class TDataSource;

// A record's values where its dataset keeps them, one per field in field order: as values, in the compact form
// of rowpack.h, or a row being edited, read live. Valid while the record stays where it is.
class TRowRef
{
public:
    TRowRef() = default;
    TRowRef(const QVariant *data, qsizetype count) : FPtr(data), FCount(qint32(count)), FKind(kValues) {}
    explicit TRowRef(const TProviderRow *row) : FPtr(row), FKind(row ? kRow : kNone) {}
    static TRowRef Packed(const char *row, qsizetype count)
    {
        TRowRef r;
        r.FPtr = row;
        r.FCount = qint32(count);
        r.FKind = kPacked;
        return r;
    }
    explicit operator bool() const { return FKind != kNone; }
    qsizetype size() const { return FKind == kRow ? Row()->size() : FCount; }
    // The compact record, or null for one held as values.
    const char *PackedData() const { return FKind == kPacked ? static_cast<const char *>(FPtr) : nullptr; }
    QVariant operator[](qsizetype i) const
    {
        return FKind == kPacked ? RowPack::Value(static_cast<const char *>(FPtr), int(FCount), int(i)) : Stored(i);
    }
    // Where a value of a record held as values is stored.
    const QVariant &Stored(qsizetype i) const { return FKind == kRow ? (*Row())[i] : static_cast<const QVariant *>(FPtr)[i]; }
    TProviderRow ToRow() const
    {
        switch (FKind) {
        case kNone: return TProviderRow();
        case kRow: return *Row();
        case kValues: {
            const auto *data = static_cast<const QVariant *>(FPtr);
            return TProviderRow(data, data + FCount);
        }
        case kPacked: break;
        }
        TProviderRow row;
        row.reserve(FCount);
        for (qsizetype i = 0; i < FCount; ++i)
            row.append(RowPack::Value(static_cast<const char *>(FPtr), int(FCount), int(i)));
        return row;
    }

private:
    enum TKind : quint8 { kNone, kValues, kRow, kPacked };
    const TProviderRow *Row() const { return static_cast<const TProviderRow *>(FPtr); }
    // Small enough to travel in registers: it is made at every move of the cursor.
    const void *FPtr = nullptr;
    qint32 FCount = 0;
    TKind FKind = kNone;
};

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields, dsFilter };
enum TDataAction { daFail, daAbort, daRetry };
// What the dataset tells its data sources (and they their links).
enum TDataEvent {
    deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange, deUpdateRecord,
    deUpdateState, deCheckBrowseMode, dePropertyChange, deFocusControl
};

using TDataSetNotifyEvent = std::function<void(TDataSet *DataSet)>;
// Action starts as daFail (the error passes on); daAbort ends silently; daRetry runs the step again.
using TDataSetErrorEvent = std::function<void(TDataSet *DataSet, Exception &E, TDataAction &Action)>;
using TFilterRecordEvent = std::function<void(TDataSet *DataSet, bool &Accept)>;

class TDataSet : public QObject
{
    Q_OBJECT
public:
    explicit TDataSet(QObject *owner = nullptr);
    ~TDataSet() override;

    bool Active() const { return FActive; }
    void SetActive(bool value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return FState; }
    // Named so because EOF is a macro of the C library. Both are true on an empty dataset.
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }
    bool IsEmpty() const { return FCurrent < 0 && FState != dsInsert; }
    bool Modified() const { return FModified; }
    virtual bool CanModify() const { return FActive && !FReadOnly; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    // 1-based position of the current record among the visible ones; 0 when there is none.
    int RecNo() const;
    // The records held (for a client dataset: fetched so far), not counting one being inserted.
    int RecordCount() const;
    // The value of a data field in the visible record at 1-based position RecNo, without moving the cursor
    // (what a control grid shows in its other panels); null for other fields or positions outside the records
    // held. The current record gives its values as being edited.
    QVariant RecordValue(int RecNo, const TField *field);

    void First();
    void Prior();
    void Next();
    void Last();
    // Moves up to distance records (negative: backwards); returns how many it moved.
    int MoveBy(int distance);
    void Edit();
    void Insert();    // a blank record before the current one
    void Append();    // a blank record after the last one
    void Post();
    void Cancel();
    void Delete();
    // Posts a modified record being edited or inserted, cancels an unmodified one.
    void CheckBrowseMode();
    // Lets the links write their pending values into the fields.
    void UpdateRecord();
    // Moves to the first record whose fields (names separated by ";") equal values; false leaves it in place.
    bool Locate(const QString &keyFields, const QVariantList &values);

    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool value);
    // Re-reads the current position after the filter or the records changed behind the cursor.
    void Resync();

    int FieldCount() const { return int(FFields.size()); }
    TField *Fields(int index) const { return FFields.at(index); }
    const QList<TField *> &FieldList() const { return FFields; }
    TField *FindField(const QString &name) const;
    // The field of that name, or EDatabaseError "Field '<name>' not found".
    TField *FieldByName(const QString &name) const;
    const TFieldDefs &FieldDefs() const { return FFieldDefs; }
    // Fields made by the program (persistent) rather than by the dataset at open.
    bool HasPersistentDataFields() const;

    // The data sources showing this dataset (registered by TDataSource).
    const QList<TDataSource *> &DataSources() const { return FDataSources; }
    // Tells every data source (and its links); used by descendants for dePropertyChange and the like.
    void DataEvent(TDataEvent event, TField *field = nullptr);

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnCalcFields, OnNewRecord;
    TFilterRecordEvent OnFilterRecord;
    TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;

protected:
    // ---- where the records live: a descendant supplies them by physical index.
    // Opens the source and fills FieldDefsRef(); the first records must be reachable afterwards.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual int PhysicalCount() const = 0;
    virtual TRowRef PhysicalRow(int index) const = 0;
    // A record that stays in place but is not shown (deleted, awaiting its apply).
    virtual bool PhysicalHidden(int) const { return false; }
    virtual int HiddenCount() const { return 0; }
    // Makes more records reachable; false when the source has no more.
    virtual bool FetchMore() { return false; }
    virtual void InternalEdit() {}
    virtual void InternalPostInsert(int position, TProviderRow &&row) = 0;
    virtual void InternalPostEdit(int position, TProviderRow &&row) = 0;
    virtual void InternalDelete(int position) = 0;

    // ---- steps a descendant can refine; each raises its event.
    // Opens the source and binds the fields to its columns.
    virtual void OpenCursor();
    virtual void DoBeforeOpen() { Raise(BeforeOpen); }
    virtual void DoAfterOpen() { Raise(AfterOpen); }
    virtual void DoBeforeClose() { Raise(BeforeClose); }
    virtual void DoAfterClose() { Raise(AfterClose); }
    virtual void DoBeforeInsert() { Raise(BeforeInsert); }
    virtual void DoAfterInsert() { Raise(AfterInsert); }
    virtual void DoBeforeEdit() { Raise(BeforeEdit); }
    virtual void DoAfterEdit() { Raise(AfterEdit); }
    virtual void DoBeforePost() { Raise(BeforePost); }
    virtual void DoAfterPost() { Raise(AfterPost); }
    virtual void DoBeforeCancel() { Raise(BeforeCancel); }
    virtual void DoAfterCancel() { Raise(AfterCancel); }
    virtual void DoBeforeDelete() { Raise(BeforeDelete); }
    virtual void DoAfterDelete() { Raise(AfterDelete); }
    virtual void DoBeforeScroll() { Raise(BeforeScroll); }
    virtual void DoAfterScroll() { Raise(AfterScroll); }
    virtual void DoOnNewRecord() { Raise(OnNewRecord); }
    // The data's own refusal at post: a required field without a value.
    virtual void CheckRequiredFields();

    TFieldDefs &FieldDefsRef() { return FFieldDefs; }
    int CursorPosition() const { return FCurrent; }
    // For a descendant that moved its records: puts the cursor on a physical position (-1: none).
    void SetCursorPosition(int position);
    // For a descendant that fetched records outside a move: the cursor sees that it is no longer at the end.
    void RecordsArrived();
    void CheckActive() const;
    void CheckCanModify() const;

private:
    friend class TField;
    friend class TDataSource;
    void Raise(const TDataSetNotifyEvent &e) { if (e) e(this); }
    const QVariant &FieldValue(const TField *f) const
    {
        if (f->FFieldNo >= 0) {
            if (f->FFieldNo < FActiveRow.size())
                return FActiveRow.PackedData() ? DecodedValue(f->FFieldNo) : FActiveRow.Stored(f->FFieldNo);
        } else if (f->FCalcNo >= 0 && f->FCalcNo < FCalcRow.size())
            return FCalcRow[f->FCalcNo];
        return FNull;
    }
    // A value of the current compact record, made once per record and field while the cursor stays.
    const QVariant &DecodedValue(int column) const;
    void ForgetDecoded() const;
    void SetFieldValue(TField *f, QVariant &&value);
    void AddField(TField *f);
    void RemoveField(TField *f);
    void BindField(TField *f);
    void BindFields();
    void UnbindFields();
    void SetState(TDataSetState s);
    bool IsVisible(int index);
    int FindForward(int from);
    int FindBackward(int from);
    void UpdateActive();
    void CalculateFields();
    void CalculateLookup(TField *f);
    void DoOpen();
    void DoClose();
    template <typename F> void WithErrorEvent(const TDataSetErrorEvent &event, F &&step);

    QList<TField *> FFields;
    TFieldDefs FFieldDefs;
    QList<TDataSource *> FDataSources;
    TDataSetState FState = dsInactive;
    bool FActive = false;
    bool FBof = true;
    bool FEof = true;
    bool FModified = false;
    bool FReadOnly = false;
    bool FFiltered = false;
    bool FHasCalc = false;
    bool FInCalc = false;
    int FCurrent = -1;       // physical position of the current record
    int FInsertPos = -1;     // where a record being inserted will go
    TRowRef FActiveRow;
    TProviderRow FEditRow;
    QList<QVariant> FCalcRow;
    QVariant FNull;
    // Values of the compact record FDecodedFor read so far: those whose entry in FDecodedRound is the round.
    mutable const char *FDecodedFor = nullptr;
    mutable quint32 FDecodeRound = 0;
    mutable std::vector<quint32> FDecodedRound;
    mutable std::vector<QVariant> FDecoded;
};
