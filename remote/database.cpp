/*
 * Applies saves of one or several tables through a session's providers and words the errors that
 * sessions share. ApplyTransactions runs ApplyTransaction once per save and turns each result into
 * an outcome; ApplyTransaction brackets the providers' updates between StartTrans and a commit or
 * rollback.
 */
#include "database.h"

QList<TTableRefusal> TServerSession::ApplyTransaction(const QList<TTableChanges> &Changes)
{
    // Outside the try, so a start that fails does not roll back a transaction opened elsewhere.
    StartTrans();
    try {
        for (qsizetype t = 0; t < Changes.size(); ++t) {
            const TTableChanges &c = Changes[t];
            if (c.Delta.isEmpty())
                continue;
            QList<TReconcileError> errors;
            // The first table with a refusal ends the save. If the second of three tables is
            // refused, the first is undone, the third is not sent and the refusals carry Table 1.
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
        // The transaction may already have ended, for instance in a failed commit, hence the
        // check. An error while rolling back is dropped so that the original one reaches the
        // caller.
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
    // Checked up front, so an open transaction raises here instead of becoming a failed result for
    // each save.
    CheckNotInTrans();
    QList<TSaveResult> results;
    results.reserve(Saves.size());
    for (const QList<TTableChanges> &save : Saves)
        results.append(OutcomeOf([&] { return ApplyTransaction(save); }));
    return results;
}

void TServerSession::CheckNotInTrans()
{
    if (GetInTrans())
        throw ERemoteError(QStringLiteral("伺服器交易已在進行中,無法再開始交易"));
}

void TServerSession::ThrowNothingToCommit()
{
    throw ERemoteError(QStringLiteral("沒有進行中的伺服器交易,無法確認"));
}

void TServerSession::ThrowNothingToRollback()
{
    throw ERemoteError(QStringLiteral("沒有進行中的伺服器交易,無法復原"));
}

// The list must have exactly three entries; on false, sql keeps its old value.
bool ParseStatementRequest(const QVariant &data, QString &sql)
{
    const QVariantList list = data.toList();
    if (list.size() != 3)
        return false;
    bool ok1 = false, ok2 = false;
    if (list.at(0).toInt(&ok1) != 4096 || list.at(1).toInt(&ok2) != 4097 || !ok1 || !ok2)
        return false;
    sql = list.at(2).toString();
    return true;
}

void CheckTableNamed(const QString &ProviderName)
{
    if (ProviderName.trimmed().isEmpty())
        throw ERemoteError(QStringLiteral("沒有指定資料要更新到哪一個資料表"));
}

void ThrowNoSuchTable(const QString &ProviderName)
{
    throw ERemoteError(QStringLiteral("資料表「%1」不存在,資料無法更新").arg(ProviderName));
}

void ThrowNoPrimaryKey(const QString &ProviderName)
{
    throw ERemoteError(QStringLiteral("資料表「%1」沒有主鍵,資料無法更新").arg(ProviderName));
}

void ThrowKeyColumnMissing(const QString &ProviderName, const QString &Column)
{
    throw ERemoteError(QStringLiteral("資料表「%1」的主鍵欄位「%2」不在資料中,資料無法更新").arg(ProviderName, Column));
}
