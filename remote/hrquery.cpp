/*
 * Runs a client dataset from statement to saved record. A change of the statement text, whether
 * through SetSQL or straight on the list, lands in SQLChanged, which closes the dataset and
 * rebuilds the parameters; OpenCursor may first take the statement over from the core. The
 * DoBefore hooks raise EUserRole before the inherited step runs, so a refused change goes no
 * further. Master and details hold plain pointers to each other, which SetMaster and the
 * destructor keep in step.
 */
#include "hrquery.h"

#include "connection.h"
#include "hrcore.h"
#include "sqlparams.h"

namespace {
const QString kNoAdd = QStringLiteral("你沒有新增資料集權限，請洽系統管理員！");
const QString kNoModify = QStringLiteral("你沒有修改資料集權限，請洽系統管理員！");
const QString kNoDelete = QStringLiteral("你沒有刪除資料集權限，請洽系統管理員！");

// Clears a flag however the block ends.
struct TFlagScope {
    bool &Flag;
    explicit TFlagScope(bool &flag) : Flag(flag) { Flag = true; }
    ~TFlagScope() { Flag = false; }
};
} // namespace

THrQuery::THrQuery(QObject *owner) : TClientDataSet(owner)
{
    FSQL.OnChange = [this] { SQLChanged(); };
}

THrQuery::~THrQuery()
{
    // The callback captures this, so it is cut before the teardown begins.
    FSQL.OnChange = nullptr;
    // A detail that goes leaves its master's list; a master that goes leaves its details without one.
    if (FMaster)
        FMaster->FDetails.removeAll(this);
    FMaster = nullptr;
    for (THrQuery *detail : std::as_const(FDetails))
        detail->FMaster = nullptr;
    FDetails.clear();
    if (FCore)
        FCore->QueryGone(this);
    FCore = nullptr;
}

void THrQuery::SetSQL(const QStringList &lines)
{
    // Built with a newline after each line, also the last, to compare with the list's text: "a",
    // "b" gives "a\nb\n".
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    if (text == FSQL.Text())
        return;
    Close();
    FSQL.BeginUpdate();
    FSQL.Assign(lines);
    FSQL.EndUpdate();
}

void THrQuery::SQLChanged()
{
    // While OpenCursor copies the core's statement, closing here would work against the open in
    // progress.
    if (!FOpening)
        Close();
    // Parameters start afresh with every change of text, so values have to be set after the
    // statement.
    Params().Clear();
    for (const QString &name : SQLParamNames(FSQL.Text()))
        Params().CreateParam(ftUnknown, name, ptUnknown);
    DataEvent(dePropertyChange);
}

void THrQuery::SetMaster(THrQuery *master)
{
    // A null master passes this test and just detaches the query.
    if (master == FMaster || master == this)
        return;
    if (FMaster)
        FMaster->FDetails.removeAll(this);
    FMaster = master;
    if (master && !master->FDetails.contains(this))
        master->FDetails.append(this);
}

void THrQuery::SetUSERMan(TCustomUSER *user)
{
    FUSERMan = user;   // cleared when the user component goes
}

IDataProvider *THrQuery::GetProvider() const
{
    // The cast gives null for no server or one of another class; the inherited lookup then
    // decides.
    if (auto *server = qobject_cast<TCustomRemoteServer *>(RemoteServer()))
        return server->GetProvider(ProviderName());
    return TClientDataSet::GetProvider();
}

void THrQuery::OpenCursor()
{
    try {
        if (FCore && FCore->SQL().Text() != FSQL.Text()) {
            SetRemoteServer(FCore->RemoteServer());
            SetProviderName(FCore->ProviderName());
            SetPacketRecords(FCore->PacketRecords());
            TFlagScope opening(FOpening);
            FSQL.BeginUpdate();
            FSQL.Assign(FCore->SQL().Lines());
            FSQL.EndUpdate();
        }
        DataRequest(QVariantList{4096, 4097, FSQL.Text()});
    } catch (const Exception &) {
        // Dropped: the open below reports what stands in its way.
    }
    // The statement goes with the open too, so a provider shared by several queries never opens another's.
    SetCommandText(FSQL.Text());
    TClientDataSet::OpenCursor();
}

void THrQuery::CheckRight(bool allowed, const char *what) const
{
    if (allowed)
        return;
    // Any word but "add" and "delete" gets the modify message.
    const QLatin1String w(what);
    throw EUserRole(w == QLatin1String("add") ? kNoAdd : w == QLatin1String("delete") ? kNoDelete : kNoModify);
}

void THrQuery::DoBeforeInsert()
{
    if (FUSERMan) {
        const TUSERRole *r = FUSERMan->Role();
        // Query entry inserts a blank record: the query right lets it begin.
        CheckRight(r->CanAdd() || r->CanQuery(), "add");
    }
    TClientDataSet::DoBeforeInsert();
}

void THrQuery::DoBeforeEdit()
{
    if (FUSERMan)
        CheckRight(FUSERMan->Role()->CanModify(), "modify");
    TClientDataSet::DoBeforeEdit();
}

void THrQuery::DoBeforeDelete()
{
    if (FUSERMan)
        CheckRight(FUSERMan->Role()->CanDelete(), "delete");
    TClientDataSet::DoBeforeDelete();
}

void THrQuery::DoBeforePost()
{
    if (FUSERMan) {
        const TUSERRole *r = FUSERMan->Role();
        // Stops the insert that the query right alone let begin: with CanQuery but not CanAdd,
        // DoBeforeInsert passes and this raises.
        if (State() == dsInsert)
            CheckRight(r->CanAdd(), "add");
        if (State() == dsEdit)
            CheckRight(r->CanModify(), "modify");
        CheckRight(r->CanAdd() || r->CanModify(), "modify");
        // A record typed as query criteria is not to be posted as data, even by a user who may add
        // and modify.
        CheckRight(!(FCore && r->CanQuery() && FCore->CoreState() == cstQuery), "modify");
    }
    TClientDataSet::DoBeforePost();
    // Runs after the inherited step, so empty values set there are cleared too. Text of blanks is
    // not empty and stays.
    for (TField *f : FieldList())
        if (f->IsDataField() && !f->ReadOnly() && !f->IsNull() && f->AsString().isEmpty())
            f->Clear();
}

void THrQuery::ApplyAll(int maxErrors)
{
    if (OnApplyAllBefore)
        OnApplyAllBefore(this);
    // Loops over a copy, since handlers run during the save may attach or detach details.
    for (THrQuery *detail : QList<THrQuery *>(FDetails))
        if (detail->Active())
            detail->ApplyUpdates(maxErrors);
    if (Active())
        ApplyUpdates(maxErrors);
    if (OnApplyAllAfter)
        OnApplyAllAfter(this);
}

void THrQuery::CancelAll()
{
    if (OnCancelAllBefore)
        OnCancelAllBefore(this);
    // Unlike ApplyAll, closed details are included.
    for (THrQuery *detail : QList<THrQuery *>(FDetails))
        detail->CancelUpdates();
    CancelUpdates();
    if (OnCancelAllAfter)
        OnCancelAllAfter(this);
}
