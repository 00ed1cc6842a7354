#include "pg_p.h"

#include <remote/sqlparams.h>

#include <QHash>

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace {

QString quoteIdent(QString name) { return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); }

// "schema.table", each part as SQL writes it: unquoted folds to lower case, quoted keeps its case and its "".
bool splitName(const QString &name, QStringList &parts)
{
    QString part;
    bool quoted = false, wasQuoted = false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < name.size() && name.at(i + 1) == QLatin1Char('"')) {
                    part += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                part += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = wasQuoted = true;
        } else if (c == QLatin1Char('.')) {
            if (part.isEmpty())
                return false;
            parts << part;
            part.clear();
            wasQuoted = false;
        } else {
            part += wasQuoted ? c : c.toLower();
        }
    }
    if (quoted || part.trimmed().isEmpty())
        return false;
    parts << part.trimmed();
    return parts.size() <= 2;
}

using TStatement = TPgStatement;

// Runs of inserts into the same columns as one statement each: a server executes one statement of many rows
// far faster than as many statements. Everything else stays as it is.
std::vector<std::optional<TStatement>> joinInserts(const std::vector<std::optional<TStatement>> &stmts)
{
    constexpr size_t kMaxRows = 256;
    constexpr size_t kMaxParams = 65535;   // what one statement of the protocol can carry
    std::vector<std::optional<TStatement>> out;
    size_t i = 0;
    while (i < stmts.size()) {
        if (!stmts[i]) {
            ++i;
            continue;
        }
        const TStatement &a = *stmts[i];
        size_t j = i + 1;
        if (!a.InsertHead.isEmpty())
            while (j < stmts.size() && j - i < kMaxRows && size_t(j - i + 1) * size_t(a.InsertTypes.size()) <= kMaxParams
                   && stmts[j] && stmts[j]->InsertHead == a.InsertHead
                   && stmts[j]->InsertTypes == a.InsertTypes)
                ++j;
        if (j - i == 1) {
            out.push_back(a);
        } else {
            TStatement g;
            QString sql = a.InsertHead;
            int n = 0;
            for (size_t k = i; k < j; ++k) {
                sql += k > i ? QStringLiteral(",(") : QStringLiteral("(");
                for (qsizetype c = 0; c < a.InsertTypes.size(); ++c)
                    sql += (c ? QStringLiteral(",$") : QStringLiteral("$")) + QString::number(++n) + QStringLiteral("::") + a.InsertTypes[c];
                sql += QLatin1Char(')');
                g.Params.insert(g.Params.end(), stmts[k]->Params.begin(), stmts[k]->Params.end());
            }
            g.Sql = sql.toUtf8();
            out.push_back(std::move(g));
        }
        i = j;
    }
    return out;
}

class TParamList
{
public:
    QString Add(const QVariant &v, const QString &type, QString cast = {})
    {
        FParams.push_back(PgParam(v));
        return QStringLiteral("$%1::%2%3").arg(FParams.size()).arg(type, cast);
    }
    // The value alone, for a statement whose text is already made.
    void Push(const QVariant &v) { FParams.push_back(PgParam(v)); }
    std::vector<TPgParam> Take() { return std::move(FParams); }

private:
    std::vector<TPgParam> FParams;
};

bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool na = !a.isValid() || a.isNull(), nb = !b.isValid() || b.isNull();
    if (na || nb)
        return na == nb;
    return a == b;
}

// The condition that a column still holds its value as read. Values come back at the precision the client holds
// them (doubles, milliseconds), so the server's side is brought to the same precision first.
QString matchCondition(const TPgColumn &c, const QVariant &original, TParamList &params)
{
    const QString col = quoteIdent(c.Name);
    switch (PgTypeOf(c.Type).Kind) {
    case TPgKind::Bytea: return {};
    case TPgKind::Float:
    case TPgKind::Numeric: return col + QStringLiteral("::float8 IS NOT DISTINCT FROM ") + params.Add(original, QStringLiteral("float8"));
    case TPgKind::Timestamp:
    case TPgKind::TimestampTz:
        return QStringLiteral("date_trunc('milliseconds', %1) IS NOT DISTINCT FROM ").arg(col) + params.Add(original, c.TypeName);
    case TPgKind::Time:
        return QStringLiteral("date_trunc('milliseconds', %1::interval) IS NOT DISTINCT FROM ").arg(col)
               + params.Add(original, QStringLiteral("time"), QStringLiteral("::interval"));
    case TPgKind::Int:
    case TPgKind::Bool:
    case TPgKind::Date: return col + QStringLiteral(" IS NOT DISTINCT FROM ") + params.Add(original, c.TypeName);
    case TPgKind::Text: break;
    }
    // Text, and types without an equality of their own (json), compare as text.
    if (c.Type == 25 || c.Type == 1042 || c.Type == 1043)
        return col + QStringLiteral(" IS NOT DISTINCT FROM ") + params.Add(original, c.TypeName);
    return col + QStringLiteral("::text IS NOT DISTINCT FROM ") + params.Add(original, QStringLiteral("text"));
}

bool failed(const PGresult *r)
{
    const ExecStatusType st = PQresultStatus(r);
    return st == PGRES_FATAL_ERROR || st == PGRES_NONFATAL_ERROR || st == PGRES_BAD_RESPONSE;
}

// A pipeline on the session's connection: results are read as the server sends them, so that neither side's
// socket buffer fills while the other waits, and the connection leaves pipeline mode with nothing pending,
// also when a step fails (the server answers what was sent once it sees a sync).
class TPipeline
{
public:
    enum TKind { pkPrepare, pkExec, pkSync, pkPlain };
    struct TPending
    {
        TKind Kind;
        int Part = -1;          // the part of the pipeline it belongs to, up to a sync
        int Index = -1;         // its statement
        QByteArray Sql, Name;   // a prepare under a name the session keeps: the text and the name
        bool Failed = false;    // a sync: its error came first; the end of that error comes before the sync
    };
    // Handle takes every result but a sync's end; Synced each sync reached.
    TPipeline(TPgSession &s, std::function<void(PGresult *, TPending &)> Handle, std::function<void(const TPending &)> Synced = {})
        : FSession(s), FConn(s.Conn()), FHandle(std::move(Handle)), FSynced(std::move(Synced))
    {
        if (!PQenterPipelineMode(FConn) || PQsetnonblocking(FConn, 1) != 0)
            throw ERemoteError(s.ErrorText(nullptr));
    }
    ~TPipeline()
    {
        if (FDone)
            return;
        PQsetnonblocking(FConn, 0);
        if (PQstatus(FConn) == CONNECTION_OK && (FPending.empty() || FPending.back().Kind != pkSync))
            PQpipelineSync(FConn);
        while (PQstatus(FConn) == CONNECTION_OK && !PQexitPipelineMode(FConn)) {
            PGresult *r = PQgetResult(FConn);
            if (!r)
                continue;
            PQclear(r);
        }
    }
    TPipeline(const TPipeline &) = delete;
    TPipeline &operator=(const TPipeline &) = delete;

    // Prepares st under Name (empty: the unnamed statement); a name is kept by the session once confirmed.
    void Prepare(const QByteArray &Name, const TPgStatement &st, int Part, int Index)
    {
        if (!PQsendPrepare(FConn, Name.constData(), st.Sql.constData(), int(st.Params.size()), nullptr))
            throw ERemoteError(FSession.ErrorText(nullptr));
        FPending.push_back({pkPrepare, Part, Index, Name.isEmpty() ? QByteArray() : st.Sql, Name});
    }
    void Exec(const QByteArray &Name, const TPgStatement &st, int Part, int Index)
    {
        const int n = int(st.Params.size());
        FValues.resize(size_t(n));
        FLengths.resize(size_t(n));
        FFormats.resize(size_t(n));
        for (int k = 0; k < n; ++k) {
            const TPgParam &p = st.Params[size_t(k)];
            FValues[size_t(k)] = p.Null ? nullptr : p.Data.constData();
            FLengths[size_t(k)] = int(p.Data.size());
            FFormats[size_t(k)] = p.Binary ? 1 : 0;
        }
        if (!PQsendQueryPrepared(FConn, Name.constData(), n, FValues.data(), FLengths.data(), FFormats.data(), 0))
            throw ERemoteError(FSession.ErrorText(nullptr));
        FPending.push_back({pkExec, Part, Index});
    }
    void Plain(const char *Sql)
    {
        if (!PQsendQueryParams(FConn, Sql, 0, nullptr, nullptr, nullptr, nullptr, 0))
            throw ERemoteError(FSession.ErrorText(nullptr));
        FPending.push_back({pkPlain});
    }
    void Sync(int Part = -1)
    {
        if (!PQpipelineSync(FConn))
            throw ERemoteError(FSession.ErrorText(nullptr));
        FPending.push_back({pkSync, Part});
    }
    // Sends what can go now and reads what has come; untilDone: until every result is in.
    void Pump(bool untilDone)
    {
        for (;;) {
            const int f = PQflush(FConn);
            if (f < 0)
                throw ERemoteError(FSession.ErrorText(nullptr));
            ReadReady();
            if (f == 0 && (!untilDone || FPending.empty()))
                return;
            pollfd fd{PQsocket(FConn), short(POLLIN | (f ? POLLOUT : 0)), 0};
            if (::poll(&fd, 1, -1) < 0 && errno != EINTR)
                throw ERemoteError(ConnectionLostText());
        }
    }
    // Everything read: leaves pipeline mode.
    void Finish()
    {
        Pump(true);
        PQsetnonblocking(FConn, 0);
        PQexitPipelineMode(FConn);
        FDone = true;
    }

private:
    void ReadReady()
    {
        if (!PQconsumeInput(FConn))
            throw ERemoteError(FSession.ErrorText(nullptr));
        while (!FPending.empty() && !PQisBusy(FConn)) {
            PGresult *r = PQgetResult(FConn);
            TPending &front = FPending.front();
            if (!r) {
                if (front.Kind != pkSync)
                    FPending.pop_front();
                else if (!std::exchange(front.Failed, false))   // else only a broken connection ends a pipeline before its sync
                    throw ERemoteError(FSession.ErrorText(nullptr));
                continue;
            }
            const ExecStatusType st = PQresultStatus(r);
            if (st == PGRES_PIPELINE_SYNC) {
                if (FSynced)
                    FSynced(front);
                FPending.pop_front();
            } else {
                if (front.Kind == pkSync && failed(r))
                    front.Failed = true;
                if (st == PGRES_COMMAND_OK && front.Kind == pkPrepare && !front.Name.isEmpty())   // an aborted one never was
                    FSession.Prepared(front.Sql, front.Name);
                try {
                    FHandle(r, front);
                } catch (...) {
                    PQclear(r);
                    throw;
                }
            }
            PQclear(r);
        }
    }

    TPgSession &FSession;
    PGconn *FConn;
    std::function<void(PGresult *, TPending &)> FHandle;
    std::function<void(const TPending &)> FSynced;
    std::deque<TPending> FPending;
    std::vector<const char *> FValues;
    std::vector<int> FLengths, FFormats;
    bool FDone = false;
};

// Sends the statements not excluded in one pipeline (an unnamed statement prepared once per run of equal text)
// and reads their outcomes. Returns the index of the first statement the server refused (everything after it
// was skipped by the server), or -1; records no row matched go to refused. Head statements go before them
// (their failure is an error), tail statements after them (skipped when one was refused).
int runPipeline(TPgSession &s, const std::vector<std::optional<TStatement>> &stmts, const std::set<int> &excluded,
                QList<TReconcileError> &refused, TReconcileError &failure, const QList<const char *> &head = {},
                const QList<const char *> &tail = {})
{
    int failedAt = -1;
    QString hardError;
    TPipeline pipe(s, [&](PGresult *r, TPipeline::TPending &p) {
        if (PQresultStatus(r) == PGRES_PIPELINE_ABORTED)
            return;
        if (failed(r)) {
            if (p.Kind != TPipeline::pkExec) {
                if (hardError.isEmpty())
                    hardError = s.ErrorText(r);
            } else if (failedAt < 0) {
                failedAt = p.Index;
                const TStatement &stmt = *stmts[size_t(p.Index)];
                failure = {p.Index, PgErrorCode(PQresultErrorField(r, PG_DIAG_SQLSTATE), stmt.Updating), s.ErrorText(r)};
            }
            return;
        }
        if (p.Kind == TPipeline::pkExec && stmts[size_t(p.Index)]->CheckRows && std::strcmp(PQcmdTuples(r), "0") == 0)
            refused.append({p.Index, kErrChangedMeanwhile, QStringLiteral("資料已被其他使用者異動,資料無法更新,")});
    });
    for (const char *sql : head)
        pipe.Plain(sql);
    const QByteArray *prepared = nullptr;   // the unnamed statement's text
    QHash<QByteArray, QByteArray> preparing;  // named in this pipeline, not yet confirmed
    int sent = 0;
    for (size_t i = 0; i < stmts.size(); ++i) {
        if (!stmts[i] || excluded.count(int(i)))
            continue;
        const TStatement &st = *stmts[i];
        QByteArray name = s.PreparedName(st.Sql);
        if (name.isEmpty())
            name = preparing.value(st.Sql);
        if (name.isEmpty()) {
            name = s.NewPreparedName();
            if (!name.isEmpty()) {
                pipe.Prepare(name, st, -1, int(i));
                preparing.insert(st.Sql, name);
            } else if (!prepared || *prepared != st.Sql) {
                pipe.Prepare({}, st, -1, int(i));
                prepared = &st.Sql;
            }
        }
        pipe.Exec(name, st, -1, int(i));
        // Statements go out together, in as few packets as libpq's buffer allows.
        if (++sent % 64 == 0)
            pipe.Pump(false);
    }
    for (const char *sql : tail)
        pipe.Plain(sql);
    pipe.Sync();
    pipe.Finish();
    if (!hardError.isEmpty())
        throw ERemoteError(hardError);
    return failedAt;
}

} // namespace

TPgSession &TPgProvider::Session() const
{
    if (!FSession)
        throw ERemoteError(QStringLiteral("與伺服器的連線已關閉"));
    return *FSession;
}

const TPgTable *TPgProvider::Table()
{
    if (FTableRead)
        return FTable ? &*FTable : nullptr;
    TPgSession &s = Session();
    QStringList parts;
    if (!splitName(FName, parts)) {
        FTableRead = true;
        return nullptr;
    }
    const QByteArray schema = parts.size() == 2 ? parts.at(0).toUtf8() : QByteArray();
    const QByteArray table = parts.last().toUtf8();
    const char *values[2] = {schema.constData(), table.constData()};
    static const char kSql[] =
        "SELECT c.oid, format('%I.%I', n.nspname, c.relname), a.attnum, a.attname, a.atttypid, "
        "       format('%I.%I', tn.nspname, t.typname), a.attnotnull, (a.attgenerated <> '' OR a.attidentity = 'a'), "
        "       coalesce(a.attnum = ANY(i.indkey), false) "
        "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
        "JOIN pg_type t ON t.oid = a.atttypid JOIN pg_namespace tn ON tn.oid = t.typnamespace "
        "LEFT JOIN pg_index i ON i.indrelid = c.oid AND i.indisprimary "
        "WHERE c.relkind IN ('r', 'p', 'v', 'f') AND c.relname = $2 "
        "  AND (n.nspname = $1 OR ($1 = '' AND pg_table_is_visible(c.oid))) "
        "ORDER BY a.attnum";
    s.Settle();
    s.Begun();
    TPgResult r(PQexecParams(s.Conn(), kSql, 2, nullptr, values, nullptr, nullptr, 0));
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throw ERemoteError(s.ErrorText(r.get()));
    // A name that is no table is asked again next time: the table may be made meanwhile.
    const int rows = PQntuples(r.get());
    if (rows == 0)
        return nullptr;
    FTableRead = true;
    ++FTableGeneration;
    TPgTable t;
    t.Relation = Oid(std::strtoul(PQgetvalue(r.get(), 0, 0), nullptr, 10));
    t.Quoted = QString::fromUtf8(PQgetvalue(r.get(), 0, 1));
    for (int i = 0; i < rows; ++i) {
        TPgColumn col;
        col.AttNum = std::atoi(PQgetvalue(r.get(), i, 2));
        col.Name = QString::fromUtf8(PQgetvalue(r.get(), i, 3));
        col.Type = Oid(std::strtoul(PQgetvalue(r.get(), i, 4), nullptr, 10));
        col.TypeName = QString::fromUtf8(PQgetvalue(r.get(), i, 5));
        col.NotNull = *PQgetvalue(r.get(), i, 6) == 't';
        col.Generated = *PQgetvalue(r.get(), i, 7) == 't';
        col.InKey = *PQgetvalue(r.get(), i, 8) == 't';
        t.Columns.append(col);
    }
    FTable = std::move(t);
    return &*FTable;
}

QVariant TPgProvider::DataRequest(const QVariant &data)
{
    QString sql;
    if (ParseStatementRequest(data, sql))
        FStatement = sql;
    return {};
}

std::unique_ptr<IProviderCursor> TPgProvider::Open(const QString &sql, const TProviderParams &params)
{
    TPgSession &s = Session();
    QString text = sql.isEmpty() ? FStatement : sql;
    if (text.trimmed().isEmpty())
        throw ERemoteError(QStringLiteral("沒有要執行的查詢指令"));
    const TPgTable *table = FName.isEmpty() ? nullptr : Table();   // before the statement holds the connection

    // Named parameters become numbered ones; their values travel apart from the text.
    std::vector<TPgParam> values;
    if (!params.isEmpty()) {
        QString out;
        QStringList order;
        qsizetype pos = 0;
        for (const TSQLParamRef &ref : ScanSQLParams(text)) {
            qsizetype idx = order.indexOf(ref.Name, 0);
            if (idx < 0) {
                const TProviderParam *found = nullptr;
                for (const TProviderParam &p : params)
                    if (p.Name.compare(ref.Name, Qt::CaseInsensitive) == 0) {
                        found = &p;
                        break;
                    }
                if (!found)
                    throw ERemoteError(QStringLiteral("參數「%1」沒有值").arg(ref.Name));
                order << ref.Name;
                values.push_back(PgParam(found->Value));
                idx = order.size() - 1;
            }
            out += QStringView(text).mid(pos, ref.Start - pos);
            out += QLatin1Char('$') + QString::number(idx + 1);
            pos = ref.Start + ref.Length;
        }
        out += QStringView(text).mid(pos);
        text = out;
    }

    s.Settle();
    s.Begun();
    const bool inTrans = s.GetInTrans();
    PGconn *c = s.Conn();
    const int n = int(values.size());
    std::vector<const char *> vals(static_cast<size_t>(n));
    std::vector<int> lens(static_cast<size_t>(n)), fmts(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        vals[size_t(k)] = values[size_t(k)].Null ? nullptr : values[size_t(k)].Data.constData();
        lens[size_t(k)] = int(values[size_t(k)].Data.size());
        fmts[size_t(k)] = values[size_t(k)].Binary ? 1 : 0;
    }
    if (!PQsendQueryParams(c, text.toUtf8().constData(), n, nullptr, vals.data(), lens.data(), fmts.data(), 0))
        throw ERemoteError(s.ErrorText(nullptr));
    // Records arrive one by one as the server sends them: the first packet never waits for the whole result.
    PQsetSingleRowMode(c);
    TPgResult first(PQgetResult(c));
    const ExecStatusType st = first ? PQresultStatus(first.get()) : PGRES_FATAL_ERROR;
    if (st != PGRES_SINGLE_TUPLE && st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
        const QString error = s.ErrorText(first.get());
        first.reset();
        while (PGresult *r = PQgetResult(c))
            PQclear(r);
        throw ERemoteError(error);
    }
    QList<TProviderField> fields;
    std::vector<TPgKind> kinds;
    const int cols = PQnfields(first.get());
    for (int i = 0; i < cols; ++i) {
        TProviderField f;
        f.Name = QString::fromUtf8(PQfname(first.get(), i));
        const Oid type = PQftype(first.get(), i);
        const TPgType t = PgTypeOf(type);
        f.DataType = t.FieldType;
        if ((type == 1042 || type == 1043) && PQfmod(first.get(), i) >= 4)
            f.Size = PQfmod(first.get(), i) - 4;
        if (table && PQftable(first.get(), i) == table->Relation) {
            const int att = PQftablecol(first.get(), i);
            for (const TPgColumn &col : table->Columns)
                if (col.AttNum == att) {
                    f.InKey = col.InKey;
                    f.Required = col.NotNull;
                    f.ReadOnly = col.Generated;
                }
        }
        fields.append(f);
        kinds.push_back(t.Kind);
    }
    auto cursor = std::make_unique<TPgCursor>(&s, std::move(fields), std::move(kinds));
    if (st == PGRES_SINGLE_TUPLE) {
        s.Streaming(cursor.get(), inTrans);
        cursor->Start(first.get(), true);
    } else {
        first.reset();
        while (PGresult *r = PQgetResult(c))
            PQclear(r);
        cursor->Start(nullptr, false);
    }
    return cursor;
}

QStringList TPgProvider::Mapping(const QList<TProviderField> &fields)
{
    // The catalog read at the last save serves while it knows every field; a field it does not know (a column
    // added since) reads it again, and so does a statement the server refuses for a column or type it does not
    // have (a column dropped or changed since).
    QStringList names;
    names.reserve(fields.size());
    for (const TProviderField &f : fields)
        names << f.Name;
    const bool sameFields = FTableRead && FTable && FMappedGeneration == FTableGeneration && names == FMappedNames;
    if (FTableRead && FTable && !sameFields) {
        for (const TProviderField &f : fields) {
            const bool known = std::any_of(FTable->Columns.cbegin(), FTable->Columns.cend(),
                                           [&](const TPgColumn &c) { return c.Name.compare(f.Name, Qt::CaseInsensitive) == 0; });
            if (!known) {
                FTableRead = false;
                break;
            }
        }
    } else if (!sameFields) {
        FTableRead = false;
    }
    return names;
}

void TPgProvider::Build(const QList<TProviderField> &fields, const QList<TRecordUpdate> &delta, const QStringList &names,
                        std::vector<std::optional<TPgStatement>> &stmts, bool &fresh)
{
    const qsizetype nf = fields.size();
    if (!FTableRead) {
        FTable.reset();
        fresh = true;
    }
    const TPgTable *t = Table();
    if (!t)
        ThrowNoSuchTable(FName);
    if (!t->HasKey())
        ThrowNoPrimaryKey(FName);

    // The table column of each field (-1: not in the table, e.g. computed by the statement); the fields of
    // the last save against the same reading of the table map as they did.
    std::vector<int> colOf(size_t(fields.size()), -1);
    if (FMappedGeneration == FTableGeneration && names == FMappedNames) {
        colOf = FMappedColumns;
    } else {
        for (qsizetype f = 0; f < fields.size(); ++f) {
            int exact = -1, folded = -1, foldedCount = 0;
            for (qsizetype k = 0; k < t->Columns.size(); ++k) {
                if (t->Columns[k].Name == fields[f].Name)
                    exact = int(k);
                else if (t->Columns[k].Name.compare(fields[f].Name, Qt::CaseInsensitive) == 0)
                    folded = int(k), ++foldedCount;
            }
            colOf[size_t(f)] = exact >= 0 ? exact : foldedCount == 1 ? folded : -1;
        }
        FMappedNames = names;
        FMappedColumns = colOf;
        FMappedGeneration = FTableGeneration;
        FInserts.clear();
    }
    for (const TPgColumn &c : t->Columns)
        if (c.InKey && std::find_if(colOf.begin(), colOf.end(), [&](int k) { return k >= 0 && &t->Columns[k] == &c; }) == colOf.end())
            ThrowKeyColumnMissing(FName, c.Name);

    stmts.clear();
    stmts.resize(size_t(delta.size()));
    for (qsizetype i = 0; i < delta.size(); ++i) {
        const TRecordUpdate &u = delta[i];
        const bool needOld = u.Kind != ukInsert, needNew = u.Kind != ukDelete;
        if ((needOld && u.Original.size() != nf) || (needNew && u.Current.size() != nf))
            throw ERemoteError(QStringLiteral("異動記錄 %1 的欄位數與資料不符").arg(i + 1));
        TParamList params;
        QString sql;
        auto where = [&] {
            QStringList conds;
            for (qsizetype f = 0; f < nf; ++f) {
                const int k = colOf[size_t(f)];
                if (k < 0)
                    continue;
                const TPgColumn &c = t->Columns[k];
                const QString cond = c.InKey ? quoteIdent(c.Name) + QStringLiteral(" = ") + params.Add(u.Original[f], c.TypeName)
                                             : matchCondition(c, u.Original[f], params);
                if (!cond.isEmpty())
                    conds << cond;
            }
            return conds.join(QStringLiteral(" AND "));
        };
        TStatement st;
        if (u.Kind == ukInsert) {
            // The text depends only on which columns get a value: made once for each such set.
            QByteArray key;
            for (qsizetype f = 0; f < nf; ++f) {
                const int k = colOf[size_t(f)];
                const QVariant &v = u.Current[f];
                if (k < 0 || t->Columns[k].Generated || fields[f].ReadOnly || !v.isValid() || v.isNull())
                    continue;
                key.append(reinterpret_cast<const char *>(&k), sizeof k);
                params.Push(v);
            }
            auto made = FInserts.constFind(key);
            if (made == FInserts.cend()) {
                TInsertText text;
                QStringList cols, vals;
                for (qsizetype at = 0; at + qsizetype(sizeof(int)) <= key.size(); at += sizeof(int)) {
                    int k;
                    std::memcpy(&k, key.constData() + at, sizeof k);
                    cols << quoteIdent(t->Columns[k].Name);
                    vals << QStringLiteral("$%1::%2").arg(vals.size() + 1).arg(t->Columns[k].TypeName);
                    text.Types << t->Columns[k].TypeName;
                }
                if (!cols.isEmpty())
                    text.Head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(t->Quoted, cols.join(QLatin1Char(',')));
                text.Sql = (cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(t->Quoted)
                                           : text.Head + QLatin1Char('(') + vals.join(QLatin1Char(',')) + QLatin1Char(')'))
                               .toUtf8();
                made = FInserts.insert(key, text);
            }
            st.InsertHead = made->Head;
            st.InsertTypes = made->Types;
            st.Sql = made->Sql;
        } else if (u.Kind == ukModify) {
            QStringList sets;
            for (qsizetype f = 0; f < nf; ++f) {
                const int k = colOf[size_t(f)];
                if (k < 0 || t->Columns[k].Generated || fields[f].ReadOnly || sameValue(u.Current[f], u.Original[f]))
                    continue;
                sets << quoteIdent(t->Columns[k].Name) + QStringLiteral(" = ") + params.Add(u.Current[f], t->Columns[k].TypeName);
            }
            if (sets.isEmpty())
                continue;   // nothing changed that the table holds
            sql = QStringLiteral("UPDATE %1 SET %2").arg(t->Quoted, sets.join(QLatin1Char(',')));
            sql += QStringLiteral(" WHERE ") + where();
            st.Updating = st.CheckRows = true;
        } else {
            sql = QStringLiteral("DELETE FROM %1 WHERE ").arg(t->Quoted) + where();
            st.CheckRows = true;
        }
        if (u.Kind != ukInsert)
            st.Sql = sql.toUtf8();
        st.Params = params.Take();
        stmts[size_t(i)] = std::move(st);
    }
}

int TPgProvider::ApplyUpdates(const QList<TProviderField> &fields, const QList<TRecordUpdate> &delta, int maxErrors,
                              QList<TReconcileError> &errors)
{
    TPgSession &s = Session();
    if (delta.isEmpty())
        return 0;
    s.Settle();
    CheckTableNamed(FName);
    const QStringList names = Mapping(fields);
    bool fresh = false;
    std::vector<std::optional<TStatement>> stmts;
    const auto build = [&] { Build(fields, delta, names, stmts, fresh); };
    build();
    bool checkRows = false;
    for (const std::optional<TStatement> &st : stmts)
        checkRows = checkRows || (st && st->CheckRows);
    // The savepoint is released in the pipeline unless a record no row matched could still undo the whole log.
    const bool releaseInPipeline = !checkRows || maxErrors < 0;
    static const int kStaleCodes[] = {PgErrorCode("42703", false), PgErrorCode("42P01", false), PgErrorCode("42804", false),
                                      PgErrorCode("42846", false)};

    // The transaction's BEGIN (the caller's still pending, or our own) and the savepoint travel in the pipeline.
    const bool own = !s.GetInTrans();
    const bool begin = own || s.TakePendingBegin();
    bool released = false;
    try {
        std::set<int> excluded;
        std::map<int, TReconcileError> failed;
        QList<TReconcileError> refused;
        bool stopped = false, first = true;
        // A statement the server refuses aborts the rest of its pipeline: undo the run, leave that record out
        // and send the others again, until a run goes through or the error limit is passed.
        // A log of inserts alone goes first with its runs of inserts joined; when the server refuses one of
        // those, the records go again one statement each, so that exactly the refused ones are named.
        std::vector<std::optional<TStatement>> joined;
        if (!checkRows) {
            joined = joinInserts(stmts);
            if (joined.size() == size_t(std::count_if(stmts.begin(), stmts.end(), [](const auto &st) { return bool(st); })))
                joined.clear();
        }
        for (;;) {
            refused.clear();
            TReconcileError failure;
            QList<const char *> head, tail;
            if (first && begin)
                head << "BEGIN";
            if (first)
                head << "SAVEPOINT kdx_apply";
            if (releaseInPipeline)
                tail << "RELEASE SAVEPOINT kdx_apply";
            first = false;
            const bool asJoined = !joined.empty();
            const int at = asJoined ? runPipeline(s, joined, {}, refused, failure, head, tail)
                                    : runPipeline(s, stmts, excluded, refused, failure, head, tail);
            if (at < 0) {
                released = releaseInPipeline;
                break;
            }
            s.Exec("ROLLBACK TO SAVEPOINT kdx_apply");
            joined.clear();
            if (!fresh && std::find(std::begin(kStaleCodes), std::end(kStaleCodes), failure.ErrorCode) != std::end(kStaleCodes)) {
                FTableRead = false;   // the table changed since it was read: read it and build the statements again
                build();
                excluded.clear();
                failed.clear();
                continue;
            }
            if (asJoined)
                continue;
            excluded.insert(at);
            failed[at] = failure;
            if (maxErrors >= 0 && int(failed.size()) > maxErrors) {
                stopped = true;
                break;
            }
        }
        QList<TReconcileError> all;
        for (const auto &[index, e] : failed)
            all.append(e);
        if (!stopped)
            all += refused;
        std::sort(all.begin(), all.end(), [](const TReconcileError &a, const TReconcileError &b) { return a.Index < b.Index; });
        if (maxErrors >= 0 && all.size() > maxErrors) {
            stopped = true;
            all = all.mid(0, maxErrors + 1);
        }
        if (stopped) {
            s.Exec("ROLLBACK TO SAVEPOINT kdx_apply");
            s.Exec("RELEASE SAVEPOINT kdx_apply");
            if (own)
                s.Exec("ROLLBACK");
        } else {
            if (!released)
                s.Exec("RELEASE SAVEPOINT kdx_apply");
            if (own)
                s.CommitTrans();
        }
        errors += all;
        return int(all.size());
    } catch (...) {
        try {
            if (own)
                s.Exec("ROLLBACK");
            else if (!released)
                s.Exec("ROLLBACK TO SAVEPOINT kdx_apply; RELEASE SAVEPOINT kdx_apply");
        } catch (...) {
        }
        throw;
    }
}

void TPgProvider::Statements(const QList<TProviderField> &fields, const QList<TRecordUpdate> &delta,
                             std::vector<std::optional<TPgStatement>> &stmts)
{
    Session().Settle();
    CheckTableNamed(FName);
    bool fresh = false;
    Build(fields, delta, Mapping(fields), stmts, fresh);
}

namespace {

// The outcome of one save sent among several: Failed the index of its statement the server refused (Failure its
// code and message), or Error a failure of its own (its commit at the sync, a statement prepared for it alone).
struct TSaveRun
{
    int Failed = -1;
    TReconcileError Failure;
    QString Error;
    bool Synced = false;   // its outcome is known
};

// Sends the saves in one pipeline, each save's statements up to a sync of its own: each is one implicit
// transaction of the server, committed at its sync and undone whole by any error in it, the saves after it going
// on. Texts not yet kept prepared go first, in a part of their own: false when they cannot be (nothing of the
// saves ran). Raises ERemoteError when the connection fails; runs then tell what was learnt before.
bool runSaves(TPgSession &s, const std::vector<std::vector<TPgStatement>> &saves, std::vector<TSaveRun> &runs)
{
    runs.assign(saves.size(), TSaveRun{});
    QString prepareError;
    TPipeline pipe(
        s,
        [&](PGresult *r, TPipeline::TPending &p) {
            if (!failed(r))
                return;
            if (p.Part < 0) {
                if (prepareError.isEmpty())
                    prepareError = s.ErrorText(r);
                return;
            }
            TSaveRun &run = runs[size_t(p.Part)];
            if (run.Failed >= 0 || !run.Error.isEmpty())
                return;
            if (p.Kind == TPipeline::pkExec) {
                run.Failed = p.Index;
                run.Failure = {p.Index, PgErrorCode(PQresultErrorField(r, PG_DIAG_SQLSTATE), false), s.ErrorText(r)};
            } else {
                run.Error = s.ErrorText(r);   // its commit at the sync, or its own prepare
            }
        },
        [&](const TPipeline::TPending &p) {
            if (p.Part >= 0)
                runs[size_t(p.Part)].Synced = true;
        });

    // The texts the saves share are prepared once and kept by the session; a prepare failing in a save's own
    // part would leave the saves after it without their statement.
    QHash<QByteArray, QByteArray> names;
    bool preparing = false;
    for (const std::vector<TPgStatement> &save : saves)
        for (const TPgStatement &st : save) {
            if (names.contains(st.Sql))
                continue;
            QByteArray name = s.PreparedName(st.Sql);
            if (name.isEmpty()) {
                name = s.NewPreparedName();
                if (name.isEmpty())
                    continue;   // prepared unnamed in each save
                pipe.Prepare(name, st, -1, -1);
                preparing = true;
            }
            names.insert(st.Sql, name);
        }
    if (preparing) {
        pipe.Sync();
        pipe.Pump(true);
        if (!prepareError.isEmpty()) {
            pipe.Finish();
            return false;
        }
    }
    for (size_t k = 0; k < saves.size(); ++k) {
        for (size_t i = 0; i < saves[k].size(); ++i) {
            const TPgStatement &st = saves[k][i];
            const QByteArray name = names.value(st.Sql);
            if (name.isEmpty())
                pipe.Prepare({}, st, int(k), int(i));
            pipe.Exec(name, st, int(k), int(i));
        }
        // The save goes out with its sync while the next is made; outcomes are read as they come.
        pipe.Sync(int(k));
        pipe.Pump(false);
    }
    pipe.Finish();
    return true;
}

} // namespace

QList<TSaveResult> TPgSession::ApplyTransactions(const QList<QList<TTableChanges>> &Saves)
{
    Settle();
    CheckNotInTrans();
    QList<TSaveResult> results(Saves.size());
    const auto alone = [&](qsizetype k) {
        results[k] = OutcomeOf([&] { return TServerSession::ApplyTransaction(Saves[k]); });
    };
    // The saves gathered to go together, by their place; false when the connection was lost.
    std::vector<std::vector<TPgStatement>> batch;
    std::vector<qsizetype> at;
    const auto send = [&]() -> bool {
        if (batch.empty())
            return true;
        std::vector<TSaveRun> runs;
        bool each = false;
        try {
            // Texts that cannot be prepared: a table changed since it was read; each save then on its own.
            each = !runSaves(*this, batch, runs);
        } catch (const ERemoteError &e) {
            // What the server answered before the failure stands; whether the rest arrived is not known.
            const QString lost = e.Message().isEmpty() ? ConnectionLostText() : e.Message();
            for (size_t b = 0; b < batch.size(); ++b) {
                const TSaveRun *run = b < runs.size() ? &runs[b] : nullptr;
                TSaveResult &r = results[at[b]];
                if (run && run->Synced) {
                    if (run->Failed >= 0 || !run->Error.isEmpty()) {
                        r.Kind = srFailed;
                        r.Message = run->Failed >= 0 ? run->Failure.Message : run->Error;
                    }
                } else {
                    r.Kind = srUnknown;
                    r.Message = lost;
                }
            }
            batch.clear();
            at.clear();
            return PQstatus(FConn) == CONNECTION_OK;
        }
        for (size_t b = 0; b < batch.size(); ++b) {
            if (each || runs[b].Failed >= 0) {
                alone(at[b]);   // applied again table by table, which names the records refused
            } else if (!runs[b].Error.isEmpty()) {
                results[at[b]].Kind = srFailed;
                results[at[b]].Message = runs[b].Error;
            }
        }
        batch.clear();
        at.clear();
        return true;
    };
    for (qsizetype k = 0; k < Saves.size(); ++k) {
        std::vector<TPgStatement> save;
        bool checkRows = false;
        try {
            for (const TTableChanges &c : Saves[k]) {
                if (c.Delta.isEmpty())
                    continue;
                std::vector<std::optional<TPgStatement>> stmts;
                static_cast<TPgProvider *>(GetProvider(c.ProviderName))->Statements(c.Fields, c.Delta, stmts);
                for (const std::optional<TPgStatement> &st : stmts)
                    checkRows = checkRows || (st && st->CheckRows);
                for (std::optional<TPgStatement> &st : joinInserts(stmts))
                    if (st)
                        save.push_back(std::move(*st));
            }
        } catch (const ERemoteError &e) {
            results[k].Kind = srFailed;
            results[k].Message = e.Message();
            continue;
        }
        if (save.empty())
            continue;
        if (!checkRows) {
            batch.push_back(std::move(save));
            at.push_back(k);
            continue;
        }
        // A record that no row matched undoes its whole save, which a transaction committed at its sync could
        // not: such a save goes on its own, after the ones before it.
        if (!send()) {
            for (qsizetype j = k; j < Saves.size(); ++j) {
                results[j].Kind = srFailed;
                results[j].Message = ConnectionLostText();
            }
            return results;
        }
        alone(k);
    }
    send();
    return results;
}

QList<TTableRefusal> TPgSession::ApplyTransaction(const QList<TTableChanges> &Changes)
{
    const TSaveResult r = ApplyTransactions({Changes}).constFirst();
    if (r.Kind == srFailed || r.Kind == srUnknown)
        throw ERemoteError(r.Message);
    return r.Refused;
}
