// The remote query on the in-memory provider: parameters from its SQL, the data request before every open, the
// user's rights before every change, empty values stored as null, and the master/detail grouping.
#include <remote/hrcore.h>
#include <remote/hrquery.h>

#include <data/memprovider.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// ID alone is marked as key, so the tests below can find or remove a stored row by giving its ID
// and leaving the other two values blank.
QList<TProviderField> ItemFields()
{
    TProviderField id{QStringLiteral("ID"), ftInteger};
    id.InKey = true;
    return {id, {QStringLiteral("NAME"), ftString, 20}, {QStringLiteral("QTY"), ftInteger}};
}

// ItemRows(3) gives (1, N1, 10), (2, N2, 20) and (3, N3, 30), and zero gives an empty list.
// Several tests rely on QTY being ten times the ID.
QList<TProviderRow> ItemRows(int n)
{
    QList<TProviderRow> rows;
    for (int i = 1; i <= n; ++i)
        rows.append({qint64(i), QStringLiteral("N%1").arg(i), qint64(i * 10)});
    return rows;
}

struct Items {
    explicit Items(int n = 3) : provider(ItemFields(), ItemRows(n))
    {
        q.SetProvider(&provider);
        q.SetSQL({QStringLiteral("SELECT * FROM ITEMS")});
    }
    // The query holds a pointer to the provider. Members are destroyed in reverse order, so the
    // provider must stay declared before the query to outlive it.
    TMemoryProvider provider;
    THrQuery q;
};

struct ParamRow {
    // The name becomes the suffix of the generated test name, so within a suite it must be unique
    // and made of letters, digits or underscores.
    const char *name;
    const char *sql;
    QStringList params;
};

class SQLParameters : public testing::TestWithParam<ParamRow> {};

TEST_P(SQLParameters, AreDerivedFromTheTextAtEveryChange)
{
    THrQuery q;
    // A typed parameter from before the change. The name list is compared whole, so if OLD
    // survived SetSQL every case would fail, even the one whose text has no parameters and whose
    // loop body never runs.
    q.Params().CreateParam(ftInteger, QStringLiteral("OLD"), ptInput);
    q.SetSQL({QString::fromUtf8(GetParam().sql)});
    QStringList names;
    for (int i = 0; i < q.Params().Count(); ++i) {
        names << q.Params().Items(i).Name;
        EXPECT_EQ(q.Params().Items(i).DataType, ftUnknown);
        EXPECT_EQ(q.Params().Items(i).ParamType, ptUnknown);
    }
    EXPECT_EQ(names, GetParam().params);
}

// A colon inside quotes starts no parameter, and neither does a double colon. The literal 'x::y:z'
// therefore adds nothing between A and C, and a name used twice is listed once, at its first
// place.
INSTANTIATE_TEST_SUITE_P(Scan, SQLParameters, testing::Values(
    ParamRow{"literalBetween", "SELECT * FROM T WHERE A=:A AND B='x::y:z' AND C=:C", {"A", "C"}},
    ParamRow{"doubleColonIsACast", "SELECT X::text FROM T WHERE Y = :Y", {"Y"}},
    ParamRow{"inParentheses", "SELECT * FROM T WHERE (A = :A) AND B IN (:B1,:B2)", {"A", "B1", "B2"}},
    ParamRow{"repeatedOnce", "SELECT * FROM T WHERE A = :A OR B = :A;", {"A"}},
    ParamRow{"quotedNameWithBlanks", "SELECT * FROM T WHERE A = :\"my name\" AND B = :'x y'", {"my name", "x y"}},
    ParamRow{"lineEnds", "SELECT * FROM T WHERE A = :A\r\nAND B = :B\n", {"A", "B"}},
    ParamRow{"doubleQuotedIdentifier", "SELECT \"a:b\" FROM T WHERE C = :C", {"C"}},
    ParamRow{"none", "SELECT 1", {}}),
    [](const auto &i) { return std::string(i.param.name); });

TEST(HrQuery, SendsItsSQLWithTheDataRequestBeforeEveryOpenAndAnEqualTextChangesNothing)
{
    Items t;
    t.q.Open();
    // Each line of the SQL list ends in a line feed when it is joined, so even a single line gets
    // one.
    const QString text = QStringLiteral("SELECT * FROM ITEMS\n");
    // The request is a list with the statement at index 2, the position the second open is checked
    // at further down.
    EXPECT_EQ(t.provider.LastRequest, QVariant(QVariantList{4096, 4097, text}));
    EXPECT_EQ(t.provider.LastSQL, text);
    t.q.SetSQL({QStringLiteral("SELECT * FROM ITEMS")});
    EXPECT_TRUE(t.q.Active());   // the same text
    // A different text closes the dataset and rebuilds the parameters, leaving MIN as the only
    // one.
    t.q.SetSQL({QStringLiteral("SELECT * FROM ITEMS"), QStringLiteral("WHERE QTY > :MIN")});
    EXPECT_FALSE(t.q.Active());
    ASSERT_EQ(t.q.Params().Count(), 1);
    // The value has to be set after the text, because a text change derives the parameters anew
    // and would drop it.
    t.q.Params().ParamByName(QStringLiteral("MIN")).Value = 5;
    t.q.Open();
    EXPECT_EQ(t.provider.LastRequest.toList().value(2).toString(), QStringLiteral("SELECT * FROM ITEMS\nWHERE QTY > :MIN\n"));
    ASSERT_EQ(t.provider.LastParams.size(), 1);
    EXPECT_EQ(t.provider.LastParams[0].Value.toInt(), 5);
    // Editing the lines in place runs the same change.
    t.q.SQL().Add(QStringLiteral("AND QTY < :MAX"));
    EXPECT_FALSE(t.q.Active());
    EXPECT_EQ(t.q.Params().Count(), 2);
    // Two explicit opens give two. Neither the equal text nor the changed ones open the dataset by
    // themselves.
    EXPECT_EQ(t.provider.OpenCount, 2);
}

// A failing data request is dropped; the open's own failure reaches the caller.
TEST(HrQuery, AFailingDataRequestIsDroppedAndTheOpensOwnErrorPassesOn)
{
    class TRefusingRequests : public TMemoryProvider {
    public:
        using TMemoryProvider::TMemoryProvider;
        // It throws on every request, so the open below succeeds only if the query swallows this
        // error and goes on to open the provider.
        QVariant DataRequest(const QVariant &) override { throw EDatabaseError(QStringLiteral("no requests here")); }
    } provider(ItemFields(), ItemRows(2));
    THrQuery q;
    q.SetProvider(&provider);
    q.SetSQL({QStringLiteral("SELECT * FROM ITEMS")});
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    // A query without a provider fails in the open itself, and that error must not be swallowed
    // along with those of the request.
    THrQuery none;
    EXPECT_THROW(none.Open(), EDatabaseError);
}

const QString kNoAdd = QStringLiteral("你沒有新增資料集權限，請洽系統管理員！");
const QString kNoModify = QStringLiteral("你沒有修改資料集權限，請洽系統管理員！");
const QString kNoDelete = QStringLiteral("你沒有刪除資料集權限，請洽系統管理員！");

class TRightsUser : public TCustomUSER {
public:
    // RoleChanged comes after SetRights so that whatever it triggers meets the new rights.
    void Set(quint8 rights) { Role()->SetRights(rights); RoleChanged(); }
};

// The two post steps need a record already in insert or edit state, which the test prepares before
// it narrows the rights.
enum TStep { stInsert, stEdit, stDelete, stPostInsert, stPostEdit };

struct RightRow {
    const char *name;
    quint8 rights;
    TStep step;
    const char *message;   // empty: allowed
};

class Rights : public testing::TestWithParam<RightRow> {};

TEST_P(Rights, AreCheckedBeforeTheStepAndLeaveTheDatasetAsItWas)
{
    const RightRow &r = GetParam();
    Items t;
    TRightsUser user;
    t.q.SetUSERMan(&user);
    t.q.Open();
    t.q.Next();
    int beforeEvents = 0;
    // All four events share one counter. Whichever step runs, a refusal must leave it at zero and
    // a permitted step must raise it to exactly one.
    t.q.BeforeEdit = t.q.BeforeInsert = t.q.BeforeDelete = t.q.BeforePost = [&](TDataSet *) { ++beforeEvents; };
    // The record to post is made with every right, then the rights under test apply.
    if (r.step == stPostInsert) {
        t.q.Append();
        t.q.FieldByName(QStringLiteral("ID"))->SetAsInteger(99);
    } else if (r.step == stPostEdit) {
        t.q.Edit();
        t.q.FieldByName(QStringLiteral("QTY"))->SetAsInteger(1);
    }
    // Append and Edit in the preparation have already raised the counter, so it is cleared before
    // the step under test.
    beforeEvents = 0;
    user.Set(r.rights);
    // Taken after the preparation. For a post step this is the insert or edit state, so a refused
    // post must leave the user's record still open for correction.
    const TDataSetState state = t.q.State();
    const int count = t.q.RecordCount();
    auto run = [&] {
        switch (r.step) {
        case stInsert: t.q.Insert(); break;
        case stEdit: t.q.Edit(); break;
        case stDelete: t.q.Delete(); break;
        case stPostInsert:
        case stPostEdit: t.q.Post(); break;
        }
    };
    if (*r.message) {
        // Caught by hand rather than with EXPECT_THROW because the message is compared too.
        try {
            run();
            ADD_FAILURE() << "no EUserRole";
        } catch (const EUserRole &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(r.message));
        }
        EXPECT_EQ(t.q.State(), state);
        EXPECT_EQ(t.q.RecordCount(), count);
        EXPECT_EQ(beforeEvents, 0);   // refused before the step's own event
    } else {
        EXPECT_NO_THROW(run());
        EXPECT_EQ(beforeEvents, 1);
    }
}

// The query right is enough to start an insert but not to post it: urQuery passes stInsert, while
// urQuery with urModify still fails stPostInsert. Posting asks for the right that fits the state,
// add for a new record and modify for an edited one.
INSTANTIATE_TEST_SUITE_P(Steps, Rights, testing::Values(
    RightRow{"deleteNeedsDelete", AllRights & ~urDelete, stDelete, "你沒有刪除資料集權限，請洽系統管理員！"},
    RightRow{"deleteAllowed", urDelete, stDelete, ""},
    RightRow{"editNeedsModify", urAdd, stEdit, "你沒有修改資料集權限，請洽系統管理員！"},
    RightRow{"editAllowed", urModify, stEdit, ""},
    RightRow{"insertNeedsAddOrQuery", urModify | urDelete, stInsert, "你沒有新增資料集權限，請洽系統管理員！"},
    RightRow{"insertWithQueryOnly", urQuery, stInsert, ""},
    RightRow{"insertWithAddOnly", urAdd, stInsert, ""},
    RightRow{"postInsertNeedsAdd", urQuery | urModify, stPostInsert, "你沒有新增資料集權限，請洽系統管理員！"},
    RightRow{"postInsertAllowed", urAdd, stPostInsert, ""},
    RightRow{"postEditNeedsModify", urAdd | urQuery, stPostEdit, "你沒有修改資料集權限，請洽系統管理員！"},
    RightRow{"postEditAllowed", urModify, stPostEdit, ""},
    RightRow{"postWithNeither", urQuery | urDelete, stPostEdit, "你沒有修改資料集權限，請洽系統管理員！"}),
    [](const auto &i) { return std::string(i.param.name); });

TEST(HrQuery, AQueryRightUserInsertsForQueryEntryButNeverPostsAndWithoutAUserNothingIsChecked)
{
    Items t;
    TRightsUser user;
    user.Set(urQuery);
    t.q.SetUSERMan(&user);
    t.q.Open();
    t.q.Insert();
    t.q.FieldByName(QStringLiteral("ID"))->SetAsInteger(50);
    EXPECT_THROW(t.q.Post(), EUserRole);
    // The refused post keeps the insert open, so Cancel has to end it before Edit is tried on an
    // existing record.
    EXPECT_EQ(t.q.State(), dsInsert);
    t.q.Cancel();
    EXPECT_THROW(t.q.Edit(), EUserRole);
    // The user component goes: the reference is cleared and nothing is checked any more.
    {
        // This user has no rights at all and is destroyed at the closing brace. If the query kept
        // the reference or went back to the first user, the Edit below would be refused.
        TRightsUser gone;
        gone.Set(0);
        t.q.SetUSERMan(&gone);
    }
    EXPECT_EQ(t.q.USERMan(), nullptr);
    EXPECT_NO_THROW(t.q.Edit());
    t.q.Post();
}

// In query-by-form entry a user with every right still cannot post the blank query record.
TEST(HrQuery, PostingWhileTheCoreIsInQueryEntryIsRefused)
{
    TMemoryProvider provider(ItemFields(), ItemRows(2));
    THrCore core;
    core.DataSet()->SetProvider(&provider);
    TRightsUser user;
    core.SetUSERMan(&user);
    EXPECT_EQ(core.DataSet()->USERMan(), &user);
    core.SetActive(true);
    core.EnterQueryMode();
    core.InsertRecord();
    core.EnterQueryMode();   // InsertRecord set cstInsert; query entry is the mode that holds
    core.DataSet()->FieldByName(QStringLiteral("ID"))->SetAsInteger(7);
    try {
        core.DataSet()->Post();
        ADD_FAILURE() << "posted in query entry";
    } catch (const EUserRole &e) {
        // The record is in insert state, yet the refusal carries the modify message. That shows
        // the query entry check at work rather than the check for the add right.
        EXPECT_EQ(e.Message(), kNoModify);
    }
    core.CancelRecord();
    core.ExitQueryMode();
    // The same user and the same ID now post without error, so the mode alone caused the refusal
    // above.
    core.InsertRecord();
    core.DataSet()->FieldByName(QStringLiteral("ID"))->SetAsInteger(7);
    EXPECT_NO_THROW(core.PostRecord());
}

TEST(HrQuery, EmptyValuesAreStoredAsNullWithAndWithoutAUser)
{
    for (bool withUser : {false, true}) {
        SCOPED_TRACE(withUser);
        Items t;
        TRightsUser user;
        if (withUser)
            t.q.SetUSERMan(&user);
        t.q.Open();
        t.q.Edit();
        t.q.FieldByName(QStringLiteral("NAME"))->SetAsString(QString());
        // The empty string is still a value before the post. Without this check the test could not
        // tell that posting is what turns it into null.
        ASSERT_FALSE(t.q.FieldByName(QStringLiteral("NAME"))->IsNull());
        t.q.Post();
        EXPECT_TRUE(t.q.FieldByName(QStringLiteral("NAME"))->IsNull());
        EXPECT_FALSE(t.q.FieldByName(QStringLiteral("QTY"))->IsNull());
        t.q.Append();
        t.q.FieldByName(QStringLiteral("ID"))->SetAsInteger(40);
        t.q.FieldByName(QStringLiteral("NAME"))->SetAsString(QString());
        t.q.Post();
        EXPECT_TRUE(t.q.FieldByName(QStringLiteral("NAME"))->IsNull());
        ASSERT_EQ(t.q.ApplyUpdates(-1), 0);
        // Looks past the dataset into the provider's own row, by its key, to see that null was
        // stored and not just shown.
        const TProviderRow *stored = t.provider.FindRow({qint64(40), {}, {}});
        ASSERT_NE(stored, nullptr);
        EXPECT_FALSE((*stored)[1].isValid());
    }
}

TEST(HrQuery, MasterRegistersOnceAndApplyAllAndCancelAllRunTheDetailsFirst)
{
    Items m, d1, d2;
    d1.q.SetMaster(&m.q);
    d1.q.SetMaster(&m.q);
    d2.q.SetMaster(&m.q);
    EXPECT_EQ(m.q.Details(), (QList<THrQuery *>{&d1.q, &d2.q}));
    // Moving to another master takes the detail out of the old master's list. Setting the first
    // master again puts it back at the end.
    d2.q.SetMaster(&d1.q);
    EXPECT_EQ(m.q.Details(), QList<THrQuery *>{&d1.q});
    d2.q.SetMaster(&m.q);
    QStringList order;
    m.q.OnApplyAllBefore = [&](QObject *s) { EXPECT_EQ(s, &m.q); order << QStringLiteral("before"); };
    m.q.OnApplyAllAfter = [&](QObject *) { order << QStringLiteral("after"); };
    m.q.OnCancelAllBefore = [&](QObject *) { order << QStringLiteral("cancelBefore"); };
    m.q.OnCancelAllAfter = [&](QObject *) { order << QStringLiteral("cancelAfter"); };
    // Gives each dataset exactly one pending change, the QTY of record 1 going from 10 to 5.
    for (Items *t : {&m, &d1, &d2}) {
        t->q.Open();
        t->q.Edit();
        t->q.FieldByName(QStringLiteral("QTY"))->SetAsInteger(5);
        t->q.Post();
    }
    int appliedBefore[3] = {};
    d1.q.BeforePost = nullptr;
    // Each apply is seen by its provider; the master's comes last.
    m.q.OnApplyAllAfter = [&](QObject *) {
        order << QStringLiteral("after");
        appliedBefore[0] = m.provider.ApplyCount;
        appliedBefore[1] = d1.provider.ApplyCount;
        appliedBefore[2] = d2.provider.ApplyCount;
    };
    // A refusal in the first detail does not stop the others.
    d1.provider.RemoveRow({qint64(1), {}, {}});
    m.q.ApplyAll(-1);
    EXPECT_EQ(order, (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
    EXPECT_EQ(appliedBefore[0], 1);
    EXPECT_EQ(appliedBefore[1], 1);
    EXPECT_EQ(appliedBefore[2], 1);
    EXPECT_EQ(m.q.ChangeCount(), 0);
    EXPECT_EQ(d1.q.ChangeCount(), 1);   // refused: kept
    EXPECT_EQ(d2.q.ChangeCount(), 0);
    // The second detail's earlier change was applied, so it needs a new one for CancelAll to have
    // something to drop there.
    d2.q.Edit();
    d2.q.FieldByName(QStringLiteral("QTY"))->SetAsInteger(6);
    d2.q.Post();
    m.q.CancelAll();
    EXPECT_EQ(order.mid(2), (QStringList{QStringLiteral("cancelBefore"), QStringLiteral("cancelAfter")}));
    EXPECT_EQ(d1.q.ChangeCount(), 0);
    EXPECT_EQ(d2.q.ChangeCount(), 0);
    // The cancel returns to the applied 5, not to the original 10, and drops the 6.
    EXPECT_EQ(d2.q.FieldByName(QStringLiteral("QTY"))->AsInteger(), 5);
}

TEST(HrQuery, ADestroyedDetailLeavesItsMasterAndADestroyedMasterLeavesNoDanglingMaster)
{
    // Held by pointer so that the test can pick when each one is destroyed. The second detail is a
    // local that outlives the master.
    auto master = std::make_unique<THrQuery>();
    auto d1 = std::make_unique<THrQuery>();
    THrQuery d2;
    d1->SetMaster(master.get());
    d2.SetMaster(master.get());
    d1.reset();
    EXPECT_EQ(master->Details(), QList<THrQuery *>{&d2});
    master->ApplyAll(-1);   // reaches no freed detail
    master.reset();
    EXPECT_EQ(d2.Master(), nullptr);
}

} // namespace
