// Query-by-form conditions: the worked example and edge cases of the builder, and typed text that tries to
// end a literal or add a clause, checked on a real SQLite database.
#include "datafixtures.h"

#include <data/sqlscript.h>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

// The fields cover the three ways the builder treats a type: text and dates come out quoted,
// numbers come out bare, and OK, PAY and AMOUNT give no condition at all. The tests look the
// fields up by these names, and the SQLite cases need NAME, AGE, PRICE and D to match real
// columns.
QList<TProviderField> QueryFields()
{
    return {
        {QStringLiteral("NAME"), ftString, 60}, {QStringLiteral("AGE"), ftInteger}, {QStringLiteral("CITY"), ftString, 20},
        {QStringLiteral("PRICE"), ftFloat}, {QStringLiteral("D"), ftDate}, {QStringLiteral("DT"), ftDateTime},
        {QStringLiteral("T"), ftTime}, {QStringLiteral("OK"), ftBoolean}, {QStringLiteral("PAY"), ftCurrency},
        {QStringLiteral("AMOUNT"), ftBCD}, {QStringLiteral("N16"), ftSmallint}, {QStringLiteral("W"), ftWord},
    };
}

// The blank record of query-by-form entry, into which the user types conditions.
struct QueryRecord {
    QueryRecord() : provider(QueryFields())
    {
        // The provider supplies the fields, so it is set before Open. Insert comes last because
        // SetText needs a record being edited; the new record starts with its fields blank, which
        // the tests of null masters rely on.
        ds.SetProvider(&provider);
        ds.Open();
        ds.Insert();
    }
    TField *F(const char *name) { return ds.FieldByName(QString::fromLatin1(name)); }
    // Types the text through SetText, as a form would, so the field's own parsing runs before the
    // builder sees a value. Text the field refuses raises EConvertError here and no condition is
    // built. The value stays in the record afterwards, so a test can go on to use the same field
    // as a master.
    QString Condition(const char *field, const QString &typed, TSQLOperation op = soAND, TSQLComm comm = scLIKE)
    {
        F(field)->SetText(typed);
        return TSQLScript(op, comm).GetFieldCondition(F(field));
    }
    // Declared before ds, so it is built first and destroyed last; ds keeps a pointer to it.
    TMemoryProvider provider;
    TClientDataSet ds;
};

} // namespace

TEST(QueryByForm, WorkedExample)
{
    QueryRecord q;
    // The quote is doubled to O''Hara, the percent sign is added behind it, and only then is the
    // whole put between quotes.
    EXPECT_EQ(q.Condition("NAME", QStringLiteral("O'Hara"), soAND, scLIKE), QStringLiteral(" AND NAME LIKE 'O''Hara%'"));
    EXPECT_EQ(q.Condition("AGE", QStringLiteral("30"), soAND, scBigEqual), QStringLiteral(" AND AGE >= 30"));
    // soIgnore leaves the field out although it holds text.
    EXPECT_EQ(q.Condition("CITY", QStringLiteral("台北"), soIgnore, scLIKE), QString());
}

// One typed text and the exact condition it must give. The name becomes part of the test's name,
// so it must be unique and hold only letters, digits and underscores. The other texts are read as
// UTF-8, except the field name.
struct ConditionRow {
    const char *name;
    const char *field;
    const char *typed;
    TSQLOperation op;
    TSQLComm comm;
    const char *condition;
};

class FieldConditions : public testing::TestWithParam<ConditionRow> {};

TEST_P(FieldConditions, Build)
{
    const ConditionRow &r = GetParam();
    // A new record for each row, so that no value typed for one row is left for the next.
    QueryRecord q;
    EXPECT_EQ(q.Condition(r.field, QString::fromUtf8(r.typed), r.op, r.comm), QString::fromUtf8(r.condition));
}

// Numbers and dates are written from the parsed value, not as typed: 1e6 becomes 1000000, " -5 "
// loses its blanks and 2026/2/3 is padded to 2026/02/03. LIKE falls back to = for them. In the
// backslash rows the C++ escapes hide the real text: a\b is typed, LIKE doubles the backslash and
// names it as the escape character, while = leaves it single. The last row's characters both end
// in byte 0x5C in Big5, yet get no ESCAPE, because the builder looks at characters and not at Big5
// bytes.
INSTANTIATE_TEST_SUITE_P(Part, FieldConditions, testing::Values(
    // The quote doubled inside the pair of quotes, then the percent sign.
    ConditionRow{"singleQuote", "NAME", "'", soAND, scLIKE, " AND NAME LIKE '''%'"},
    ConditionRow{"numericLikeIsEqual", "AGE", "30", soAND, scLIKE, " AND AGE = 30"},
    ConditionRow{"orJoins", "AGE", "30", soOR, scSmall, " OR AGE < 30"},
    ConditionRow{"stringEqual", "NAME", "王", soAND, scEqual, " AND NAME = '王'"},
    ConditionRow{"stringBigger", "NAME", "M", soAND, scBig, " AND NAME > 'M'"},
    ConditionRow{"wildcardsPassThrough", "NAME", "a%b_", soAND, scLIKE, " AND NAME LIKE 'a%b_%'"},
    ConditionRow{"blankAddsNothing", "NAME", "", soAND, scLIKE, ""},
    ConditionRow{"blankNumberAddsNothing", "AGE", "", soAND, scEqual, ""},
    ConditionRow{"booleanNever", "OK", "True", soAND, scEqual, ""},
    ConditionRow{"currencyNever", "PAY", "12.5", soAND, scEqual, ""},
    ConditionRow{"bcdNever", "AMOUNT", "12.5", soAND, scEqual, ""},
    ConditionRow{"floatInItsTextForm", "PRICE", "1e6", soAND, scSmallEqual, " AND PRICE <= 1000000"},
    ConditionRow{"negativeNumber", "AGE", " -5 ", soAND, scBigEqual, " AND AGE >= -5"},
    ConditionRow{"smallint", "N16", "7", soAND, scEqual, " AND N16 = 7"},
    ConditionRow{"word", "W", "7", soAND, scEqual, " AND W = 7"},
    ConditionRow{"dateQuotedInItsForm", "D", "2026/2/3", soAND, scBigEqual, " AND D >= '2026/02/03'"},
    // LIKE on a date column is an error at PostgreSQL: a whole date compares as equal.
    ConditionRow{"dateLikeIsEqual", "D", "2026/02/28", soAND, scLIKE, " AND D = '2026/02/28'"},
    ConditionRow{"dateTimeLikeIsEqual", "DT", "2026/02/28 10:00", soAND, scLIKE, " AND DT = '2026/02/28 10:00:00'"},
    ConditionRow{"time", "T", "9:30", soAND, scSmall, " AND T < '09:30:00'"},
    // A backslash means the same at PostgreSQL and SQLite only with a named escape character.
    ConditionRow{"backslashLike", "NAME", "a\\b", soAND, scLIKE, " AND NAME LIKE 'a\\\\b%' ESCAPE '\\'"},
    ConditionRow{"backslashEqual", "NAME", "a\\b", soAND, scEqual, " AND NAME = 'a\\b'"},
    ConditionRow{"big5SecondByte5C", "NAME", "許功", soAND, scLIKE, " AND NAME LIKE '許功%'"}),
    [](const auto &i) { return std::string(i.param.name); });

TEST(QueryByForm, OriginNamesTheColumnAndCalculatedFieldsNeverContribute)
{
    QueryRecord q;
    // The origin replaces the field name in the condition, as a statement joining several tables
    // needs a qualified column.
    q.F("NAME")->SetOrigin(QStringLiteral("E.NAME"));
    EXPECT_EQ(q.Condition("NAME", QStringLiteral("x")), QStringLiteral(" AND E.NAME LIKE 'x%'"));
    // A null field is accepted and adds nothing.
    EXPECT_EQ(TSQLScript().GetFieldCondition(nullptr), QString());

    TEmpTable t(1);
    QObject form;
    auto *calc = new TField(&form, ftString);
    calc->SetFieldName(QStringLiteral("LABEL"));
    // Name and kind are set before the field joins the data set, and OnCalcFields before Open, so
    // that the value is already calculated for the first record.
    calc->SetFieldKind(fkCalculated);
    calc->SetDataSet(&t.ds);
    t.ds.OnCalcFields = [](TDataSet *ds) { ds->FieldByName(QStringLiteral("LABEL"))->SetAsString(QStringLiteral("x")); };
    t.ds.Open();
    // Proves that the field holds a value. Without this the empty condition below could come from
    // a blank field instead of from its calculated kind.
    ASSERT_EQ(calc->AsString(), QStringLiteral("x"));
    EXPECT_EQ(TSQLScript(soAND, scEqual).GetFieldCondition(calc), QString());
}

TEST(QueryByForm, LinkConditionsFromTheMastersValues)
{
    // Nothing has been typed into this record, so its fields are null until the values are set
    // further down.
    QueryRecord master;
    const TSQLScript link(soAND, scEqual);
    // No detail column, no master field or soIgnore: each of these alone is enough to give no
    // link.
    EXPECT_EQ(link.GetLinkCondition(QString(), master.F("AGE")), QString());
    EXPECT_EQ(link.GetLinkCondition(QStringLiteral("EMP_AGE"), nullptr), QString());
    EXPECT_EQ(TSQLScript(soIgnore, scEqual).GetLinkCondition(QStringLiteral("X"), master.F("AGE")), QString());
    // Null masters: text compares as empty; a number or date as NULL, which every server accepts and which
    // selects no detail (two double-quote characters are a zero-length name at PostgreSQL).
    EXPECT_EQ(link.GetLinkCondition(QStringLiteral("CODE"), master.F("NAME")), QStringLiteral(" AND CODE = ''"));
    // A blank field adds nothing in GetFieldCondition, but a blank master must still add its link:
    // without one the detail would show the rows of every master.
    EXPECT_EQ(link.GetLinkCondition(QStringLiteral("EMP_AGE"), master.F("AGE")), QStringLiteral(" AND EMP_AGE = NULL"));
    EXPECT_EQ(link.GetLinkCondition(QStringLiteral("DAY"), master.F("D")), QStringLiteral(" AND DAY = NULL"));
    master.F("AGE")->SetAsInteger(41);
    master.F("NAME")->SetAsString(QStringLiteral("O'Hara"));
    master.F("D")->SetText(QStringLiteral("2026/02/28"));
    EXPECT_EQ(link.GetLinkCondition(QStringLiteral("EMP_AGE"), master.F("AGE")), QStringLiteral(" AND EMP_AGE = 41"));
    EXPECT_EQ(link.GetLinkCondition(QStringLiteral("CODE"), master.F("NAME")), QStringLiteral(" AND CODE = 'O''Hara'"));
    EXPECT_EQ(link.GetLinkCondition(QStringLiteral("DAY"), master.F("D")), QStringLiteral(" AND DAY = '2026/02/28'"));
    // The operator is kept for links too, so LIKE ties the detail to values that begin with the
    // master's text.
    EXPECT_EQ(TSQLScript(soAND, scLIKE).GetLinkCondition(QStringLiteral("CODE"), master.F("NAME")),
              QStringLiteral(" AND CODE LIKE 'O''Hara%'"));
    // OK is null here just as AGE was above, yet AGE gave "= NULL" and this gives nothing, so it
    // is the type that decides.
    EXPECT_EQ(link.GetLinkCondition(QStringLiteral("OK"), master.F("OK")), QString());
}

// The quote is the character to double, and escaped is the bare text: EscapeQuote does not put the
// surrounding quotes on.
struct EscapeRow {
    const char *name;
    const char *text;
    char quote;
    const char *escaped;
};

class EscapeQuotes : public testing::TestWithParam<EscapeRow> {};

TEST_P(EscapeQuotes, DoubleTheQuote)
{
    const EscapeRow &r = GetParam();
    EXPECT_EQ(EscapeQuote(QString::fromUtf8(r.text), QLatin1Char(r.quote)), QString::fromUtf8(r.escaped));
}

// Only the character passed in is doubled. With a colon, a:b'c: becomes a::b'c:: and the single
// quote stays as it was; three quotes become six. A semicolon is not a character the function
// doubles, so that text comes back unchanged.
INSTANTIATE_TEST_SUITE_P(Part, EscapeQuotes, testing::Values(
    EscapeRow{"single", "O'Hara", '\'', "O''Hara"},
    EscapeRow{"onlyQuotes", "'''", '\'', "''''''"},
    EscapeRow{"double", "say \"hi\"", '"', "say \"\"hi\"\""},
    EscapeRow{"colonLeavesSingleQuotes", "a:b'c:", ':', "a::b'c::"},
    EscapeRow{"otherCharacterChangesNothing", "a;b'", ';', "a;b'"},
    EscapeRow{"empty", "", '\'', ""},
    EscapeRow{"chinese", "許'功", '\'', "許''功"}),
    [](const auto &i) { return std::string(i.param.name); });

// ---- typed text against a real database

namespace {

// Owns one in-memory database for the length of a test. Each object opens its own, so tests share
// no rows.
class SqliteTable
{
public:
    SqliteTable()
    {
        sqlite3_open(":memory:", &FDb);
        // The columns bear names from QueryFields, so a built condition names a real column. D is
        // plain text: dates compare rightly because the yyyy/mm/dd form with leading zeros sorts
        // as text in date order.
        Exec("CREATE TABLE T (NAME TEXT, AGE INTEGER, PRICE REAL, D TEXT)");
        // LIKE compares case-blind in SQLite by default; PostgreSQL compares exactly.
        Exec("PRAGMA case_sensitive_like = ON");
    }
    // SQLite refuses to close a connection that still has open statements, so each method that
    // prepares one also finalizes it.
    ~SqliteTable() { sqlite3_close(FDb); }
    // A separate void function because ASSERT_EQ returns from the function it stands in and cannot
    // be used in a constructor. A failure leaves Exec only.
    void Exec(const char *sql) { ASSERT_EQ(sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(FDb); }
    // Stores values through bound parameters, so the texts reach the table exactly as given,
    // without the quoting that is being tested.
    void Insert(const QString &name, qint64 age = 0, double price = 0, const QString &date = QString())
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(FDb, "INSERT INTO T VALUES (?, ?, ?, ?)", -1, &st, nullptr);
        // Named variables keep the bytes alive for the bind calls. A date left out gives an empty
        // array whose constData is still a valid pointer, so it is stored as empty text and not as
        // NULL.
        const QByteArray n = name.toUtf8(), d = date.toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, age);
        sqlite3_bind_double(st, 3, price);
        sqlite3_bind_text(st, 4, d.constData(), int(d.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    // Counts by reading the rows through Select. If the table were gone, the select would fail,
    // the list would stay empty and the count would be 0.
    int Count()
    {
        QStringList out;
        Select(QStringLiteral("SELECT NAME FROM T"), out);
        return int(out.size());
    }
    // Prepares the statement as one statement and no more, and gives the NAME of every row it selects.
    ::testing::AssertionResult Select(const QString &sql, QStringList &names)
    {
        // Must live as long as tail, which points into these bytes.
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt *st = nullptr;
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(FDb, utf8.constData(), int(utf8.size()), &st, &tail) != SQLITE_OK)
            return ::testing::AssertionFailure() << sqlite3_errmsg(FDb) << " in " << utf8.constData();
        // SQLite compiles only the first statement and leaves tail just behind it. For "SELECT 1;
        // DROP TABLE T" the rest is "DROP TABLE T" once trimmed, which is reported below; blanks
        // alone do not count as a second statement.
        const QByteArray rest = QByteArray(tail, int(utf8.constData() + utf8.size() - tail)).trimmed();
        if (!rest.isEmpty()) {
            sqlite3_finalize(st);
            return ::testing::AssertionFailure() << "a second statement: " << rest.constData();
        }
        // Names are appended in the order the rows arrive, so the caller passes an empty list. The
        // byte length is given explicitly, so the text is not measured by its terminating zero.
        while (sqlite3_step(st) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                                       sqlite3_column_bytes(st, 0));
        sqlite3_finalize(st);
        return ::testing::AssertionSuccess();
    }

private:
    sqlite3 *FDb = nullptr;
};

// Texts full of quotes, comment marks, statement ends, parameter marks, wildcards and characters
// with 0x5C in their Big5 form. A new entry must not be empty, which would give no condition, and
// must differ from every other entry, also with zz put before or behind it: the = check expects
// exactly one row for each.
const char *const kHostile[] = {
    "O'Hara", "'", "''", "'; DROP TABLE T; --", "' OR '1'='1", "' OR 1=1 --", "x' UNION SELECT NAME FROM T --",
    "--", "a--b", "/*", "*/ OR 1=1 /*", ";", "a;b", "\\", "a\\", "\\'", "'\\", "\\' OR 1=1 --", "\\\\'",
    "\"", "\"\"", "\" OR \"\"=\"", "功", "許", "功'", "許\\", "'許功' OR 1=1 --", "測試'; DELETE FROM T; --",
    "\r\n' OR 1=1", "\t", ":NAME", "::", "?", "$1", "ESCAPE", "%", "_", "100%'", "a_b",
};

} // namespace

TEST(QueryByFormHostile, TypedTextSelectsOnlyWhatWasTyped)
{
    SqliteTable db;
    for (const char *h : kHostile) {
        const QString text = QString::fromUtf8(h);
        db.Insert(text);
        db.Insert(text + QStringLiteral("zz"));   // begins with the typed text: LIKE selects it, = does not
        db.Insert(QStringLiteral("zz") + text);   // contains it but does not begin with it
    }
    // What would be left of O'Hara if its quote ended the literal.
    db.Insert(QStringLiteral("O"));
    // Differs from O'Hara only in case. LIKE must not select it, which holds because the table
    // turned case-sensitive LIKE on.
    db.Insert(QStringLiteral("o'hara"));
    // Taken after the last insert; each later count is compared with it, so a statement that added
    // or removed rows shows up.
    const int rows = db.Count();
    for (const char *h : kHostile) {
        const QString text = QString::fromUtf8(h);
        SCOPED_TRACE(h);
        for (TSQLComm comm : {scEqual, scLIKE}) {
            QueryRecord q;
            const QString condition = q.Condition("NAME", text, soAND, comm);
            QStringList names;
            // The condition brings its own leading AND, so WHERE needs something true in front of
            // it. The OR case below uses 1=0 instead, so that its rows can come from the typed
            // condition alone.
            ASSERT_TRUE(db.Select(QStringLiteral("SELECT NAME FROM T WHERE 1=1") + condition, names));
            EXPECT_EQ(db.Count(), rows);
            if (comm == scEqual) {
                // Exactly one row: the two neighbours with zz must stay out.
                EXPECT_EQ(names, QStringList({text})) << condition.toStdString();
                // A master holding the text ties its detail the same way.
                QStringList linked;
                ASSERT_TRUE(db.Select(QStringLiteral("SELECT NAME FROM T WHERE 1=1") +
                                          TSQLScript(soAND, scEqual).GetLinkCondition(QStringLiteral("NAME"), q.F("NAME")),
                                      linked));
                EXPECT_EQ(linked, names);
            } else if (!text.contains(QLatin1Char('%')) && !text.contains(QLatin1Char('_'))) {
                // Typed % and _ are the server's wildcards by design; every other text matches as typed.
                EXPECT_TRUE(names.contains(text));
                EXPECT_TRUE(names.contains(text + QStringLiteral("zz")));
                for (const QString &n : names)
                    EXPECT_TRUE(n.startsWith(text)) << n.toStdString() << " for " << condition.toStdString();
            }
            // The same text as an OR line ends nothing either.
            QStringList orNames;
            ASSERT_TRUE(db.Select(QStringLiteral("SELECT NAME FROM T WHERE 1=0") +
                                      TSQLScript(soOR, comm).GetFieldCondition(q.F("NAME")), orNames));
            // Also runs for texts with % or _, which the branch above leaves out, so their AND and
            // OR forms must at least select the same rows.
            EXPECT_EQ(orNames, names);
        }
    }
}

TEST(QueryByFormHostile, NumbersAndDatesReachTheStatementOnlyAsParsedValues)
{
    SqliteTable db;
    // The three rows have distinct values in each column, so the names returned tell which
    // comparison was made.
    db.Insert(QStringLiteral("a"), -7, 0.5, QStringLiteral("2026/02/27"));
    db.Insert(QStringLiteral("b"), 30, 1e6, QStringLiteral("2026/02/28"));
    db.Insert(QStringLiteral("c"), 45, 2.25, QStringLiteral("2026/03/01"));
    // All but one must be refused by the fields. "30 " is the exception, taken once its blank is
    // trimmed; the full-width digits at the end are not equal to "30" and go on to the refusals.
    // 1e400 is beyond the range of a double.
    const char *const refused[] = {"1 OR 1=1", "1; DROP TABLE T", "1--", "0x1", "1e400", "1'", "NULL", "30 ", "３０"};
    for (const char *typed : refused) {
        SCOPED_TRACE(typed);
        QueryRecord q;
        const QString text = QString::fromUtf8(typed);
        if (text.trimmed() == QStringLiteral("30")) {
            EXPECT_EQ(q.Condition("AGE", text, soAND, scEqual), QStringLiteral(" AND AGE = 30"));   // blanks trimmed
            continue;
        }
        EXPECT_THROW(q.F("AGE")->SetText(text), EConvertError);
        // The refused text left the field blank, so it adds nothing to the statement.
        EXPECT_EQ(TSQLScript(soAND, scEqual).GetFieldCondition(q.F("AGE")), QString());
        EXPECT_THROW(q.F("PRICE")->SetText(text), EConvertError);
        EXPECT_THROW(q.F("D")->SetText(text), EConvertError);
    }
    {
        QueryRecord q;
        // A valid date at the front is not enough: the whole text has to parse. The next line has
        // the right form but names a day that February does not have.
        EXPECT_THROW(q.F("D")->SetText(QStringLiteral("2026/02/28' OR '1'='1")), EConvertError);
        EXPECT_THROW(q.F("D")->SetText(QStringLiteral("2026/02/30")), EConvertError);
    }
    // The names expected stand in insertion order. 2026/2/28 finds row b only because it is padded
    // to 2026/02/28 first; for scBig, 2026/03/01 is the one date that sorts behind that text.
    struct { const char *field; const char *typed; TSQLComm comm; QStringList names; } cases[] = {
        {"AGE", "-7", scEqual, {"a"}},
        {"AGE", "30", scBigEqual, {"b", "c"}},
        {"PRICE", "1e6", scEqual, {"b"}},
        {"PRICE", "0.5", scSmallEqual, {"a"}},
        {"D", "2026/2/28", scLIKE, {"b"}},
        {"D", "2026/02/28", scBig, {"c"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        QueryRecord q;
        QStringList names;
        ASSERT_TRUE(db.Select(QStringLiteral("SELECT NAME FROM T WHERE 1=1") +
                                  q.Condition(c.field, QString::fromUtf8(c.typed), soAND, c.comm), names));
        EXPECT_EQ(names, c.names);
    }
}

TEST(QueryByFormHostile, NullMasterValuesSelectNoDetail)
{
    SqliteTable db;
    // Zeros and an empty date are chosen on purpose: if a null master were written as 0 or as '',
    // this row would match and the test would fail.
    db.Insert(QStringLiteral("a"), 0, 0, QString());
    QueryRecord master;
    const TSQLScript link(soAND, scEqual);
    for (const char *field : {"AGE", "D", "PRICE"}) {
        QStringList names;
        ASSERT_TRUE(db.Select(QStringLiteral("SELECT NAME FROM T WHERE 1=1") +
                                  link.GetLinkCondition(QString::fromLatin1(field), master.F(field)), names));
        EXPECT_TRUE(names.isEmpty()) << field;
    }
}
