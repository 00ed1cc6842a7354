#pragma once
// A session on a PostgreSQL server (or a pooler in front of one) over libpq: the transaction interface, the
// server's name and the providers. The database and the account come from the libpq service named in the
// settings, the password from libpq's password file.

#include <remote/database.h>
#include <remote/settings.h>

#include <QHash>
#include <QSet>

#include <memory>
#include <utility>

struct pg_conn;
struct pg_result;
class TPgCursor;
class TPgProvider;

// The reconcile code of a server error: unique violations get their own codes, anything else its SQLSTATE read
// as a base-36 number (digits 0 to 9, letters A to Z as 10 to 35).
int PgErrorCode(const char *SqlState, bool Updating);

class TPgSession : public TServerSession
{
public:
    // Connects; raises ERemoteError when the server refuses, fails or gives no answer within the timeout.
    TPgSession(const TServerAddress &Address, const TRemoteSettings &Settings);
    ~TPgSession() override;
    TPgSession(const TPgSession &) = delete;
    TPgSession &operator=(const TPgSession &) = delete;

    void StartTrans() override;
    void CommitTrans() override;
    void RollbackTrans() override;
    bool GetInTrans() override;
    QString GetServerName() override;
    IDataProvider *GetProvider(const QString &ProviderName) override;
    // The saves in one pipeline, each save one transaction of the server's: one wait for all. A save refused is
    // undone and applied again table by table, which names exactly the records refused.
    QList<TTableRefusal> ApplyTransaction(const QList<TTableChanges> &Changes) override;
    QList<TSaveResult> ApplyTransactions(const QList<QList<TTableChanges>> &Saves) override;

    // ---- for the provider and its cursors ----
    pg_conn *Conn() const { return FConn; }
    // Frees the connection for the next statement: a result still streaming is read to its end into its
    // cursor's buffer, so the cursor goes on handing out its records.
    void Settle();
    void Streaming(TPgCursor *Cursor, bool InTransAtStart);
    void StreamEnded(TPgCursor *Cursor);
    void CursorMade(TPgCursor *Cursor) { FCursors.insert(Cursor); }
    void CursorGone(TPgCursor *Cursor);
    // Runs one statement without parameters; raises ERemoteError with the server's message when it fails.
    void Exec(const char *Sql);
    // A transaction started is opened on the server with the first statement that needs it: sends its BEGIN
    // now when it is still pending.
    void Begun();
    // Whether the BEGIN is still to be sent; TakePendingBegin clears it for a caller that sends it itself
    // (ahead of its own statements, in one round trip).
    bool BeginPending() const { return FBeginPending; }
    bool TakePendingBegin() { return std::exchange(FBeginPending, false); }
    // Statements the session keeps prepared on the server by their text, so that a save repeated is not
    // parsed and planned again; a bounded number, the rest prepared anew each time.
    QByteArray PreparedName(const QByteArray &Sql) const { return FPrepared.value(Sql); }
    // A name for one more, empty when the session keeps as many as it will.
    QByteArray NewPreparedName() { return FPrepared.size() >= kMaxPrepared ? QByteArray() : "kdx_p" + QByteArray::number(++FPreparedSeq); }
    // Only a statement the server confirmed it prepared is kept (one in an aborted pipeline never was).
    void Prepared(const QByteArray &Sql, const QByteArray &Name) { FPrepared.insert(Sql, Name); }
    // The server's message of a failed result or connection, with account and database names masked.
    QString ErrorText(const pg_result *Result) const;

private:
    pg_conn *FConn = nullptr;
    TPgCursor *FStreaming = nullptr;
    bool FInTransAtStream = false;
    bool FBeginPending = false;
    static constexpr int kMaxPrepared = 256;
    QHash<QByteArray, QByteArray> FPrepared;
    int FPreparedSeq = 0;
    QSet<TPgCursor *> FCursors;
    QHash<QString, std::shared_ptr<TPgProvider>> FProviders;
};
