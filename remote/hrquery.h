#pragma once
// The remote query: a client dataset whose records come from a named provider of the application server. It
// hands its SQL to the provider before every open, derives its parameters from that SQL, checks the user's
// rights before every change, stores empty values as null, and applies or cancels the changes of a master and
// its detail queries in one call.

#include <data/clientdataset.h>
#include <data/stringlist.h>
#include <data/users.h>

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

class THrCore;

class THrQuery : public TClientDataSet
{
    Q_OBJECT
    Q_PROPERTY(TCustomUSER *USERMan READ USERMan WRITE SetUSERMan)
public:
    explicit THrQuery(QObject *owner = nullptr);
    ~THrQuery() override;

    TStringList &SQL() { return FSQL; }
    const TStringList &SQL() const { return FSQL; }
    // A text that differs closes the query and replaces the lines at once; an equal text changes nothing.
    void SetSQL(const QStringList &lines);

    THrQuery *Master() const { return FMaster; }
    void SetMaster(THrQuery *master);
    // The queries whose Master is this one, in the order they registered.
    const QList<THrQuery *> &Details() const { return FDetails; }

    TCustomUSER *USERMan() const { return FUSERMan; }
    void SetUSERMan(TCustomUSER *user);

    // The remote core this query serves; set by the core.
    THrCore *Core() const { return FCore; }
    void SetCore(THrCore *core) { FCore = core; }

    // The provider comes from the connection each time: it is valid only until the next disconnect.
    IDataProvider *GetProvider() const override;

    // Applies the changes of every detail, in order, then its own, with that error limit each; the counts are
    // not looked at (refusals go through each query's reconcile event).
    virtual void ApplyAll(int maxErrors);
    virtual void CancelAll();

    std::function<void(QObject *Sender)> OnApplyAllBefore, OnApplyAllAfter, OnCancelAllBefore, OnCancelAllAfter;

protected:
    void OpenCursor() override;
    void DoBeforeInsert() override;
    void DoBeforeEdit() override;
    void DoBeforeDelete() override;
    void DoBeforePost() override;

private:
    void SQLChanged();
    void CheckRight(bool allowed, const char *what) const;

    TStringList FSQL;
    bool FOpening = false;
    QList<THrQuery *> FDetails;
    THrQuery *FMaster = nullptr;            // not owned; clears itself from here when either goes
    QPointer<TCustomUSER> FUSERMan;
    THrCore *FCore = nullptr;               // not owned; the core clears it
};
