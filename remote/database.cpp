#include "database.h"

QList<TTableRefusal> TServerSession::ApplyTransaction(const QList<TTableChanges> &Changes)
{
    StartTrans();
    try {
        for (qsizetype t = 0; t < Changes.size(); ++t) {
            const TTableChanges &c = Changes[t];
            if (c.Delta.isEmpty())
                continue;
            QList<TReconcileError> errors;
            if (GetProvider(c.ProviderName)->ApplyUpdates(c.Fields, c.Delta, 0, errors) > 0) {
                RollbackTrans();
                QList<TTableRefusal> refused;
                for (const TReconcileError &e : errors)
                    refused.append({int(t), e});
                return refused;
            }
        }
        CommitTrans();
    } catch (...) {
        try {
            if (GetInTrans())
                RollbackTrans();
        } catch (...) {
        }
        throw;
    }
    return {};
}

QList<TSaveResult> TServerSession::ApplyTransactions(const QList<QList<TTableChanges>> &Saves)
{
    if (GetInTrans())
        throw ERemoteError(QStringLiteral("伺服器交易已在進行中,無法再開始交易"));
    QList<TSaveResult> results;
    results.reserve(Saves.size());
    for (const QList<TTableChanges> &save : Saves) {
        TSaveResult r;
        try {
            r.Refused = ApplyTransaction(save);
            r.Kind = r.Refused.isEmpty() ? srDone : srRefused;
        } catch (const ERemoteError &e) {
            r.Kind = srFailed;
            r.Message = e.Message();
        }
        results.append(r);
    }
    return results;
}
