/*
 * Serves records from an embedded SQLite file through the same session, provider and cursor
 * interfaces as a database server. The session owns the connection and its providers; a provider
 * compiles a query into a cursor, and the cursor steps one row ahead and decodes values by the
 * declared column type. Saves go back through the provider, which builds one statement per changed
 * record and runs them under a savepoint. Before a transaction starts or a save writes, the
 * session has its open cursors buffer their remaining rows. Cursors and providers are detached
 * before the connection closes, so they may outlive the session object.
 */
#include "sqlitesession.h"

#include <remote/sqlparams.h>

#include <data/rowpack.h>

#include <QDateTime>
#include <QSysInfo>

#include <sqlite3.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>

namespace {

// Doubles the quotes inside the name, so a"b becomes "a""b" and cannot end the identifier early.
// The parameter is a copy because replace works in place.
QString quoteIdent(QString name) { return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); }

struct TStmtFree
{
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using TStmt = std::unique_ptr<sqlite3_stmt, TStmtFree>;

// How a column's stored value is handed out, from its declared type (SQLite's affinity rules, plus the names
// that mean dates and times).
enum class TLiteKind { Any, Int, Float, Text, Blob, Bool, Date, Time, DateTime };

// Kind steers how stored values are read; FieldType and Size are what the field description tells
// the client.
struct TLiteType
{
    TLiteKind Kind;
    TFieldType FieldType;
    int Size;
};

// The order of the tests matters: DATETIME also begins with DATE and TIMESTAMP with TIME, so the
// longer names are tried first. INT is tested before the text names, as SQLite's affinity rules
// do.
TLiteType typeOfDecl(const char *decl)
{
    // An expression column has no declared type. ftUnknown marks it, and the cursor's Start
    // settles the type from the first row.
    if (!decl)
        return {TLiteKind::Any, ftUnknown, 0};
    const QByteArray d = QByteArray(decl).toUpper();
    int size = 0;
    // VARCHAR(20) gives 20, and of a pair such as (10,2) the first number is taken. Only text
    // types hand the size on.
    if (const qsizetype open = d.indexOf('('); open >= 0)
        size = d.mid(open + 1, d.indexOf(')') - open - 1).split(',').value(0).trimmed().toInt();
    if (d.startsWith("BOOL"))
        return {TLiteKind::Bool, ftBoolean, 0};
    if (d.startsWith("DATETIME") || d.startsWith("TIMESTAMP"))
        return {TLiteKind::DateTime, ftDateTime, 0};
    if (d.startsWith("DATE"))
        return {TLiteKind::Date, ftDate, 0};
    if (d.startsWith("TIME"))
        return {TLiteKind::Time, ftTime, 0};
    if (d.contains("INT"))
        return {TLiteKind::Int, d.startsWith("SMALLINT") ? ftSmallint : d.contains("BIGINT") || d.contains("INT8") ? ftLargeint : ftInteger, 0};
    if (d.contains("CHAR") || d.contains("CLOB") || d.contains("TEXT"))
        return {TLiteKind::Text, ftString, size};
    if (d.contains("BLOB") || d.isEmpty())
        return {TLiteKind::Blob, ftBlob, 0};
    if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB"))
        return {TLiteKind::Float, ftFloat, 0};
    if (d.contains("DEC") || d.contains("NUMERIC") || d.contains("MONEY"))
        return {TLiteKind::Float, d.contains("MONEY") ? ftCurrency : ftBCD, 0};
    return {TLiteKind::Any, ftString, 0};
}

// Makes a value over a null one (whose end needs no destructor): cheaper than assigning.
template <typename T>
void put(QVariant &out, T &&value)
{
    // No destructor runs for what the target held, so a target that already owned a string or a
    // byte array would leak it.
    std::construct_at(&out, std::forward<T>(value));
}

// Makes the values of a record kept as values, each over a null one.
struct TValueSink
{
    QVariant &Out;
    void Null() {}
    void Int(qint64 v) { put(Out, v); }
    void Float(double v) { put(Out, v); }
    void Bool(bool v) { put(Out, v); }
    void Date(const QDate &d) { put(Out, d); }
    void Time(const QTime &t) { put(Out, t); }
    void DateTime(const QDateTime &t) { put(Out, t); }
    void Text(const char *utf8, qsizetype bytes) { put(Out, QString::fromUtf8(utf8, bytes)); }
    void Bytes(const char *data, qsizetype bytes) { put(Out, QByteArray(data, bytes)); }
};

// How a stored value reads as a field's value, read through sqlite3_value (a single column call per value):
// reading is most of what a large result costs here. One set of rules for both ways a record is kept: as
// values, and in the client's compact form (TRowPacker), where text and blobs stay the bytes SQLite holds so a
// record never read costs no allocation and no decoding. The compact form holds no date and time together: a
// cursor with such a column keeps its records as values.
template <typename Sink>
void decodeValue(Sink &out, sqlite3_stmt *s, int c, TLiteKind kind)
{
    sqlite3_value *v = sqlite3_column_value(s, c);
    const int type = sqlite3_value_type(v);
    // Null is settled before the kind is looked at, so the cases below deal with real values only.
    if (type == SQLITE_NULL)
        return out.Null();
    // SQLite lets a column hold values of other types than declared. Where the stored type does
    // not fit the kind, the case breaks out and the second switch hands the value out as it is
    // stored: the text abc in an INT column arrives as text.
    switch (kind) {
    case TLiteKind::Int:
        if (type == SQLITE_INTEGER)
            return out.Int(qint64(sqlite3_value_int64(v)));
        break;
    case TLiteKind::Float:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            return out.Float(sqlite3_value_double(v));
        break;
    case TLiteKind::Bool:
        if (type == SQLITE_INTEGER)
            return out.Bool(sqlite3_value_int64(v) != 0);
        break;
    case TLiteKind::Date:
    case TLiteKind::Time:
    case TLiteKind::DateTime:
        if (type == SQLITE_TEXT) {
            const char *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
            const int bytes = sqlite3_value_bytes(v);
            // Stored in the program's text forms (2026/02/28); ISO text (2026-02-28) reads too.
            const QString t = QString::fromUtf8(text, bytes).replace(QLatin1Char('/'), QLatin1Char('-'));
            if (kind == TLiteKind::Date) {
                // Only the first ten characters count, so 2026/02/28 13:05:09 in a DATE column
                // reads as 28 February 2026.
                const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
                if (d.isValid())
                    return out.Date(d);
            } else if (kind == TLiteKind::Time) {
                const QTime tm = QTime::fromString(t, Qt::ISODateWithMs);
                if (tm.isValid())
                    return out.Time(tm);
            } else if constexpr (requires { out.DateTime(QDateTime()); }) {
                // The ISO parser wants a T between date and time: 2026/02/28 13:05:09 has become
                // 2026-02-28 13:05:09 above and is parsed as 2026-02-28T13:05:09. The branch is
                // compiled only for a sink that has a DateTime method.
                const QDateTime dt = QDateTime::fromString(QString(t).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
                if (dt.isValid())
                    return out.DateTime(dt);
            }
            // Text that does not parse as a date or time is handed out with its original bytes,
            // slashes included, instead of being lost as null.
            return out.Text(text, bytes);
        }
        break;
    case TLiteKind::Blob:
    case TLiteKind::Text:
    case TLiteKind::Any: break;
    }
    switch (type) {
    case SQLITE_INTEGER: out.Int(qint64(sqlite3_value_int64(v))); break;
    case SQLITE_FLOAT: out.Float(sqlite3_value_double(v)); break;
    // The pointer first, then its size, as SQLite asks.
    case SQLITE_BLOB: {
        const char *data = static_cast<const char *>(sqlite3_value_blob(v));
        out.Bytes(data, sqlite3_value_bytes(v));
        break;
    }
    default: {
        const char *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
        out.Text(text, sqlite3_value_bytes(v));
        break;
    }
    }
}

// The target must be a null value, because the sink constructs over it; TakeRow and FetchInto pass
// freshly made ones.
void readValue(QVariant &out, sqlite3_stmt *s, int c, TLiteKind kind)
{
    TValueSink sink{out};
    decodeValue(sink, s, c, kind);
}

void packValue(TRowPacker &out, sqlite3_stmt *s, int c, TLiteKind kind) { decodeValue(out, s, c, kind); }

QString storedDate(const QDate &d) { return d.toString(QStringLiteral("yyyy/MM/dd")); }
// Milliseconds only when there are any, so a whole second reads as the time's text form.
QString storedTime(const QTime &t)
{
    return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

// Parameter numbers start at 1. SQLITE_TRANSIENT makes SQLite copy the bytes during the call,
// which is needed because the converted text and byte arrays here are temporaries that are gone on
// return.
int bindValue(sqlite3_stmt *s, int i, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(s, i);
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long: return sqlite3_bind_int64(s, i, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return sqlite3_bind_double(s, i, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob64(s, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
    }
    // Dates and times in the program's text forms: compared as text they order as the values do, and the
    // literals query-by-form writes ('2026/02/28', '13:05:09') compare with them as with a server's columns.
    case QMetaType::QDate: return sqlite3_bind_text(s, i, storedDate(v.toDate()).toUtf8().constData(), -1, SQLITE_TRANSIENT);
    case QMetaType::QTime: return sqlite3_bind_text(s, i, storedTime(v.toTime()).toUtf8().constData(), -1, SQLITE_TRANSIENT);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        const QString t = storedDate(dt.date()) + QLatin1Char(' ') + storedTime(dt.time());
        return sqlite3_bind_text(s, i, t.toUtf8().constData(), -1, SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray u = v.toString().toUtf8();
        // The length is passed explicitly, so text with a zero character inside is bound whole.
        return sqlite3_bind_text64(s, i, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

// Null and invalid count as the same value, while null and an empty text differ. ApplyUpdates uses
// this to leave unchanged columns out of an UPDATE.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool na = !a.isValid() || a.isNull(), nb = !b.isValid() || b.isNull();
    if (na || nb)
        return na == nb;
    return a == b;
}

} // namespace

// ---- Cursor -----------------------------------------------------------------------------------------------

class TSqliteCursor : public IProviderCursor
{
public:
    // Registers with the session so that Settle and the session's destructor can reach this
    // cursor; the destructor takes it out again unless the session has gone first.
    TSqliteCursor(TSqliteSession *s, TStmt stmt) : FSession(s), FStmt(std::move(stmt)) { s->CursorMade(this); }
    ~TSqliteCursor() override
    {
        if (FSession)
            FSession->CursorGone(this);
    }
    const QList<TProviderField> &Fields() const override { return FFields; }

    // Reads the first row (so expression columns take the type of their first value) and describes the columns.
    void Start(const std::function<void(TProviderField &, const char *table, const char *column)> &describe)
    {
        const int n = sqlite3_column_count(FStmt.get());
        // The step comes before the description because the type of an expression column can only
        // be read while the statement stands on a row.
        Step();
        for (int c = 0; c < n; ++c) {
            TProviderField f;
            f.Name = QString::fromUtf8(sqlite3_column_name(FStmt.get(), c));
            TLiteType t = typeOfDecl(sqlite3_column_decltype(FStmt.get(), c));
            if (t.FieldType == ftUnknown) {
                // Without a row there is no value to ask, so the column counts as text; a null
                // first value ends up as ftString too. A later row holding another type is still
                // handed out by its stored type.
                const int type = FHasRow ? sqlite3_column_type(FStmt.get(), c) : SQLITE_TEXT;
                t = type == SQLITE_INTEGER ? TLiteType{TLiteKind::Int, ftLargeint, 0}
                    : type == SQLITE_FLOAT ? TLiteType{TLiteKind::Float, ftFloat, 0}
                    : type == SQLITE_BLOB  ? TLiteType{TLiteKind::Blob, ftBlob, 0}
                                           : TLiteType{TLiteKind::Any, ftString, 0};
            }
            f.DataType = t.FieldType;
            f.Size = t.Size;
            // Table and origin column are null for an expression. An aliased column still reports
            // the name it has in its table, so the callback can match it.
            describe(f, sqlite3_column_table_name(FStmt.get(), c), sqlite3_column_origin_name(FStmt.get(), c));
            FFields.append(f);
            FKinds.push_back(t.Kind);
            // One date-and-time column is enough to switch the whole cursor to records kept as
            // values.
            FCompact = FCompact && t.Kind != TLiteKind::DateTime;
        }
    }

    // The statement's current row is the record ahead: rows go straight from it into the packet.
    bool Fetch(int count, QList<TProviderRow> &rows) override
    {
        int got = 0;
        // Buffered rows come first. Drain reads to the end, so once it has filled the buffer, the
        // statement has no row left and the second loop does not run.
        for (; got < count && !FBuffer.empty(); ++got) {
            rows.append(std::move(FBuffer.front()));
            FBuffer.pop_front();
        }
        for (; got < count && FHasRow; ++got) {
            TakeRow(rows.emplaceBack());
            Step();
        }
        // Because the statement is one row ahead, the answer is exact: with three rows, a Fetch of
        // 3 returns false at once, with no empty fetch needed to find the end.
        return !FBuffer.empty() || FHasRow;
    }

    // The same, each record's values made straight in the client's storage.
    bool FetchInto(int count, IRowSink &sink) override
    {
        int got = 0;
        for (; got < count && !FBuffer.empty(); ++got) {
            sink.Take(std::move(FBuffer.front()));
            FBuffer.pop_front();
        }
        const int n = int(FKinds.size());
        const TLiteKind *kinds = FKinds.data();
        // Packing needs both a sink that offers a packer and columns that all fit the compact
        // form; otherwise the loop further down makes values.
        if (TRowPacker *packer = FCompact ? sink.Packer() : nullptr) {
            for (; got < count && FHasRow; ++got) {
                packer->Begin(n);
                sqlite3_stmt *st = FStmt.get();
                for (int c = 0; c < n; ++c)
                    packValue(*packer, st, c, kinds[c]);
                // The record is taken before the next step because the text and blob pointers
                // SQLite gave out are valid only while the statement stays on this row.
                sink.TakePacked(*packer);
                Step();
            }
            return !FBuffer.empty() || FHasRow;
        }
        for (; got < count && FHasRow; ++got) {
            // The sink has to provide n null values here, since readValue constructs over them
            // without destroying anything.
            QVariant *values = sink.Row(n);
            sqlite3_stmt *st = FStmt.get();
            for (int c = 0; c < n; ++c)
                readValue(values[c], st, c, kinds[c]);
            Step();
        }
        return !FBuffer.empty() || FHasRow;
    }

    // Reads the remaining rows into the buffer as values. The last step resets the statement, so
    // afterwards the cursor holds no snapshot, while Fetch and FetchInto go on from the buffer.
    void Drain()
    {
        while (FHasRow) {
            FBuffer.emplace_back();
            TakeRow(FBuffer.back());
            Step();
        }
    }
    // Finalizes the statement while the connection is still there. Rows already buffered and the
    // field list stay usable; rows not yet read are given up.
    void Detach()
    {
        FSession = nullptr;
        FStmt.reset();
        FHasRow = false;
    }

private:
    void Step()
    {
        FHasRow = false;
        // Stepping a finished statement again would run the query from its start and deliver the
        // rows twice, so FDone blocks it.
        if (!FStmt || FDone)
            return;
        const int rc = sqlite3_step(FStmt.get());
        if (rc == SQLITE_ROW) {
            FHasRow = true;
            return;
        }
        // Reset, not finalized: the columns stay described, the statement holds no read lock any more.
        FDone = true;
        // The message is fetched before the reset, because a later call on the connection may
        // replace it.
        const QString error = rc == SQLITE_DONE ? QString() : FSession->ErrorText();
        sqlite3_reset(FStmt.get());
        if (!error.isEmpty())
            throw ERemoteError(error);
    }
    void TakeRow(TProviderRow &row)
    {
        const int n = int(FKinds.size());
        row.reserve(n);
        sqlite3_stmt *st = FStmt.get();
        // emplaceBack adds a null value, which is just the target readValue requires.
        for (int c = 0; c < n; ++c)
            readValue(row.emplaceBack(), st, c, FKinds[size_t(c)]);
    }

    // Null once the session has detached the cursor.
    TSqliteSession *FSession;
    TStmt FStmt;
    // The statement stands on a row that has not been handed out yet.
    bool FHasRow = false;
    // Set when the statement has reached its end or failed; it is not stepped again after that.
    bool FDone = false;
    bool FCompact = true;   // every column's values fit the client's compact form
    QList<TProviderField> FFields;
    // One entry per column, in the order of FFields.
    std::vector<TLiteKind> FKinds;
    // Rows read early by Drain, oldest in front.
    std::deque<TProviderRow> FBuffer;
};

// ---- Provider ---------------------------------------------------------------------------------------------

struct TLiteColumn
{
    QString Name;
    bool NotNull = false;
    // True for each column of the primary key, also when the key has several.
    bool InKey = false;
    // Computed by SQLite, so it is left out of INSERT and UPDATE and reported as read-only.
    bool Generated = false;
};

class TSqliteProvider : public IDataProvider
{
public:
    TSqliteProvider(TSqliteSession *s, QString name) : FSession(s), FName(std::move(name)) {}
    void Detach() { FSession = nullptr; }

    // Remembers the statement for a later Open that passes no text of its own. Data that is not a
    // statement request changes nothing, and the answer is an invalid value either way.
    QVariant DataRequest(const QVariant &data) override
    {
        QString sql;
        if (ParseStatementRequest(data, sql))
            FStatement = sql;
        return {};
    }

    // Compiles the text, or the remembered statement when it is empty, binds the parameters and
    // returns a cursor already standing on its first row. The caller owns the cursor, and the
    // cursor owns the statement.
    std::unique_ptr<IProviderCursor> Open(const QString &sql, const TProviderParams &params) override
    {
        TSqliteSession &s = Session();
        const QString text = sql.isEmpty() ? FStatement : sql;
        if (text.trimmed().isEmpty())
            throw ERemoteError(QStringLiteral("沒有要執行的查詢指令"));
        // Null when the provider has no name or the name is no table; the fields then get no key,
        // required or read-only marks from the catalog.
        const QList<TLiteColumn> *table = FName.isEmpty() ? nullptr : Table();
        const QByteArray utf8 = text.toUtf8();
        sqlite3_stmt *raw = nullptr;
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(s.Db(), utf8.constData(), int(utf8.size()), &raw, &tail) != SQLITE_OK)
            throw ERemoteError(s.ErrorText());
        TStmt stmt(raw);
        // Text made up only of comments compiles without error but yields no statement.
        if (!stmt)
            throw ERemoteError(QStringLiteral("沒有要執行的查詢指令"));
        // One statement per open, as on PostgreSQL: nothing after it is dropped unseen.
        for (const char *p = tail; p && *p; ++p)
            if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';')
                throw ERemoteError(QStringLiteral("一次只能執行一個查詢指令"));
        // SQLite takes ":name" itself; every name must have its value.
        const int count = sqlite3_bind_parameter_count(stmt.get());
        for (int i = 1; i <= count; ++i) {
            const char *pname = sqlite3_bind_parameter_name(stmt.get(), i);
            // The stored name includes its prefix character, which is skipped. A bare question
            // mark has no name, finds no value and is reported by its number.
            const QString name = pname ? QString::fromUtf8(pname + 1) : QString();
            const TProviderParam *found = nullptr;
            for (const TProviderParam &p : params)
                if (!name.isEmpty() && p.Name.compare(name, Qt::CaseInsensitive) == 0)
                    found = &p;
            if (!found)
                throw ERemoteError(QStringLiteral("參數「%1」沒有值").arg(name.isEmpty() ? QString::number(i) : name));
            if (bindValue(stmt.get(), i, found->Value) != SQLITE_OK)
                throw ERemoteError(s.ErrorText());
        }
        auto cursor = std::make_unique<TSqliteCursor>(&s, std::move(stmt));
        const QString mine = FName.section(QLatin1Char('.'), -1);
        cursor->Start([&](TProviderField &f, const char *tableName, const char *column) {
            // Only columns that come straight from the provider's own table get its marks; those
            // of joined tables and expressions keep the defaults.
            if (!table || !tableName || !column || QString::fromUtf8(tableName).compare(mine, Qt::CaseInsensitive) != 0)
                return;
            for (const TLiteColumn &c : *table)
                if (c.Name.compare(QString::fromUtf8(column), Qt::CaseInsensitive) == 0) {
                    f.InKey = c.InKey;
                    f.Required = c.NotNull;
                    f.ReadOnly = c.Generated;
                }
        });
        return cursor;
    }

    int ApplyUpdates(const QList<TProviderField> &fields, const QList<TRecordUpdate> &delta, int maxErrors,
                     QList<TReconcileError> &errors) override;

private:
    // Access to the connection goes through here, so a provider that outlives its session raises
    // an error instead of using a closed database.
    TSqliteSession &Session() const
    {
        if (!FSession)
            throw ERemoteError(QStringLiteral("與伺服器的連線已關閉"));
        return *FSession;
    }
    const QList<TLiteColumn> *Table();
    sqlite3_stmt *Prepared(const QString &sql);

    TSqliteSession *FSession;
    QString FName;
    QString FStatement;
    // Pointers returned by Table point into this list and end with the next ApplyUpdates, which
    // resets it.
    std::optional<QList<TLiteColumn>> FTable;
    bool FTableRead = false;
    // Compiled save statements by their text, emptied at the start of each save.
    std::map<QString, TStmt> FCache;
};

// Returns the columns of the provider's table, read once and kept until the next save, or null
// when the name is no table.
const QList<TLiteColumn> *TSqliteProvider::Table()
{
    if (FTableRead)
        return FTable ? &*FTable : nullptr;
    TSqliteSession &s = Session();
    sqlite3_stmt *raw = nullptr;
    // table_xinfo names hidden and generated columns too (hidden > 1).
    if (sqlite3_prepare_v2(s.Db(), "SELECT name, \"notnull\", pk, hidden FROM pragma_table_xinfo(?1)", -1, &raw, nullptr) != SQLITE_OK)
        throw ERemoteError(s.ErrorText());
    TStmt stmt(raw);
    const QByteArray name = FName.toUtf8();
    sqlite3_bind_text(stmt.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    QList<TLiteColumn> cols;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        TLiteColumn c;
        c.Name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 0)));
        c.NotNull = sqlite3_column_int(stmt.get(), 1) != 0;
        // pk is the column's place in the key, counted from 1, and 0 outside it: a key over two
        // columns gives 1 and 2, and both count.
        c.InKey = sqlite3_column_int(stmt.get(), 2) > 0;
        c.Generated = sqlite3_column_int(stmt.get(), 3) > 1;
        // A value of 1 marks a hidden column of a virtual table, which is left out; generated
        // columns have higher values and stay in the list.
        if (sqlite3_column_int(stmt.get(), 3) != 1)
            cols.append(c);
    }
    if (rc != SQLITE_DONE)
        throw ERemoteError(s.ErrorText());
    // A name that is no table is asked again next time: the table may be made meanwhile.
    if (cols.isEmpty())
        return nullptr;
    FTableRead = true;
    FTable = cols;
    return &*FTable;
}

// Records that change the same columns produce the same text and share one compiled statement. The
// map keeps ownership, so the pointer is good until FCache is cleared.
sqlite3_stmt *TSqliteProvider::Prepared(const QString &sql)
{
    auto it = FCache.find(sql);
    if (it == FCache.end()) {
        sqlite3_stmt *raw = nullptr;
        const QByteArray u = sql.toUtf8();
        if (sqlite3_prepare_v3(Session().Db(), u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK)
            throw ERemoteError(Session().ErrorText());
        it = FCache.emplace(sql, TStmt(raw)).first;
    }
    // A statement must be reset before it can be bound again, and clearing the bindings keeps an
    // earlier record's values out of this one.
    sqlite3_reset(it->second.get());
    sqlite3_clear_bindings(it->second.get());
    return it->second.get();
}

// Applies the records in order and returns how many were refused. A negative maxErrors means no
// limit. Up to the limit the good records are kept and the refused ones listed; beyond it the
// whole save is undone. With maxErrors 0 the first refusal undoes everything, with 2 the third
// does.
int TSqliteProvider::ApplyUpdates(const QList<TProviderField> &fields, const QList<TRecordUpdate> &delta, int maxErrors,
                                  QList<TReconcileError> &errors)
{
    TSqliteSession &s = Session();
    if (delta.isEmpty())
        return 0;
    // Open cursors buffer their remaining records before anything is written, so what they still
    // hand out dates from before this save.
    s.Settle();
    CheckTableNamed(FName);
    // The catalog is read afresh for every save: a column added since the last read is written too.
    FTableRead = false;
    FTable.reset();
    FCache.clear();
    const QList<TLiteColumn> *t = Table();
    if (!t)
        ThrowNoSuchTable(FName);
    if (std::none_of(t->begin(), t->end(), [](const TLiteColumn &c) { return c.InKey; }))
        ThrowNoPrimaryKey(FName);
    const qsizetype nf = fields.size();
    // Maps each field to its column in the table, or -1 when the table has no such column. Fields
    // Id, Total, Name over a table with Id, Name give 0, -1, 1.
    std::vector<int> colOf(size_t(nf), -1);
    for (qsizetype f = 0; f < nf; ++f)
        for (qsizetype k = 0; k < t->size(); ++k)
            if (t->at(k).Name.compare(fields[f].Name, Qt::CaseInsensitive) == 0)
                colOf[size_t(f)] = int(k);
    // With part of the key missing from the fields, a WHERE could match several records, so the
    // save is refused before it begins.
    for (qsizetype k = 0; k < t->size(); ++k)
        if (t->at(k).InKey && std::find(colOf.begin(), colOf.end(), int(k)) == colOf.end())
            ThrowKeyColumnMissing(FName, t->at(k).Name);
    const QString table = quoteIdent(FName);

    // True when no transaction is open. The save then begins and ends its own; inside a caller's
    // transaction it works under the savepoint alone and leaves the commit to the caller.
    const bool own = s.GetInTrans() == false;
    // Takes the write lock at once, so any wait for another program happens before the first
    // record. It stands outside the try block because a BEGIN that fails leaves nothing to roll
    // back.
    if (own)
        s.Exec("BEGIN IMMEDIATE");
    QList<TReconcileError> found;
    try {
        s.Exec("SAVEPOINT kdx_apply");
        bool stopped = false;
        for (qsizetype i = 0; i < delta.size() && !stopped; ++i) {
            const TRecordUpdate &u = delta[i];
            // An insert needs the new values only, a delete the old ones only, a change both, with
            // one value per field in each.
            const bool needOld = u.Kind != ukInsert, needNew = u.Kind != ukDelete;
            if ((needOld && u.Original.size() != nf) || (needNew && u.Current.size() != nf))
                throw ERemoteError(QStringLiteral("異動記錄 %1 的欄位數與資料不符").arg(i + 1));
            QString sql;
            QList<QVariant> values;
            // Appends the old values to the list as it writes the conditions, so it must be called
            // after the SET values are in place: the order of the list is the order of the
            // question marks.
            auto where = [&] {
                QStringList conds;
                for (qsizetype f = 0; f < nf; ++f) {
                    const int k = colOf[size_t(f)];
                    if (k < 0 || fields[f].DataType == ftBlob || fields[f].DataType == ftBytes)
                        continue;
                    values << u.Original[f];
                    // IS matches a null with a null, where an equals sign never would. An old
                    // record with Id 7 and no Name gives "Id" = ? AND "Name" IS ? with the values
                    // 7 and null.
                    conds << quoteIdent(t->at(k).Name) + (t->at(k).InKey ? QStringLiteral(" = ?") : QStringLiteral(" IS ?"));
                }
                return conds.join(QStringLiteral(" AND "));
            };
            if (u.Kind == ukInsert) {
                QStringList cols;
                for (qsizetype f = 0; f < nf; ++f) {
                    const int k = colOf[size_t(f)];
                    // Null values are left out of the column list, so that the table's own
                    // defaults apply to them.
                    if (k < 0 || t->at(k).Generated || fields[f].ReadOnly || !u.Current[f].isValid() || u.Current[f].isNull())
                        continue;
                    cols << quoteIdent(t->at(k).Name);
                    values << u.Current[f];
                }
                // SQLite accepts no empty column list, so a record without values needs this form.
                sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                     : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(table, cols.join(QLatin1Char(',')), QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(',')));
            } else if (u.Kind == ukModify) {
                QStringList sets;
                for (qsizetype f = 0; f < nf; ++f) {
                    const int k = colOf[size_t(f)];
                    if (k < 0 || t->at(k).Generated || fields[f].ReadOnly || sameValue(u.Current[f], u.Original[f]))
                        continue;
                    sets << quoteIdent(t->at(k).Name) + QStringLiteral(" = ?");
                    values << u.Current[f];
                }
                // Nothing the table stores has changed: the record is passed over without a
                // statement and does not count as refused.
                if (sets.isEmpty())
                    continue;
                sql = QStringLiteral("UPDATE %1 SET %2 WHERE ").arg(table, sets.join(QLatin1Char(','))) + where();
            } else {
                sql = QStringLiteral("DELETE FROM %1 WHERE ").arg(table) + where();
            }
            sqlite3_stmt *st = Prepared(sql);
            for (qsizetype p = 0; p < values.size(); ++p)
                if (bindValue(st, int(p + 1), values[p]) != SQLITE_OK)
                    throw ERemoteError(s.ErrorText());
            // A failed statement undoes only itself: the records before and after it stand.
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) {
                // The WHERE compares the old values, so no row touched means that the record was
                // changed or deleted since it was read. An insert has no old values and is not
                // tested.
                if (u.Kind != ukInsert && sqlite3_changes(s.Db()) == 0)
                    found.append({int(i), kErrChangedMeanwhile, QStringLiteral("資料已被其他使用者異動,資料無法更新,")});
            } else {
                found.append({int(i), SqliteErrorCode(sqlite3_extended_errcode(s.Db()), u.Kind == ukModify), s.ErrorText()});
            }
            sqlite3_reset(st);
            // Refusals are counted after each record, and the records behind the one that exceeds
            // the limit are not tried.
            if (maxErrors >= 0 && found.size() > maxErrors)
                stopped = true;
        }
        if (stopped) {
            // Rolling back to a savepoint undoes the work but leaves the savepoint open; the
            // RELEASE then removes it.
            s.Exec("ROLLBACK TO SAVEPOINT kdx_apply");
            s.Exec("RELEASE SAVEPOINT kdx_apply");
            if (own)
                s.Exec("ROLLBACK");
        } else {
            s.Exec("RELEASE SAVEPOINT kdx_apply");
            if (own)
                s.Exec("COMMIT");
        }
    } catch (...) {
        // A failure while undoing is swallowed so that the caller gets the original error, raised
        // again below.
        try {
            if (own)
                s.Exec("ROLLBACK");
            else
                s.Exec("ROLLBACK TO SAVEPOINT kdx_apply; RELEASE SAVEPOINT kdx_apply");
        } catch (...) {
        }
        throw;
    }
    // Reached only when no exception was raised, so after an exception the caller's list is as it
    // was before.
    errors += found;
    return int(found.size());
}

// ---- Session ----------------------------------------------------------------------------------------------

int SqliteErrorCode(int ExtendedCode, bool Updating)
{
    // The same violation gets a different code for a change than for an insert. Other errors are
    // shifted by the fixed offset: a foreign key violation, 787 in SQLite, becomes 100000787.
    if (ExtendedCode == SQLITE_CONSTRAINT_UNIQUE || ExtendedCode == SQLITE_CONSTRAINT_PRIMARYKEY)
        return Updating ? kErrKeyOnUpdate : kErrKeyOnInsert;
    return 100000000 + ExtendedCode;
}

TSqliteSession::TSqliteSession(const QString &FileName, int BusyTimeoutMs) : FFileName(FileName)
{
    const QByteArray path = FileName.toUtf8();
    // With NOMUTEX SQLite does not lock the connection itself, so two threads must not use the
    // session at the same time.
    const int rc = sqlite3_open_v2(path.constData(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually provides a handle even when opening fails. It carries the message and
        // still has to be closed.
        const QString error = FDb ? ErrorText() : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(FDb);
        FDb = nullptr;
        throw ERemoteError(QStringLiteral("無法開啟資料庫檔案 %1：%2").arg(FileName, error));
    }
    sqlite3_extended_result_codes(FDb, 1);
    sqlite3_busy_timeout(FDb, BusyTimeoutMs);
    try {
        // Several programs of the family may share the file: readers and one writer at a time.
        Exec("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON");
    } catch (...) {
        // The destructor does not run when a constructor throws, so the connection is closed here.
        sqlite3_close_v2(FDb);
        FDb = nullptr;
        throw;
    }
}

TSqliteSession::~TSqliteSession()
{
    // Providers and cursors lose their pointer to the session first, because a caller may still
    // hold a cursor. Detaching a cursor does not remove it from FCursors, so the loop runs over an
    // unchanged set.
    for (auto &p : FProviders)
        p->Detach();
    for (TSqliteCursor *c : FCursors)
        c->Detach();
    // Releases the providers, and with them their compiled statements, before the connection is
    // closed.
    FProviders.clear();
    if (FDb)
        sqlite3_close_v2(FDb);
}

// Describes the latest failure on the connection, so it has to be read before another call
// replaces it.
QString TSqliteSession::ErrorText() const { return QString::fromUtf8(sqlite3_errmsg(FDb)); }

// Runs one or more statements separated by semicolons and stops at the first that fails; the ones
// before it have taken effect.
void TSqliteSession::Exec(const char *Sql)
{
    char *msg = nullptr;
    if (sqlite3_exec(FDb, Sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        // The message is copied into a QString before its buffer is freed; freeing a null pointer
        // does nothing.
        const QString text = QString::fromUtf8(msg ? msg : sqlite3_errmsg(FDb));
        sqlite3_free(msg);
        throw ERemoteError(text);
    }
}

// Has each open cursor read its query to the end into memory, which releases the statements' read
// locks. The cost grows with the rows not yet fetched.
void TSqliteSession::Settle()
{
    const QSet<TSqliteCursor *> open = FCursors;
    for (TSqliteCursor *c : open)
        c->Drain();
}

// Asks SQLite instead of keeping a flag, since some errors make SQLite roll back a transaction by
// itself.
bool TSqliteSession::GetInTrans() { return sqlite3_get_autocommit(FDb) == 0; }

void TSqliteSession::StartTrans()
{
    CheckNotInTrans();
    // An open query holds the snapshot it started on; another program's write since then would refuse this
    // transaction's writes as locked. Its rest is read first, so the transaction starts on the newest data.
    Settle();
    // Takes the write lock now, so that a conflict with another writer shows up here and not at
    // the first write.
    Exec("BEGIN IMMEDIATE");
}

void TSqliteSession::CommitTrans()
{
    if (!GetInTrans())
        ThrowNothingToCommit();
    Exec("COMMIT");
}

void TSqliteSession::RollbackTrans()
{
    if (!GetInTrans())
        ThrowNothingToRollback();
    // A rollback can abort queries that are still open, so their remaining records are read first;
    // they show the data as the transaction saw it.
    Settle();
    Exec("ROLLBACK");
}

QString TSqliteSession::GetServerName() { return QSysInfo::machineHostName(); }

// Creates the provider on first use and returns the same one for that name afterwards, so a
// statement remembered by DataRequest is still there. The session keeps ownership; the caller must
// not delete it.
IDataProvider *TSqliteSession::GetProvider(const QString &ProviderName)
{
    auto &p = FProviders[ProviderName];
    if (!p)
        p = std::make_shared<TSqliteProvider>(this, ProviderName);
    return p.get();
}
