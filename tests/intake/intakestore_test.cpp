// The intake on real databases: what is imported comes back exactly, numbers are never shared, a refused
// application leaves nothing behind, and typed query text selects only what it matches.
#include "intakefixtures.h"

#include <remote/pg/pgsession.h>

namespace {

class Intake : public testing::TestWithParam<TBackend>
{
protected:
    // The temporary folder gives each test its own SQLite file, while tables on a server can
    // outlive a test. Dropping them here, before any store is made, lets the row counts below
    // start from zero.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FFile = FDir.filePath(QStringLiteral("intake.sqlite"));
        S = GetParam().Open(FFile);
        DropIntakeTables(*S, GetParam());
    }
    void Exec(const char *sql) { GetParam().Exec(*S, sql); }
    bool Pg() const { return std::string(GetParam().Name) == "PostgreSQL"; }
    // Reads the first column of the first row. A result without rows also gives 0, because value()
    // falls back to a default instead of failing.
    qint64 Count(const QString &sql)
    {
        auto c = S->GetProvider(QString())->Open(sql, {});
        QList<TProviderRow> rows;
        c->Fetch(1, rows);
        return rows.value(0).value(0).toLongLong();
    }
    // Keeps the order in which Find returns the entries, so a comparison with an expected list
    // checks the order as well as the selection.
    QList<qint64> Numbers(TIntakeStore &store, const QList<TIntakeCondition> &conditions)
    {
        QList<qint64> n;
        for (const TIntakeEntry &e : store.Find(conditions))
            n << e.IntakeNo;
        return n;
    }

    // Members are destroyed in reverse order, so the session declared last is closed before this
    // folder and the database file in it are removed.
    QTemporaryDir FDir;
    QString FFile;
    std::unique_ptr<TServerSession> S;
};

TEST_P(Intake, AnImportedApplicationComesBackExactlyWithItsNumberAndDate)
{
    TIntakeStore store(*S);
    // One application with items, one with none and one with every field at its default, so that
    // empty values and an empty item list must survive the round trip too.
    const QList<TApplyRecord> apps{SampleApplication(u8("甲公司")), SampleApplication(u8("乙公司"), 0), TApplyRecord()};
    QList<qint64> numbers;
    for (const TApplyRecord &a : apps) {
        // A number is reserved first and the application is then stored under it; the store does
        // not pick one inside Import.
        numbers << store.ReserveNumber();
        store.Import(a, numbers.last(), QDate(2026, 2, 28));
    }
    EXPECT_LT(numbers[0], numbers[1]);
    EXPECT_LT(numbers[1], numbers[2]);
    for (int i = 0; i < apps.size(); ++i) {
        TIntakeEntry e;
        ASSERT_TRUE(store.Export(numbers[i], e)) << i;
        EXPECT_EQ(e.IntakeNo, numbers[i]);
        EXPECT_EQ(e.IntakeDate, QDate(2026, 2, 28));
        EXPECT_TRUE(e.Application == apps[i]) << i;   // empty last lines, blanks, answers and items included
    }
    TIntakeEntry none;
    // No number this far past the last one was reserved here, so Export must report the absence by
    // returning false, not by throwing.
    EXPECT_FALSE(store.Export(numbers.last() + 1000, none));

    // The exchange files of the tests come back as they were loaded.
    for (const char *name : {"full.KDX", "existing.KDX", "quoted.KDX"}) {
        TApplyRecord loaded;
        ASSERT_EQ(LoadApplyFile(QStringLiteral(KDX_RECORD_DATA "/") + QLatin1String(name), loaded).Outcome, loLoaded) << name;
        const qint64 no = store.ReserveNumber();
        store.Import(loaded, no);
        TIntakeEntry e;
        ASSERT_TRUE(store.Export(no, e));
        EXPECT_TRUE(e.Application == loaded) << name;
    }
}

TEST_P(Intake, TablesAreMadeOnceAndKeptWithTheirRecords)
{
    {
        TIntakeStore first(*S);
        first.Import(SampleApplication(u8("甲")), first.ReserveNumber());
    }
    TIntakeStore again(*S);   // finds the tables: nothing made twice, nothing lost
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM KDX_INTAKE")), 1);
    // The three rows are the items SampleApplication gives when no count is passed; making the
    // second store must leave them in place.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM KDX_INTAKE_ITEM")), 3);
}

TEST_P(Intake, NumbersAreNeverHandedOutTwiceBySessionsOnOneDatabase)
{
    TIntakeStore a(*S);
    // A second session on the same database. In SQLite that holds only because both open the same
    // FFile.
    auto other = GetParam().Open(FFile);
    TIntakeStore b(*other);
    QList<qint64> all;
    // Blocks of three and single numbers alternate between the sessions, so a block that did not
    // move the shared numbering on would overlap the other session's next number. Five rounds of 3
    // + 1 give the 20 checked below.
    for (int i = 0; i < 5; ++i)
        all << a.ReserveNumbers(3) << b.ReserveNumber();
    for (qint64 n : all)
        EXPECT_GT(n, 0);
    QList<qint64> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    // In a sorted list equal numbers stand side by side, so finding no adjacent pair proves that
    // all are distinct.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(all.size(), 20);
}

TEST_P(Intake, ANumberAlreadyTakenIsRefusedByTheKeyAndNothingIsMerged)
{
    TIntakeStore store(*S);
    const qint64 no = store.ReserveNumber();
    store.Import(SampleApplication(u8("原來的")), no);
    try {
        // Five items against the three already stored: any item of the refused application that
        // slipped in would change the count checked below.
        store.Import(SampleApplication(u8("後來的"), 5), no);
        FAIL() << "a second application under one number was taken";
    } catch (const EIntakeRefused &e) {
        EXPECT_TRUE(e.Message().contains(QString::number(no))) << e.Message().toStdString();
    }
    TIntakeEntry e;
    ASSERT_TRUE(store.Export(no, e));
    EXPECT_EQ(e.Application.APPLNAME_CHI, u8("原來的"));
    EXPECT_EQ(e.Application.TestItems.size(), 3);
    // A refusal must also end the transaction, or later work on this session would fall into it.
    EXPECT_FALSE(S->GetInTrans());
}

TEST_P(Intake, ATestItemTheServerRefusesUndoesTheWholeApplication)
{
    TIntakeStore store(*S);
    // The database itself is made to refuse the item, by a check constraint or by a trigger, so
    // the failure comes in the middle of the import and not from a test made beforehand.
    if (Pg())
        Exec("ALTER TABLE kdx_intake_item ADD CONSTRAINT no_boom CHECK (r_name <> 'boom')");
    else
        Exec("CREATE TRIGGER no_boom BEFORE INSERT ON KDX_INTAKE_ITEM WHEN NEW.R_NAME = 'boom' BEGIN SELECT RAISE(ABORT, 'boom refused'); END");
    TApplyRecord a = SampleApplication(u8("甲"));
    // The last of three items is the bad one, so the application and its first two items are there
    // to be undone when the refusal comes.
    a.TestItems[2].R_NAME = QStringLiteral("boom");
    const qint64 no = store.ReserveNumber();
    EXPECT_THROW(store.Import(a, no), Exception);
    EXPECT_FALSE(S->GetInTrans());
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM KDX_INTAKE")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM KDX_INTAKE_ITEM")), 0);
    // The session goes on: the next application is taken whole.
    a.TestItems[2].R_NAME = QStringLiteral("fine");
    // A new number is reserved, since the one from the failed import is not handed out again.
    store.Import(a, store.ReserveNumber());
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM KDX_INTAKE_ITEM")), 3);
}

TEST_P(Intake, AnIntakeDateRangeSelectsTheDaysWithinIt)
{
    TIntakeStore store(*S);
    QList<qint64> n;
    for (const QDate d : {QDate(2026, 2, 27), QDate(2026, 2, 28), QDate(2026, 3, 1), QDate(2026, 3, 10)}) {
        n << store.ReserveNumber();
        store.Import(SampleApplication(u8("甲")), n.last(), d);
    }
    // Both ends belong to the range. Of 27 February, 28 February, 1 March and 10 March it keeps
    // the middle two, n[1] and n[2]. The second bound also shows that a month and day without
    // leading zeros are read.
    const QList<TIntakeCondition> range{{QStringLiteral("INTAKE_DATE"), QStringLiteral("2026/02/28"), TSQLScript(soAND, scBigEqual)},
                                        {QStringLiteral("INTAKE_DATE"), QStringLiteral("2026/3/1"), TSQLScript(soAND, scSmallEqual)}};
    EXPECT_EQ(Numbers(store, range), (QList<qint64>{n[1], n[2]}));
    EXPECT_EQ(Numbers(store, {{QStringLiteral("INTAKE_DATE"), QStringLiteral("2026/03/10")}}), QList<qint64>{n[3]});
    // 30 February does not exist, and such a date must raise an error instead of quietly finding
    // nothing.
    EXPECT_THROW(store.Find({{QStringLiteral("INTAKE_DATE"), QStringLiteral("2026/02/30")}}), Exception);
}

struct TTyped
{
    const char *Name;
    const char *Key;
    const char *Text;
    QList<int> Expected;   // indexes into the stored applicants below
};

// The applicants stored; each typed text selects by prefix (the clerk's LIKE) exactly these.
const char *const kApplicants[] = {"O'Brien 公司", "a;b 公司", "x -- y", "許功電子", "功能許可", "100% 公司", "back\\slash",
                                   "'; DROP TABLE KDX_INTAKE; --"};

TEST_P(Intake, TypedTextIsDataWhateverItHolds)
{
    TIntakeStore store(*S);
    QList<qint64> numbers;
    for (const char *name : kApplicants) {
        numbers << store.ReserveNumber();
        TApplyRecord a = SampleApplication(u8(name));
        // CNAME holds the position counted from 1, so the applicant at index 3 has "4". The query
        // by two fields further down relies on this.
        a.CNAME = QString::number(numbers.size());
        store.Import(a, numbers.last());
    }
    // "功" finds index 4 but not 3, where it is the second character, because the match starts at
    // the beginning of the field. "%公司" finds 0, 1 and 5, because a typed percent sign keeps its
    // meaning as a wildcard.
    const QList<TTyped> rows{
        {"quote", "APPLNAME_CHI", "O'Brien", {0}},
        {"semicolon", "APPLNAME_CHI", "a;b", {1}},
        {"dashes", "APPLNAME_CHI", "x --", {2}},
        {"big5_5c_second_byte", "APPLNAME_CHI", "許功", {3}},
        {"big5_5c_first", "APPLNAME_CHI", "功", {4}},
        {"percent_is_the_clerks_wildcard", "APPLNAME_CHI", "%公司", {0, 1, 5}},
        {"backslash", "APPLNAME_CHI", "back\\", {6}},
        {"injection", "APPLNAME_CHI", "'; DROP TABLE KDX_INTAKE; --", {7}},
        {"injection_other_quote", "APPLNAME_CHI", "\"; DELETE FROM KDX_INTAKE; --", {}},
        {"and_of_two", "PAY_COMPANY", "許功", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"empty_adds_nothing", "CNAME", "", {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const TTyped &t : rows) {
        QList<TIntakeCondition> c{{QLatin1String(t.Key), u8(t.Text)}};
        // TTyped has room for one condition only, so the second one of this row is added here.
        // Every stored sample meets both.
        if (std::string(t.Name) == "and_of_two")
            c.append({QStringLiteral("SAMP_SIGN"), u8("是")});
        QList<qint64> expected;
        for (int i : t.Expected)
            expected << numbers[i];
        EXPECT_EQ(Numbers(store, c), expected) << t.Name;
    }
    // By number, and by two fields at once.
    EXPECT_EQ(Numbers(store, {{QStringLiteral("INTAKE_NO"), QString::number(numbers[3])}}), QList<qint64>{numbers[3]});
    EXPECT_EQ(Numbers(store, {{QStringLiteral("APPLNAME_CHI"), u8("許")}, {QStringLiteral("CNAME"), QStringLiteral("4")}}),
              QList<qint64>{numbers[3]});
    // All eight rows are still there, so the SQL in the typed texts was compared as text and never
    // run.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM KDX_INTAKE")), 8);
    // What the found records hold is what was imported, test items included.
    const QList<TIntakeEntry> found = store.Find({{QStringLiteral("APPLNAME_CHI"), u8("O'")}});
    ASSERT_EQ(found.size(), 1);
    TApplyRecord expected = SampleApplication(u8(kApplicants[0]));
    // The loop above replaced the sample's CNAME with its position, so the expected record needs
    // the same change before the two are compared.
    expected.CNAME = QStringLiteral("1");
    EXPECT_TRUE(found[0].Application == expected);

    // A field that cannot be queried is refused. Ignoring it would drop the condition and return
    // more than was asked for.
    EXPECT_THROW(store.Find({{QStringLiteral("NO_SUCH_FIELD"), QStringLiteral("x")}}), EIntakeRefused);
    EXPECT_THROW(store.Find({{QStringLiteral("REPORT_DATA"), QStringLiteral("x")}}), EIntakeRefused);
    EXPECT_THROW(store.Find({{QStringLiteral("INTAKE_NO"), QStringLiteral("1 OR 1=1")}}), Exception);
}

// The backend's name becomes the suffix of the test name, so it must be made of characters
// GoogleTest accepts there. Pg() compares the same name.
INSTANTIATE_TEST_SUITE_P(Backends, Intake, testing::Values(PgBackend(), SqliteBackend()),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(IntakeSchema, AnAccountThatMayNotCreateTheTablesIsToldSo)
{
    auto s = PgSession();
    // Clears what an interrupted run may have left, since CREATE SCHEMA fails when the schema
    // exists.
    s->Exec("DROP SCHEMA IF EXISTS kdx_readonly CASCADE");
    s->Exec("CREATE SCHEMA kdx_readonly");
    s->Exec("REVOKE CREATE ON SCHEMA kdx_readonly FROM CURRENT_USER");
    // Unqualified table names now resolve in the empty schema only, so the store finds no tables
    // and has to try to create them.
    s->Exec("SET search_path = kdx_readonly");
    try {
        TIntakeStore store(*s);
        FAIL() << "the tables were made without the right to";
    } catch (const EIntakeSchemaError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("KDX_INTAKE"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("權限"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(s->GetInTrans());
    // Once someone who may has made them, the same account works.
    s->Exec("GRANT CREATE ON SCHEMA kdx_readonly TO CURRENT_USER");
    { TIntakeStore maker(*s); }
    s->Exec("REVOKE CREATE ON SCHEMA kdx_readonly FROM CURRENT_USER");
    // The right to create is gone again, so this works only if the store finds the existing tables
    // and creates nothing.
    TIntakeStore store(*s);
    store.Import(SampleApplication(u8("甲")), store.ReserveNumber());
    s->Exec("SET search_path = kdx, public");
    s->Exec("DROP SCHEMA kdx_readonly CASCADE");
}

} // namespace
