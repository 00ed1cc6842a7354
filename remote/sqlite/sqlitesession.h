#pragma once
// The embedded server of the local machine: a session on an SQLite database file through the sqlite3 library.

#include <remote/database.h>

#include <QHash>
#include <QSet>

#include <memory>

struct sqlite3;
class TSqliteCursor;
class TSqliteProvider;

class TSqliteSession : public TServerSession
{
public:
    // Opens (and creates) the database file; BusyTimeoutMs is how long a statement waits for another program's
    // write lock. Raises ERemoteError when the file cannot be opened.
    TSqliteSession(const QString &FileName, int BusyTimeoutMs);
    ~TSqliteSession() override;
    TSqliteSession(const TSqliteSession &) = delete;
    TSqliteSession &operator=(const TSqliteSession &) = delete;

    void StartTrans() override;
    void CommitTrans() override;
    void RollbackTrans() override;
    bool GetInTrans() override;
    QString GetServerName() override;
    IDataProvider *GetProvider(const QString &ProviderName) override;

    QString FileName() const { return FFileName; }

    // ---- for the provider and its cursors ----
    sqlite3 *Db() const { return FDb; }
    void Exec(const char *Sql);
    QString ErrorText() const;
    // Reads every open cursor to its end into its buffer (before a rollback, which would cut them short, and
    // before changes, which they would otherwise see half made).
    void Settle();
    void CursorMade(TSqliteCursor *c) { FCursors.insert(c); }
    void CursorGone(TSqliteCursor *c) { FCursors.remove(c); }

private:
    sqlite3 *FDb = nullptr;
    QString FFileName;
    QSet<TSqliteCursor *> FCursors;
    QHash<QString, std::shared_ptr<TSqliteProvider>> FProviders;
};

// The reconcile code of an SQLite error: unique violations get their own codes, anything else its extended
// result code plus 100000000 (so that SQLite's 1 never reads as "changed meanwhile").
int SqliteErrorCode(int ExtendedCode, bool Updating);
