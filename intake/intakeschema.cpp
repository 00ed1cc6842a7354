/*
 * Describes the columns of the two intake tables and creates the tables and the numbering in the
 * session's SQL dialect. IntakeColumns derives the application's columns from ApplyFields, and the
 * CREATE statement follows that order. EnsureIntakeTables checks, creates what is missing in one
 * transaction and reports a failure as EIntakeSchemaError. IntakeItemKeyDeferred calls it first,
 * then looks at the item table's foreign key and on PostgreSQL may change it.
 */
#include "intakeschema.h"

#include <remote/pg/pgsession.h>

namespace {

// Calls Fetch on the same list until it returns false, so a statement run for its effect, such as
// a CREATE, is also carried through to its end.
QList<TProviderRow> query(TServerSession &s, const QString &sql)
{
    auto c = s.GetProvider(QString())->Open(sql, {});
    QList<TProviderRow> rows;
    while (c->Fetch(64, rows)) {
    }
    return rows;
}

// Asks for one boolean covering both tables and the numbering. With two of the three present
// SQLite counts 2, the answer is false and the creation goes ahead. Names are compared without
// regard to case, because the tables are created with unquoted names, which PostgreSQL folds to
// lower case.
bool tablesExist(TServerSession &s, TIntakeDialect d)
{
    const QString sql = d == idPostgreSQL
        ? QStringLiteral("SELECT to_regclass('%1') IS NOT NULL AND to_regclass('%2') IS NOT NULL AND to_regclass('%3') IS NOT NULL")
              .arg(kIntakeTable, kIntakeItemTable, kIntakeSequence)
        : QStringLiteral("SELECT count(*) = 3 FROM sqlite_master WHERE type = 'table' AND lower(name) IN (lower('%1'), lower('%2'), lower('%3'))")
              .arg(kIntakeTable, kIntakeItemTable, kIntakeCounterTable);
    const QList<TProviderRow> r = query(s, sql);
    return !r.isEmpty() && !r[0].isEmpty() && r[0][0].toBool();
}

QStringList createStatements(TIntakeDialect d)
{
    QStringList columns;
    for (const TIntakeColumn &c : IntakeColumns()) {
        if (c.Name == kIntakeNoColumn)
            columns << c.Name + QStringLiteral(" BIGINT NOT NULL PRIMARY KEY");
        else if (c.Name == kIntakeDateColumn)
            columns << c.Name + QStringLiteral(" DATE NOT NULL");
        else
            columns << c.Name + QStringLiteral(" TEXT");   // lengths count Big5 bytes, which no column type does
    }
    // The order matters: the item table's foreign key refers to the application table, which must
    // exist by then. IF NOT EXISTS and OR IGNORE let a partial set be completed without resetting
    // a counter already in use.
    QStringList sql;
    if (d == idPostgreSQL)
        sql << QStringLiteral("CREATE SEQUENCE IF NOT EXISTS %1 AS BIGINT").arg(kIntakeSequence);
    else
        sql << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (NAME TEXT NOT NULL PRIMARY KEY, LAST_NO BIGINT NOT NULL)").arg(kIntakeCounterTable)
            << QStringLiteral("INSERT OR IGNORE INTO %1 (NAME, LAST_NO) VALUES ('%2', 0)").arg(kIntakeCounterTable, kIntakeNoColumn);
    sql << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(kIntakeTable, columns.join(QStringLiteral(", ")))
        << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2 BIGINT NOT NULL REFERENCES %3 (%2) ON DELETE CASCADE "
                          "DEFERRABLE INITIALLY DEFERRED, "
                          "%4 INTEGER NOT NULL, R_ID TEXT, R_NAME TEXT, PRIMARY KEY (%2, %4))")
               .arg(kIntakeItemTable, kIntakeNoColumn, kIntakeTable, kItemNoColumn);
    return sql;
}

} // namespace

TIntakeDialect IntakeDialect(TServerSession &Session)
{
    // A session that is not a TPgSession is taken for SQLite; a third kind of session would need
    // its own case here.
    return dynamic_cast<TPgSession *>(&Session) ? idPostgreSQL : idSQLite;
}

const QList<TIntakeColumn> &IntakeColumns()
{
    // Built once, at the first call. The Field pointers point into the list ApplyFields() returns,
    // so that list must stay in place as long as these columns are used.
    static const QList<TIntakeColumn> columns = [] {
        QList<TIntakeColumn> c{{kIntakeNoColumn, nullptr}, {kIntakeDateColumn, nullptr}};
        for (const TFieldInfo &f : ApplyFields())
            c.append({f.Key, &f});
        return c;
    }();
    return columns;
}

QStringList IntakeItemColumns()
{
    return {kIntakeNoColumn, kItemNoColumn, QStringLiteral("R_ID"), QStringLiteral("R_NAME")};
}

void EnsureIntakeTables(TServerSession &Session)
{
    const TIntakeDialect d = IntakeDialect(Session);
    try {
        // The usual case ends here with one read: no transaction, no lock and no need for the
        // right to create tables.
        if (tablesExist(Session, d))
            return;
        Session.StartTrans();
        try {
            // Desks starting together make the tables once: the second waits here and then finds them.
            if (d == idPostgreSQL)
                query(Session, QStringLiteral("SELECT pg_advisory_xact_lock(5172001)"));
            // Asked again because the first check ran before the lock was held.
            if (!tablesExist(Session, d))
                for (const QString &sql : createStatements(d))
                    query(Session, sql);
            Session.CommitTrans();
        } catch (...) {
            // An error of the rollback itself is dropped, so the caller learns the one that
            // stopped the creation.
            try {
                if (Session.GetInTrans())
                    Session.RollbackTrans();
            } catch (...) {
            }
            throw;
        }
    } catch (const EIntakeSchemaError &) {
        throw;
    } catch (const Exception &e) {
        throw EIntakeSchemaError(QStringLiteral("無法建立受理資料表 %1、%2：%3（帳號需有建立資料表的權限，或請資料庫管理者先建立）")
                                     .arg(kIntakeTable, kIntakeItemTable, e.Message()));
    }
}

bool IntakeItemKeyDeferred(TServerSession &Session)
{
    EnsureIntakeTables(Session);
    if (IntakeDialect(Session) == idSQLite) {
        // Changing a key means making the table anew; a table of the first releases is left as it is.
        const QList<TProviderRow> r = query(Session, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND lower(name) = lower('%1')")
                                                         .arg(kIntakeItemTable));
        // SQLite keeps the text of the CREATE statement, so the key is judged by its wording;
        // simplified() makes line breaks and repeated blanks irrelevant.
        return !r.isEmpty() && !r[0].isEmpty()
            && r[0][0].toString().simplified().contains(QLatin1String("DEFERRABLE INITIALLY DEFERRED"), Qt::CaseInsensitive);
    }
    const QString keys = QStringLiteral("SELECT conname, condeferrable AND condeferred FROM pg_constraint WHERE contype = 'f' AND conrelid = to_regclass('%1')")
                             .arg(kIntakeItemTable);
    QList<TProviderRow> r = query(Session, keys);
    // Exactly one foreign key is expected; with none or several it is not clear which to change,
    // and the answer is false.
    if (r.size() != 1 || r[0].size() != 2)
        return false;
    if (r[0][1].toBool())
        return true;
    // A table made before the key was deferred: the key is changed in place, which its owner may do.
    Session.StartTrans();
    try {
        QString name = r[0][0].toString();
        // A quote inside a quoted SQL name is written twice: a"b becomes "a""b".
        name.replace(QLatin1Char('"'), QLatin1String("\"\""));
        query(Session, QStringLiteral("ALTER TABLE %1 ALTER CONSTRAINT \"%2\" DEFERRABLE INITIALLY DEFERRED").arg(kIntakeItemTable, name));
        Session.CommitTrans();
    } catch (const Exception &) {
        try {
            if (Session.GetInTrans())
                Session.RollbackTrans();
        } catch (...) {
        }
        // A refused change is an answer, not an error: the table stays usable by saves that write
        // the application first.
        return false;
    }
    // Read again, so the answer rests on what the catalogue now says.
    r = query(Session, keys);
    return r.size() == 1 && r[0].size() == 2 && r[0][1].toBool();
}
