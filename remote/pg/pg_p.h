#pragma once
// Pieces shared by the PostgreSQL session, its cursors and its providers.

#include "pgsession.h"

#include <libpq-fe.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariant>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

// What a failure says when the server no longer answers and gave no reason of its own.
inline QString ConnectionLostText() { return QStringLiteral("與伺服器的連線已中斷"); }

// How a column's text is turned into a value.
enum class TPgKind { Text, Int, Float, Numeric, Bool, Date, Time, Timestamp, TimestampTz, Bytea };

struct TPgType
{
    TPgKind Kind = TPgKind::Text;
    TFieldType FieldType = ftString;
};
TPgType PgTypeOf(Oid Type);
QVariant PgValue(const char *Text, int Length, TPgKind Kind);

// A value as a statement parameter: text, or raw bytes (binary) for bytes and blobs.
struct TPgParam
{
    QByteArray Data;
    bool Null = true;
    bool Binary = false;
};
TPgParam PgParam(const QVariant &Value);

// Owns a result.
struct TPgResultFree
{
    void operator()(PGresult *r) const { PQclear(r); }
};
using TPgResult = std::unique_ptr<PGresult, TPgResultFree>;

// The columns of a provider's table and its primary key, read from the catalog.
struct TPgColumn
{
    QString Name;
    int AttNum = 0;
    Oid Type = 0;
    // The type by its own name, for casts: the SQL name without a length ("character") would mean one character.
    QString TypeName;
    bool NotNull = false;
    bool Generated = false;
    bool InKey = false;
};
struct TPgTable
{
    Oid Relation = 0;
    QString Quoted;   // schema-qualified, quoted
    QList<TPgColumn> Columns;
    bool HasKey() const;
};

// One statement of a save, with its values.
struct TPgStatement
{
    QByteArray Sql;
    std::vector<TPgParam> Params;
    bool Updating = false;    // a unique violation reads as one on update
    bool CheckRows = false;   // no row matched: changed or deleted meanwhile
    // An insert: the text before its values and each value's type, so that inserts alike go as one statement.
    QString InsertHead;
    QStringList InsertTypes;
};

class TPgCursor : public IProviderCursor
{
public:
    TPgCursor(TPgSession *Session, QList<TProviderField> Fields, std::vector<TPgKind> Kinds);
    ~TPgCursor() override;

    const QList<TProviderField> &Fields() const override { return FFields; }
    bool Fetch(int count, QList<TProviderRow> &rows) override;

    // Session side: the result is read to its end into the buffer; the session is gone.
    void Drain();
    void Detach();
    // Takes the first result of the statement (already holding one record or none) and whether more follow.
    void Start(PGresult *First, bool Streaming);

private:
    bool ReadOne();   // one more record from the server into the buffer; false at the end
    void Convert(const PGresult *r, int row);
    void EndStream();

    TPgSession *FSession;
    QList<TProviderField> FFields;
    std::vector<TPgKind> FKinds;
    std::deque<TProviderRow> FBuffer;
    bool FStreaming = false;
};

class TPgProvider : public IDataProvider
{
public:
    TPgProvider(TPgSession *Session, QString Name) : FSession(Session), FName(std::move(Name)) {}
    std::unique_ptr<IProviderCursor> Open(const QString &sql, const TProviderParams &params) override;
    int ApplyUpdates(const QList<TProviderField> &fields, const QList<TRecordUpdate> &delta, int maxErrors,
                     QList<TReconcileError> &errors) override;
    QVariant DataRequest(const QVariant &data) override;
    void Detach() { FSession = nullptr; }
    // The statements of a change log against the table as last read (read again when a field is unknown to it);
    // entries that change nothing stay empty. Raises ERemoteError for a table that cannot take the changes.
    void Statements(const QList<TProviderField> &fields, const QList<TRecordUpdate> &delta,
                    std::vector<std::optional<TPgStatement>> &stmts);

private:
    TPgSession &Session() const;
    // The fields' names; forgets the table read when it does not know one of them.
    QStringList Mapping(const QList<TProviderField> &fields);
    void Build(const QList<TProviderField> &fields, const QList<TRecordUpdate> &delta, const QStringList &names,
               std::vector<std::optional<TPgStatement>> &stmts, bool &fresh);
    const TPgTable *Table();   // null when the name is no table

    TPgSession *FSession;
    QString FName;
    QString FStatement;
    bool FTableRead = false;
    std::optional<TPgTable> FTable;
    int FTableGeneration = 0;   // counts the readings of the table
    // The table columns of the fields of the last save, for the reading of the table they were mapped against.
    QStringList FMappedNames;
    std::vector<int> FMappedColumns;
    int FMappedGeneration = -1;
    // Insert texts by the columns given a value (their indexes' bytes), for that mapping.
    struct TInsertText
    {
        QString Head;
        QStringList Types;
        QByteArray Sql;
    };
    QHash<QByteArray, TInsertText> FInserts;
};
