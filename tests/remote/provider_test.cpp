// The PostgreSQL and the SQLite providers against real databases: packets, bound parameters, the change log
// resolved to a table by its key, refusals with their codes, and transactions around several providers.
#include "servers.h"

#include <data/clientdataset.h>
#include <data/fields.h>
#include <remote/sqlite/sqlitesession.h>

#include <QDate>
#include <QTemporaryDir>

namespace {

// Each test in this fixture runs once per backend. The backend supplies the session and the way
// plain statements are executed, so the expectations must hold for both servers alike.
class Provider : public testing::TestWithParam<TBackend>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // Other() opens its session with this same path, so on a file database both sessions meet
        // the same tables.
        FFile = FDir.filePath(QStringLiteral("local.sqlite"));
        S = GetParam().Open(FFile);
    }
    void Exec(const char *sql) { GetParam().Exec(*S, sql); }
    void Exec(TServerSession &s, const char *sql) { GetParam().Exec(s, sql); }
    std::unique_ptr<TServerSession> Other() { return GetParam().Open(FFile); }

    // Every record of a query, fetched in packets of five.
    QList<TProviderRow> All(const QString &table, const QString &sql, QList<int> *packets = nullptr)
    {
        IDataProvider *p = S->GetProvider(table);
        auto c = p->Open(sql, {});
        QList<TProviderRow> rows;
        // Fetch appends at most five records and tells whether more are to come. The loop
        // therefore runs at least once, and the last packet is kept although its call returns
        // false.
        for (bool more = true; more;) {
            const qsizetype before = rows.size();
            more = c->Fetch(5, rows);
            if (packets)
                packets->append(int(rows.size() - before));
        }
        return rows;
    }
    qint64 Count(const char *sql)
    {
        // A query without a result row also reads as 0, since value(0) falls back to an empty
        // default. Use it only on statements that surely return a row when 0 is the expected
        // answer.
        const QList<TProviderRow> r = All(QString(), QString::fromUtf8(sql));
        return r.value(0).value(0).toLongLong();
    }
    // A table of (id primary key, code unique, name, qty) with ids 1 to n.
    void Items(int n)
    {
        // A server database keeps its tables from one test to the next, so each test drops what it
        // is about to create.
        Exec("DROP TABLE IF EXISTS items");
        Exec("CREATE TABLE items (id INTEGER PRIMARY KEY, code VARCHAR(10) NOT NULL UNIQUE, name VARCHAR(20), qty INTEGER)");
        // Record 2 becomes (2, 'C2', '名稱2', 20). The first arg call fills every %1, the second
        // fills %2.
        for (int i = 1; i <= n; ++i)
            Exec(QStringLiteral("INSERT INTO items VALUES (%1, 'C%1', '名稱%1', %2)").arg(i).arg(i * 10).toUtf8().constData());
    }
    QList<TProviderField> ItemFields()
    {
        // The cursor stays in a local until its field list has been copied into the result.
        auto c = S->GetProvider(QStringLiteral("items"))->Open(QStringLiteral("SELECT id, code, name, qty FROM items"), {});
        return c->Fields();
    }
    // Returns the number of refused records and describes them in errors. The default limit of -1
    // lets any number be refused while the others are still written.
    int Apply(const QString &table, const QList<TProviderField> &fields, const QList<TRecordUpdate> &delta,
              QList<TReconcileError> &errors, int maxErrors = -1)
    {
        return S->GetProvider(table)->ApplyUpdates(fields, delta, maxErrors, errors);
    }

    // Declared before the session, so it is destroyed after it: the database file is closed before
    // its directory is removed.
    QTemporaryDir FDir;
    QString FFile;
    std::unique_ptr<TServerSession> S;
};

// The order must match the column list id, code, name, qty used by the statements. A default
// QVariant stands for null.
TProviderRow Row(qint64 id, const QString &code, const QVariant &name, const QVariant &qty)
{
    return {id, code, name, qty};
}

TEST_P(Provider, ReadsTheRequestedStatementInPacketsAndKnowsTheEndWithTheLastOne)
{
    Items(23);
    IDataProvider *p = S->GetProvider(QStringLiteral("items"));
    // The statement arrives through the request, and the Open that follows passes an empty text to
    // use it.
    p->DataRequest(QVariantList{4096, 4097, QStringLiteral("SELECT id, code, name, qty FROM items ORDER BY id\r\n")});
    auto c = p->Open(QString(), {});
    ASSERT_EQ(c->Fields().size(), 4);
    EXPECT_EQ(c->Fields()[0].Name, QStringLiteral("id"));
    EXPECT_EQ(c->Fields()[0].DataType, ftInteger);
    // Key, required and size are read from the table definition: id is the primary key, code is
    // NOT NULL, and its size 10 comes from VARCHAR(10).
    EXPECT_TRUE(c->Fields()[0].InKey);
    EXPECT_FALSE(c->Fields()[2].InKey);
    EXPECT_TRUE(c->Fields()[1].Required);
    EXPECT_EQ(c->Fields()[1].DataType, ftString);
    EXPECT_EQ(c->Fields()[1].Size, 10);
    QList<int> sizes;
    QList<TProviderRow> rows;
    bool more = true;
    while (more) {
        const qsizetype before = rows.size();
        more = c->Fetch(5, rows);
        sizes << int(rows.size() - before);
    }
    // 23 records make four full packets and one of three. If the end were only noticed by one more
    // call, a sixth entry of 0 would follow.
    EXPECT_EQ(sizes, (QList<int>{5, 5, 5, 5, 3}));
    ASSERT_EQ(rows.size(), 23);
    EXPECT_EQ(rows[22], Row(23, QStringLiteral("C23"), QStringLiteral("名稱23"), qint64(230)));
}

TEST_P(Provider, ValuesOfEveryTypeGroupComeBackAsTheyWereStored)
{
    Exec("DROP TABLE IF EXISTS kinds");
    Exec("CREATE TABLE kinds (id INTEGER PRIMARY KEY, s VARCHAR(8), f DOUBLE PRECISION, n NUMERIC(12,2), b BOOLEAN, "
         "d DATE, t TIME, ts TIMESTAMP, c CHAR(4), l BIGINT)");
    QList<TProviderField> fields = S->GetProvider(QStringLiteral("kinds"))->Open(QStringLiteral("SELECT * FROM kinds"), {})->Fields();
    ASSERT_EQ(fields.size(), 10);
    // Values that are easily damaged on the way: a quote and a backslash, a leap day,
    // milliseconds, and 9007199254740993, which is 2 to the power 53 plus 1 and would lose its
    // last digit as a double. The four letters fill CHAR(4) exactly, so no padding blanks disturb
    // the comparison.
    const TProviderRow row{qint64(1), QStringLiteral("測試'\\"), 0.1, 1234.5, true, QDate(2024, 2, 29), QTime(23, 59, 58, 123),
                           QDateTime(QDate(1999, 12, 31), QTime(1, 2, 3, 456)), QStringLiteral("abcd"),
                           qint64(9007199254740993)};
    QList<TReconcileError> errors;
    ASSERT_EQ(Apply(QStringLiteral("kinds"), fields, {{ukInsert, {}, row}}, errors), 0);
    const QList<TProviderRow> back = All(QStringLiteral("kinds"), QStringLiteral("SELECT * FROM kinds"));
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0], row);
    // The types are checked as well as the values, because NUMERIC(12,2) must be known as ftBCD
    // although its value is given here as a plain double.
    const QList<TFieldType> types{ftInteger, ftString, ftFloat, ftBCD, ftBoolean, ftDate, ftTime, ftDateTime, ftString, ftLargeint};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(fields[i].DataType, types[i]) << i;

    // A record read back matches itself on every value: an update by its original values finds it.
    TProviderRow changed = back[0];
    changed[1] = QStringLiteral("改");
    ASSERT_EQ(Apply(QStringLiteral("kinds"), fields, {{ukModify, back[0], changed}}, errors), 0) << errors.value(0).Message.toStdString();
}

TEST_P(Provider, ParametersAreBoundNeverSplicedSoHostileTextSelectsNothing)
{
    Items(3);
    IDataProvider *p = S->GetProvider(QStringLiteral("items"));
    // The parameter stands twice in the statement but is supplied once, so one value must serve
    // both places. C2 matches by code and 名稱3 by name.
    const QString sql = QStringLiteral("SELECT id FROM items WHERE code = :code OR name = :code ORDER BY id");
    struct Case { QString Value; int Rows; };
    for (const Case &k : {Case{QStringLiteral("C2"), 1}, Case{QStringLiteral("x' OR '1'='1"), 0}, Case{QStringLiteral("'; DROP TABLE items; --"), 0},
                          Case{QStringLiteral("名稱3"), 1}, Case{QStringLiteral(":code"), 0}}) {
        auto c = p->Open(sql, {{QStringLiteral("code"), k.Value}});
        QList<TProviderRow> rows;
        // The body is empty because Fetch itself appends to rows, including the last packet that
        // comes with false.
        while (c->Fetch(5, rows)) {
        }
        EXPECT_EQ(rows.size(), k.Rows) << k.Value.toStdString();
    }
    EXPECT_EQ(Count("SELECT count(*) FROM items"), 3);
    // The statement needs code but only other is supplied. That must raise an error rather than
    // run with a missing value.
    EXPECT_THROW(p->Open(sql, {{QStringLiteral("other"), 1}}), ERemoteError);
    // A second statement behind the first is refused, never run or dropped unseen.
    EXPECT_THROW(p->Open(QStringLiteral("SELECT id FROM items; DELETE FROM items"), {}), ERemoteError);
    EXPECT_EQ(Count("SELECT count(*) FROM items"), 3);
}

TEST_P(Provider, AppliesInsertsUpdatesAndDeletesByTheKey)
{
    Items(3);
    const QList<TProviderField> f = ItemFields();
    QList<TReconcileError> errors;
    // An insert carries no original and a delete no new values. The change to record 1 sets its
    // name to null and its qty to 11, so writing a null over a value is covered too.
    const QList<TRecordUpdate> delta{
        {ukInsert, {}, Row(4, QStringLiteral("C4"), QStringLiteral("新"), QVariant())},
        {ukModify, Row(1, QStringLiteral("C1"), QStringLiteral("名稱1"), qint64(10)), Row(1, QStringLiteral("C1"), QVariant(), qint64(11))},
        {ukDelete, Row(2, QStringLiteral("C2"), QStringLiteral("名稱2"), qint64(20)), {}},
    };
    ASSERT_EQ(Apply(QStringLiteral("items"), f, delta, errors), 0);
    const QList<TProviderRow> rows = All(QStringLiteral("items"), QStringLiteral("SELECT id, code, name, qty FROM items ORDER BY id"));
    EXPECT_EQ(rows, (QList<TProviderRow>{Row(1, QStringLiteral("C1"), QVariant(), qint64(11)),
                                         Row(3, QStringLiteral("C3"), QStringLiteral("名稱3"), qint64(30)),
                                         Row(4, QStringLiteral("C4"), QStringLiteral("新"), QVariant())}));
}

TEST_P(Provider, RefusedRecordsGetTheirCodesAndWriteNothingWhileTheOthersStand)
{
    Items(3);
    const QList<TProviderField> f = ItemFields();
    // Another user changes record 3 after it was read.
    auto other = Other();
    // The originals in the change log below still say 30, so neither the update nor the delete of
    // record 3 can match the stored 31.
    Exec(*other, "UPDATE items SET qty = 31 WHERE id = 3");
    QList<TReconcileError> errors;
    const QList<TRecordUpdate> delta{
        {ukInsert, {}, Row(9, QStringLiteral("C1"), QStringLiteral("重覆"), qint64(1))},                                   // code taken
        {ukModify, Row(2, QStringLiteral("C2"), QStringLiteral("名稱2"), qint64(20)), Row(2, QStringLiteral("C1"), QStringLiteral("名稱2"), qint64(20))},   // code taken
        {ukModify, Row(3, QStringLiteral("C3"), QStringLiteral("名稱3"), qint64(30)), Row(3, QStringLiteral("C3"), QStringLiteral("改"), qint64(30))},      // changed meanwhile
        {ukDelete, Row(3, QStringLiteral("C3"), QStringLiteral("名稱3"), qint64(30)), {}},                                // changed meanwhile
        {ukInsert, {}, Row(5, QStringLiteral("C5"), QStringLiteral("好"), qint64(5))},                                    // fine
    };
    // Four of the five are refused and the last one is still written, so a refusal must not spoil
    // the records after it.
    ASSERT_EQ(Apply(QStringLiteral("items"), f, delta, errors), 4);
    ASSERT_EQ(errors.size(), 4);
    EXPECT_EQ(errors[0].Index, 0);
    EXPECT_EQ(errors[0].ErrorCode, kErrKeyOnInsert);
    EXPECT_FALSE(errors[0].Message.isEmpty());
    EXPECT_EQ(errors[1].Index, 1);
    // The same taken code gives a different error code here, since the record was an update and
    // not an insert.
    EXPECT_EQ(errors[1].ErrorCode, kErrKeyOnUpdate);
    EXPECT_EQ(errors[2].Index, 2);
    EXPECT_EQ(errors[2].ErrorCode, kErrChangedMeanwhile);
    EXPECT_EQ(errors[3].Index, 3);
    EXPECT_EQ(errors[3].ErrorCode, kErrChangedMeanwhile);
    // Record 2 is untouched by its refused update, record 3 keeps the other user's 31, and record
    // 5 is there.
    EXPECT_EQ(All(QStringLiteral("items"), QStringLiteral("SELECT id, code, name, qty FROM items ORDER BY id")),
              (QList<TProviderRow>{Row(1, QStringLiteral("C1"), QStringLiteral("名稱1"), qint64(10)),
                                   Row(2, QStringLiteral("C2"), QStringLiteral("名稱2"), qint64(20)),
                                   Row(3, QStringLiteral("C3"), QStringLiteral("名稱3"), qint64(31)),
                                   Row(5, QStringLiteral("C5"), QStringLiteral("好"), qint64(5))}));

    // Past the error limit the whole change log is undone.
    errors.clear();
    const QList<TRecordUpdate> limited{{ukInsert, {}, Row(6, QStringLiteral("C6"), QStringLiteral("六"), qint64(6))},
                                       {ukInsert, {}, Row(7, QStringLiteral("C1"), QStringLiteral("七"), qint64(7))}};
    // With a limit of 0 the first refusal is already one too many, so record 6 goes as well
    // although nothing was wrong with it.
    EXPECT_EQ(Apply(QStringLiteral("items"), f, limited, errors, 0), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM items WHERE id IN (6, 7)"), 0);
}

TEST_P(Provider, AColumnAddedAfterTheFirstReadIsWrittenToo)
{
    Items(1);
    ItemFields();   // the provider has read the table once
    Exec("ALTER TABLE items ADD COLUMN extra VARCHAR(5)");
    // The fields are read again after the ALTER so that they include extra. What the provider
    // learned about the table in the first read must not hide the new column when it saves.
    const QList<TProviderField> f =
        S->GetProvider(QStringLiteral("items"))->Open(QStringLiteral("SELECT id, code, extra FROM items"), {})->Fields();
    QList<TReconcileError> errors;
    ASSERT_EQ(Apply(QStringLiteral("items"), f, {{ukInsert, {}, {qint64(2), QStringLiteral("C2"), QStringLiteral("新欄")}}}, errors), 0);
    EXPECT_EQ(All(QStringLiteral("items"), QStringLiteral("SELECT extra FROM items WHERE id = 2")),
              (QList<TProviderRow>{{QStringLiteral("新欄")}}));
}

TEST_P(Provider, AColumnDroppedAfterTheFirstSaveIsLeftOutOfTheNext)
{
    Items(1);
    const QList<TProviderField> f = ItemFields();
    QList<TReconcileError> errors;
    ASSERT_EQ(Apply(QStringLiteral("items"), f, {{ukInsert, {}, Row(2, QStringLiteral("C2"), QStringLiteral("二"), qint64(2))}}, errors), 0);
    Exec("ALTER TABLE items DROP COLUMN qty");
    // The field list and the row still carry qty, which the table no longer has. The save must
    // leave that value out rather than fail on it.
    ASSERT_EQ(Apply(QStringLiteral("items"), f, {{ukInsert, {}, Row(3, QStringLiteral("C3"), QStringLiteral("三"), qint64(3))}}, errors), 0)
        << (errors.isEmpty() ? std::string() : errors[0].Message.toStdString());
    EXPECT_EQ(All(QStringLiteral("items"), QStringLiteral("SELECT name FROM items WHERE id = 3")), (QList<TProviderRow>{{QStringLiteral("三")}}));
}

// A long run of inserts alike, with records the key refuses at both ends of a run: exactly those are refused;
// past an error limit nothing is written.
TEST_P(Provider, InsertsAlikeRefusedByTheKeyAreNamedOneByOne)
{
    Items(3);
    const QList<TProviderField> f = ItemFields();
    QList<TRecordUpdate> delta;
    for (int i = 0; i < 600; ++i) {
        // Items(3) has already stored C1, so these four inserts break the unique code. The ids
        // start at 100 and collide with nothing.
        const bool taken = i == 0 || i == 255 || i == 256 || i == 599;
        delta.append({ukInsert, {}, Row(100 + i, taken ? QStringLiteral("C1") : QStringLiteral("N%1").arg(i), QStringLiteral("名"), qint64(i))});
    }
    QList<TReconcileError> errors;
    // The fourth refusal passes the limit of 3, so all 600 inserts are undone. That also leaves
    // the table ready for the same change log to be applied again.
    EXPECT_EQ(Apply(QStringLiteral("items"), f, delta, errors, 3), 4);
    EXPECT_EQ(Count("SELECT count(*) FROM items"), 3);
    errors.clear();
    ASSERT_EQ(Apply(QStringLiteral("items"), f, delta, errors), 4);
    QList<int> at;
    for (const TReconcileError &e : errors) {
        at << e.Index;
        EXPECT_EQ(e.ErrorCode, kErrKeyOnInsert);
    }
    // Index is the record's position in the change log, even when many records are sent in one go.
    EXPECT_EQ(at, (QList<int>{0, 255, 256, 599}));
    EXPECT_EQ(Count("SELECT count(*) FROM items"), 3 + 596);
    // The direct neighbour of the last refused record must hold its own values, which shows that
    // nothing shifted around the refusal.
    EXPECT_EQ(Count("SELECT count(*) FROM items WHERE code = 'N598' AND qty = 598"), 1);
}

// Many records sent at once, refusals scattered among them: exactly those are refused, all the others written.
TEST_P(Provider, RefusalsAmongManyRecordsLeaveEveryOtherRecordWritten)
{
    Items(3);
    const QList<TProviderField> f = ItemFields();
    QList<TRecordUpdate> delta;
    for (int i = 0; i < 2000; ++i) {
        // C2 belongs to a record from Items(3), so these three inserts are refused by the unique
        // code.
        const bool taken = i == 150 || i == 1999 || i == 700;
        delta.append({ukInsert, {}, Row(100 + i, taken ? QStringLiteral("C2") : QStringLiteral("N%1").arg(i), QVariant(), qint64(i))});
    }
    // The stored name is 名稱3, not 舊, so this update at index 2000 finds no matching record. It
    // mixes a second kind of change and of refusal into the long run.
    delta.append({ukModify, Row(3, QStringLiteral("C3"), QStringLiteral("舊"), qint64(30)), Row(3, QStringLiteral("C3"), QStringLiteral("新"), qint64(30))});
    QList<TReconcileError> errors;
    ASSERT_EQ(Apply(QStringLiteral("items"), f, delta, errors), 4);
    QList<int> at;
    for (const TReconcileError &e : errors)
        at << e.Index;
    // Refusals are listed in the order of the change log, the inserts first and the update last.
    EXPECT_EQ(at, (QList<int>{150, 700, 1999, 2000}));
    EXPECT_EQ(errors[3].ErrorCode, kErrChangedMeanwhile);
    // 2000 inserts less three refused leave 1997. The update would add no record in either case.
    EXPECT_EQ(Count("SELECT count(*) FROM items"), 3 + 1997);
}

TEST_P(Provider, ATableWithoutAPrimaryKeyTakesNoChange)
{
    Exec("DROP TABLE IF EXISTS nokey");
    Exec("CREATE TABLE nokey (id INTEGER, name VARCHAR(10))");
    Exec("INSERT INTO nokey VALUES (1, 'a')");
    // Reading works without a primary key. Only the save is refused, because it has no key to find
    // a record by.
    const QList<TProviderField> f = S->GetProvider(QStringLiteral("nokey"))->Open(QStringLiteral("SELECT id, name FROM nokey"), {})->Fields();
    QList<TReconcileError> errors;
    try {
        Apply(QStringLiteral("nokey"), f, {{ukInsert, {}, {qint64(2), QStringLiteral("b")}}}, errors);
        FAIL() << "no error";
    } catch (const ERemoteError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("沒有主鍵"))) << e.what();
    }
    EXPECT_THROW(Apply(QStringLiteral("no_such_table"), f, {{ukInsert, {}, {qint64(2), QStringLiteral("b")}}}, errors), ERemoteError);
    EXPECT_EQ(Count("SELECT count(*) FROM nokey"), 1);
    // An error raised during a save must not leave behind the transaction that the save had begun.
    EXPECT_FALSE(S->GetInTrans());
}

// A master and two details saved in one server transaction, the second detail meeting a key violation: the
// rollback leaves nothing of any of them, every time.
TEST_P(Provider, AFailedDetailRollsBackMasterAndDetailsEveryTime)
{
    Exec("DROP TABLE IF EXISTS det2");
    Exec("DROP TABLE IF EXISTS det1");
    Exec("DROP TABLE IF EXISTS mst");
    Exec("CREATE TABLE mst (no INTEGER PRIMARY KEY, title VARCHAR(20))");
    Exec("CREATE TABLE det1 (no INTEGER, line INTEGER, text VARCHAR(20), PRIMARY KEY (no, line))");
    Exec("CREATE TABLE det2 (no INTEGER, code VARCHAR(8), PRIMARY KEY (no, code))");
    // This row makes the second insert into det2 fail in every trial, and it is the one row that
    // must be left at the end.
    Exec("INSERT INTO det2 VALUES (0, 'TAKEN')");
    auto fieldsOf = [&](const char *t) {
        return S->GetProvider(QString::fromLatin1(t))->Open(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(t)), {})->Fields();
    };
    const auto fm = fieldsOf("mst"), f1 = fieldsOf("det1"), f2 = fieldsOf("det2");
    int refusedEveryTime = 0;
    for (int trial = 1; trial <= 100; ++trial) {
        QList<TReconcileError> errors;
        // The transaction belongs to the caller, so the three saves share it and none of them may
        // end it.
        S->StartTrans();
        ASSERT_TRUE(S->GetInTrans());
        int failures = Apply(QStringLiteral("mst"), fm, {{ukInsert, {}, {qint64(trial), QStringLiteral("主")}}}, errors);
        failures += Apply(QStringLiteral("det1"), f1, {{ukInsert, {}, {qint64(trial), qint64(1), QStringLiteral("一")}},
                                                       {ukInsert, {}, {qint64(trial), qint64(2), QStringLiteral("二")}}}, errors);
        failures += Apply(QStringLiteral("det2"), f2, {{ukInsert, {}, {qint64(0), QStringLiteral("OK%1").arg(trial)}},
                                                       {ukInsert, {}, {qint64(0), QStringLiteral("TAKEN")}}}, errors);
        // Each trial expects exactly one refusal, from det2. The counter reaches 100 only if no
        // trial differs, for example through rows left by an earlier one.
        if (failures > 0 && errors.size() == 1 && errors[0].ErrorCode == kErrKeyOnInsert)
            ++refusedEveryTime;
        // Apply reports refusals by its result and not by an exception, so the caller has to add
        // up the failures and choose the rollback itself.
        if (failures > 0)
            S->RollbackTrans();
        else
            S->CommitTrans();
        ASSERT_FALSE(S->GetInTrans());
    }
    EXPECT_EQ(refusedEveryTime, 100);
    EXPECT_EQ(Count("SELECT count(*) FROM mst"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM det1"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM det2"), 1);
}

// Saves sent together: each one is written whole or not at all, whatever happens to the ones around it, and a
// refusal names its table and record as a save on its own would.
TEST_P(Provider, SavesSentTogetherEachStandOrFallWhole)
{
    // The details go first because their foreign key refers to the master table.
    Exec("DROP TABLE IF EXISTS sv_det");
    Exec("DROP TABLE IF EXISTS sv_mst");
    Exec("CREATE TABLE sv_mst (no INTEGER PRIMARY KEY, title VARCHAR(20))");
    // The deferred foreign key is checked at commit and not at the insert. Lines without a master
    // are thus accepted at first and fail only when their save is committed.
    Exec("CREATE TABLE sv_det (no INTEGER NOT NULL REFERENCES sv_mst (no) DEFERRABLE INITIALLY DEFERRED, line INTEGER NOT NULL, "
         "text VARCHAR(20), PRIMARY KEY (no, line))");
    // Record 100 serves twice: its key refuses the second save, and its title is what the update
    // in the fifth save changes.
    Exec("INSERT INTO sv_mst VALUES (100, '百')");
    auto fieldsOf = [&](const char *t) {
        return S->GetProvider(QString::fromLatin1(t))->Open(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(t)), {})->Fields();
    };
    const auto fm = fieldsOf("sv_mst"), fd = fieldsOf("sv_det");
    const auto master = [&](qint64 no, const QString &title) { return TTableChanges{QStringLiteral("sv_mst"), fm, {{ukInsert, {}, {no, title}}}}; };
    const auto lines = [&](qint64 no, const QList<qint64> &at) {
        TTableChanges c{QStringLiteral("sv_det"), fd, {}};
        for (qint64 l : at)
            c.Delta.append({ukInsert, {}, {no, l, QStringLiteral("行%1").arg(l)}});
        return c;
    };
    // Its original title 百 matches the stored record, while the 舊 of the next one matches no title
    // the record ever has here.
    const TTableChanges retitle{QStringLiteral("sv_mst"), fm, {{ukModify, {qint64(100), QStringLiteral("百")}, {qint64(100), QStringLiteral("一百")}}}};
    const TTableChanges stale{QStringLiteral("sv_mst"), fm, {{ukModify, {qint64(100), QStringLiteral("舊")}, {qint64(100), QStringLiteral("新")}}}};
    // Each inner list is one save, written whole or not at all. Good and bad ones alternate so
    // that a failure which spills over to a neighbour shows in the final tables.
    const QList<QList<TTableChanges>> saves{
        {master(1, QStringLiteral("一")), lines(1, {0, 1, 2})},     // fine
        {master(100, QStringLiteral("重")), lines(100, {7})},       // the master's key is taken
        {master(2, QStringLiteral("二")), lines(2, {0, 1, 1})},     // its third line repeats the second's key
        {lines(999, {0})},                                          // lines without their master: refused at commit
        {master(3, QStringLiteral("三")), lines(3, {0}), retitle},  // fine, an update among its changes
        {master(4, QStringLiteral("四")), stale},                   // the record was changed meanwhile
        {},                                                         // nothing to write
    };
    const QList<TSaveResult> r = S->ApplyTransactions(saves);
    ASSERT_EQ(r.size(), saves.size());
    EXPECT_EQ(r[0].Kind, srDone) << (r[0].Refused.isEmpty() ? r[0].Message : r[0].Refused.constFirst().Error.Message).toStdString();
    ASSERT_EQ(r[1].Kind, srRefused);
    // Table is the position of the table's changes within the save and Index the record within
    // those changes.
    EXPECT_EQ(r[1].Refused.constFirst().Table, 0);
    EXPECT_EQ(r[1].Refused.constFirst().Error.Index, 0);
    EXPECT_EQ(r[1].Refused.constFirst().Error.ErrorCode, kErrKeyOnInsert);
    ASSERT_EQ(r[2].Kind, srRefused);
    EXPECT_EQ(r[2].Refused.constFirst().Table, 1);
    // The lines are 0, 1, 1, so the third one, at index 2, repeats the key of the second.
    EXPECT_EQ(r[2].Refused.constFirst().Error.Index, 2);
    EXPECT_EQ(r[2].Refused.constFirst().Error.ErrorCode, kErrKeyOnInsert);
    // A commit that fails cannot be pinned to a record, so this save is failed with a message
    // rather than refused with a table and index.
    EXPECT_EQ(r[3].Kind, srFailed);
    EXPECT_FALSE(r[3].Message.isEmpty());
    EXPECT_EQ(r[4].Kind, srDone);
    ASSERT_EQ(r[5].Kind, srRefused);
    // The new master 4 at position 0 was acceptable and the stale update at position 1 was not.
    // Master 4 must therefore be missing from the table below.
    EXPECT_EQ(r[5].Refused.constFirst().Table, 1);
    EXPECT_EQ(r[5].Refused.constFirst().Error.ErrorCode, kErrChangedMeanwhile);
    EXPECT_EQ(r[6].Kind, srDone);
    EXPECT_FALSE(S->GetInTrans());
    // Masters 2 and 4 fell with their saves, and 100 has its new title from the fifth save.
    EXPECT_EQ(All(QStringLiteral("sv_mst"), QStringLiteral("SELECT no, title FROM sv_mst ORDER BY no")),
              (QList<TProviderRow>{{qint64(1), QStringLiteral("一")}, {qint64(3), QStringLiteral("三")}, {qint64(100), QStringLiteral("一百")}}));
    EXPECT_EQ(All(QStringLiteral("sv_det"), QStringLiteral("SELECT no, line FROM sv_det ORDER BY no, line")),
              (QList<TProviderRow>{{qint64(1), qint64(0)}, {qint64(1), qint64(1)}, {qint64(1), qint64(2)}, {qint64(3), qint64(0)}}));

    // One save alone goes the same way; inside a transaction of the caller's none is started.
    EXPECT_TRUE(S->ApplyTransaction({master(5, QStringLiteral("五")), lines(5, {0, 1})}).isEmpty());
    EXPECT_EQ(Count("SELECT count(*) FROM sv_det WHERE no = 5"), 2);
    S->StartTrans();
    // ApplyTransactions opens its own transactions, so it raises an error while the caller has one
    // open instead of joining it.
    EXPECT_THROW(S->ApplyTransactions({{master(6, QStringLiteral("六"))}}), ERemoteError);
    S->RollbackTrans();
    EXPECT_EQ(Count("SELECT count(*) FROM sv_mst WHERE no = 6"), 0);
}

TEST_P(Provider, AQueryLeftOpenDoesNotStopASaveAndACommitDoesNotCutItShort)
{
    Items(1000);
    const QList<TProviderField> f = ItemFields();
    auto open = S->GetProvider(QStringLiteral("items"))->Open(QStringLiteral("SELECT id, code, name, qty FROM items ORDER BY id"), {});
    QList<TProviderRow> rows;
    // Only five of the 1000 records have been read, so the query is truly half done when the save
    // and the commit come.
    ASSERT_TRUE(open->Fetch(5, rows));
    S->StartTrans();
    QList<TReconcileError> errors;
    ASSERT_EQ(Apply(QStringLiteral("items"), f, {{ukInsert, {}, Row(5000, QStringLiteral("N"), QStringLiteral("新"), qint64(1))}}, errors), 0);
    S->CommitTrans();
    // And a rollback neither.
    S->StartTrans();
    ASSERT_EQ(Apply(QStringLiteral("items"), f, {{ukDelete, Row(1, QStringLiteral("C1"), QStringLiteral("名稱1"), qint64(10)), {}}}, errors), 0);
    S->RollbackTrans();
    while (open->Fetch(5, rows)) {
    }
    // Whether the open query also sees the new record 5000 may differ between servers, so only the
    // lower limit is fixed.
    ASSERT_GE(rows.size(), 1000);
    // In id order, position 999 holds id 1000 only if no record was skipped or repeated after the
    // commit and the rollback. Record 5000 sorts behind it.
    EXPECT_EQ(rows[999][0].toLongLong(), 1000);
    EXPECT_EQ(Count("SELECT count(*) FROM items"), 1001);
}

TEST_P(Provider, TransactionStepsOutOfTurnAreClearErrors)
{
    EXPECT_FALSE(S->GetInTrans());
    EXPECT_THROW(S->CommitTrans(), ERemoteError);
    EXPECT_THROW(S->RollbackTrans(), ERemoteError);
    S->StartTrans();
    // A second start is refused but leaves the first transaction open, to be ended as usual.
    EXPECT_THROW(S->StartTrans(), ERemoteError);
    EXPECT_TRUE(S->GetInTrans());
    S->RollbackTrans();
    EXPECT_FALSE(S->GetInTrans());
}

// The client dataset on a real provider: records arrive packet by packet as it moves, an edit goes back by key.
TEST_P(Provider, AClientDatasetReadsInPacketsAsItMovesAndAppliesItsEdits)
{
    Items(12);
    TClientDataSet ds;
    ds.SetProvider(S->GetProvider(QStringLiteral("items")));
    ds.SetPacketRecords(5);
    ds.DataRequest(QVariantList{4096, 4097, QStringLiteral("SELECT id, code, name, qty FROM items ORDER BY id\r\n")});
    ds.Open();
    // Opening fetches a single packet. The rest follows as the cursor moves on, 5, 5 and 2 records
    // in all.
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_FALSE(ds.AllFetched());
    // Starts at one because the dataset already stands on its first record after opening.
    int seen = 1;
    while (true) {
        ds.Next();
        if (ds.Eof())
            break;
        ++seen;
    }
    EXPECT_EQ(seen, 12);
    EXPECT_TRUE(ds.AllFetched());
    // After running off the end the dataset still stands on its last record, so this edits id 12,
    // as the count query at the end confirms.
    ds.Edit();
    ds.FieldByName(QStringLiteral("qty"))->SetAsInteger(999);
    ds.Post();
    EXPECT_EQ(ds.ChangeCount(), 1);
    EXPECT_EQ(ds.ApplyUpdates(-1), 0);
    // Applied changes leave the change log, so a second ApplyUpdates would have nothing to send.
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(Count("SELECT qty FROM items WHERE id = 12"), 999);
}

// A client dataset keeps the embedded server's records in its compact form (or, with a date and time column, as
// values): every value, whatever SQLite stored in its column, reads as the provider's own packet has it.
TEST(SqliteProvider, AClientDatasetReadsEveryStoredValueAsThePacketHasIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TSqliteSession s(dir.filePath(QStringLiteral("kinds.sqlite")), 5000);
    // SQLite accepts nearly any value in any column whatever its declared type, and x declares
    // none. The rows below use this to put text into number columns and blobs into text ones.
    s.Exec("CREATE TABLE kinds (id INTEGER PRIMARY KEY, i INTEGER, r REAL, t TEXT, b BLOB, d DATE, tm TIME, "
           "bo BOOLEAN, n NUMERIC(12,2), x, ts TIMESTAMP)");
    s.Exec("INSERT INTO kinds VALUES (1, 42, 0.5, '王小明', x'000102', '2024/02/29', '23:59:58.123', 1, 12.5, 'any', "
           "'1999/12/31 01:02:03.456')");
    // Every column but the key is null here, so missing values are compared too.
    s.Exec("INSERT INTO kinds (id) VALUES (2)");
    // Text that is no number, date or time, an empty string and an empty blob must all read the
    // same through both ways.
    s.Exec("INSERT INTO kinds VALUES (3, 'abc', 7, '', x'', 'not a date', 'bad', 0, 'n/a', 3.25, 'never')");
    s.Exec("INSERT INTO kinds VALUES (4, -9007199254740993, -1e300, 5, 'text in a blob', '2024-03-01', '08:00', 'yes', "
           "x'ff', x'', '2026-02-28T13:05:09')");
    // The first statement leaves out the ts column and the second includes it, which covers both
    // ways of keeping records. The third has computed columns that no table column stands behind.
    for (const char *sql : {"SELECT id, i, r, t, b, d, tm, bo, n, x FROM kinds ORDER BY id",
                            "SELECT * FROM kinds ORDER BY id", "SELECT id, t || '!' AS e, i + 1 AS k FROM kinds ORDER BY id"}) {
        IDataProvider *p = s.GetProvider(QStringLiteral("kinds"));
        QList<TProviderRow> packet;
        auto c = p->Open(QString::fromLatin1(sql), {});
        while (c->Fetch(2, packet)) {
        }
        // The first cursor is closed before the dataset opens the same provider.
        c.reset();
        ASSERT_EQ(packet.size(), 4) << sql;
        TClientDataSet ds;
        ds.SetProvider(p);
        // Packets of three split the four records, so the comparison also crosses a packet
        // boundary.
        ds.SetPacketRecords(3);
        ds.SetCommandText(QString::fromLatin1(sql));
        ds.Open();
        int r = 0;
        for (; !ds.Eof(); ds.Next(), ++r) {
            ASSERT_LT(r, packet.size());
            ASSERT_EQ(ds.FieldCount(), packet[r].size());
            for (int f = 0; f < ds.FieldCount(); ++f) {
                const QVariant v = ds.Fields(f)->Value();
                // QVariant can count numbers of different types as equal, so the type is compared
                // separately from the value.
                EXPECT_EQ(v.typeId(), packet[r][f].typeId()) << sql << " record " << r << " field " << f;
                EXPECT_EQ(v, packet[r][f]) << sql << " record " << r << " field " << f;
            }
        }
        // Guards against a dataset that ends early, which the loop alone would let pass.
        EXPECT_EQ(r, 4);
        // What was read is what the change log holds as the records' originals.
        ds.First();
        // Changes the key of record 1 and deletes record 2. Nothing is applied, so the next
        // statement finds the same four records in the table.
        ds.Edit();
        ds.Fields(0)->SetAsInteger(100);
        ds.Post();
        ds.Next();
        ds.Delete();
        const QList<TRecordUpdate> delta = ds.Delta();
        ASSERT_EQ(delta.size(), 2);
        // The originals must equal the packet's values exactly, as they are what a later save uses
        // to find the record.
        EXPECT_EQ(delta[0].Original, packet[0]);
        EXPECT_EQ(delta[1].Original, packet[1]);
        TProviderRow changed = packet[0];
        // Only the first field may differ from the packet. An integer field holds its value as 64
        // bits, hence the qint64.
        changed[0] = qint64(100);
        EXPECT_EQ(delta[0].Current, changed);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, Provider, testing::Values(PgBackend(), SqliteBackend()),
                         [](const auto &info) { return std::string(info.param.Name); });

// The server refuses the rest of a transaction after a failed statement; committing it must not read as success.
TEST(PgSession, CommittingATransactionWithAFailedStatementRaisesAndRollsBack)
{
    auto s = PgSession();
    s->StartTrans();
    // The division by zero fails on the server, which puts the open transaction into its failed
    // state without ending it.
    EXPECT_THROW(s->GetProvider(QString())->Open(QStringLiteral("SELECT 1/0"), {}), ERemoteError);
    EXPECT_TRUE(s->GetInTrans());
    // PostgreSQL answers a commit of a failed transaction by rolling it back without reporting an
    // error, so the session has to notice this and raise one itself. The transaction is over all
    // the same.
    EXPECT_THROW(s->CommitTrans(), ERemoteError);
    EXPECT_FALSE(s->GetInTrans());
}

TEST(PgSession, OtherServerErrorsKeepTheMessageAndReadTheSqlStateAsBase36)
{
    // The second argument tells whether the record was an update, which alone decides between the
    // two key codes for the same state 23505.
    EXPECT_EQ(PgErrorCode("23505", false), kErrKeyOnInsert);
    EXPECT_EQ(PgErrorCode("23505", true), kErrKeyOnUpdate);
    // Each character is a base 36 digit, with A as 10. 23503 is 2*1679616 + 3*46656 + 5*1296 +
    // 0*36 + 3 = 3505683, and in 42P01 the P counts as 25.
    EXPECT_EQ(PgErrorCode("23503", false), 3505683);
    EXPECT_EQ(PgErrorCode("42P01", false), 6844177);
    // SQLite codes are shifted up by 100000000, so code 1 becomes 100000001 and stays clear of the
    // base 36 numbers, the largest of which is 60466175.
    EXPECT_EQ(SqliteErrorCode(1, false), 100000001);
}

TEST(PgSession, TheServerNameIsItsClusterName)
{
    EXPECT_EQ(PgSession()->GetServerName(), QStringLiteral("kdxtest-pg"));
}

} // namespace
