#pragma once
// A data core over a client dataset and an in-memory table, for tests: the hooks a server core fills are filled
// the way it does (changes sent at once, dropped on cancel) and every hook is written into a shared log.

#include <data/clientdataset.h>
#include <data/datacore.h>
#include <data/memprovider.h>

#include <QStringList>

class TClientCore : public THCustomCore
{
public:
    explicit TClientCore(const QString &name, QStringList *log = nullptr, QObject *owner = nullptr)
        : THCustomCore(owner), FLog(log), FQuery(new TClientDataSet(this))
    {
        setObjectName(name);
        FQuery->setObjectName(QStringLiteral("DataSet"));
        SetCoreDataSet(FQuery);
    }

    TClientDataSet *Query() const { return FQuery; }
    void SetProvider(IDataProvider *provider) { FQuery->SetProvider(provider); }

    // The hooks; "fail" names one of them that raises once.
    QString FailIn;

    void SQLChanged() override { FQuery->SetCommandText(SQL().Text().trimmed()); }
    bool HasChanges() override
    {
        return FQuery->ChangeCount() > 0 || FQuery->State() == dsEdit || FQuery->State() == dsInsert;
    }
    void StartTransaction() override { Hook(QStringLiteral("StartTransaction")); }
    void Commit() override { Hook(QStringLiteral("Commit")); }
    void Rollback() override { Hook(QStringLiteral("Rollback")); }
    void ApplyChanges() override
    {
        Hook(QStringLiteral("ApplyChanges"));
        if (FQuery->ChangeCount() > 0 && FQuery->ApplyUpdates(-1) > 0)
            throw EDatabaseError(QStringLiteral("資料異動失敗!!! (%1)").arg(objectName()));
    }
    void CancelChanges() override
    {
        Hook(QStringLiteral("CancelChanges"));
        if (FQuery->ChangeCount() > 0)
            FQuery->CancelUpdates();
    }
    void FinishSave() override { Hook(QStringLiteral("FinishSave")); }

    // Records the core's own events in the log too.
    void RecordEvents()
    {
        auto rec = [this](const char *name) {
            return [this, name](THCustomCore *) { Note(QString::fromLatin1(name)); };
        };
        OnBeforeSave = rec("BeforeSave");
        OnAfterSave = rec("AfterSave");
        OnBeforeDelete = rec("BeforeDelete");
        OnAfterDelete = rec("AfterDelete");
        OnBeforeCancel = rec("BeforeCancel");
        OnAfterCancel = rec("AfterCancel");
        OnBeforeTransactSave = rec("BeforeTransactSave");
        OnAfterTransactSave = rec("AfterTransactSave");
        OnDoneTransactSave = rec("DoneTransactSave");
        OnBeforeTransactDelete = rec("BeforeTransactDelete");
        OnAfterTransactDelete = rec("AfterTransactDelete");
        OnDoneTransactDelete = rec("DoneTransactDelete");
        OnBeforeTransactCancel = rec("BeforeTransactCancel");
        OnAfterTransactCancel = rec("AfterTransactCancel");
        OnDoneTransactCancel = rec("DoneTransactCancel");
    }

    void Note(const QString &what)
    {
        if (FLog)
            FLog->append(objectName() + QLatin1Char('.') + what);
    }

private:
    void Hook(const QString &name)
    {
        Note(name);
        if (FailIn == name) {
            FailIn.clear();
            throw EDatabaseError(name + QStringLiteral(" failed"));
        }
    }

    QStringList *FLog;
    TClientDataSet *FQuery;   // child
};

// An in-memory table of (ID integer key, NAME string, AMOUNT integer) with the given rows.
inline QList<TProviderField> SimpleFields(const QString &key = QStringLiteral("ID"))
{
    TProviderField id{key, ftInteger};
    id.InKey = true;
    return {id, {QStringLiteral("NAME"), ftString, 20}, {QStringLiteral("AMOUNT"), ftInteger}};
}
