// The data core: its save, delete and cancel over a tree of detail cores with their events and hooks in
// order, the query-by-form and detail statements, and the references it drops when their objects go.
#include <common/clientcore.h>
#include <common/printers.h>

#include <data/users.h>

#include <gtest/gtest.h>

#include <memory>

// A dataset that checks rights itself, as the remote query does: it has a user manager property.
class TRightsQuery : public TClientDataSet
{
    Q_OBJECT
    Q_PROPERTY(TCustomUSER *USERMan MEMBER FUser)
public:
    // The MEMBER property writes straight into this field with no setter, so a test can read here
    // what a core passed on through the property.
    TCustomUSER *FUser = nullptr;
};

namespace {

// Builds rows of id, name and amount, the amount being ten times the id: Rows(1, 3, "M") gives {1,
// M1, 10}, {2, M2, 20} and {3, M3, 30}. The tests below rely on these numbers.
QList<TProviderRow> Rows(int first, int count, const QString &prefix)
{
    QList<TProviderRow> rows;
    for (int i = first; i < first + count; ++i)
        rows.append({qint64(i), prefix + QString::number(i), qint64(i * 10)});
    return rows;
}

// A master with a detail that has a detail of its own, every core and dataset step written into one log.
class CoreTree : public testing::Test
{
protected:
    void SetUp() override
    {
        // The three levels use separate id ranges and name prefixes, so a value found in a
        // provider tells which level it came from.
        for (auto [core, provider, rows] : {std::tuple{&M, &pm, Rows(1, 3, "M")}, std::tuple{&D1, &pd1, Rows(11, 2, "D")},
                                             std::tuple{&D2, &pd2, Rows(21, 2, "E")}}) {
            provider->SetFields(SimpleFields());
            for (const TProviderRow &r : rows)
                provider->AppendRow(r);
            core->SetProvider(provider);
            // The object name doubles as the table name, which is why later statements read SELECT
            // * FROM D1.
            core->SQL().Add(QStringLiteral("SELECT * FROM ") + core->objectName());
            core->RecordEvents();
            // A structured binding cannot be captured by a lambda before C++20, so the handlers
            // capture this plain pointer. It points to a fixture member and stays valid after the
            // loop.
            TClientCore *c = core;
            // These are events of the dataset, noted beside the core's own hooks. They fire before
            // the step itself, so a log entry Post means the post was begun, not that it
            // succeeded.
            core->SetBeforePost([c](TDataSet *) { c->Note(QStringLiteral("Post")); });
            core->SetBeforeDelete([c](TDataSet *) { c->Note(QStringLiteral("Delete")); });
            core->SetBeforeCancel([c](TDataSet *) { c->Note(QStringLiteral("CancelRecord")); });
            core->Open();
        }
        // The chain is built after the cores are open: M is master of D1, and D1 of D2. Clearing
        // the log afterwards removes the entries that setting up produced.
        D1.SetMaster(&M);
        D2.SetMaster(&D1);
        log.clear();
    }
    // Leaves each of the three records in edit state with an unposted change, and an empty log, so
    // that expected lists start with the operation under test.
    void EditAll()
    {
        for (TClientCore *c : {&M, &D1, &D2}) {
            c->EditRecord();
            c->Query()->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("new"));
        }
        log.clear();
    }
    // The log one core writes for a complete save. Pass post = false where its record is not being
    // edited: the dataset then has nothing to post, but the other steps still run.
    static QStringList Save(const QString &core, bool post = true)
    {
        QStringList out{core + ".BeforeSave"};
        if (post)
            out << core + ".Post";
        return out << core + ".ApplyChanges" << core + ".AfterSave" << core + ".FinishSave";
    }
    // Reads the provider's row, that is, what has been sent, and not what the dataset shows. The
    // id must exist, as the result of FindRow is dereferenced unchecked.
    QString NameIn(TMemoryProvider &p, qint64 id) { return p.FindRow({id, {}, {}})->at(1).toString(); }

    // Log and providers come before the cores because the cores hold pointers to them. Members are
    // destroyed in reverse order, so the cores go first.
    QStringList log;
    TMemoryProvider pm, pd1, pd2;
    TClientCore M{QStringLiteral("M"), &log}, D1{QStringLiteral("D1"), &log}, D2{QStringLiteral("D2"), &log};
};

TEST_F(CoreTree, TransactSaveSavesTheDeepestDetailFirstInsideOneTransaction)
{
    EditAll();
    // Only the master is told to save. It alone opens and commits the transaction and walks down
    // the chain itself, the details being saved inside that one transaction.
    M.TransactSave();
    QStringList expected{"M.StartTransaction", "M.BeforeTransactSave"};
    expected << Save("D2") << Save("D1") << Save("M");
    expected << "M.AfterTransactSave" << "M.Commit" << "M.DoneTransactSave";
    EXPECT_EQ(log, expected);
    EXPECT_EQ(NameIn(pm, 1), "new");
    EXPECT_EQ(NameIn(pd2, 21), "new");
    EXPECT_EQ(M.CoreState(), cstBrowse);
}

TEST_F(CoreTree, AFailureInADetailSaveRollsBackAndStopsTheRest)
{
    EditAll();
    // The named hook writes its log entry and then throws, so the failed step is the last one D1
    // logs.
    D1.FailIn = QStringLiteral("ApplyChanges");
    EXPECT_THROW(M.TransactSave(), EDatabaseError);
    QStringList expected{"M.StartTransaction", "M.BeforeTransactSave"};
    expected << Save("D2") << "D1.BeforeSave" << "D1.Post" << "D1.ApplyChanges" << "M.Rollback";
    EXPECT_EQ(log, expected);
    // The deeper detail was sent already (the server's rollback undoes it); the failed one keeps its change.
    EXPECT_EQ(NameIn(pd2, 21), "new");
    // The post had succeeded and only the sending failed, so the change is still pending in D1.
    // M's own save had not begun, which leaves its record in edit state.
    EXPECT_EQ(D1.Query()->ChangeCount(), 1);
    EXPECT_EQ(M.Query()->State(), dsEdit);
}

TEST_F(CoreTree, ARefusedPostStopsTheSaveBeforeTheDatasetPosts)
{
    // A bound control refuses (a required value missing) ...
    TCoreDataLink link;
    // Called while the core posts, ahead of the dataset's BeforePost. That is why the log shows
    // check but no M.Post, and the record stays in edit state.
    link.OnCheckRecord = [this](TCoreDataLink *) {
        log << "check";
        throw EDatabaseError(QStringLiteral("NAME不可為空白！！"));
    };
    link.SetCore(&M);
    EditAll();
    EXPECT_THROW(M.TransactSave(), EDatabaseError);
    QStringList expected{"M.StartTransaction", "M.BeforeTransactSave"};
    expected << Save("D2") << Save("D1") << "M.BeforeSave" << "check" << "M.Rollback";
    EXPECT_EQ(log, expected);
    EXPECT_EQ(M.Query()->State(), dsEdit);
    EXPECT_EQ(M.CoreState(), cstEdit);

    // ... and so does the data itself: a null in a required column.
    link.SetCore(nullptr);
    // Column 1 is NAME. The changed definitions take effect when the dataset is opened again,
    // hence the Close and Open that follow.
    pm.SetFields([] { auto f = SimpleFields(); f[1].Required = true; return f; }());
    M.Close();
    M.Open();
    M.EditRecord();
    M.Query()->FieldByName(QStringLiteral("NAME"))->Clear();
    log.clear();
    EXPECT_THROW(M.Save(), EDatabaseError);
    QStringList expectedPlain;
    // Both details were posted and sent during the first attempt and have nothing left to post.
    // Save is called directly here, so the log holds no transaction steps.
    expectedPlain << Save("D2", false) << Save("D1", false) << "M.BeforeSave" << "M.Post";
    EXPECT_EQ(log, expectedPlain);
    // The dataset's BeforePost has run, and the missing value stops the post after it. The change
    // must not get as far as ApplyChanges.
    EXPECT_EQ(log.constLast(), "M.Post");
    EXPECT_FALSE(log.contains("M.ApplyChanges"));
}

TEST_F(CoreTree, DeleteRemovesEveryDetailRecordDownTheTreeBeforeTheMasterRecord)
{
    // Takes the current record of M but all records in the detail datasets, since their foreign
    // keys would otherwise point to a missing master row.
    M.TransactDelete();
    QStringList expected{"M.StartTransaction", "M.BeforeTransactDelete"};
    // Two Delete entries for two records, but one ApplyChanges: the records are removed from the
    // dataset first and sent together.
    expected << "D2.BeforeDelete" << "D2.Delete" << "D2.Delete" << "D2.ApplyChanges" << "D2.AfterDelete"
             << "D2.FinishSave";
    expected << "D1.BeforeDelete" << "D1.Delete" << "D1.Delete" << "D1.ApplyChanges" << "D1.AfterDelete"
             << "D1.FinishSave";
    expected << "M.BeforeDelete" << "M.Delete" << "M.ApplyChanges" << "M.AfterDelete" << "M.FinishSave";
    expected << "M.AfterTransactDelete" << "M.Commit" << "M.DoneTransactDelete";
    EXPECT_EQ(log, expected);
    EXPECT_EQ(pd1.RowCount(), 0);
    EXPECT_EQ(pd2.RowCount(), 0);
    // Rows 2 and 3 are left, as only the record M stood on was deleted.
    EXPECT_EQ(pm.RowCount(), 2);
}

TEST_F(CoreTree, CancelDropsEditsDetailsFirstAndTransactCancelRollsBackWithoutATransaction)
{
    EditAll();
    M.TransactCancel();
    QStringList expected{"M.BeforeTransactCancel"};
    for (const char *c : {"D2", "D1", "M"})
        expected << QString(c) + ".BeforeCancel" << QString(c) + ".CancelRecord" << QString(c) + ".CancelChanges"
                 << QString(c) + ".AfterCancel";
    // The rollback is called although the log holds no StartTransaction: TransactCancel ends a
    // transaction but does not begin one.
    expected << "M.AfterTransactCancel" << "M.Rollback" << "M.DoneTransactCancel";
    EXPECT_EQ(log, expected);
    EXPECT_EQ(M.Query()->FieldByName("NAME")->AsString(), "M1");

    // A cancel that fails passes on at once: no rollback of its own, nothing after it.
    EditAll();
    D1.FailIn = QStringLiteral("CancelChanges");
    EXPECT_THROW(M.TransactCancel(), EDatabaseError);
    EXPECT_FALSE(log.contains("M.Rollback"));
    EXPECT_FALSE(log.contains("M.AfterTransactCancel"));
    EXPECT_FALSE(log.contains("M.DoneTransactCancel"));
    // D2 was cancelled before this point, and M is not reached, because the exception leaves the
    // walk at D1.
    EXPECT_EQ(log.constLast(), "D1.CancelChanges");
}

TEST_F(CoreTree, ASaveOnAClosedDatasetStillSavesTheDetailsFirst)
{
    EditAll();
    // Ends M's edit at dataset level without going through the core, so the details keep their
    // unsaved changes.
    M.Query()->Cancel();
    M.Close();
    log.clear();
    M.Save();
    QStringList expected;
    // A closed core adds no entries of its own, not even BeforeSave. It merely passes the save on
    // to its details.
    expected << Save("D2") << Save("D1");
    EXPECT_EQ(log, expected);
    EXPECT_EQ(M.CoreState(), cstInactive);
}

TEST_F(CoreTree, CoreStateFollowsTheCoresOwnOperations)
{
    struct Step {
        const char *Name;
        std::function<void()> Run;
        TCoreState State;
    };
    // The steps run on one core, each starting from the state the previous one left: post needs
    // the edit before it, cancel needs the insert. Moving a row changes what the following rows
    // test.
    const Step steps[] = {
        {"edit", [&] { M.EditRecord(); }, cstEdit},
        {"post", [&] { M.PostRecord(); }, cstBrowse},
        {"insert", [&] { M.InsertRecord(); }, cstInsert},
        {"cancel", [&] { M.CancelRecord(); }, cstBrowse},
        {"query", [&] { M.EnterQueryMode(); }, cstQuery},
        {"exit", [&] { M.ExitQueryMode(); }, cstBrowse},
        {"delete", [&] { M.DeleteRecord(); }, cstBrowse},
        {"close", [&] { M.Close(); }, cstInactive},
        {"open", [&] { M.Open(); }, cstBrowse},
        {"deleteAll", [&] { M.DeleteAllRecords(); }, cstBrowse},
    };
    for (const Step &s : steps) {
        s.Run();
        EXPECT_EQ(M.CoreState(), s.State) << s.Name;
    }
    // An empty dataset stands at its beginning and its end at the same time.
    EXPECT_TRUE(M.IsBOF() && M.IsEOF());
    // Three rows were loaded and none of the deletions was sent, so all three are still pending
    // changes.
    EXPECT_EQ(M.Query()->ChangeCount(), 3);
}

// ---- statements

struct BaseRow {
    // Becomes the suffix of the test name, so it may hold only letters, digits and underscores.
    const char *Name;
    const char *SQL;
    // One list entry, though the text may contain line breaks: a statement that is not cut keeps
    // the break that ended its last line, giving EMP\n WHERE 1=1.
    const char *FirstLine;   // BuildQuerySQL's first line
    const char *Tail;        // what it puts last
};

class QueryBase : public testing::TestWithParam<BaseRow>
{
};

TEST_P(QueryBase, BuildQuerySQLCutsAtTheStatementsOwnWhere)
{
    const BaseRow &r = GetParam();
    TClientCore core(QStringLiteral("C"));
    core.SQL().Add(QString::fromUtf8(r.SQL));
    // An old entry to show that the list is replaced and not appended to.
    QStringList list{QStringLiteral("old")};
    core.BuildQuerySQL(list);
    ASSERT_FALSE(list.isEmpty());
    EXPECT_EQ(list.first(), QString::fromUtf8(r.FirstLine));
    const QString tail = QString::fromUtf8(r.Tail);
    // No controls are linked here, so there are no conditions: the list holds the statement and,
    // if there is one, the closing clause.
    EXPECT_EQ(list.size(), tail.isEmpty() ? 1 : 2);
    EXPECT_EQ(core.QueryTail(), tail);
    if (!tail.isEmpty())
        EXPECT_EQ(list.constLast(), tail);
}

// The space before the cut stays and the added text brings its own, which explains the double
// blank in "T  WHERE 1=1". The constant condition lets each further one start with AND. In the
// Comment row the line break matters: without it the new WHERE would become part of the comment.
INSTANTIATE_TEST_SUITE_P(
    Statements, QueryBase,
    testing::Values(
        // everything from the WHERE on is gone, the ORDER BY included
        BaseRow{"WhereThenOrderBy", "SELECT * FROM T WHERE X=1 ORDER BY Y", "SELECT * FROM T  WHERE 1=1", ""},
        BaseRow{"NoWhere", "SELECT * FROM EMP", "SELECT * FROM EMP\n WHERE 1=1", ""},
        BaseRow{"LowerCaseWhere", "select * from t where x=1", "select * from t  WHERE 1=1", ""},
        // a WHERE inside a longer name, a literal, a quoted name, a comment or a sub-select is not the cut
        BaseRow{"NameHoldsWhere", "SELECT * FROM T_NOWHERE WHERE A=1", "SELECT * FROM T_NOWHERE  WHERE 1=1", ""},
        BaseRow{"NameStartsWithWhere", "SELECT WHERE_NO FROM T", "SELECT WHERE_NO FROM T\n WHERE 1=1", ""},
        BaseRow{"Literal", "SELECT 'it''s WHERE' AS A FROM T", "SELECT 'it''s WHERE' AS A FROM T\n WHERE 1=1", ""},
        BaseRow{"QuotedName", "SELECT \"WHERE\" FROM T WHERE B=2", "SELECT \"WHERE\" FROM T  WHERE 1=1", ""},
        BaseRow{"Comment", "SELECT * FROM T -- WHERE\n", "SELECT * FROM T -- WHERE\n\n WHERE 1=1", ""},
        BaseRow{"SubSelect", "SELECT * FROM (SELECT * FROM U WHERE C=1) V", "SELECT * FROM (SELECT * FROM U WHERE C=1) V\n WHERE 1=1", ""},
        // without a WHERE the condition goes before the closing clause, which then comes last
        BaseRow{"OrderByNoWhere", "SELECT * FROM T ORDER BY Y", "SELECT * FROM T  WHERE 1=1", " ORDER BY Y"},
        BaseRow{"GroupByNoWhere", "SELECT A, COUNT(*) FROM T\nGROUP BY A\nORDER BY A", "SELECT A, COUNT(*) FROM T  WHERE 1=1", " GROUP BY A\nORDER BY A"},
        BaseRow{"OrderWordInName", "SELECT ORDERS FROM T", "SELECT ORDERS FROM T\n WHERE 1=1", ""}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(CoreQuery, ConditionsOfTheBoundControlsFollowInLinkOrder)
{
    TClientCore core(QStringLiteral("C"));
    core.SQL().Add(QStringLiteral("SELECT * FROM EMP WHERE DEPT=1"));
    TCoreDataLink name, age, blank, city;
    name.OnQueryCondition = [](TCoreDataLink *, QString &c) { c = QStringLiteral(" AND NAME LIKE 'O''Hara%'"); };
    age.OnQueryCondition = [](TCoreDataLink *, QString &c) { c = QStringLiteral(" AND AGE >= 30"); };
    // Two ways to contribute nothing: blank has a handler that leaves the text empty, city has no
    // handler. Neither may leave an empty line in the statement.
    blank.OnQueryCondition = [](TCoreDataLink *, QString &) {};
    for (TCoreDataLink *l : {&name, &age, &blank, &city})
        l->SetCore(&core);
    QStringList list;
    core.BuildQuerySQL(list);
    // The statement's own DEPT=1 is gone with its WHERE. Only the conditions of the links remain,
    // in the order the links were attached.
    EXPECT_EQ(list, QStringList({"SELECT * FROM EMP  WHERE 1=1", " AND NAME LIKE 'O''Hara%'", " AND AGE >= 30"}));

    core.SQL().Clear();
    core.SQL().Add(QStringLiteral("SELECT * FROM EMP ORDER BY NAME"));
    core.BuildQuerySQL(list);
    // With conditions present the closing clause must still come last, since SQL does not allow a
    // condition after ORDER BY.
    EXPECT_EQ(list, QStringList({"SELECT * FROM EMP  WHERE 1=1", " AND NAME LIKE 'O''Hara%'", " AND AGE >= 30",
                                 " ORDER BY NAME"}));
}

// Goes up when the waiting cursor is shown and down when it is taken back, so 0 after a call means
// the two were balanced.
int cursorDepth = 0;
void CountCursor(bool waiting) { cursorDepth += waiting ? 1 : -1; }

TEST_F(CoreTree, ResyncLinkSelectsTheDetailRecordsOfTheMastersRecord)
{
    SetSQLCursorHandler(CountCursor);
    // Master and link fields are paired by position: ID supplies M_ID and NAME supplies M_NAME.
    // Empty names are dropped from the list, so stray semicolons do not shift the pairs.
    D1.SetMasterFields(QStringLiteral("ID;NAME"));
    D1.SetLinkFields(QStringLiteral("M_ID;;M_NAME;"));
    EXPECT_EQ(D1.LinkFields(), "M_ID;M_NAME");
    // Moves to row 2, so the condition must carry 2 and 'M2'. On the first row a core that ignored
    // the cursor position could pass by chance.
    M.Next();
    D1.OnResyncLink = [](THCustomCore *, QString &SSQL) { SSQL = QStringLiteral("AND KIND = 1"); };
    D1.ResyncLink(&M);
    // Numbers go in bare and text in quotes, and what the event supplies comes after the link
    // conditions. The whole statement is a single entry with a line break in it.
    EXPECT_EQ(D1.SQL().Lines(), QStringList({"SELECT * FROM D1\nWHERE 1=1 AND M_ID = 2 AND M_NAME = 'M2' AND KIND = 1"}));
    // Shows that the dataset was opened again with the new statement, as the provider has received
    // it. Text() ends with a line break, which is trimmed for the comparison.
    EXPECT_EQ(pd1.LastSQL, D1.SQL().Text().trimmed());
    EXPECT_TRUE(D1.Active());
    EXPECT_EQ(cursorDepth, 0);

    // The next record of the master replaces the condition; an ORDER BY of a base without WHERE stays last.
    D1.OnResyncLink = nullptr;
    // ResyncLink wrote its result into SQL(), so a different base statement is put in by clearing
    // the list first.
    D1.SQL().Clear();
    D1.SQL().Add(QStringLiteral("SELECT * FROM D1 ORDER BY NAME"));
    M.Next();
    D1.ResyncLink(&M);
    EXPECT_EQ(D1.SQL().Lines(), QStringList({"SELECT * FROM D1 WHERE 1=1 AND M_ID = 3 AND M_NAME = 'M3' ORDER BY NAME"}));

    // Fewer master fields than link fields fail, and the cursor comes back.
    D1.SetMasterFields(QStringLiteral("ID"));
    // One master field for two link fields: M_NAME would have no value. The count of 0 afterwards
    // shows that the cursor is restored on the way out of the exception as well.
    EXPECT_THROW(D1.ResyncLink(&M), EDatabaseError);
    EXPECT_EQ(cursorDepth, 0);
    // Without a master or link fields nothing happens.
    const QStringList before = D1.SQL().Lines();
    // Neither call may fail or touch the statement: the first has no master, the second a master
    // but no link fields.
    D1.ResyncLink(nullptr);
    D1.SetLinkFields(QString());
    D1.ResyncLink(&M);
    EXPECT_EQ(D1.SQL().Lines(), before);
    // The handler is global and would go on counting in later tests.
    SetSQLCursorHandler(nullptr);
}

TEST_F(CoreTree, FindMasterFieldMakesAMissingFieldFromTheDefinitions)
{
    // The lower-case name finds the dataset's existing field, so the lookup ignores case and makes
    // no second field.
    EXPECT_EQ(M.FindMasterField(&M, QStringLiteral("name")), M.Query()->FieldByName(QStringLiteral("NAME")));
    try {
        M.FindMasterField(&M, QStringLiteral("NOPE"));
        FAIL() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "Field 'NOPE' not found");
    }
    // A dataset with fields of its own lacks the others: one is made, named after the dataset.
    M.Close();
    // Once a dataset has a field created by hand it no longer makes fields for its other columns
    // on opening. It has to be closed while the field is added.
    auto *id = new TField(M.Query(), ftInteger);
    id->SetFieldName(QStringLiteral("ID"));
    id->SetDataSet(M.Query());
    M.Open();
    TField *made = M.FindMasterField(&M, QStringLiteral("AMOUNT"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->objectName(), "DataSetAMOUNT");
    // The dataset owns the field made for it, so nobody has to delete it by hand.
    EXPECT_EQ(made->parent(), M.Query());
    // The new field reads live data even though it was made after opening: the first row has id 1
    // and amount 1 * 10.
    EXPECT_EQ(made->AsInteger(), 10);
}

TEST(CoreSQL, EqualTextChangesNothingAndADifferentOneClosesOnce)
{
    TMemoryProvider p(SimpleFields(), Rows(1, 2, "A"));
    TClientCore core(QStringLiteral("C"));
    core.SetProvider(&p);
    core.SQL().Add(QStringLiteral("SELECT * FROM T"));
    int changes = 0;
    struct TCounting : TClientCore {
        using TClientCore::TClientCore;
        int *Count = nullptr;
        // The base method runs first, since it does the closing that the test checks. Count stays
        // null until it is set below, so calls during construction are not counted.
        void SQLChanged() override { TClientCore::SQLChanged(); if (Count) ++*Count; }
    } counting(QStringLiteral("K"));
    counting.Count = &changes;
    counting.SetProvider(&p);
    // Two lines are assigned but count as one change, because the list is replaced as a whole.
    counting.SetSQL({QStringLiteral("SELECT *"), QStringLiteral("FROM T")});
    EXPECT_EQ(changes, 1);
    counting.Open();
    counting.SetSQL({QStringLiteral("SELECT *"), QStringLiteral("FROM T")});
    EXPECT_TRUE(counting.Active());
    EXPECT_EQ(changes, 1);
    // The same query to a server but not the same text, one line instead of two. The comparison
    // goes by text, so the core closes.
    counting.SetSQL({QStringLiteral("SELECT * FROM T")});
    EXPECT_FALSE(counting.Active());
    EXPECT_EQ(changes, 1 + 1);
    EXPECT_EQ(counting.Query()->CommandText(), "SELECT * FROM T");
}

TEST(CoreFields, MasterAndLinkFieldsDropEmptyNames)
{
    TClientCore core(QStringLiteral("C"));
    // Only empty names are dropped. Blanks inside or before a name survive, as " C" shows, and
    // input of nothing but semicolons gives an empty string.
    const std::pair<const char *, const char *> rows[] = {
        {";A;;B", "A;B"}, {"A;;B;", "A;B"}, {"A B; C", "A B; C"}, {";;", ""}, {"", ""}};
    for (const auto &[in, out] : rows) {
        core.SetMasterFields(QString::fromUtf8(in));
        core.SetLinkFields(QString::fromUtf8(in));
        EXPECT_EQ(core.MasterFields(), QString::fromUtf8(out)) << in;
        EXPECT_EQ(core.LinkFields(), QString::fromUtf8(out)) << in;
    }
}

// ---- references, links and loading

TEST(CoreReferences, DataSourceFallsBackToTheInternalOneAndTheLinksHear)
{
    TMemoryProvider p(SimpleFields(), Rows(1, 2, "A"));
    TClientCore core(QStringLiteral("C"));
    core.SetProvider(&p);
    TCoreDataLink link;
    QList<TDataSource *> heard;
    link.OnDataSourceChange = [&](TDataSource *s) { heard << s; };
    link.SetCore(&core);
    TDataSource *internal = core.DataSource();
    EXPECT_EQ(internal->objectName(), "DataSource");
    EXPECT_EQ(internal->DataSet(), core.Query());
    // Set while the internal data source is current, so the event is stored there and not in the
    // core itself.
    core.SetOnStateChange([](QObject *) {});

    auto other = std::make_unique<TDataSource>();
    core.SetDataSource(other.get());
    EXPECT_EQ(other->DataSet(), core.Query());
    EXPECT_FALSE(core.OnStateChange());   // the event stayed with the internal data source
    EXPECT_TRUE(internal->OnStateChange);
    // Setting the current source again tells the links nothing, which the count at the end
    // confirms.
    core.SetDataSource(other.get());
    other.reset();   // removed: the internal one is current again
    EXPECT_EQ(core.DataSource(), internal);
    // The internal source is already current again, so null changes nothing and sends no third
    // notification.
    core.SetDataSource(nullptr);
    // The first entry is the source destroyed above, so it can no longer be named and is compared
    // with itself. What this line tests is the second entry and the length.
    EXPECT_EQ(heard, (QList<TDataSource *>{heard.value(0), internal}));
    EXPECT_EQ(heard.size(), 2);
}

TEST(CoreReferences, MasterAndUserManagerAreDroppedWhenTheyGo)
{
    TClientCore detail(QStringLiteral("D"));
    auto master = std::make_unique<TClientCore>(QStringLiteral("M"));
    detail.SetMaster(&detail);   // not its own master
    EXPECT_EQ(detail.Master(), nullptr);
    detail.SetMaster(master.get());
    // The second call with the same master must not enter the detail twice, or a save would run
    // through it twice.
    detail.SetMaster(master.get());
    EXPECT_EQ(master->Details(), QList<THCustomCore *>{&detail});
    master.reset();
    EXPECT_EQ(detail.Master(), nullptr);

    auto user = std::make_unique<TCustomUSER>();
    TCoreDataLink link;
    QList<TCustomUSER *> heard;
    link.OnUSERManChange = [&](TCustomUSER *u) { heard << u; };
    link.SetCore(&detail);
    detail.SetUSERMan(user.get());
    // Two calls for one assignment are expected here, so a handler has to tolerate being told the
    // same user manager again.
    EXPECT_EQ(heard, (QList<TCustomUSER *>{user.get(), user.get()}));   // the role answers at once, then the core
    heard.clear();
    user->Role()->SetRights(urQuery);
    // The core listens to the role and passes the news on to its links, so bound controls can
    // react to changed rights without knowing the role.
    user->Role()->NotifyListeners();
    EXPECT_EQ(heard, QList<TCustomUSER *>{user.get()});
    heard.clear();
    user.reset();
    EXPECT_EQ(detail.USERMan(), nullptr);
    // The links are told with a null pointer, which lets them drop their own reference to the
    // destroyed object.
    EXPECT_EQ(heard, QList<TCustomUSER *>{nullptr});
}

TEST(CoreReferences, ADatasetWithAUserManagerPropertyReceivesIt)
{
    TClientCore core(QStringLiteral("C"));
    TCustomUSER user;
    core.SetUSERMan(&user);
    // setProperty on an object without the property would create a dynamic one and make this
    // valid. The core therefore has to look for the property before writing.
    EXPECT_FALSE(core.Query()->property("USERMan").isValid());   // a plain client dataset has none

    struct TCoreOverRightsQuery : TClientCore {
        using TClientCore::TClientCore;
        TRightsQuery Rights;
        void UseRights() { SetCoreDataSet(&Rights); }
        // Members are destroyed before the base class. The dataset has to be detached here, while
        // Rights still exists, or the base would be left with a pointer to a destroyed object.
        ~TCoreOverRightsQuery() override { SetCoreDataSet(nullptr); }
    } rights(QStringLiteral("R"));
    rights.UseRights();
    rights.SetUSERMan(&user);
    EXPECT_EQ(rights.Rights.FUser, &user);
    TCustomUSER second;
    rights.SetUSERMan(&second);
    EXPECT_EQ(rights.Rights.FUser, &second);
    // Changing the user manager must also leave the old role's listener list, or the core would
    // still react to rights that no longer concern it.
    EXPECT_EQ(user.Role()->Listeners().size(), 1);   // the core R left the old role; C still listens
}

TEST(CoreLinks, ALinkJoinsOneCoreAtATimeAndLeavesWhenEitherGoes)
{
    auto a = std::make_unique<TClientCore>(QStringLiteral("A"));
    TClientCore b(QStringLiteral("B"));
    TCoreDataLink one, two;
    one.SetCore(a.get());
    two.SetCore(a.get());
    // The link is already attached through SetCore, so a direct second call must not add another
    // entry.
    a->AttachLink(&one);   // once only
    EXPECT_EQ(a->DataLinks(), (QList<TCoreDataLink *>{&one, &two}));
    one.SetCore(&b);
    EXPECT_EQ(a->DataLinks(), QList<TCoreDataLink *>{&two});
    EXPECT_EQ(b.DataLinks(), QList<TCoreDataLink *>{&one});
    {
        // Destroyed at the end of the block, where it has to take itself off b's list.
        TCoreDataLink passing;
        passing.SetCore(&b);
    }
    EXPECT_EQ(b.DataLinks(), QList<TCoreDataLink *>{&one});
    // The other direction: a core that goes must null the pointer in the links still attached to
    // it.
    a.reset();
    EXPECT_EQ(two.Core(), nullptr);

    // Notifications reach the links in order, empty slots skipped.
    QStringList heard;
    TCoreDataLink three;
    three.SetCore(&b);
    one.OnQueryEnter = [&](TCoreDataLink *) { heard << "enter1"; };
    three.OnQueryEnter = [&](TCoreDataLink *) { heard << "enter3"; };
    one.OnRecordAction = [&](TCoreDataLink *, int code) { heard << QStringLiteral("action%1").arg(code); };
    // The handlers are spread unevenly on purpose: one has no exit handler and three has no record
    // action, so each notification but the first meets an empty slot.
    three.OnQueryExit = [&](TCoreDataLink *) { heard << "exit3"; };
    b.EnterQueryMode();
    b.NotifyRecordAction(raRecordInserted);
    b.ExitQueryMode();
    EXPECT_EQ(heard, QStringList({"enter1", "enter3", "action2", "exit3"}));
}

TEST(CoreLifecycle, ActiveWrittenWhileLoadingOpensWhenLoadingEnds)
{
    TMemoryProvider p(SimpleFields(), Rows(1, 2, "A"));
    TClientCore core(QStringLiteral("C"));
    core.SetProvider(&p);
    core.BeginLoading();
    // While loading the value is only remembered, as the provider or the statement may not have
    // been set yet. OpenCount shows that no attempt to open was made.
    core.SetActive(true);
    EXPECT_FALSE(core.Active());
    EXPECT_EQ(p.OpenCount, 0);
    core.Loaded();
    EXPECT_TRUE(core.Active());
    EXPECT_EQ(core.CoreState(), cstBrowse);

    // A failure when the building ends passes on.
    TClientCore broken(QStringLiteral("X"));
    broken.BeginLoading();
    broken.SetActive(true);
    // The deferred open is the first to notice the missing provider, so the error comes out of
    // Loaded and not out of SetActive.
    EXPECT_THROW(broken.Loaded(), EDatabaseError);   // no provider
}

TEST(CoreLifecycle, TheDesignerHearsTheCoreGo)
{
    // Lives outside the block so that the handler can write to it while the core is being
    // destroyed. It is compared with null afterwards but not dereferenced.
    THCustomCore *gone = nullptr;
    {
        TClientCore core(QStringLiteral("C"));
        core.Designer()->OnCoreDestroy = [&](THCustomCore *c) { gone = c; };
        EXPECT_EQ(core.Designer()->Core(), &core);
    }
    EXPECT_NE(gone, nullptr);
}

TEST(CoreLifecycle, TheEmptyHooksAreCallableOnACoreWithoutAServer)
{
    TMemoryProvider p(SimpleFields(), Rows(1, 1, "A"));
    struct TPlain : THCustomCore {
        TClientDataSet ds;
        // The dataset is a member and therefore already constructed when this body runs. The
        // destructor detaches it for the opposite reason: it is destroyed before the base class.
        TPlain() { SetCoreDataSet(&ds); }
        ~TPlain() override { SetCoreDataSet(nullptr); }
    } core;
    core.ds.SetProvider(&p);
    EXPECT_FALSE(core.HasChanges());
    core.Open();
    core.EditRecord();
    // THCustomCore is used directly, without the overrides of TClientCore. These calls pass as
    // long as the hooks that do nothing can be run in full order without throwing.
    core.TransactSave();
    core.TransactDelete();
    core.TransactCancel();
    // The only row went with TransactDelete, and the cancel after it does not bring it back.
    EXPECT_TRUE(core.IsEOF());
}

} // namespace

#include "datacore_test.moc"
