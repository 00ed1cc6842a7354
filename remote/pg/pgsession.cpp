/*
 * Runs one libpq connection and turns the server's text values into QVariants and QVariants into
 * statement parameters. Query rows arrive one at a time: a cursor converts each into its own
 * buffer and reads further only when Fetch or a drain asks for it. The connection can serve one
 * result at a time, so the session remembers the streaming cursor and has Settle pull its
 * remaining rows into memory before another command is sent. BEGIN is also held back, so code that
 * sends a statement calls Settle and then Begun first. Session and cursors unlink from each other
 * on destruction, whichever goes first.
 */
#include "pg_p.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <poll.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// A null pointer, which libpq returns for an absent error field, becomes an empty string.
QString serverText(const char *s) { return QString::fromUtf8(s ? s : ""); }

} // namespace

// ---- Types and values -------------------------------------------------------------------------------------

TPgType PgTypeOf(Oid Type)
{
    // These are the fixed OIDs of PostgreSQL's built-in types. Any type not listed is handled as
    // text.
    switch (Type) {
    case 16: return {TPgKind::Bool, ftBoolean};
    case 17: return {TPgKind::Bytea, ftBlob};
    case 20: return {TPgKind::Int, ftLargeint};
    case 21: return {TPgKind::Int, ftSmallint};
    case 23: return {TPgKind::Int, ftInteger};
    case 26: return {TPgKind::Int, ftInteger};
    case 700:
    case 701: return {TPgKind::Float, ftFloat};
    case 1700: return {TPgKind::Numeric, ftBCD};
    case 1082: return {TPgKind::Date, ftDate};
    case 1083: return {TPgKind::Time, ftTime};
    case 1114: return {TPgKind::Timestamp, ftDateTime};
    case 1184: return {TPgKind::TimestampTz, ftDateTime};
    default: return {TPgKind::Text, ftString};
    }
}

namespace {

// Reads exactly n digits, with no sign or spaces accepted. The caller must have checked that n
// characters are there.
bool digits(const char *p, int n, int &out)
{
    out = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        out = out * 10 + (p[i] - '0');
    }
    return true;
}

// "YYYY-MM-DD" (ISO date style, set at connect).
bool parseDate(const char *p, int n, QDate &d)
{
    int y, m, dd;
    // The length test comes first, so the fixed positions are safe to index. Only the first ten
    // characters are read, which lets PgValue pass a whole timestamp.
    if (n < 10 || p[4] != '-' || p[7] != '-' || !digits(p, 4, y) || !digits(p + 5, 2, m) || !digits(p + 8, 2, dd))
        return false;
    d = QDate(y, m, dd);
    // QDate rejects impossible days such as February 30.
    return d.isValid();
}

// "HH:MM:SS[.ffffff]"; the fraction is cut to milliseconds. Returns the characters used.
int parseTime(const char *p, int n, QTime &t)
{
    int h, m, s, ms = 0;
    if (n < 8 || p[2] != ':' || p[5] != ':' || !digits(p, 2, h) || !digits(p + 3, 2, m) || !digits(p + 6, 2, s))
        return 0;
    int used = 8;
    if (used < n && p[used] == '.') {
        ++used;
        // The scale runs 100, 10, 1, then 0: ".123456" adds 100 + 20 + 3 = 123 ms. Later digits
        // add nothing but still count as used, so the caller finds the zone offset right behind
        // them.
        int scale = 100;
        while (used < n && p[used] >= '0' && p[used] <= '9') {
            ms += (p[used] - '0') * scale;
            scale /= 10;
            ++used;
        }
    }
    // QTime has no hour 24, so the last millisecond of the day takes its place.
    if (h == 24)   // 24:00:00 is a valid time of the server
        h = 23, m = 59, s = 59, ms = 999;
    t = QTime(h, m, s, ms);
    return t.isValid() ? used : 0;
}

} // namespace

// Converts one value in the server's text format. Input that cannot be parsed gives an invalid
// QVariant, which is also what Convert stores for an SQL NULL.
QVariant PgValue(const char *Text, int Length, TPgKind Kind)
{
    switch (Kind) {
    case TPgKind::Int: {
        qint64 v = 0;
        const auto r = std::from_chars(Text, Text + Length, v);
        return r.ec == std::errc() ? QVariant(v) : QVariant();
    }
    case TPgKind::Float:
    case TPgKind::Numeric: {
        char *end = nullptr;
        // strtod ignores Length and stops at the terminator, so Text must be null-terminated, as
        // PQgetvalue's values are.
        const double v = std::strtod(Text, &end);
        if (end == Text)
            return Kind == TPgKind::Numeric && std::strcmp(Text, "NaN") == 0 ? QVariant(std::nan("")) : QVariant();
        return v;
    }
    case TPgKind::Bool: return Length > 0 && Text[0] == 't';
    case TPgKind::Date: {
        QDate d;
        return parseDate(Text, Length, d) ? QVariant(d) : QVariant();
    }
    case TPgKind::Time: {
        QTime t;
        return parseTime(Text, Length, t) ? QVariant(t) : QVariant();
    }
    case TPgKind::Timestamp:
    case TPgKind::TimestampTz: {
        QDate d;
        QTime t;
        // 19 is the length of "YYYY-MM-DD HH:MM:SS", the shortest form accepted. The time starts
        // at position 11, behind the date and one separator.
        if (!parseDate(Text, Length, d) || Length < 19)
            return {};
        const int used = parseTime(Text + 11, Length - 11, t);
        if (!used)
            return {};
        // Without a zone, the wall-clock reading is kept as a local time.
        if (Kind == TPgKind::Timestamp)
            return QDateTime(d, t);
        // For "2024-03-05 14:07:09.123456+05:30" the time uses 15 characters, so z points at
        // "+05:30" and the offset is 5 * 3600 + 30 * 60 = 19800 seconds. Minutes and seconds are
        // optional, since the server leaves them out when they are zero.
        const char *z = Text + 11 + used;
        const int left = Length - 11 - used;
        int hh = 0, mm = 0, ss = 0;
        if (left < 3 || (z[0] != '+' && z[0] != '-') || !digits(z + 1, 2, hh))
            return {};
        if (left >= 6 && z[3] == ':')
            digits(z + 4, 2, mm);
        if (left >= 9 && z[6] == ':')
            digits(z + 7, 2, ss);
        const int offset = (z[0] == '-' ? -1 : 1) * (hh * 3600 + mm * 60 + ss);
        return QDateTime(d, t, Qt::OffsetFromUTC, offset);
    }
    case TPgKind::Bytea:
        // fromRawData only wraps the hex digits without copying; fromHex then builds an array of
        // its own, so the result does not depend on the libpq buffer.
        if (Length >= 2 && Text[0] == '\\' && Text[1] == 'x')
            return QByteArray::fromHex(QByteArray::fromRawData(Text + 2, Length - 2));
        return QByteArray(Text, Length);
    case TPgKind::Text: break;
    }
    return QString::fromUtf8(Text, Length);
}

TPgParam PgParam(const QVariant &Value)
{
    TPgParam p;
    // An invalid or null variant returns the untouched default parameter; Null is cleared only for
    // real values.
    if (!Value.isValid() || Value.isNull())
        return p;
    p.Null = false;
    switch (Value.metaType().id()) {
    case QMetaType::Bool: p.Data = Value.toBool() ? "t" : "f"; break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long: p.Data = QByteArray::number(Value.toLongLong()); break;
    // Kept apart from the signed types because values above the qint64 maximum would turn negative
    // there.
    case QMetaType::ULongLong: p.Data = QByteArray::number(Value.toULongLong()); break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = Value.toDouble();
        // NaN and the infinities use the server's spelling. Seventeen significant digits are
        // enough for a double to come back unchanged.
        p.Data = std::isnan(d) ? QByteArray("NaN") : std::isinf(d) ? QByteArray(d > 0 ? "Infinity" : "-Infinity")
                                                                  : QByteArray::number(d, 'g', 17);
        break;
    }
    case QMetaType::QDate: p.Data = Value.toDate().toString(Qt::ISODate).toLatin1(); break;
    case QMetaType::QTime: p.Data = Value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1(); break;
    case QMetaType::QDateTime: {
        const QDateTime dt = Value.toDateTime();
        p.Data = (dt.date().toString(Qt::ISODate) + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss.zzz")))
                     .toLatin1();
        // A local time goes out without an offset, the counterpart of how PgValue builds a
        // Timestamp. Other specs append theirs: 19800 seconds gives "+05:30". The sign is written
        // separately, so -1800 still shows as "-00:30".
        if (dt.timeSpec() != Qt::LocalTime) {
            const int off = dt.offsetFromUtc();
            p.Data += QStringLiteral("%1%2:%3")
                          .arg(off < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                          .arg(std::abs(off) / 3600, 2, 10, QLatin1Char('0'))
                          .arg(std::abs(off) % 3600 / 60, 2, 10, QLatin1Char('0'))
                          .toLatin1();
        }
        break;
    }
    case QMetaType::QByteArray:
        p.Data = Value.toByteArray();
        p.Binary = true;
        break;
    default: p.Data = Value.toString().toUtf8(); break;
    }
    return p;
}

// Packs the five-character SQLSTATE into an int as a base-36 number: "23503" becomes 3505683. The
// largest, "ZZZZZ", is 60466175 and fits. A missing code or one of another length gives 0.
int PgErrorCode(const char *SqlState, bool Updating)
{
    if (!SqlState || std::strlen(SqlState) != 5)
        return 0;
    // A unique violation has one SQLSTATE for both cases, so the caller's Updating flag picks the
    // key error.
    if (std::strcmp(SqlState, "23505") == 0)
        return Updating ? kErrKeyOnUpdate : kErrKeyOnInsert;
    int code = 0;
    for (int i = 0; i < 5; ++i) {
        const char c = SqlState[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : 0;
        code = code * 36 + digit;
    }
    return code;
}

bool TPgTable::HasKey() const
{
    for (const TPgColumn &c : Columns)
        if (c.InKey)
            return true;
    return false;
}

// ---- Session ----------------------------------------------------------------------------------------------

TPgSession::TPgSession(const TServerAddress &Address, const TRemoteSettings &Settings)
{
    // The parameter arrays hold bare pointers into these byte arrays, so they must stay alive
    // until PQconnectStartParams has returned.
    const QByteArray service = Settings.ServiceName.toUtf8();
    const QByteArray host = Address.Host.toUtf8();
    const QByteArray port = Address.Port ? QByteArray::number(Address.Port) : QByteArray();
    // libpq's own timeout backs up ours; it counts whole seconds, at least 2.
    const QByteArray seconds = QByteArray::number(qMax(2, (Settings.ConnectTimeoutMs + 999) / 1000));
    std::vector<const char *> keys{"service", "host", "connect_timeout", "client_encoding", "application_name"};
    std::vector<const char *> values{service.constData(), host.constData(), seconds.constData(), "UTF8", "kdx"};
    // With no port given the key is left out, so the service entry or libpq's default decides.
    if (!port.isEmpty()) {
        keys.push_back("port");
        values.push_back(port.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);

    const QString where = Address.Port ? QStringLiteral("%1:%2").arg(Address.Host).arg(Address.Port) : Address.Host;
    FConn = PQconnectStartParams(keys.data(), values.data(), 0);
    if (!FConn)
        throw ERemoteError(QStringLiteral("無法連線到伺服器 %1：記憶體不足").arg(where));
    QElapsedTimer clock;
    clock.start();
    // libpq requires the first wait to be for writing, as if PQconnectPoll had just asked for it.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (PQstatus(FConn) != CONNECTION_BAD && state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        // The remaining time is worked out anew each round, so the limit covers the whole
        // connection attempt. The socket is also read again, since libpq may switch to another one
        // while connecting.
        const qint64 left = Settings.ConnectTimeoutMs - clock.elapsed();
        pollfd fd{PQsocket(FConn), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int ready = left > 0 && fd.fd >= 0 ? ::poll(&fd, 1, int(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            // The destructor does not run when a constructor throws, so each failure path closes
            // the connection itself.
            PQfinish(FConn);
            FConn = nullptr;
            throw ERemoteError(QStringLiteral("無法連線到伺服器 %1：%2 毫秒內沒有回應").arg(where).arg(Settings.ConnectTimeoutMs));
        }
        state = PQconnectPoll(FConn);
    }
    if (PQstatus(FConn) != CONNECTION_OK) {
        // The text is read from the connection, so it must be taken before PQfinish.
        const QString text = ErrorText(nullptr);
        PQfinish(FConn);
        FConn = nullptr;
        throw ERemoteError(QStringLiteral("無法連線到伺服器 %1：%2").arg(where, text));
    }
    // The server's notices (a table that did not exist for IF EXISTS) are no errors and go nowhere.
    PQsetNoticeProcessor(FConn, [](void *, const char *) {}, nullptr);
    try {
        // Values are read back in ISO form whatever the server's defaults.
        Exec("SET DateStyle TO 'ISO, YMD'; SET IntervalStyle TO 'postgres'; SET bytea_output TO 'hex'");
    } catch (...) {
        PQfinish(FConn);
        FConn = nullptr;
        throw;
    }
}

TPgSession::~TPgSession()
{
    // Providers and cursors may outlive the session. They are cut loose before the connection
    // closes, so a later cursor destructor does not touch it.
    for (auto &p : FProviders)
        p->Detach();
    for (TPgCursor *c : FCursors)
        c->Detach();
    if (FConn)
        PQfinish(FConn);
}

QString TPgSession::ErrorText(const pg_result *Result) const
{
    // The primary message alone is preferred. The full result text, or the connection's text when
    // there is no result, is the fallback.
    QString text = Result ? serverText(PQresultErrorField(Result, PG_DIAG_MESSAGE_PRIMARY)) : QString();
    if (text.isEmpty())
        text = serverText(Result ? PQresultErrorMessage(Result) : PQerrorMessage(FConn)).trimmed();
    // The account and the database are the service's business, never the message's.
    if (FConn) {
        for (const char *secret : {PQuser(FConn), PQdb(FConn), PQpass(FConn)}) {
            const QString s = serverText(secret);
            // An empty or one-letter name would match inside ordinary words and garble the
            // message.
            if (s.size() >= 2)
                text.replace(s, QStringLiteral("***"));
        }
    }
    return text;
}

void TPgSession::Begun()
{
    if (!FBeginPending)
        return;
    // Cleared before sending, so a failed BEGIN is reported once and not repeated with the next
    // statement.
    FBeginPending = false;
    Settle();
    TPgResult r(PQexec(FConn, "BEGIN"));
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
        const QString error = ErrorText(r.get());
        throw ERemoteError(error);
    }
}

// For commands whose rows do not matter: any returned rows are dropped. A null result, as after
// memory runs out, counts as a fatal error.
void TPgSession::Exec(const char *Sql)
{
    Settle();
    Begun();
    TPgResult r(PQexec(FConn, Sql));
    const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw ERemoteError(ErrorText(r.get()));
}

void TPgSession::Settle()
{
    if (FStreaming) {
        TPgCursor *c = FStreaming;
        // The rows move into the cursor's buffer, so its owner can still fetch them afterwards.
        // Memory grows with what was left of the result.
        c->Drain();   // ends the stream, which clears FStreaming
        FStreaming = nullptr;
    }
}

void TPgSession::Streaming(TPgCursor *Cursor, bool InTransAtStart)
{
    FStreaming = Cursor;
    // While rows stream, libpq reports only an active command, so the state from before the query
    // is kept for GetInTrans.
    FInTransAtStream = InTransAtStart;
}

void TPgSession::StreamEnded(TPgCursor *Cursor)
{
    // A cursor that is not the current one must not clear another cursor's stream.
    if (FStreaming == Cursor)
        FStreaming = nullptr;
}

void TPgSession::CursorGone(TPgCursor *Cursor)
{
    FCursors.remove(Cursor);
    if (FStreaming == Cursor)
        FStreaming = nullptr;
}

bool TPgSession::GetInTrans()
{
    // A BEGIN not yet sent already counts as a transaction to callers, although the server still
    // reports idle.
    if (FBeginPending)
        return true;
    switch (PQtransactionStatus(FConn)) {
    case PQTRANS_INTRANS:
    // A failed transaction is still open until it is rolled back.
    case PQTRANS_INERROR: return true;
    case PQTRANS_ACTIVE: return FStreaming ? FInTransAtStream : true;
    case PQTRANS_IDLE: return false;
    default: throw ERemoteError(ConnectionLostText());
    }
}

void TPgSession::StartTrans()
{
    Settle();
    CheckNotInTrans();
    // Sent with the transaction's first statement: a round trip less for every transaction.
    FBeginPending = true;
}

void TPgSession::CommitTrans()
{
    Settle();
    if (TakePendingBegin())   // nothing was sent in it: nothing to commit
        return;
    const PGTransactionStatusType st = PQtransactionStatus(FConn);
    if (st == PQTRANS_IDLE)
        ThrowNothingToCommit();
    if (st == PQTRANS_INERROR) {
        // The server would answer COMMIT with a rollback and no error: say so instead of reporting success.
        Exec("ROLLBACK");
        throw ERemoteError(QStringLiteral("伺服器交易中有指令失敗,交易已復原"));
    }
    Settle();
    // Sent directly and not through Exec, because the command tag is needed below: the server can
    // answer COMMIT with success and the tag "ROLLBACK".
    TPgResult r(PQexec(FConn, "COMMIT"));
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        throw ERemoteError(ErrorText(r.get()));
    if (std::strcmp(PQcmdStatus(r.get()), "COMMIT") != 0)
        throw ERemoteError(QStringLiteral("伺服器交易未能確認,交易已復原"));
}

void TPgSession::RollbackTrans()
{
    Settle();
    if (TakePendingBegin())
        return;
    if (PQtransactionStatus(FConn) == PQTRANS_IDLE)
        ThrowNothingToRollback();
    Exec("ROLLBACK");
}

QString TPgSession::GetServerName()
{
    Settle();
    Begun();
    // With true as second argument an unknown setting yields NULL instead of an error, and
    // PQgetvalue reads that as an empty string.
    TPgResult r(PQexec(FConn, "SELECT current_setting('cluster_name', true)"));
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throw ERemoteError(ErrorText(r.get()));
    return PQntuples(r.get()) == 1 ? serverText(PQgetvalue(r.get(), 0, 0)) : QString();
}

IDataProvider *TPgSession::GetProvider(const QString &ProviderName)
{
    // The reference points into the map, so the assignment below stores the new provider. Later
    // calls with the same name get the same object, which the session keeps.
    auto &p = FProviders[ProviderName];
    if (!p)
        p = std::make_shared<TPgProvider>(this, ProviderName);
    return p.get();
}

// ---- Cursor -----------------------------------------------------------------------------------------------

TPgCursor::TPgCursor(TPgSession *Session, QList<TProviderField> Fields, std::vector<TPgKind> Kinds)
    : FSession(Session), FFields(std::move(Fields)), FKinds(std::move(Kinds))
{
    FSession->CursorMade(this);
}

TPgCursor::~TPgCursor()
{
    if (FSession) {
        if (FStreaming) {
            // The rest of the result is read and dropped: a cancel request could reach the statement after it.
            PGconn *conn = FSession->Conn();
            // Reads directly instead of calling Drain, which would convert and store rows and
            // could throw from a destructor.
            while (PGresult *r = PQgetResult(conn))
                PQclear(r);
        }
        FSession->CursorGone(this);
    }
}

void TPgCursor::Start(PGresult *First, bool Streaming)
{
    FStreaming = Streaming;
    // Only a single-row result carries a row here; an empty query's first result adds nothing.
    // First is not cleared, so it stays the caller's to free.
    if (First && PQntuples(First) == 1 && PQresultStatus(First) == PGRES_SINGLE_TUPLE)
        Convert(First, 0);
}

// Copies one row into the buffer, after which r may be cleared. FKinds must match the result's
// columns in number and order.
void TPgCursor::Convert(const PGresult *r, int row)
{
    TProviderRow values;
    const int n = int(FKinds.size());
    values.reserve(n);
    for (int c = 0; c < n; ++c) {
        if (PQgetisnull(r, row, c))
            values.append(QVariant());
        else
            values.append(PgValue(PQgetvalue(r, row, c), PQgetlength(r, row, c), FKinds[size_t(c)]));
    }
    FBuffer.push_back(std::move(values));
}

void TPgCursor::EndStream()
{
    FStreaming = false;
    PGconn *conn = FSession->Conn();
    // libpq accepts no new command until PQgetResult has returned null.
    while (PGresult *r = PQgetResult(conn))
        PQclear(r);
    FSession->StreamEnded(this);
}

bool TPgCursor::ReadOne()
{
    if (!FStreaming || !FSession)
        return false;
    TPgResult r(PQgetResult(FSession->Conn()));
    const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_TUPLES_OK;
    if (st == PGRES_SINGLE_TUPLE) {
        Convert(r.get(), 0);
        return true;
    }
    // The error text is taken while the result still exists. The throw waits until the stream has
    // ended, so the connection is free for the next command.
    const QString error = st == PGRES_TUPLES_OK ? QString() : FSession->ErrorText(r.get());
    r.reset();
    EndStream();
    if (!error.isEmpty())
        throw ERemoteError(error);
    return false;
}

bool TPgCursor::Fetch(int count, QList<TProviderRow> &rows)
{
    // A detached cursor fails only if its stream was cut off. One that was read to the end keeps
    // serving its buffer.
    if (!FSession && FStreaming)
        throw ERemoteError(QStringLiteral("與伺服器的連線已關閉,無法再讀取資料"));
    for (int i = 0; i < count; ++i) {
        if (FBuffer.empty() && !ReadOne())
            break;
        rows.append(std::move(FBuffer.front()));
        FBuffer.pop_front();
    }
    // One record ahead, so the end is known with the packet that reaches it.
    if (FBuffer.empty())
        ReadOne();
    return !FBuffer.empty();
}

void TPgCursor::Drain()
{
    while (ReadOne()) {
    }
}

void TPgCursor::Detach()
{
    FSession = nullptr;
}
