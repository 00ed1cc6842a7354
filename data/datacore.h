#pragma once
// The data core: the component through which a window works with one set of records. It wraps a dataset and
// the data source in front of it, carries the SQL that selects the records, ties itself as a detail to a
// master core, hands the user manager to the dataset, keeps the links of the controls and bars attached to it,
// and saves, deletes and cancels over itself and its detail cores with transaction hooks and a fixed order of
// events. Where the records come from (the dataset and the server hooks) is a descendant's business.

#include "datasource.h"
#include "stringlist.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class THCustomCore;
class TCoreDataLink;
class TCustomUSER;
class TUSERRoleNotify;

enum TCoreState : quint8 { cstInactive, cstInsert, cstEdit, cstBrowse, cstQuery };

using THCoreEvent = std::function<void(THCustomCore *Sender)>;
using TSQLScriptEvent = std::function<void(THCustomCore *Sender, QString &SSQL)>;

// The codes of NotifyRecordAction.
constexpr int raRecordSaved = 1;      // OK saved the record
constexpr int raRecordInserted = 2;   // Add inserted a record

// What a control or navigator bar owns to listen to a core.
class TCoreDataLink
{
public:
    explicit TCoreDataLink(QObject *control = nullptr) : FControl(control) {}
    ~TCoreDataLink();
    TCoreDataLink(const TCoreDataLink &) = delete;
    TCoreDataLink &operator=(const TCoreDataLink &) = delete;

    THCustomCore *Core() const { return FCore; }
    // Leaves the old core's DataLinks and joins the new one's; the core it has already changes nothing.
    void SetCore(THCustomCore *core);
    QObject *Control() const { return FControl; }

    std::function<void(TDataSource *DataSource)> OnDataSourceChange;
    std::function<void(TCustomUSER *USERMan)> OnUSERManChange;
    std::function<void(TCoreDataLink *Link)> OnQueryExit;
    std::function<void(TCoreDataLink *Link)> OnQueryEnter;
    std::function<void(TCoreDataLink *Link, QString &Condition)> OnQueryCondition;
    // Raising refuses the post.
    std::function<void(TCoreDataLink *Link)> OnCheckRecord;
    std::function<void(TCoreDataLink *Link, int Action)> OnRecordAction;

private:
    friend class THCustomCore;
    THCustomCore *FCore = nullptr;   // not owned; the core clears it when it goes
    QObject *FControl;               // the owner
};

// Serves design-time editors: told when its core goes. Nothing in the running program fills it.
class TCoreDesigner
{
public:
    explicit TCoreDesigner(THCustomCore *core) : FCore(core) {}
    ~TCoreDesigner();
    THCustomCore *Core() const { return FCore; }
    std::function<void(THCustomCore *Core)> OnCoreDestroy;

private:
    THCustomCore *FCore;
};

// The base SQL a query or a detail's selection builds on: the statement before its first WHERE (as a keyword,
// outside literals, comments and parentheses), or, for a statement without one, the statement before its
// closing GROUP BY, HAVING, ORDER BY or LIMIT, which then stays as Tail behind the conditions.
struct TQueryBase {
    QString Head;
    QString Tail;
    bool HadWhere = false;
};
TQueryBase SplitQueryBase(const QString &sql);

// How a core shows that a statement is running; the widget layer installs one (the SQL-wait mouse cursor).
using TSQLCursorHandler = void (*)(bool Waiting);
void SetSQLCursorHandler(TSQLCursorHandler handler);
void ShowSQLCursor(bool waiting);

#define KDX_CORE_PASS_EVENT(Type, Name)                                                                   \
    Type Name() const;                                                                                    \
    void Set##Name(Type value);

class THCustomCore : public QObject
{
    Q_OBJECT
public:
    explicit THCustomCore(QObject *owner = nullptr);
    ~THCustomCore() override;

    TCoreDesigner *Designer() const { return FDesigner.get(); }

    TCustomUSER *USERMan() const { return FUSERMan; }
    // Not owned: dropped when it goes. A dataset that checks rights itself declares a property "USERMan"
    // (Q_PROPERTY of type TCustomUSER *) and receives the user manager through it.
    void SetUSERMan(TCustomUSER *u);

    // The current data source: the internal one (named "DataSource") unless another was set.
    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *v);
    TDataSource *InternalDataSource() const { return FInternalDataSource; }

    TStringList &SQL() { return FSQL; }
    const TStringList &SQL() const { return FSQL; }
    // Closes the dataset and replaces the lines at once when the text differs; equal text changes nothing.
    void SetSQL(const QStringList &lines);

    THCustomCore *Master() const { return FMaster; }
    void SetMaster(THCustomCore *m);
    const QString &MasterFields() const { return FMasterFields; }
    void SetMasterFields(const QString &t);
    const QString &LinkFields() const { return FLinkFields; }
    void SetLinkFields(const QString &t);

    // Whether the dataset is open.
    bool Active() const;
    void SetActive(bool v);

    // The window builds its components between these two: an Active written true meanwhile is only remembered,
    // and opens when the building ends (as a form file's components open once all are read).
    void BeginLoading() { FLoading = true; }
    void Loaded();
    bool Loading() const { return FLoading; }

    TCoreState CoreState() const { return FCoreState; }
    const QList<THCustomCore *> &Details() const { return FDetails; }
    const QList<TCoreDataLink *> &DataLinks() const { return FDataLinks; }
    // The dataset the descendant supplies; none until it does.
    TDataSet *DataSet() const { return FDataSet; }

    // ---- virtual operations
    virtual void SQLChanged() {}
    virtual void ResyncLink(THCustomCore *master);
    virtual void Open() { SetActive(true); }
    virtual void Close() { SetActive(false); }
    virtual void DeleteAll();
    virtual void Save();
    virtual void Delete();
    virtual void Cancel();
    virtual bool HasChanges() { return false; }
    virtual void StartTransaction() {}
    virtual void Commit() {}
    virtual void Rollback() {}
    virtual void ApplyChanges() {}
    virtual void CancelChanges() {}
    virtual void FinishSave() {}
    virtual void TransactSave();
    virtual void TransactDelete();
    virtual void TransactCancel();

    // ---- operations on the data source's dataset
    void First();
    void Prior();
    void Next();
    void Last();
    void EditRecord();
    void InsertRecord();
    void PostRecord();
    void CancelRecord();
    void DeleteRecord();
    void DeleteAllRecords();
    void EnterQueryMode();
    void ExitQueryMode();
    void NotifyRecordAction(int action);
    // Fills list with the query-by-form statement: the base SQL and " WHERE 1=1", one line per condition.
    void BuildQuerySQL(QStringList &list);
    // The closing clause BuildQuerySQL puts last (a base SQL without WHERE that ends in an ORDER BY, say);
    // lines added to the statement afterwards go before it.
    QString QueryTail() const;
    TDataSetState DataSourceState() const;
    bool IsBOF() const;
    bool IsEOF() const;
    void AddDetail(THCustomCore *detail);
    void RemoveDetail(THCustomCore *detail);
    void AttachLink(TCoreDataLink *link);
    void DetachLink(TCoreDataLink *link);
    // The master's field of that name, made from its field definitions when the dataset has no such field.
    TField *FindMasterField(THCustomCore *master, const QString &name);

    // ---- the core's own events
    TSQLScriptEvent OnSelectRecord, OnResyncLink;
    THCoreEvent OnBeforeSave, OnAfterSave, OnBeforeDelete, OnAfterDelete, OnBeforeCancel, OnAfterCancel;
    THCoreEvent OnBeforeTransactSave, OnAfterTransactSave, OnDoneTransactSave;
    THCoreEvent OnBeforeTransactDelete, OnAfterTransactDelete, OnDoneTransactDelete;
    THCoreEvent OnBeforeTransactCancel, OnAfterTransactCancel, OnDoneTransactCancel;

    // ---- events that live in the current data source and in the dataset (they stay there when either changes)
    KDX_CORE_PASS_EVENT(TNotifyEvent, OnStateChange)
    KDX_CORE_PASS_EVENT(TDataChangeEvent, OnDataChange)
    KDX_CORE_PASS_EVENT(TNotifyEvent, OnUpdateData)
    KDX_CORE_PASS_EVENT(TDataSetNotifyEvent, BeforeOpen)
    KDX_CORE_PASS_EVENT(TDataSetNotifyEvent, AfterOpen)
    KDX_CORE_PASS_EVENT(TDataSetNotifyEvent, BeforeClose)
    KDX_CORE_PASS_EVENT(TDataSetNotifyEvent, AfterClose)
    KDX_CORE_PASS_EVENT(TDataSetNotifyEvent, BeforeInsert)
    KDX_CORE_PASS_EVENT(TDataSetNotifyEvent, AfterInsert)
    KDX_CORE_PASS_EVENT(TDataSetNotifyEvent, BeforeEdit)
    KDX_CORE_PASS_EVENT(TDataSetNotifyEvent, AfterEdit)
    KDX_CORE_PASS_EVENT(TDataSetNotifyEvent, BeforePost)
    KDX_CORE_PASS_EVENT(TDataSetNotifyEvent, AfterPost)
    KDX_CORE_PASS_EVENT(TDataSetNotifyEvent, BeforeCancel)
    KDX_CORE_PASS_EVENT(TDataSetNotifyEvent, AfterCancel)
    KDX_CORE_PASS_EVENT(TDataSetNotifyEvent, BeforeDelete)
    KDX_CORE_PASS_EVENT(TDataSetNotifyEvent, AfterDelete)
    KDX_CORE_PASS_EVENT(TDataSetNotifyEvent, BeforeScroll)
    KDX_CORE_PASS_EVENT(TDataSetNotifyEvent, AfterScroll)
    KDX_CORE_PASS_EVENT(TDataSetNotifyEvent, OnCalcFields)
    KDX_CORE_PASS_EVENT(TDataSetErrorEvent, OnDeleteError)
    KDX_CORE_PASS_EVENT(TDataSetErrorEvent, OnEditError)
    KDX_CORE_PASS_EVENT(TFilterRecordEvent, OnFilterRecord)
    KDX_CORE_PASS_EVENT(TDataSetNotifyEvent, OnNewRecord)
    KDX_CORE_PASS_EVENT(TDataSetErrorEvent, OnPostError)

protected:
    // For the descendant: the dataset in use; the current data source is pointed at it. Not owned here:
    // it is dropped when destroyed.
    void SetCoreDataSet(TDataSet *dataSet);

private:
    void NotifyDataSourceChange();
    void NotifyUSERManChange();
    TDataSet *SourceDataSet() const;
    TDataSet &CheckedSourceDataSet() const;
    TDataSet &CheckedDataSet() const;
    bool DataSetOpen() const { return FDataSet && FDataSet->Active(); }
    template <typename F> void ForEachLink(F &&f);

    std::unique_ptr<TCoreDesigner> FDesigner;
    bool FStreamedActive = false;
    bool FLoading = false;
    TCustomUSER *FUSERMan = nullptr;        // not owned
    TDataSource *FDataSource = nullptr;     // the current one; not owned unless it is the internal one
    TDataSource *FInternalDataSource;       // owned (child)
    TStringList FSQL;
    TDataSet *FDataSet = nullptr;           // supplied by the descendant
    THCustomCore *FMaster = nullptr;        // not owned
    QString FMasterFields, FLinkFields;
    std::unique_ptr<TUSERRoleNotify> FRoleListener;
    TCoreState FCoreState = cstInactive;
    QList<THCustomCore *> FDetails;
    QList<TCoreDataLink *> FDataLinks;
};

#undef KDX_CORE_PASS_EVENT
