// The intake window on PostgreSQL behind the three poolers of the test run, listed in TALVCFG.ini: files imported
// while the first and then the second pooler is stopped, every one found afterwards whichever pooler answers,
// queried by applicant and deleted with its test items.
#include "intakeapps.h"

#include <intakeapp/fmintake.h>

#include <remote/servers.h>

#include <common/typing.h>
#include <common/printers.h>
#include <common/testdialogs.h>
#include <app/record/applyfile.h>
#include <navigator/speedbutton.h>
#include <remote/connection.h>
#include <remote/hrcore.h>
#include <intake/intakestore.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class IntakeWindowPg : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // The old values are kept in the order of this list, and TearDown must walk the same names
        // in the same order to put each one back.
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
            Saved.append(qgetenv(name));
        // The window runs inside the test process, so the variables of this process are changed,
        // and that has to happen before the window is created.
        qputenv("XDG_DATA_HOME", Dir.filePath("data").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", Dir.filePath("config").toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", Dir.filePath("config").toLocal8Bit());
        const QStringList poolers = Poolers();
        ASSERT_EQ(poolers.size(), 3);
        QDir().mkpath(Dir.filePath("config"));
        QFile f(Dir.filePath("config/TALVCFG.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[APServer]\r\napserver1=%1\r\napserver2=%2\r\napserver3=%3\r\n").arg(poolers[0], poolers[1], poolers[2]).toLatin1());
        f.close();
        for (int n = 1; n <= 3; ++n)
            Pooler("start", n);
        Admin = PgSession();
        // The item table goes first because its key refers to kdx_intake. Dropping it also removes
        // its trigger, without which kdx_refuse_item() below could not be dropped.
        Admin->Exec("DROP TABLE IF EXISTS kdx_intake_item");
        Admin->Exec("DROP TABLE IF EXISTS kdx_intake");
        Admin->Exec("DROP SEQUENCE IF EXISTS kdx_intake_no_seq");
        Admin->Exec("DROP FUNCTION IF EXISTS kdx_refuse_item()");
        Admin->Exec("DROP TABLE IF EXISTS kdx_intake_user");
        Admin->Exec("CREATE TABLE kdx_intake_user (user_id VARCHAR(20) NOT NULL PRIMARY KEY, rights INTEGER NOT NULL)");
        // The same user id is passed in the launch arguments of both tests.
        Admin->Exec("INSERT INTO kdx_intake_user VALUES ('U01', 15)");
        for (int i = 0; i < 4; ++i) {
            const QString file = Dir.filePath(QStringLiteral("f%1.KDX").arg(i));
            // File i carries i + 1 items, so an item count tells which applications are stored.
            SaveApplyFile(file, Application(u8("申請人%1號").arg(i), u8("產品%1").arg(i), QStringLiteral("2"), i + 1));
            Files << file;
        }
    }
    void TearDown() override
    {
        // The window is closed first, while the folders and launch arguments it was opened with
        // are still in force.
        W.reset();
        for (int n = 1; n <= 3; ++n)
            Pooler("start", n);
        SetLaunchArguments(std::nullopt);
        int i = 0;
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
            qputenv(name, Saved[i++]);
    }
    // Counts through the test's own session, not the window's, so only rows the window has
    // committed are seen.
    qint64 Count(const char *sql)
    {
        auto c = Admin->GetProvider(QString())->Open(QString::fromUtf8(sql), {});
        QList<TProviderRow> rows;
        c->Fetch(1, rows);
        return rows.value(0).value(0).toLongLong();
    }
    // Gives 1 to 3 as Pooler() counts them. A name that is not in the list gives 0, since indexOf
    // returns -1 for it.
    int OnPooler() const { return int(Poolers().indexOf(W->Conn->LastComputerName())) + 1; }
    static void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(QApplication::focusWidget(), key, mods); }

    QTemporaryDir Dir;
    QList<QByteArray> Saved;
    std::unique_ptr<TPgSession> Admin;
    QStringList Files;
    TTestDialogs Dialogs;
    std::unique_ptr<TfmIntake> W;
};

TEST_F(IntakeWindowPg, ImportsWhileServersStopFindsEveryOneAndDeletesWithItems)
{
    SetLaunchArguments(QStringList{"RUN", "x", u8("王小明"), "U01", "", "KDXRP51", u8("申請書受理"), "W"});
    W.reset(TfmBase::CreateForm<TfmIntake>());
    W->OpenMaximized = false;
    W->show();
    QApplication::setActiveWindow(W.get());
    // Key() sends to the widget that has the focus, so the window must be active before any key is
    // pressed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(W.get()));
    EXPECT_TRUE(W->windowTitle().contains(u8("　連線AP："))) << W->windowTitle().toStdString();

    // The pooler the window is on goes away under it, twice.
    const int first = OnPooler();
    ASSERT_GT(first, 0) << W->Conn->LastComputerName().toStdString();
    Pooler("stop", first);
    // The answers stand ready before the click, because the import asks for its files while the
    // click is being handled.
    Dialogs.OpenAnswers = {Files[0], Files[1]};
    QTest::mouseClick(W->sbImport, Qt::LeftButton);
    EXPECT_EQ(W->panMsg->Caption(), u8("匯入完成，共 2 件")) << Dialogs.Texts().join("|").toStdString();
    const int second = OnPooler();
    EXPECT_NE(second, first);
    // The first pooler is started again before the second is stopped, so two are up during each
    // import.
    Pooler("start", first);
    Pooler("stop", second);
    Dialogs.OpenAnswers = {Files[2], Files[3]};
    QTest::mouseClick(W->sbImport, Qt::LeftButton);
    EXPECT_EQ(W->panMsg->Caption(), u8("匯入完成，共 2 件")) << Dialogs.Texts().join("|").toStdString();
    // Either of the other two poolers will do; only the stopped one is ruled out.
    EXPECT_NE(OnPooler(), second);
    Pooler("start", second);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM kdx_intake"), 4);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM kdx_intake_item"), 1 + 2 + 3 + 4);

    // Each is found by its applicant, whichever pooler the window is on now.
    for (int i = 0; i < 4; ++i) {
        Key(Qt::Key_F5);
        auto *applicant = qobject_cast<QLineEdit *>(W->FieldControl(QStringLiteral("APPLNAME_CHI")));
        applicant->setFocus();
        // The text lacks the final 號 of the stored name, so the record is found by its beginning.
        // The digit before it differs per file, which keeps the result to one.
        CommitText(applicant, u8("申請人%1").arg(i));
        Key(Qt::Key_F6);
        EXPECT_EQ(W->panMsg->Caption(), u8("查詢結果如下，共 1 筆")) << i;
        EXPECT_EQ(W->coreItems->DataSet()->RecordCount(), i + 1);
    }
    // The last found goes with its four items.
    Key(Qt::Key_F11);   // Delete, confirmed with OK
    EXPECT_EQ(Count("SELECT COUNT(*) FROM kdx_intake"), 3);
    // The loop ended on file 3 with four items, so 10 - 4 = 6 items remain.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM kdx_intake_item"), 1 + 2 + 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM kdx_intake WHERE applname_chi = '申請人3號'"), 0);
}

TEST_F(IntakeWindowPg, AnOlderItemKeyIsDeferredAndARefusedItemLeavesNothingOfItsApplication)
{
    // The tables as the first releases made them: the items' key checked at once.
    {
        // The store is made only for its side effect of creating the tables, which are then
        // altered.
        TIntakeStore store(*Admin);
    }
    Admin->Exec("ALTER TABLE kdx_intake_item ALTER CONSTRAINT kdx_intake_item_intake_no_fkey NOT DEFERRABLE");
    // Confirms that the key really is checked at once, since otherwise the check after opening the
    // window would prove nothing.
    ASSERT_EQ(Count("SELECT COUNT(*) FROM pg_constraint WHERE conname = 'kdx_intake_item_intake_no_fkey' AND NOT condeferrable"), 1);
    Admin->Exec("CREATE FUNCTION kdx_refuse_item() RETURNS trigger LANGUAGE plpgsql AS "
                "$$BEGIN IF NEW.r_name = 'REFUSE' THEN RAISE EXCEPTION 'item refused'; END IF; RETURN NEW; END$$");
    Admin->Exec("CREATE TRIGGER refuse_item BEFORE INSERT ON kdx_intake_item FOR EACH ROW EXECUTE FUNCTION kdx_refuse_item()");
    TApplyRecord bad = Application(u8("戊公司"), u8("充電器"), QStringLiteral("1"), 2);
    // The refused item comes third, after two the server accepts, so there is something to take
    // back.
    bad.TestItems.append({QStringLiteral("A9"), QStringLiteral("REFUSE")});
    const QString badFile = Dir.filePath(QStringLiteral("bad.KDX"));
    SaveApplyFile(badFile, bad);

    SetLaunchArguments(QStringList{"RUN", "x", u8("王小明"), "U01", "", "KDXRP51", u8("申請書受理"), "W"});
    W.reset(TfmBase::CreateForm<TfmIntake>());
    W->OpenMaximized = false;
    W->show();
    // Opening the window was enough to change the key. Being deferred, it is checked at commit, so
    // within a transaction items may be written before the application they refer to.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM pg_constraint WHERE conname = 'kdx_intake_item_intake_no_fkey' AND condeferrable AND condeferred"), 1);
    int before = 0, done = 0;
    // The hooks refer to local counters of this test, so no save may run after the test body ends.
    W->coreIntake->OnBeforeTransactSave = [&](THCustomCore *) { ++before; };
    W->coreIntake->OnDoneTransactSave = [&](THCustomCore *) { ++done; };
    Dialogs.OpenAnswers = {Files[0], badFile, Files[2]};
    QTest::mouseClick(W->sbImport, Qt::LeftButton);
    // A save was begun for all three files but completed for two; the refused one in the middle
    // did not stop the third.
    EXPECT_EQ(before, 3);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(W->panMsg->Caption(), u8("匯入完成，共 2 件"));
    EXPECT_TRUE(Dialogs.LastText().contains(u8("bad.KDX："))) << Dialogs.LastText().toStdString();
    EXPECT_TRUE(Dialogs.LastText().contains(QStringLiteral("item refused"))) << Dialogs.LastText().toStdString();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM kdx_intake"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM kdx_intake WHERE applname_chi = '戊公司'"), 0);
    // The first file brings one item and the third brings three; the two accepted items of the bad
    // file are gone.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM kdx_intake_item"), 1 + 3);
    // No pending change may remain in either data set, or the rows of the refused application
    // could be sent along with a later save.
    for (THrCore *core : {W->coreIntake, W->coreItems})
        EXPECT_EQ(core->DataSet()->ChangeCount(), 0) << core->objectName().toStdString();
}

} // namespace
