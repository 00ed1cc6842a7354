// The remote data core: its query and properties, and saves on the real servers of the test run and on the
// embedded SQLite database: a master with two details rolled back as one, refused records with their
// messages, and every condition query-by-form builds run on both servers.
#include "servers.h"

#include <remote/connection.h>
#include <remote/hrcore.h>
#include <remote/settings.h>

#include <data/memprovider.h>
#include <data/sqlscript.h>

#include <QDate>

namespace {

// The layout shared by the provider and its rows: ID at index 0, NAME at index 1. Rows passed to
// TMemoryProvider must follow this order.
QList<TProviderField> MemFields()
{
    TProviderField id{QStringLiteral("ID"), ftInteger};
    // The key mark is what identifies a row when a change is written back; the test below looks
    // its row up by ID with NAME left empty.
    id.InKey = true;
    return {id, {QStringLiteral("NAME"), ftString, 20}};
}

TEST(HrCore, ANewCoreHasPacketsOfFiveAndItsOwnQueryNamedDataSetShownByItsDataSource)
{
    THrCore core;
    EXPECT_EQ(core.PacketRecords(), 5);
    ASSERT_NE(core.DataSet(), nullptr);
    EXPECT_EQ(core.DataSet()->objectName(), QStringLiteral("DataSet"));
    EXPECT_EQ(core.DataSet()->parent(), &core);
    EXPECT_EQ(core.DataSet()->PacketRecords(), 5);
    EXPECT_EQ(core.DataSet()->Core(), &core);
    EXPECT_EQ(core.DataSource(), core.InternalDataSource());
    EXPECT_EQ(core.DataSource()->DataSet(), core.DataSet());
    // Checks that a new core comes with a handler already in place; the next test shows that a
    // query brought from outside has none.
    EXPECT_TRUE(bool(core.OnReconcileError()));
    core.SetSQL({QStringLiteral("SELECT * FROM T WHERE A = :A")});
    EXPECT_EQ(core.DataSet()->SQL().Lines(), QStringList{QStringLiteral("SELECT * FROM T WHERE A = :A")});
    // The parameter list is derived from the text: :A yields one parameter without any being added
    // by hand.
    EXPECT_EQ(core.DataSet()->Params().Count(), 1);
    core.SQL().Add(QStringLiteral("ORDER BY B"));   // any change of the lines reaches the query
    EXPECT_EQ(core.DataSet()->SQL().Count(), 2);
}

// The order of steps matters here: the settings are made first, then the query is exchanged, then
// one setting is changed, so both the handing over at the exchange and the forwarding afterwards
// are checked.
TEST(HrCore, AnotherQueryTakesTheCoresSettingsAndItsLossOrNoneRestoresTheInternalOne)
{
    THrCore core;
    THMIDASConnection conn;
    TCustomUSER user;
    core.SetSQL({QStringLiteral("SELECT * FROM T")});
    core.SetRemoteServer(&conn);
    core.SetProviderName(QStringLiteral("T"));
    core.SetPacketRecords(20);
    core.SetUSERMan(&user);
    THrQuery *internal = core.DataSet();
    // Held by a pointer so that the test can destroy the query while the core is still using it.
    auto other = std::make_unique<THrQuery>();
    core.SetDataSet(other.get());
    EXPECT_EQ(core.DataSet(), other.get());
    EXPECT_EQ(other->SQL().Lines(), QStringList{QStringLiteral("SELECT * FROM T")});
    EXPECT_EQ(other->RemoteServer(), &conn);
    EXPECT_EQ(other->ProviderName(), QStringLiteral("T"));
    EXPECT_EQ(other->PacketRecords(), 20);
    EXPECT_EQ(other->USERMan(), &user);
    EXPECT_EQ(other->Core(), &core);
    EXPECT_EQ(core.DataSource()->DataSet(), other.get());
    // The reconcile handler belongs to the query: the new one has none of the built-in one.
    EXPECT_FALSE(bool(core.OnReconcileError()));
    core.SetProviderName(QStringLiteral("U"));
    EXPECT_EQ(other->ProviderName(), QStringLiteral("U"));
    // Destroying the query in use must not leave the core or its data source with a dangling
    // pointer; both fall back to the built-in query.
    other.reset();
    EXPECT_EQ(core.DataSet(), internal);
    EXPECT_EQ(core.DataSource()->DataSet(), internal);
    // "U" was set while the other query was in place, so the built-in one must have received it by
    // the time it returned.
    EXPECT_EQ(internal->ProviderName(), QStringLiteral("U"));
    THrQuery second;
    core.SetDataSet(&second);
    core.SetDataSet(nullptr);
    EXPECT_EQ(core.DataSet(), internal);
    // A query that is let go no longer points to the core, so it can outlive it or be given to
    // another.
    EXPECT_EQ(second.Core(), nullptr);
    // The connection goes: the core and its query forget it.
    {
        // Destroyed at the end of this block while the core still refers to it.
        THMIDASConnection gone;
        core.SetRemoteServer(&gone);
    }
    EXPECT_EQ(core.RemoteServer(), nullptr);
    EXPECT_EQ(internal->RemoteServer(), nullptr);
}

TEST(HrCore, HasChangesWhileEditingAndUntilTheChangesAreSentAndCancelDropsThem)
{
    TMemoryProvider provider(MemFields(), {{qint64(1), QStringLiteral("a")}, {qint64(2), QStringLiteral("b")}});
    THrCore core;
    // The provider is given straight to the query, so this test needs neither a connection nor a
    // server.
    core.DataSet()->SetProvider(&provider);
    EXPECT_FALSE(core.HasChanges());
    core.SetActive(true);
    EXPECT_FALSE(core.HasChanges());
    core.EditRecord();
    EXPECT_TRUE(core.HasChanges());   // before the post
    core.DataSet()->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("x"));
    core.PostRecord();
    EXPECT_TRUE(core.HasChanges());
    core.CancelChanges();
    EXPECT_FALSE(core.HasChanges());
    // Cancelling brings back the value that was read, even though the edit had already been posted
    // locally.
    EXPECT_EQ(core.DataSet()->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("a"));
    core.EditRecord();
    // There is no PostRecord after this edit: the save has to post the open record itself, or the
    // provider would still hold "a" below.
    core.DataSet()->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("y"));
    // Without a connection there is no server transaction, and the save still works.
    core.TransactSave();
    EXPECT_FALSE(core.HasChanges());
    // The lookup row carries the key 1 and an empty NAME, and at(1) of the row found is its NAME.
    EXPECT_EQ(provider.FindRow({qint64(1), {}})->at(1).toString(), QStringLiteral("y"));
}

TEST(HrCore, TheReconcileMessagesByCode)
{
    // Codes 1, 9729 and 9996 have a fixed text and ignore the message passed in, here "x". The
    // last case shows another code, where the message and the number are joined with a carriage
    // return between them.
    EXPECT_EQ(ReconcileMessageText(1, QStringLiteral("x")), QStringLiteral("資料已被其他使用者異動,資料無法更新,"));
    EXPECT_EQ(ReconcileMessageText(9729, QStringLiteral("x")), QStringLiteral("鍵值重覆,資料無法新增！"));
    EXPECT_EQ(ReconcileMessageText(9996, QStringLiteral("x")), QStringLiteral("鍵值重覆,資料無法更新！"));
    EXPECT_EQ(ReconcileMessageText(3505683, QStringLiteral("違反外鍵")), QStringLiteral("錯誤訊息：違反外鍵\r錯誤代號：3505683"));
}

// ---- on the servers

struct CoreBackend {
    // Also the last part of the test's name in the run, so it must consist of letters, digits or
    // underscores, as GoogleTest demands.
    const char *Name;
    bool Embedded;   // the local machine's SQLite file, reached by a connection with neither broker nor name
};
// GoogleTest finds this by argument lookup and prints the name; without it a failed test would
// show the parameter as raw bytes.
void PrintTo(const CoreBackend &b, std::ostream *os) { *os << b.Name; }

// Two sessions on one database: Conn is the connection under test, and Admin prepares the tables
// and looks at the result from outside, so uncommitted work of Conn does not count as saved.
class RemoteCore : public testing::TestWithParam<CoreBackend>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FOldData = qgetenv("XDG_DATA_HOME");
        // Has to be set before the path of the embedded database is asked for, so that Admin and
        // the connection both use the file in the temporary folder.
        qputenv("XDG_DATA_HOME", FDir.path().toLocal8Bit());
        auto *conn = new THMIDASConnection(&Owner);
        if (GetParam().Embedded) {
            // The path is computed from the connection's own settings, so Admin opens the same
            // file that the connection will open later.
            Admin = std::make_unique<TSqliteSession>(EmbeddedDatabasePath(conn->Settings()), 5000);
        } else {
            conn->SetComputerName(PgDirect());
            Admin = PgSession();
        }
        Conn = conn;
        // Collects the built-in messages in a list, so the tests can compare them and no message
        // box waits for a user.
        SetReconcileMessageHandler([this](const QString &text) { Messages << text; });
    }
    void TearDown() override
    {
        // The handler refers to this fixture and is held outside it, so it must be removed before
        // the fixture is destroyed.
        SetReconcileMessageHandler(nullptr);
        qputenv("XDG_DATA_HOME", FOldData);
    }
    // The casts rely on SetUp having chosen the type of Admin by the same flag; both places have
    // to change together.
    void Exec(const QString &sql)
    {
        const QByteArray u = sql.toUtf8();
        if (GetParam().Embedded)
            static_cast<TSqliteSession &>(*Admin).Exec(u.constData());
        else
            static_cast<TPgSession &>(*Admin).Exec(u.constData());
    }
    // What another session sees.
    qint64 Count(const QString &sql)
    {
        auto c = Admin->GetProvider(QString())->Open(sql, {});
        QList<TProviderRow> rows;
        c->Fetch(1, rows);
        // value(0) gives an empty value instead of failing when there is no row, so an answer
        // without rows reads as 0, just like a count of 0.
        return rows.value(0).value(0).toLongLong();
    }
    // Builds a closed core; the caller activates it. Owner keeps it until the fixture goes. The
    // object name matters, as the error of a failed save carries it in brackets, and a null master
    // makes a core that stands alone.
    THrCore *Core(const char *name, const char *table, const QString &sql, THrCore *master = nullptr)
    {
        auto *core = new THrCore(&Owner);
        core->setObjectName(QString::fromLatin1(name));
        core->SetRemoteServer(Conn);
        core->SetProviderName(QString::fromLatin1(table));
        core->SetSQL({sql});
        core->SetMaster(master);
        return core;
    }
    TField *F(THrCore *core, const char *name) { return core->DataSet()->FieldByName(QString::fromLatin1(name)); }
    // Every value of a column from the first record on, reading packet by packet as the core moves.
    QStringList Column(THrCore *core, const char *name)
    {
        QStringList out;
        core->First();
        while (!core->IsEOF()) {
            out << F(core, name)->AsString();
            core->Next();
        }
        return out;
    }

    // Declared first and therefore destroyed last: Admin and the connection under Owner are gone
    // before the folder with the database file is removed.
    QTemporaryDir FDir;
    QByteArray FOldData;
    QObject Owner;
    std::unique_ptr<TServerSession> Admin;
    // Owned by Owner; valid from the end of SetUp until the fixture is destroyed.
    TCustomRemoteServer *Conn = nullptr;
    QStringList Messages;
};

// A master with two detail cores saved in one transaction; the second detail meets a key violation.
TEST_P(RemoteCore, AMasterWithTwoDetailsIsSavedWhollyOrNotAtAllEveryTime)
{
    // On PostgreSQL the tables of an earlier run may still exist, while the embedded file is new
    // for each test. The same statements serve both.
    Exec(QStringLiteral("DROP TABLE IF EXISTS hr_det2"));
    Exec(QStringLiteral("DROP TABLE IF EXISTS hr_det1"));
    Exec(QStringLiteral("DROP TABLE IF EXISTS hr_mst"));
    Exec(QStringLiteral("CREATE TABLE hr_mst (no INTEGER PRIMARY KEY, title VARCHAR(20))"));
    Exec(QStringLiteral("CREATE TABLE hr_det1 (no INTEGER, line INTEGER, text VARCHAR(20), PRIMARY KEY (no, line))"));
    Exec(QStringLiteral("CREATE TABLE hr_det2 (no INTEGER, code VARCHAR(8), PRIMARY KEY (no, code))"));
    // The row that the second detail will collide with, on the key (0, 'TAKEN').
    Exec(QStringLiteral("INSERT INTO hr_det2 VALUES (0, 'TAKEN')"));
    THrCore *m = Core("coreMaster", "hr_mst", QStringLiteral("SELECT * FROM hr_mst"));
    THrCore *d1 = Core("coreDet1", "hr_det1", QStringLiteral("SELECT * FROM hr_det1"), m);
    // The condition no > 0 hides the row (0, 'TAKEN') from the core, so the duplicate comes to
    // light at the server during the save and not in the loaded records.
    THrCore *d2 = Core("coreDet2", "hr_det2", QStringLiteral("SELECT * FROM hr_det2 WHERE no > 0"), m);
    int failedAsMeant = 0;
    // Repeated because a leftover of one failed save, such as an open transaction or a row that
    // got through, would disturb the trials and counts after it. Each trial uses its own number
    // for the master, so rows that slipped through would add up.
    for (int trial = 1; trial <= 100; ++trial) {
        Messages.clear();
        for (THrCore *c : {m, d1, d2}) {
            // Closing and opening again starts the trial from a fresh read, without the changes
            // that the refused save before it left pending.
            c->SetActive(false);
            c->SetActive(true);
        }
        m->InsertRecord();
        F(m, "no")->SetAsInteger(trial);
        F(m, "title")->SetAsString(QStringLiteral("主%1").arg(trial));
        m->PostRecord();
        for (int line = 1; line <= 2; ++line) {
            d1->InsertRecord();
            F(d1, "no")->SetAsInteger(trial);
            F(d1, "line")->SetAsInteger(line);
            F(d1, "text")->SetAsString(QStringLiteral("明細"));
            d1->PostRecord();
        }
        // In trial 7 the codes are OK7, which the server would accept, and TAKEN, which it
        // refuses. The rollback therefore has to cover an acceptable record of the same detail
        // besides the master and the first detail.
        for (const QString &code : {QStringLiteral("OK%1").arg(trial), QStringLiteral("TAKEN")}) {
            d2->InsertRecord();
            // Number 0 instead of the trial number, because the key to collide with is (0,
            // 'TAKEN').
            F(d2, "no")->SetAsInteger(0);
            F(d2, "code")->SetAsString(code);
            d2->PostRecord();
        }
        QString error;
        try {
            m->TransactSave();
        } catch (const Exception &e) {
            error = e.Message();
        }
        // Three things must hold together: the error names the core whose save failed, exactly one
        // message was shown for the one refused record, and no transaction is left open on the
        // connection.
        if (error == QStringLiteral("資料異動失敗!!! (coreDet2)")
            && Messages == QStringList{QStringLiteral("鍵值重覆,資料無法新增！")} && !Conn->GetDataBase()->GetInTrans())
            ++failedAsMeant;
        else
            ADD_FAILURE() << "trial " << trial << ": " << error.toStdString() << " / " << Messages.join('|').toStdString();
        // Another session counts after every tenth trial, ten times in all. The one row expected
        // in hr_det2 is the TAKEN row inserted at the start; any other number means that part of a
        // save was kept.
        if (trial % 10 == 0) {
            ASSERT_EQ(Count(QStringLiteral("SELECT count(*) FROM hr_mst")), 0) << trial;
            ASSERT_EQ(Count(QStringLiteral("SELECT count(*) FROM hr_det1")), 0) << trial;
            ASSERT_EQ(Count(QStringLiteral("SELECT count(*) FROM hr_det2")), 1) << trial;
        }
    }
    // Catches a loop that ends early as well as trials that failed in some other way.
    EXPECT_EQ(failedAsMeant, 100);
    // Without the violation the whole tree is saved, and another session sees it.
    Messages.clear();
    for (THrCore *c : {m, d1, d2}) {
        c->SetActive(false);
        c->SetActive(true);
    }
    m->InsertRecord();
    F(m, "no")->SetAsInteger(500);
    m->PostRecord();
    d1->InsertRecord();
    F(d1, "no")->SetAsInteger(500);
    F(d1, "line")->SetAsInteger(1);
    d1->PostRecord();
    d2->InsertRecord();
    F(d2, "no")->SetAsInteger(500);
    F(d2, "code")->SetAsString(QStringLiteral("FREE"));
    d2->PostRecord();
    m->TransactSave();
    EXPECT_FALSE(m->HasChanges() || d1->HasChanges() || d2->HasChanges());
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM hr_mst")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM hr_det1")), 1);
    // The TAKEN row from the start and the FREE row just saved.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM hr_det2")), 2);
    EXPECT_TRUE(Messages.isEmpty());
}

// After a rolled-back save every change of the tree is still pending: the user mends the refused record and
// the next save writes master and details whole.
TEST_P(RemoteCore, ARolledBackSaveKeepsEveryChangeOfTheTreeForTheNextSave)
{
    Exec(QStringLiteral("DROP TABLE IF EXISTS hr_det2"));
    Exec(QStringLiteral("DROP TABLE IF EXISTS hr_det1"));
    Exec(QStringLiteral("DROP TABLE IF EXISTS hr_mst"));
    Exec(QStringLiteral("CREATE TABLE hr_mst (no INTEGER PRIMARY KEY, title VARCHAR(20))"));
    Exec(QStringLiteral("CREATE TABLE hr_det1 (no INTEGER, line INTEGER, text VARCHAR(20), PRIMARY KEY (no, line))"));
    Exec(QStringLiteral("CREATE TABLE hr_det2 (no INTEGER, code VARCHAR(8), PRIMARY KEY (no, code))"));
    // The master row exists beforehand, so this save mixes an update of the master with inserts in
    // the details.
    Exec(QStringLiteral("INSERT INTO hr_mst VALUES (1, 'old')"));
    Exec(QStringLiteral("INSERT INTO hr_det2 VALUES (0, 'TAKEN')"));
    THrCore *m = Core("coreMaster", "hr_mst", QStringLiteral("SELECT * FROM hr_mst"));
    THrCore *d1 = Core("coreDet1", "hr_det1", QStringLiteral("SELECT * FROM hr_det1"), m);
    THrCore *d2 = Core("coreDet2", "hr_det2", QStringLiteral("SELECT * FROM hr_det2 WHERE no > 0"), m);
    for (THrCore *c : {m, d1, d2})
        c->SetActive(true);
    // One change in each of the three cores: the title of row 1, a line (1, 1) that the server
    // accepts, and a code that it refuses.
    m->EditRecord();
    F(m, "title")->SetAsString(QStringLiteral("new"));
    m->PostRecord();
    d1->InsertRecord();
    F(d1, "no")->SetAsInteger(1);
    F(d1, "line")->SetAsInteger(1);
    d1->PostRecord();
    d2->InsertRecord();
    F(d2, "no")->SetAsInteger(0);
    F(d2, "code")->SetAsString(QStringLiteral("TAKEN"));
    d2->PostRecord();
    EXPECT_THROW(m->TransactSave(), Exception);
    EXPECT_TRUE(m->HasChanges());
    EXPECT_TRUE(d1->HasChanges());   // sent, then rolled back on the server: still to be saved
    EXPECT_TRUE(d2->HasChanges());
    // The insert of the line was undone with the rest, so the pending change and the table agree:
    // the row is still to be written.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM hr_det1")), 0);
    // The same failure again changes nothing, and neither sends a record twice.
    EXPECT_THROW(m->TransactSave(), Exception);
    // The refused record is still the current one, so changing its code alone turns the key (0,
    // 'TAKEN') into (0, 'FREE'); nothing has to be entered again.
    d2->EditRecord();
    F(d2, "code")->SetAsString(QStringLiteral("FREE"));
    d2->PostRecord();
    // The two failed saves left their messages here; cleared so that the check below speaks of the
    // third save alone.
    Messages.clear();
    m->TransactSave();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('|').toStdString();
    EXPECT_FALSE(m->HasChanges() || d1->HasChanges() || d2->HasChanges());
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM hr_mst WHERE title = 'new'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM hr_det1")), 1);
    // TAKEN from the start plus the mended record. The corrected insert adds one row despite the
    // two failed attempts before it.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM hr_det2")), 2);
    // Saved and committed: a further save has nothing to send.
    m->TransactSave();
    // Had the save above sent the line (1, 1) once more, it would have met the primary key and
    // thrown.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM hr_det1")), 1);
}

TEST_P(RemoteCore, RefusedRecordsShowTheirMessagesAndAnOwnHandlerReplacesTheBuiltInOne)
{
    Exec(QStringLiteral("DROP TABLE IF EXISTS hr_items"));
    // Each constraint serves a case below: UNIQUE on code for the duplicate on update, and the
    // check on qty for an error that has no fixed text.
    Exec(QStringLiteral("CREATE TABLE hr_items (id INTEGER PRIMARY KEY, code VARCHAR(10) NOT NULL UNIQUE, name VARCHAR(20), qty INTEGER CHECK (qty >= 0))"));
    // Row 3, for example, becomes (3, 'C3', '名稱3', 30). Twelve rows are more than two packets of
    // five, so reading to the end needs further fetches.
    for (int i = 1; i <= 12; ++i)
        Exec(QStringLiteral("INSERT INTO hr_items VALUES (%1, 'C%1', '名稱%1', %2)").arg(i).arg(i * 10));
    THrCore *core = Core("coreItems", "hr_items", QStringLiteral("SELECT id, code, name, qty FROM hr_items ORDER BY id"));
    core->SetActive(true);
    EXPECT_EQ(core->DataSet()->RecordCount(), 5);   // one packet
    // Gives the text of the error, or an empty string when the save went through, so comparing
    // with the expected text also catches a save that should have failed.
    auto saveFails = [&] {
        try {
            core->TransactSave();
        } catch (const Exception &e) {
            return e.Message();
        }
        return QString();
    };
    // Changed by another session meanwhile.
    Exec(QStringLiteral("UPDATE hr_items SET qty = 11 WHERE id = 1"));
    // This edit touches name while the other session changed qty from 10 to 11. It is refused all
    // the same, so a row counts as changed even when the two edits concern different fields.
    core->EditRecord();
    F(core, "name")->SetAsString(QStringLiteral("改"));
    core->PostRecord();
    EXPECT_EQ(saveFails(), QStringLiteral("資料異動失敗!!! (coreItems)"));
    EXPECT_EQ(Messages, QStringList{QStringLiteral("資料已被其他使用者異動,資料無法更新,")});
    EXPECT_TRUE(core->HasChanges());   // the refused change stays for the user
    // The same refusal through a handler of the program's own: code 1, and no built-in box.
    int code = 0;
    QString message;
    // The handler leaves the action argument as it came, so the outcome of the save is the same as
    // before and only the way of reporting differs.
    core->SetOnReconcileError([&](TClientDataSet *, EReconcileError &E, TUpdateKind kind, TReconcileAction &) {
        code = E.ErrorCode();
        message = ReconcileMessageText(E.ErrorCode(), E.Message());
        EXPECT_EQ(kind, ukModify);
    });
    Messages.clear();
    // The refused change is still pending, so the second save sends it again and meets the same
    // conflict, this time reported to the new handler.
    EXPECT_EQ(saveFails(), QStringLiteral("資料異動失敗!!! (coreItems)"));
    EXPECT_EQ(code, 1);
    EXPECT_EQ(message, QStringLiteral("資料已被其他使用者異動,資料無法更新,"));
    EXPECT_TRUE(Messages.isEmpty());
    core->TransactCancel();
    EXPECT_FALSE(core->HasChanges());
    // The handler refers to variables of this test, while the core lives on in Owner until the
    // fixture goes, so it is taken off here.
    core->DataSet()->OnReconcileError = nullptr;
    core->SetDataSet(nullptr);
    core->SetActive(false);
    // A new core brings the built-in handler again, so from here on the messages arrive in
    // Messages once more.
    core = Core("coreItems2", "hr_items", QStringLiteral("SELECT id, code, name, qty FROM hr_items ORDER BY id"));
    core->SetActive(true);
    // A duplicate key on update, and an error of another kind with the server's message and code.
    core->Next();
    core->EditRecord();
    // The current row is number 2 with code C2, and C3 belongs to row 3. A duplicate met on an
    // update has a text of its own, different from the one for an insert.
    F(core, "code")->SetAsString(QStringLiteral("C3"));
    core->PostRecord();
    EXPECT_EQ(saveFails(), QStringLiteral("資料異動失敗!!! (coreItems2)"));
    EXPECT_EQ(Messages, QStringList{QStringLiteral("鍵值重覆,資料無法更新！")});
    // Without dropping the refused code, the next save would fail on it again and not on the
    // quantity.
    core->CancelChanges();
    Messages.clear();
    core->EditRecord();
    F(core, "qty")->SetAsInteger(-1);   // the table's check refuses it
    core->PostRecord();
    EXPECT_EQ(saveFails(), QStringLiteral("資料異動失敗!!! (coreItems2)"));
    // An assertion that ends the test, because the checks below index the first message.
    ASSERT_EQ(Messages.size(), 1);
    // The text between the two labels comes from the server and differs between PostgreSQL and
    // SQLite, so only the frame around it is checked.
    EXPECT_TRUE(Messages[0].startsWith(QStringLiteral("錯誤訊息："))) << Messages[0].toStdString();
    EXPECT_TRUE(Messages[0].contains(QStringLiteral("\r錯誤代號："))) << Messages[0].toStdString();
    // The refused change of C2 to C3 left no trace in the table.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM hr_items WHERE code = 'C2'")), 1);
    // The rest reads on, packet by packet, after all that.
    core->CancelChanges();
    EXPECT_EQ(Column(core, "id").size(), 12);
}

TEST_P(RemoteCore, TransactionStepsRunOnlyWhenTheyMeanSomethingAndASaveAfterADisconnectStaysInOne)
{
    Exec(QStringLiteral("DROP TABLE IF EXISTS hr_items"));
    Exec(QStringLiteral("CREATE TABLE hr_items (id INTEGER PRIMARY KEY, code VARCHAR(10) NOT NULL UNIQUE, name VARCHAR(20), qty INTEGER)"));
    Exec(QStringLiteral("INSERT INTO hr_items VALUES (1, 'C1', 'a', 1)"));
    THrCore *core = Core("core", "hr_items", QStringLiteral("SELECT * FROM hr_items"));
    core->Commit();     // nothing open: nothing done, no error
    core->Rollback();
    // Commit and Rollback must not open a connection just to find that there is nothing to end.
    EXPECT_FALSE(Conn->Connected());
    // Unlike the two calls above, this one connects by itself, as a transaction needs a server.
    core->StartTransaction();
    ASSERT_TRUE(Conn->Connected());
    EXPECT_TRUE(Conn->GetDataBase()->GetInTrans());
    core->StartTransaction();   // one is open already
    core->Rollback();
    EXPECT_FALSE(Conn->GetDataBase()->GetInTrans());
    core->Commit();
    core->SetActive(true);
    core->EditRecord();
    F(core, "qty")->SetAsInteger(2);
    core->PostRecord();
    // The posted change is held by the core, not by the connection, so it survives this and can
    // still be saved.
    Conn->Close();   // the idle disconnect
    int transactionsSeen = 0;
    // Runs while the save is under way and adds 1 if a transaction is open at that moment. The
    // data base pointer is tested first because it is null without a connection. The expected sum
    // of 1 means one call, made after reconnecting and inside the transaction.
    core->OnBeforeSave = [&](THCustomCore *) { transactionsSeen += Conn->GetDataBase() && Conn->GetDataBase()->GetInTrans(); };
    core->TransactSave();
    EXPECT_EQ(transactionsSeen, 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT qty FROM hr_items WHERE id = 1")), 2);
}

// A core left open at its first packet does not stop another core's save on the same connection, and the
// commit does not cut the open one short.
TEST_P(RemoteCore, AnOpenQueryDoesNotStopASaveOnTheSameConnection)
{
    Exec(QStringLiteral("DROP TABLE IF EXISTS hr_items"));
    Exec(QStringLiteral("CREATE TABLE hr_items (id INTEGER PRIMARY KEY, code VARCHAR(10) NOT NULL UNIQUE, name VARCHAR(20), qty INTEGER)"));
    // The recursive part counts upwards and both servers accept it: from 999 it still adds 1000,
    // and at 1000 the condition g < 1000 stops it. Row 1000 is therefore the last, as the check at
    // the end expects.
    Exec(QStringLiteral("INSERT INTO hr_items SELECT g, 'C' || g, 'n', g FROM (WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL "
                        "SELECT g + 1 FROM s WHERE g < 1000) SELECT g FROM s) AS t"));
    // Both cores use Conn, which is the point of the test: the save of one runs while the answer
    // of the other is partly read.
    THrCore *reader = Core("reader", "hr_items", QStringLiteral("SELECT id FROM hr_items ORDER BY id"));
    THrCore *writer = Core("writer", "hr_items", QStringLiteral("SELECT * FROM hr_items WHERE id = 1"));
    reader->SetActive(true);
    // Five of 1000 rows are loaded, so 995 are still to come when the writer commits.
    EXPECT_EQ(reader->DataSet()->RecordCount(), 5);
    writer->SetActive(true);
    writer->EditRecord();
    // Differs from the stored quantity 1, so the count below can tell that the save arrived.
    F(writer, "qty")->SetAsInteger(-5);
    writer->PostRecord();
    writer->TransactSave();
    EXPECT_EQ(Count(QStringLiteral("SELECT qty FROM hr_items WHERE id = 1")), -5);
    // An ordinary PostgreSQL cursor ends with its transaction, so getting all 1000 rows after the
    // commit shows that the reader's remaining rows did not depend on it.
    const QStringList ids = Column(reader, "id");
    ASSERT_EQ(ids.size(), 1000);
    EXPECT_EQ(ids.last(), QStringLiteral("1000"));
}

// The blank query record, a condition per control and the statement run by the core, as query entry does.
struct QueryEntry {
    THrCore *Core;
    // Taken once at construction, because Run replaces the core's statement. Building on that
    // result would carry the conditions of one run into the next.
    QStringList BaseSQL;
    TCoreDataLink Link;
    QList<std::pair<QString, TSQLScript>> Controls;   // field name, its settings
    // The handler keeps a pointer to this object, so an entry has to stay where it was constructed
    // and must not be copied or moved.
    explicit QueryEntry(THrCore *core) : Core(core), BaseSQL(core->SQL().Lines())
    {
        // Each control appends its own part to the same text, in the order of Controls; with
        // several controls the AND or OR of each is therefore read from left to right.
        Link.OnQueryCondition = [this](TCoreDataLink *, QString &condition) {
            for (const auto &[field, script] : Controls)
                condition += script.GetFieldCondition(Core->DataSet()->FieldByName(field));
        };
        Link.SetCore(core);
    }
    // Types text into each field (null: left blank), builds the statement and opens it.
    void Run(const QList<std::pair<QString, QString>> &typed)
    {
        // Starts from the plain statement again, so Run can be called any number of times on one
        // core.
        Core->SetSQL(BaseSQL);
        Core->SetActive(true);
        // Query mode has to be entered before the blank record is inserted, as that record holds
        // search texts and is not a row to be saved.
        Core->EnterQueryMode();
        Core->InsertRecord();
        for (const auto &[field, text] : typed)
            Core->DataSet()->FieldByName(field)->SetText(text);
        QStringList sql;
        // Must come before CancelRecord: the conditions are made from the values in the blank
        // record, and cancelling throws them away.
        Core->BuildQuerySQL(sql);
        Core->CancelRecord();
        Core->ExitQueryMode();
        Core->SetSQL(sql);
        Core->SetActive(true);
        // Kept so that a failed check can show the SQL that was run.
        Statement = sql.join(QLatin1Char('\n'));
    }
    QString Statement;
};

struct GroupCase {
    const char *field;
    const char *typed;
    TSQLComm comm;
    TSQLOperation op;
    // Listed in the order of id, since the names read back are compared as a list and the
    // statement sorts by id.
    QStringList names;   // of the rows a, b, c that it selects
};

TEST_P(RemoteCore, EveryConditionOfQueryByFormRunsAndSelectsWhatWasMeant)
{
    Exec(QStringLiteral("DROP TABLE IF EXISTS hr_qbf"));
    // The type of price differs because REAL in PostgreSQL has four bytes and in SQLite eight;
    // DOUBLE PRECISION gives both the same precision.
    Exec(QStringLiteral("CREATE TABLE hr_qbf (id INTEGER PRIMARY KEY, name VARCHAR(60), age INTEGER, n16 SMALLINT, "
                        "price %1, d DATE, dt TIMESTAMP, t TIME, ok BOOLEAN, amount NUMERIC(12,2))")
             .arg(GetParam().Embedded ? QStringLiteral("REAL") : QStringLiteral("DOUBLE PRECISION")));
    THrCore *core = Core("coreQuery", "hr_qbf", QStringLiteral("SELECT * FROM hr_qbf ORDER BY id"));
    core->SetActive(true);
    // Rows a, b, c written through the core itself, so the values are stored as the program stores them.
    struct { const char *name; int age, n16; double price; const char *d, *dt, *t; QVariant ok; double amount; } rows[] = {
        {"a", -7, 1, 0.5, "2026/02/27", "2026/02/27 08:00:00", "08:00:00", true, 1.5},
        {"b", 30, 2, 1e6, "2026/02/28", "2026/02/28 10:00:00", "09:30:00", false, 2.5},
        {"c", 45, 3, 2.25, "2026/03/01", "2026/03/01 12:00:00", "10:00:00", QVariant(), 3.5},
    };
    // Counts every row inserted below and so becomes both the key of the last row and the expected
    // total.
    int id = 0;
    for (const auto &r : rows) {
        core->InsertRecord();
        F(core, "id")->SetAsInteger(++id);
        F(core, "name")->SetAsString(QString::fromUtf8(r.name));
        F(core, "age")->SetAsInteger(r.age);
        F(core, "n16")->SetAsInteger(r.n16);
        F(core, "price")->SetAsFloat(r.price);
        // Dates and times go in as text, the way they are typed later as search values, so both
        // pass through the same reading of the format.
        F(core, "d")->SetText(QString::fromLatin1(r.d));
        F(core, "dt")->SetText(QString::fromLatin1(r.dt));
        F(core, "t")->SetText(QString::fromLatin1(r.t));
        F(core, "ok")->SetAsVariant(r.ok);
        F(core, "amount")->SetAsFloat(r.amount);
        core->PostRecord();
    }
    // Hostile typed text: each text, the text with more behind it, and more with the text behind it.
    const char *const hostile[] = {
        "O'Hara", "'", "''", "'; DROP TABLE hr_qbf; --", "' OR '1'='1", "' OR 1=1 --", "x' UNION SELECT name FROM hr_qbf --",
        "--", "a--b", "/*", "*/ OR 1=1 /*", ";", "a;b", "\\", "a\\", "\\'", "'\\", "\\' OR 1=1 --", "\\\\'",
        "\"", "\"\"", "\" OR \"\"=\"", "功", "許", "功'", "許\\", "'許功' OR 1=1 --", "測試'; DELETE FROM hr_qbf; --",
        "\r\n' OR 1=1", "\t", ":name", "::", "?", "$1", "$$", "$$'$$", "E'\\''", "ESCAPE", "a_b",
    };
    // For the text ' the rows are ', 'zz and zz'. The second kind is what a LIKE search for the
    // text must also find, and the third is what it must leave out, since the match is tied to the
    // beginning.
    for (const char *h : hostile)
        for (const QString &name : {QString::fromUtf8(h), QString::fromUtf8(h) + QStringLiteral("zz"), QStringLiteral("zz") + QString::fromUtf8(h)}) {
            core->InsertRecord();
            F(core, "id")->SetAsInteger(++id);
            F(core, "name")->SetAsString(name);
            core->PostRecord();
        }
    core->TransactSave();
    // The three rows a, b and c plus three for each text; compared again after the searches to
    // show that none of them removed a row.
    const qint64 total = id;
    ASSERT_EQ(Count(QStringLiteral("SELECT count(*) FROM hr_qbf")), total);

    // Created while the core still has its plain statement, which becomes the base. That statement
    // ends in ORDER BY, so the conditions have to be placed ahead of it.
    QueryEntry entry(core);
    // Every field type group and every command.
    const GroupCase groups[] = {
        {"name", "b", scLIKE, soAND, {"b"}},
        {"name", "b", scEqual, soAND, {"b"}},
        {"name", "b", scBig, soAND, {"c"}},
        {"name", "b", scBigEqual, soAND, {"b", "c"}},
        {"name", "b", scSmall, soAND, {"a"}},
        {"name", "b", scSmallEqual, soAND, {"a", "b"}},
        {"age", "30", scLIKE, soAND, {"b"}},
        {"age", "-7", scEqual, soAND, {"a"}},
        {"age", "30", scBig, soAND, {"c"}},
        {"age", "30", scBigEqual, soAND, {"b", "c"}},
        {"age", "30", scSmall, soAND, {"a"}},
        {"age", "30", scSmallEqual, soAND, {"a", "b"}},
        {"n16", "2", scEqual, soAND, {"b"}},
        {"price", "1e6", scEqual, soAND, {"b"}},
        {"price", "0.5", scSmallEqual, soAND, {"a"}},
        {"price", "2.25", scBig, soAND, {"b"}},
        {"d", "2026/2/28", scLIKE, soAND, {"b"}},
        {"d", "2026/02/28", scEqual, soAND, {"b"}},
        {"d", "2026/02/28", scBig, soAND, {"c"}},
        {"d", "2026/02/28", scBigEqual, soAND, {"b", "c"}},
        {"d", "2026/02/28", scSmall, soAND, {"a"}},
        {"d", "2026/02/28", scSmallEqual, soAND, {"a", "b"}},
        {"dt", "2026/02/28 10:00", scLIKE, soAND, {"b"}},
        {"dt", "2026/02/28 10:00:00", scBig, soAND, {"c"}},
        {"t", "9:30", scEqual, soAND, {"b"}},
        {"t", "9:30", scSmall, soAND, {"a"}},
        {"t", "09:30:00", scBigEqual, soAND, {"b", "c"}},
        // Boolean, currency and BCD never contribute: every row is selected.
        {"ok", "True", scEqual, soAND, {"a", "b", "c"}},
        {"amount", "2.5", scEqual, soAND, {"a", "b", "c"}},
        // An OR line after WHERE 1=1 adds rows to everything: OR comes with an AND beside it in practice.
        {"age", "45", scEqual, soOR, {"a", "b", "c"}},
    };
    // Worked through for price above 2.25: row a has 0.5, row c has exactly 2.25 and drops out
    // because equality does not count, and row b has 1e6, so the expected list is b alone.
    for (const GroupCase &g : groups) {
        // Adds the field and the typed text to any failure inside this round, as the checks
        // themselves are the same for all cases.
        SCOPED_TRACE(std::string(g.field) + " " + g.typed);
        entry.Controls = {{QString::fromLatin1(g.field), TSQLScript(g.op, g.comm)}};
        ASSERT_NO_THROW(entry.Run({{QString::fromLatin1(g.field), QString::fromUtf8(g.typed)}})) << entry.Statement.toStdString();
        QStringList names = Column(core, "name");
        // The hostile rows compare too (any text above 'b'); the cases speak of the rows a, b and c.
        names.removeIf([](const QString &n) { return n != QLatin1String("a") && n != QLatin1String("b") && n != QLatin1String("c"); });
        EXPECT_EQ(names, g.names) << entry.Statement.toStdString();
    }
    // A name condition ANDed with an OR line on the age: the OR widens the whole selection, as written.
    entry.Controls = {{QStringLiteral("name"), TSQLScript(soAND, scEqual)}, {QStringLiteral("age"), TSQLScript(soOR, scEqual)}};
    // AND binds more tightly than OR, so this reads as (name is a) or (age is 45): the first part
    // gives row a and the second row c, although c does not fulfil the name condition.
    entry.Run({{QStringLiteral("name"), QStringLiteral("a")}, {QStringLiteral("age"), QStringLiteral("45")}});
    EXPECT_EQ(Column(core, "name"), (QStringList{QStringLiteral("a"), QStringLiteral("c")})) << entry.Statement.toStdString();

    for (const char *h : hostile) {
        const QString text = QString::fromUtf8(h);
        SCOPED_TRACE(h);
        // Equality must give back exactly one row, while LIKE works as a search by beginning and
        // may find several.
        for (TSQLComm comm : {scEqual, scLIKE}) {
            entry.Controls = {{QStringLiteral("name"), TSQLScript(soAND, comm)}};
            ASSERT_NO_THROW(entry.Run({{QStringLiteral("name"), text}})) << entry.Statement.toStdString();
            const QStringList names = Column(core, "name");
            if (comm == scEqual) {
                // Any other row in the list would mean that a quote or comment mark in the text
                // had been read as SQL instead of as part of the value.
                EXPECT_EQ(names, QStringList{text}) << entry.Statement.toStdString();
            } else {
                // Checked by containment because other rows may begin the same way: a search for '
                // also finds '' and 'zz.
                EXPECT_TRUE(names.contains(text)) << entry.Statement.toStdString();
                EXPECT_TRUE(names.contains(text + QStringLiteral("zz")));
                // Texts with _ are left out of this check, because in LIKE that character matches
                // any single one: a_b can also select a;b, which does not begin with a_b.
                for (const QString &n : names)
                    if (!text.contains(QLatin1Char('_')))
                        EXPECT_TRUE(n.startsWith(text)) << n.toStdString() << " for " << entry.Statement.toStdString();
            }
        }
    }
    // Some of the texts spell out DROP and DELETE statements; an unchanged total shows that they
    // were stored and compared but not executed.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM hr_qbf")), total);

    // A detail tied to a master whose record holds no values selects nothing, with no error.
    core->SetSQL({QStringLiteral("SELECT * FROM hr_qbf ORDER BY id")});
    core->SetActive(true);
    core->InsertRecord();   // the blank record: every value null
    // Created without a master. The tie is made through the field lists instead, and the test
    // calls ResyncLink itself to decide when the detail follows.
    THrCore *detail = Core("coreDetail", "hr_qbf", QStringLiteral("SELECT * FROM hr_qbf ORDER BY id"));
    // The two lists are matched by position, with semicolons between the names, so they need the
    // same number of entries.
    detail->SetMasterFields(QStringLiteral("age;d;price;dt;t;name"));
    detail->SetLinkFields(QStringLiteral("age;d;price;dt;t;name"));
    // One field at a time, so that each type (integer, date, float, timestamp, time and text) has
    // to cope with a null by itself and cannot hide behind another condition that already selects
    // nothing.
    for (const QString &field : {QStringLiteral("age"), QStringLiteral("d"), QStringLiteral("price"), QStringLiteral("dt"),
                                 QStringLiteral("t"), QStringLiteral("name")}) {
        SCOPED_TRACE(field.toStdString());
        detail->SetMasterFields(field);
        detail->SetLinkFields(field);
        ASSERT_NO_THROW(detail->ResyncLink(core));
        // Being at the beginning and at the end at once means that there are no records. A null in
        // the master must not drop the condition, which would select the whole table.
        EXPECT_TRUE(detail->IsEOF() && detail->IsBOF()) << detail->SQL().Text().toStdString();
    }
    // And one with the values of row b selects row b.
    core->CancelRecord();
    // Cancelling the blank record leads back to row a, the first by id, so one step on is row b.
    core->Next();
    detail->SetMasterFields(QStringLiteral("age;d;name"));
    detail->SetLinkFields(QStringLiteral("age;d;name"));
    detail->ResyncLink(core);
    // The three conditions hold together: age 30, the date 2026/02/28 and the name b. The rows
    // made from the special texts have no age or date, so row b alone fits.
    EXPECT_EQ(Column(detail, "name"), QStringList{QStringLiteral("b")}) << detail->SQL().Text().toStdString();
}

// Runs each test of the fixture once per server; the last argument turns the Name of the parameter
// into the ending of the test's name, in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Servers, RemoteCore, testing::Values(CoreBackend{"PostgreSQL", false}, CoreBackend{"EmbeddedSQLite", true}),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
