/*
 * Ties a dataset, its SQL text, a data source and the links of attached controls into one core,
 * and lets cores form a tree of masters and details. Save, Cancel and Delete go through the
 * details first and then act on the core's own dataset; TransactSave and TransactDelete put that
 * walk inside one server transaction. ResyncLink and BuildQuerySQL split the statement with
 * SplitQueryBase and set their conditions between its two parts. Links, details, outside data
 * sources and the user manager are not owned, so attaching, detaching, destroyed signals and the
 * destructor keep both ends in step.
 */
#include "datacore.h"
#include "sqlscript.h"
#include "users.h"

#include <QMetaProperty>

namespace {

// One handler serves the whole program; while it is null, ShowSQLCursor does nothing.
TSQLCursorHandler cursorHandler = nullptr;

// Splits at ";", drops empty names; spaces inside names stay.
QStringList FieldNames(const QString &text)
{
    // "A;;B C;" gives the two names "A" and "B C".
    QStringList out;
    for (const QString &name : text.split(QLatin1Char(';')))
        if (!name.isEmpty())
            out.append(name);
    return out;
}

bool IsWordChar(QChar c)
{
    // With $ and # as parts of a word, a name such as ORDER# is read whole and not taken for a
    // keyword.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// Restores the cursor however the statement ends.
struct TSQLCursorScope {
    TSQLCursorScope() { ShowSQLCursor(true); }
    ~TSQLCursorScope() { ShowSQLCursor(false); }
};

} // namespace

void SetSQLCursorHandler(TSQLCursorHandler handler) { cursorHandler = handler; }

void ShowSQLCursor(bool waiting)
{
    if (cursorHandler)
        cursorHandler(waiting);
}

// Finds the place where a condition can be put into a statement. "SELECT * FROM T ORDER BY A"
// gives the head "SELECT * FROM T " and the tail " ORDER BY A"; the last value returned tells
// whether the statement had a WHERE of its own.
TQueryBase SplitQueryBase(const QString &sql)
{
    // One pass over the top level of the statement, its words outside literals, quoted names, comments and
    // parentheses; a "WHERE" inside T_NOWHERE, 'WHERE' or a sub-select is not the statement's own.
    const qsizetype n = sql.size();
    int depth = 0;
    qsizetype closing = -1;   // the first closing clause of a statement without WHERE
    // Returns the run of word characters at i and sets end just past it; with no word there, end
    // stays at i.
    auto wordAt = [&](qsizetype i, qsizetype &end) {
        end = i;
        while (end < n && IsWordChar(sql[end]))
            ++end;
        return sql.mid(i, end - i);
    };
    // Skips white space only, so BY counts just when nothing else stands between it and GROUP or
    // ORDER.
    auto nextWord = [&](qsizetype from) {
        while (from < n && sql[from].isSpace())
            ++from;
        qsizetype end;
        return wordAt(from, end);
    };
    // Each branch moves i on by at least one character itself, which is what ends the loop.
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // A doubled quote inside stays inside.
            for (++i; i < n; ++i)
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c)
                        ++i;
                    else
                        break;
                }
            // Steps past the closing quote. In an unclosed literal i becomes n + 1, which still
            // ends the loop.
            ++i;
        } else if (c == QLatin1Char('[')) {
            while (i < n && sql[i] != QLatin1Char(']'))
                ++i;
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            // An unclosed comment runs to the end of the statement.
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('(')) {
            ++depth;
            ++i;
        } else if (c == QLatin1Char(')')) {
            --depth;
            ++i;
        } else if (IsWordChar(c)) {
            qsizetype end;
            const QString word = wordAt(i, end);
            if (depth == 0) {
                // The statement's own WHERE ends the search at once, even after a closing clause
                // was noted; it and what follows are left out of both parts.
                if (word.compare(QLatin1String("WHERE"), Qt::CaseInsensitive) == 0)
                    return {sql.left(i), QString(), true};
                if (closing < 0) {
                    // GROUP and ORDER count only together with BY, so a column named Order does
                    // not end the head.
                    const bool by = word.compare(QLatin1String("GROUP"), Qt::CaseInsensitive) == 0 ||
                                    word.compare(QLatin1String("ORDER"), Qt::CaseInsensitive) == 0;
                    if ((by && nextWord(end).compare(QLatin1String("BY"), Qt::CaseInsensitive) == 0) ||
                        word.compare(QLatin1String("HAVING"), Qt::CaseInsensitive) == 0 ||
                        word.compare(QLatin1String("LIMIT"), Qt::CaseInsensitive) == 0)
                        closing = i;
                }
            }
            i = end;
        } else {
            ++i;
        }
    }
    // The statement goes back unchanged, with the line break that ends its last line. ResyncLink
    // relies on that break to keep its WHERE apart from the last word.
    if (closing < 0)
        return {sql, QString(), false};
    // The text before the clause without its line breaks and spaces, so the WHERE follows on the same line.
    QString head = sql.left(closing);
    while (!head.isEmpty() && head.back().isSpace())
        head.chop(1);
    QString tail = sql.mid(closing);
    while (!tail.isEmpty() && tail.back().isSpace())
        tail.chop(1);
    // The head ends in a space and the tail begins with one, so a condition can be set between
    // them without running into a word.
    return {head + QLatin1Char(' '), QLatin1Char(' ') + tail, false};
}

// ---- TCoreDataLink, TCoreDesigner

TCoreDataLink::~TCoreDataLink()
{
    // Without this the core's list would keep a pointer to a link that is gone.
    if (FCore)
        FCore->DetachLink(this);
}

void TCoreDataLink::SetCore(THCustomCore *core)
{
    if (core == FCore)
        return;
    // FCore is cleared by DetachLink and set by AttachLink, not here; a null core just leaves the
    // link detached.
    if (FCore)
        FCore->DetachLink(this);
    if (core)
        core->AttachLink(this);
}

TCoreDesigner::~TCoreDesigner()
{
    // The core resets its designer inside its own destructor, so the handler gets a core that is
    // already being taken down.
    if (OnCoreDestroy)
        OnCoreDestroy(FCore);
}

// ---- THCustomCore

THCustomCore::THCustomCore(QObject *owner)
    : QObject(owner), FDesigner(std::make_unique<TCoreDesigner>(this)), FInternalDataSource(new TDataSource(this)),
      FRoleListener(std::make_unique<TUSERRoleNotify>())
{
    FInternalDataSource->setObjectName(QStringLiteral("DataSource"));
    FDataSource = FInternalDataSource;
    FSQL.OnChange = [this] { SQLChanged(); };
    // Links hear of a new role through the same event as a new user manager, so OnUSERManChange
    // can come with the manager they already have.
    FRoleListener->OnRoleChange = [this](TUSERRole *) { NotifyUSERManChange(); };
}

THCustomCore::~THCustomCore()
{
    // The links go first: a bar that hears its data source go asks its core nothing any more.
    for (TCoreDataLink *link : std::as_const(FDataLinks))
        link->FCore = nullptr;
    FDataLinks.clear();
    FDesigner.reset();
    if (FDataSource && FDataSource != FInternalDataSource)
        disconnect(FDataSource, nullptr, this, nullptr);
    FDataSource = nullptr;
    delete FInternalDataSource;
    FInternalDataSource = nullptr;
    // The handler holds a pointer to this core, so it is taken off before the members go.
    FSQL.OnChange = nullptr;
    // Both directions are untied: the master forgets this core, and the details below forget it as
    // their master. The details themselves are not deleted here.
    if (FMaster)
        FMaster->RemoveDetail(this);
    FMaster = nullptr;
    for (THCustomCore *detail : std::as_const(FDetails))
        detail->FMaster = nullptr;
    FDetails.clear();
    // The role would otherwise keep a pointer to a listener that is freed with this core.
    if (FUSERMan)
        FUSERMan->Role()->RemoveListener(FRoleListener.get());
    FUSERMan = nullptr;
}

template <typename F>
void THCustomCore::ForEachLink(F &&f)
{
    // A link may leave while it is told (its control goes): each is told only while still attached.
    const QList<TCoreDataLink *> links = FDataLinks;
    // A link attached during the round is not in the copy and is not told this time.
    for (TCoreDataLink *l : links)
        if (FDataLinks.contains(l))
            f(l);
}

void THCustomCore::NotifyDataSourceChange()
{
    // Read once, so each link in this round gets the same source.
    TDataSource *source = DataSource();
    ForEachLink([source](TCoreDataLink *l) {
        if (l->OnDataSourceChange)
            l->OnDataSourceChange(source);
    });
}

void THCustomCore::NotifyUSERManChange()
{
    ForEachLink([this](TCoreDataLink *l) {
        if (l->OnUSERManChange)
            l->OnUSERManChange(FUSERMan);
    });
}

void THCustomCore::SetUSERMan(TCustomUSER *u)
{
    if (u == FUSERMan)
        return;
    if (FUSERMan) {
        FUSERMan->Role()->RemoveListener(FRoleListener.get());
        disconnect(FUSERMan, nullptr, this, nullptr);
    }
    FUSERMan = u;
    if (FDataSet) {
        // The manager is passed on by property name, so a dataset without a USERMan property is
        // simply left alone. A null manager is written too.
        const int index = FDataSet->metaObject()->indexOfProperty("USERMan");
        if (index >= 0)
            FDataSet->metaObject()->property(index).write(FDataSet, QVariant::fromValue(u));
    }
    if (u) {
        connect(u, &QObject::destroyed, this, [this] {
            // The user manager is half gone: its role is freed already and is not asked again.
            FUSERMan = nullptr;
            NotifyUSERManChange();
        });
        u->Role()->AddListener(FRoleListener.get());
    }
    NotifyUSERManChange();
}

TDataSource *THCustomCore::DataSource() const
{
    return FDataSource ? FDataSource : FInternalDataSource;
}

void THCustomCore::SetDataSource(TDataSource *v)
{
    // Null selects the internal source.
    TDataSource *next = v ? v : FInternalDataSource;
    if (next == FDataSource)
        return;
    if (FDataSource && FDataSource != FInternalDataSource)
        disconnect(FDataSource, nullptr, this, nullptr);
    FDataSource = next;
    // The source gets its dataset before the links are told, so they find the records behind it at
    // once.
    next->SetDataSet(FDataSet);
    if (next != FInternalDataSource)
        connect(next, &QObject::destroyed, this, [this] {
            // Cleared first, because SetDataSource would otherwise try to disconnect from the
            // source being destroyed.
            FDataSource = nullptr;   // gone: the internal one takes its place
            SetDataSource(nullptr);
        });
    NotifyDataSourceChange();
}

void THCustomCore::SetCoreDataSet(TDataSet *dataSet)
{
    // This also removes the destroyed handler of the old dataset; left in place, its later end
    // would clear the pointer to the new one.
    if (FDataSet)
        disconnect(FDataSet, nullptr, this, nullptr);
    FDataSet = dataSet;
    if (dataSet)
        connect(dataSet, &QObject::destroyed, this, [this] { FDataSet = nullptr; });
    if (TDataSource *source = DataSource())
        source->SetDataSet(dataSet);
    // Dataset and user manager can be set in either order: this covers the dataset coming last,
    // SetUSERMan the other case.
    if (dataSet && FUSERMan) {
        const int index = dataSet->metaObject()->indexOfProperty("USERMan");
        if (index >= 0)
            dataSet->metaObject()->property(index).write(dataSet, QVariant::fromValue(FUSERMan));
    }
}

void THCustomCore::SetSQL(const QStringList &lines)
{
    // Built with a line break after each line, the form FSQL.Text() is compared in, so assigning
    // the same lines again leaves an open dataset open.
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    if (text == FSQL.Text())
        return;
    if (FDataSet)
        FDataSet->Close();
    FSQL.BeginUpdate();
    FSQL.Assign(lines);
    FSQL.EndUpdate();
}

void THCustomCore::SetMaster(THCustomCore *m)
{
    // A core that was its own master would be its own detail too, and Save would call itself
    // without end.
    if (m == this || m == FMaster)
        return;
    if (FMaster) {
        FMaster->RemoveDetail(this);
        disconnect(FMaster, nullptr, this, nullptr);
    }
    FMaster = m;
    if (m) {
        m->AddDetail(this);
        connect(m, &QObject::destroyed, this, [this] { FMaster = nullptr; });
    }
}

void THCustomCore::SetMasterFields(const QString &t)
{
    // "A;;B" is stored as "A;B". ResyncLink pairs these names by position with those in
    // FLinkFields.
    if (t != FMasterFields)
        FMasterFields = FieldNames(t).join(QLatin1Char(';'));
}

void THCustomCore::SetLinkFields(const QString &t)
{
    if (t != FLinkFields)
        FLinkFields = FieldNames(t).join(QLatin1Char(';'));
}

bool THCustomCore::Active() const { return DataSetOpen(); }

void THCustomCore::SetActive(bool v)
{
    // While loading, the value is only remembered; Loaded acts on it later.
    if (FLoading) {
        FStreamedActive = v;
        return;
    }
    if (v == DataSetOpen())
        return;
    TDataSet &ds = CheckedDataSet();
    if (v)
        ds.Open();
    else
        ds.Close();
    // The state follows what the dataset reports after the call, not the value asked for.
    FCoreState = ds.Active() ? cstBrowse : cstInactive;
}

void THCustomCore::Loaded()
{
    // Has to be cleared before SetActive is called, which would otherwise just store the value
    // again.
    FLoading = false;
    if (FStreamedActive) {
        FStreamedActive = false;
        SetActive(true);   // at run time a failure here passes on to the window being built
    }
}

TDataSet *THCustomCore::SourceDataSet() const
{
    TDataSource *source = DataSource();
    return source ? source->DataSet() : nullptr;
}

TDataSet &THCustomCore::CheckedSourceDataSet() const
{
    // This is the dataset behind the data source, used for moving and editing, while
    // CheckedDataSet gives the core's own, used for opening and closing. The two differ when the
    // source has been given another dataset.
    if (TDataSet *ds = SourceDataSet())
        return *ds;
    throw EDatabaseError(QStringLiteral("Missing DataSet property (%1)").arg(objectName()));
}

TDataSet &THCustomCore::CheckedDataSet() const
{
    if (FDataSet)
        return *FDataSet;
    throw EDatabaseError(QStringLiteral("Missing DataSet property (%1)").arg(objectName()));
}

// ---- the tree operations

void THCustomCore::Save()
{
    // Details save first, even when this core's dataset is closed. The loop runs over a copy, so a
    // handler may add or remove details meanwhile.
    for (THCustomCore *d : QList<THCustomCore *>(FDetails))
        d->Save();
    if (!DataSetOpen())
        return;
    if (OnBeforeSave)
        OnBeforeSave(this);
    // A record still being edited is posted first, so its values are part of what ApplyChanges
    // sends.
    if (FDataSet->State() == dsEdit || FDataSet->State() == dsInsert)
        PostRecord();
    ApplyChanges();
    if (OnAfterSave)
        OnAfterSave(this);
    FinishSave();
}

void THCustomCore::Cancel()
{
    for (THCustomCore *d : QList<THCustomCore *>(FDetails))
        d->Cancel();
    if (!DataSetOpen())
        return;
    if (OnBeforeCancel)
        OnBeforeCancel(this);
    // The open edit is dropped before CancelChanges deals with the changes already posted.
    if (FDataSet->State() == dsEdit || FDataSet->State() == dsInsert)
        CancelRecord();
    CancelChanges();
    if (OnAfterCancel)
        OnAfterCancel(this);
}

void THCustomCore::Delete()
{
    // Details delete all their records, this core only its current one. Going first, they apply
    // their deletes before the record above them is deleted.
    for (THCustomCore *d : QList<THCustomCore *>(FDetails))
        d->DeleteAll();
    if (!DataSetOpen())
        return;
    if (OnBeforeDelete)
        OnBeforeDelete(this);
    DeleteRecord();
    ApplyChanges();
    if (OnAfterDelete)
        OnAfterDelete(this);
    FinishSave();
}

void THCustomCore::DeleteAll()
{
    // Goes down the tree first, so the deepest details are emptied and applied before those above
    // them.
    for (THCustomCore *d : QList<THCustomCore *>(FDetails))
        d->DeleteAll();
    if (!DataSetOpen())
        return;
    if (OnBeforeDelete)
        OnBeforeDelete(this);
    DeleteAllRecords();
    ApplyChanges();
    if (OnAfterDelete)
        OnAfterDelete(this);
    FinishSave();
}

namespace {

// A save or delete inside one server transaction: any failure after the start rolls it back and passes on.
template <typename Step>
void InTransaction(THCustomCore *core, Step &&step, const THCoreEvent &before, const THCoreEvent &after,
                   const THCoreEvent &done)
{
    // Stands outside the try: if the transaction cannot start, there is nothing to roll back.
    core->StartTransaction();
    try {
        if (before)
            before(core);
        step();
        if (after)
            after(core);
        // Inside the try, so a commit that fails is followed by a rollback as well.
        core->Commit();
    } catch (...) {
        core->Rollback();
        throw;
    }
    // Runs after the commit and outside the try, so an exception from this handler reaches the
    // caller without a rollback.
    if (done)
        done(core);
}

} // namespace

void THCustomCore::TransactSave()
{
    InTransaction(this, [this] { Save(); }, OnBeforeTransactSave, OnAfterTransactSave, OnDoneTransactSave);
}

void THCustomCore::TransactDelete()
{
    InTransaction(this, [this] { Delete(); }, OnBeforeTransactDelete, OnAfterTransactDelete, OnDoneTransactDelete);
}

void THCustomCore::TransactCancel()
{
    if (OnBeforeTransactCancel)
        OnBeforeTransactCancel(this);
    Cancel();
    if (OnAfterTransactCancel)
        OnAfterTransactCancel(this);
    // No transaction is started in this method; the rollback is for one already open, and comes
    // after the local changes are dropped.
    Rollback();
    if (OnDoneTransactCancel)
        OnDoneTransactCancel(this);
}

void THCustomCore::ResyncLink(THCustomCore *master)
{
    if (!master || FMasterFields.isEmpty() || FLinkFields.isEmpty())
        return;
    TSQLCursorScope cursor;
    const QStringList masterNames = FieldNames(FMasterFields);
    const QStringList linkNames = FieldNames(FLinkFields);
    const TQueryBase base = SplitQueryBase(FSQL.Text());
    // A condition that always holds, so the first link condition can be added in the same way as
    // the rest.
    QString text = base.Head + QStringLiteral("WHERE 1=1");
    const TSQLScript link(soAND, scEqual);
    for (int i = 0; i < linkNames.size(); ++i) {
        // Surplus master names go unused, but each link name needs a partner: links "A;B" with
        // master "X" pair A with X and throw at B, before the dataset is closed.
        if (i >= masterNames.size())
            throw EDatabaseError(QStringLiteral("List index out of bounds (%1)").arg(i));
        text += link.GetLinkCondition(linkNames[i], FindMasterField(master, masterNames[i]));
    }
    QString extra;
    if (OnResyncLink)
        OnResyncLink(this, extra);
    if (!extra.isEmpty())
        text += QLatin1Char(' ') + extra;
    // The tail goes behind all conditions, as GROUP BY and ORDER BY have to follow the WHERE.
    text += base.Tail;
    // Closed only once the whole text is ready, so an exception while building it leaves the
    // dataset open and the statement as it was.
    Close();
    FSQL.Clear();
    FSQL.Add(text);
    Open();
}

TField *THCustomCore::FindMasterField(THCustomCore *master, const QString &name)
{
    TDataSet &ds = master->CheckedSourceDataSet();
    if (TField *f = ds.FindField(name))
        return f;
    // A column without a field object yet gets one made from its definition, named after the
    // dataset and the column: "Orders" and "ID" give "OrdersID".
    const TFieldDef &def = ds.FieldDefs().Find(name);
    TField *f = def.CreateField(&ds);
    f->setObjectName(ds.objectName() + name);
    return f;
}

void THCustomCore::BuildQuerySQL(QStringList &list)
{
    // Only list is written; FSQL keeps the statement, so the next query starts from the same text.
    const TQueryBase base = SplitQueryBase(FSQL.Text());
    list.clear();
    list.append(base.Head + QStringLiteral(" WHERE 1=1"));
    ForEachLink([&list](TCoreDataLink *l) {
        QString condition;
        if (l->OnQueryCondition)
            l->OnQueryCondition(l, condition);
        // The condition is added as it comes, right after the WHERE line or an earlier condition,
        // so the link has to supply the joining AND itself.
        if (!condition.isEmpty())
            list.append(condition);
    });
    if (!base.Tail.isEmpty())
        list.append(base.Tail);
}

QString THCustomCore::QueryTail() const { return SplitQueryBase(FSQL.Text()).Tail; }

// ---- the data source's dataset

void THCustomCore::First() { CheckedSourceDataSet().First(); }
void THCustomCore::Prior() { CheckedSourceDataSet().Prior(); }
void THCustomCore::Next() { CheckedSourceDataSet().Next(); }
void THCustomCore::Last() { CheckedSourceDataSet().Last(); }

void THCustomCore::EditRecord()
{
    CheckedSourceDataSet().Edit();
    // Set after the call, so an Edit that throws leaves the earlier state in place.
    FCoreState = cstEdit;
}

void THCustomCore::InsertRecord()
{
    CheckedSourceDataSet().Insert();
    FCoreState = cstInsert;
}

void THCustomCore::PostRecord()
{
    TDataSet &ds = CheckedSourceDataSet();
    // Links check the record before it is posted: one that throws from OnCheckRecord prevents the
    // Post, and the core keeps its edit state.
    ForEachLink([](TCoreDataLink *l) {
        if (l->OnCheckRecord)
            l->OnCheckRecord(l);
    });
    ds.Post();
    FCoreState = cstBrowse;
}

void THCustomCore::CancelRecord()
{
    CheckedSourceDataSet().Cancel();
    FCoreState = cstBrowse;
}

void THCustomCore::DeleteRecord()
{
    CheckedSourceDataSet().Delete();
    FCoreState = cstBrowse;
}

void THCustomCore::DeleteAllRecords()
{
    TDataSet &ds = CheckedSourceDataSet();
    ds.First();
    // The loop relies on Delete leaving the cursor on the record that followed; a Next here would
    // skip it.
    while (!ds.Eof())
        ds.Delete();
    FCoreState = cstBrowse;
}

void THCustomCore::EnterQueryMode()
{
    ForEachLink([](TCoreDataLink *l) {
        if (l->OnQueryEnter)
            l->OnQueryEnter(l);
    });
    // Changed after the links are told, so a link that reads the state in OnQueryEnter still finds
    // the earlier one.
    FCoreState = cstQuery;
}

void THCustomCore::ExitQueryMode()
{
    ForEachLink([](TCoreDataLink *l) {
        if (l->OnQueryExit)
            l->OnQueryExit(l);
    });
    FCoreState = cstBrowse;
}

void THCustomCore::NotifyRecordAction(int action)
{
    ForEachLink([action](TCoreDataLink *l) {
        if (l->OnRecordAction)
            l->OnRecordAction(l, action);
    });
}

TDataSetState THCustomCore::DataSourceState() const
{
    TDataSource *source = DataSource();
    return source ? source->State() : dsInactive;
}

// This and IsEOF throw when the data source has no dataset, where DataSourceState reports what the
// source says.
bool THCustomCore::IsBOF() const { return CheckedSourceDataSet().Bof(); }
bool THCustomCore::IsEOF() const { return CheckedSourceDataSet().Eof(); }

void THCustomCore::AddDetail(THCustomCore *detail)
{
    // A detail listed twice would be saved and deleted twice.
    if (detail && !FDetails.contains(detail))
        FDetails.append(detail);
}

void THCustomCore::RemoveDetail(THCustomCore *detail) { FDetails.removeOne(detail); }

void THCustomCore::AttachLink(TCoreDataLink *link)
{
    if (!link)
        return;
    // A link belongs to one core at a time, so it leaves the other core's list before it joins
    // this one.
    if (link->FCore && link->FCore != this)
        link->FCore->DetachLink(link);
    if (!FDataLinks.contains(link))
        FDataLinks.append(link);
    link->FCore = this;
}

void THCustomCore::DetachLink(TCoreDataLink *link)
{
    if (!link)
        return;
    FDataLinks.removeOne(link);
    // The test leaves a link alone that belongs to another core.
    if (link->FCore == this)
        link->FCore = nullptr;
}

// ---- pass-through events

#define KDX_SOURCE_EVENT(Type, Name)                                                                      \
    Type THCustomCore::Name() const { return DataSource()->Name; }                                       \
    void THCustomCore::Set##Name(Type value) { DataSource()->Name = std::move(value); }
// Handlers set through these are stored in the current data source and stay with it when another
// is chosen. For the dataset events below, reading without a dataset gives an empty handler, while
// setting one throws.
KDX_SOURCE_EVENT(TNotifyEvent, OnStateChange)
KDX_SOURCE_EVENT(TDataChangeEvent, OnDataChange)
KDX_SOURCE_EVENT(TNotifyEvent, OnUpdateData)
#undef KDX_SOURCE_EVENT

#define KDX_DATASET_EVENT(Type, Name)                                                                     \
    Type THCustomCore::Name() const { return FDataSet ? FDataSet->Name : Type(); }                       \
    void THCustomCore::Set##Name(Type value) { CheckedDataSet().Name = std::move(value); }
KDX_DATASET_EVENT(TDataSetNotifyEvent, BeforeOpen)
KDX_DATASET_EVENT(TDataSetNotifyEvent, AfterOpen)
KDX_DATASET_EVENT(TDataSetNotifyEvent, BeforeClose)
KDX_DATASET_EVENT(TDataSetNotifyEvent, AfterClose)
KDX_DATASET_EVENT(TDataSetNotifyEvent, BeforeInsert)
KDX_DATASET_EVENT(TDataSetNotifyEvent, AfterInsert)
KDX_DATASET_EVENT(TDataSetNotifyEvent, BeforeEdit)
KDX_DATASET_EVENT(TDataSetNotifyEvent, AfterEdit)
KDX_DATASET_EVENT(TDataSetNotifyEvent, BeforePost)
KDX_DATASET_EVENT(TDataSetNotifyEvent, AfterPost)
KDX_DATASET_EVENT(TDataSetNotifyEvent, BeforeCancel)
KDX_DATASET_EVENT(TDataSetNotifyEvent, AfterCancel)
KDX_DATASET_EVENT(TDataSetNotifyEvent, BeforeDelete)
KDX_DATASET_EVENT(TDataSetNotifyEvent, AfterDelete)
KDX_DATASET_EVENT(TDataSetNotifyEvent, BeforeScroll)
KDX_DATASET_EVENT(TDataSetNotifyEvent, AfterScroll)
KDX_DATASET_EVENT(TDataSetNotifyEvent, OnCalcFields)
KDX_DATASET_EVENT(TDataSetErrorEvent, OnDeleteError)
KDX_DATASET_EVENT(TDataSetErrorEvent, OnEditError)
KDX_DATASET_EVENT(TFilterRecordEvent, OnFilterRecord)
KDX_DATASET_EVENT(TDataSetNotifyEvent, OnNewRecord)
KDX_DATASET_EVENT(TDataSetErrorEvent, OnPostError)
#undef KDX_DATASET_EVENT
