// The intake window driven as a clerk drives it, with keys and clicks on the embedded database: files imported
// through the navigator bar's button (one of another version refused by name), the applications browsed with
// their test items, found by query-by-form, modified, deleted, printed through the replaced preview and
// exported back to an exchange file; the clerk's rights from the user table.
#include "intakeapps.h"

#include <intakeapp/fmintake.h>

#include <app/report/pdfwords.h>

#include <common/typing.h>
#include <common/printers.h>
#include <common/testdialogs.h>
#include <app/record/applyfile.h>
#include <app/report/engine.h>
#include <controls/ctrlgrid.h>
#include <controls/dateedit.h>
#include <controls/dbedits.h>
#include <intake/intakeplace.h>
#include <intake/intakestore.h>
#include <navigator/speedbutton.h>
#include <remote/connection.h>
#include <remote/hrcore.h>
#include <remote/settings.h>
#include <remote/sqlite/sqlitesession.h>

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QPdfWriter>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Exit stays -1 when the tool never ran to its end, so a test that expects 0 fails instead of
// passing on a leftover value.
struct TRun {
    int Exit = -1;
    QByteArray Out;
};
// Runs kdxtool from the build's own binary folder and waits for it. Adjacent string literals join
// at compile time, so KDX_BIN_DIR must be defined as a quoted string. Only standard output is
// collected; an error text would not show up in Out.
TRun Tool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(KDX_BIN_DIR "/tools/kdxtool"), args);
    TRun r;
    // False both when the minute runs out and when the program could not be started; either way
    // the untouched result with Exit -1 goes back.
    if (!p.waitForFinished(60000))
        return r;
    r.Exit = p.exitCode();
    r.Out = p.readAllStandardOutput();
    return r;
}

// Gives each test its own folder, embedded database, user table and four exchange files. Tests act
// through the window W and check through Admin, a second session on the same file, so what they
// compare is what was really stored and not what the window remembers.
class IntakeWindow : public testing::Test
{
protected:
    // The order matters: the environment is saved, then pointed at the temporary folder, and only
    // then is the embedded path asked for. Opened any earlier, Admin would sit on a database
    // outside the test's folder.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
            Saved.append(qgetenv(name));
        // No TALVCFG.ini: the intake's embedded file in this test's data folder.
        qputenv("XDG_DATA_HOME", Dir.filePath("data").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", Dir.filePath("config").toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", Dir.filePath("config").toLocal8Bit());
        // This session stays open beside the window's own and lets a test plant triggers or older
        // tables before the window meets them.
        Admin = std::make_unique<TSqliteSession>(IntakeEmbeddedPath(TRemoteSettings()), 5000);
        Admin->Exec("CREATE TABLE KDX_INTAKE_USER (USER_ID VARCHAR(20) NOT NULL PRIMARY KEY, RIGHTS INTEGER NOT NULL)");
        // The rights are a sum of bits. 15 is 8+4+2+1; 11 lacks the 4, and with it the Delete
        // button; 8 alone leaves browsing and queries. The rights cases at the end of the file
        // depend on these three rows, and on U99 having none.
        Admin->Exec("INSERT INTO KDX_INTAKE_USER VALUES ('U01', 15), ('U02', 11), ('U03', 8)");
        // The last argument is the number of test items and the one before it the test kind. Later
        // counts rest on these values: A and B together bring 3+2 items, and kind 2 is shared by B
        // and C.
        A = Save("a.KDX", Application(u8("甲電子股份有限公司"), u8("交換式電源供應器"), QStringLiteral("1"), 3));
        B = Save("b.KDX", Application(u8("乙科技有限公司"), u8("行動電源"), QStringLiteral("2"), 2));
        C = Save("c.KDX", Application(u8("丙貿易公司"), u8("延長線"), QStringLiteral("2"), 1));
        // A file of another version.
        TApplyRecord old = Application(u8("丁公司"), u8("插頭"), QStringLiteral("2"), 1);
        Old = Save("old.KDX", old);
        // The file is first written as a valid one and then patched, so the version text is the
        // only thing wrong with it. Both texts have the same length, which leaves every other byte
        // where it was.
        QFile f(Old);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        // Without this check a changed spelling of the version would turn the replacement into a
        // no-op, and the refusal test would then fail for a reason hard to find.
        ASSERT_TRUE(bytes.contains("Ver=1.0"));
        bytes.replace("Ver=1.0", "Ver=2.0");
        // QFile's destructor flushes and closes the file at the end of SetUp, before a test reads
        // it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The window goes first, while the database folder and the launch arguments it was made with
    // still exist; then the second session. The arguments and the environment belong to the whole
    // process, so they must be put back for the next test.
    void TearDown() override
    {
        W.reset();
        Admin.reset();
        SetLaunchArguments(std::nullopt);
        int i = 0;
        // Saved is matched by position, so the names must stand in the same order as in SetUp. A
        // variable that was unset comes back empty, which the XDG rules treat alike.
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
            qputenv(name, Saved[i++]);
    }
    QString Save(const char *name, const TApplyRecord &a)
    {
        const QString file = Dir.filePath(QString::fromLatin1(name));
        SaveApplyFile(file, a);
        return file;
    }
    // Creates and shows the window as the given clerk. The launch arguments have to be set before
    // CreateForm; the clerk's identifier is the fourth of them. A second call in one test replaces
    // the earlier window.
    TfmIntake *Make(const QString &clerk = QStringLiteral("U01"))
    {
        SetLaunchArguments(QStringList{"RUN", "x", u8("王小明"), clerk, "", "KDXRP51", u8("申請書受理"), "W"});
        W.reset(TfmBase::CreateForm<TfmIntake>());
        // Switched off before show(), so that the fixed size of the next line holds and the layout
        // does not depend on the screen.
        W->OpenMaximized = false;
        W->resize(1300, 800);
        W->show();
        QApplication::setActiveWindow(W.get());
        // Keys are sent to the focused widget, and there is none until the window is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(W.get()));
        return W.get();
    }
    // The answer is laid down before the click, because the click returns only after its handler
    // has asked for the files and dealt with them.
    void ClickImport(const QStringList &files)
    {
        Dialogs.OpenAnswers = files;
        QTest::mouseClick(W->sbImport, Qt::LeftButton);
    }
    // Sends the key to whatever has the focus, as a keyboard does, so the window itself has to
    // route function keys to the bar. The focus must be inside the window.
    static void Key(Qt::Key key, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    }
    static void Type(QLineEdit *edit, const QString &text) { TypeOver(edit, text); }
    static void Digits(QLineEdit *edit, const char *digits) { DigitsOver(edit, digits); }
    // The cast gives null when the field's control is not a line edit. Shown() and the typing
    // helpers use the result directly, so the key must name a field shown in one.
    QLineEdit *Edit(const char *key) const { return qobject_cast<QLineEdit *>(W->FieldControl(QString::fromLatin1(key))); }
    QString Shown(const char *key) const { return Edit(key)->text(); }
    QString Msg() const { return W->panMsg->Caption(); }
    // Reads the first column of the first row from the server side. A query without rows gives 0,
    // since value(0) on an empty list returns a default.
    qint64 Count(const QString &sql)
    {
        auto c = Admin->GetProvider(QString())->Open(sql, {});
        QList<TProviderRow> rows;
        c->Fetch(1, rows);
        return rows.value(0).value(0).toLongLong();
    }
    // Like Count(), but as text; no row and an empty column both come back as an empty string.
    QString Text(const QString &sql)
    {
        auto c = Admin->GetProvider(QString())->Open(sql, {});
        QList<TProviderRow> rows;
        c->Fetch(1, rows);
        return rows.value(0).value(0).toString();
    }
    // The number of the record the window stands on, taken from its dataset and not from the
    // server. Tests keep it before an action that may move the record.
    qint64 Current() const { return W->coreIntake->DataSet()->FieldByName(QStringLiteral("INTAKE_NO"))->Value().toLongLong(); }
    // Counts the items loaded for the current application, not the rows of the whole item table.
    int Items() const { return W->coreItems->DataSet()->RecordCount(); }

    QTemporaryDir Dir;
    QList<QByteArray> Saved;
    std::unique_ptr<TSqliteSession> Admin;
    QString A, B, C, Old;
    // Supplies the preset answers and records what was asked, so that no modal dialog holds up the
    // test.
    TTestDialogs Dialogs;
    std::unique_ptr<TfmIntake> W;
};

// The refused file stands between two good ones, so the test also proves that a refusal does not
// end the run.
TEST_F(IntakeWindow, ImportsThreeFilesRefusesTheOtherVersionByNameAndBrowsesThemWithTheirItems)
{
    Make();
    EXPECT_EQ(W->coreIntake->DataSet()->RecordCount(), 0);
    ClickImport({A, Old, B});
    // One progress dialog over the three files, closed at the end.
    ASSERT_EQ(Dialogs.Progresses.size(), 1);
    EXPECT_EQ(Dialogs.Progresses[0].Total, 3);
    // One step before each file and a last one at the end: three files give 0, 1, 2, 3. The
    // refused file takes its step like the others.
    EXPECT_EQ(Dialogs.Progresses[0].Steps, (QList<int>{0, 1, 2, 3}));
    EXPECT_TRUE(Dialogs.Progresses[0].Texts.value(1).contains(QStringLiteral("old.KDX")));
    EXPECT_TRUE(Dialogs.Progresses[0].Closed);
    // The refused file by its name, and nothing of it on the server.
    EXPECT_TRUE(Dialogs.LastText().contains(u8("old.KDX：無法讀取!資料版本不符!"))) << Dialogs.LastText().toStdString();
    EXPECT_FALSE(Dialogs.LastText().contains(QStringLiteral("a.KDX")));
    // Only the files that were taken are counted, hence 2 of the 3 chosen.
    EXPECT_EQ(Msg(), u8("匯入完成，共 2 件"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KDX_INTAKE")), 2);
    // Three items of A and two of B.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KDX_INTAKE_ITEM")), 5);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KDX_INTAKE WHERE APPLNAME_CHI = '丁公司'")), 0);

    // The last imported is the current one; the bar's keys move through them and the items follow.
    EXPECT_EQ(Shown("APPLNAME_CHI"), u8("乙科技有限公司"));
    EXPECT_EQ(Edit("SAMP_DATE")->displayText(), QStringLiteral("115/03/12"));   // the ROC date in its mask
    EXPECT_EQ(Items(), 2);
    Key(Qt::Key_F7, Qt::ShiftModifier);   // First
    EXPECT_EQ(Shown("APPLNAME_CHI"), u8("甲電子股份有限公司"));
    EXPECT_EQ(Shown("CNAME"), u8("交換式電源供應器"));
    EXPECT_EQ(Edit("SAMP_DATE")->displayText(), QStringLiteral("115/03/12"));
    // The intake date is the day of the import, shown in the Gregorian calendar, while the sample
    // date above comes from the file and is shown in ROC years.
    EXPECT_EQ(Shown("INTAKE_DATE"), QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    EXPECT_EQ(Items(), 3);
    EXPECT_EQ(W->edItemName->text(), u8("測試項目0(CNS 14336-1)"));
    Key(Qt::Key_F8);   // Next
    EXPECT_EQ(Shown("APPLNAME_CHI"), u8("乙科技有限公司"));
    EXPECT_EQ(Items(), 2);
    EXPECT_EQ(W->edItemId->text(), QStringLiteral("A0"));
    // Two records were imported and this is the second, so the bar has nowhere further to go.
    EXPECT_FALSE(W->NAV->Buttons(tbbNext)->isEnabled());
    // The whole bar with its keys, and the placed buttons before Close.
    for (TButtonID id : {tbbAdd, tbbModify, tbbDelete, tbbOK, tbbEnterQuery, tbbExecQuery, tbbPrior, tbbNext, tbbFirst, tbbLast, tbbCancel, tbbClose})
        EXPECT_TRUE(W->NAV->Buttons(id)->isVisible()) << THCoreNavigator::Caption(id).toStdString();
    EXPECT_LT(W->sbImport->x(), W->NAV->Buttons(tbbClose)->x());
}

TEST_F(IntakeWindow, EachFileIsOneSaveOfTheCoresAndARefusedItemLeavesNothingOfItsApplication)
{
    Make();
    int before = 0, done = 0;
    // The first hook counts saves begun, the second saves completed; the difference is the number
    // of saves the server turned down.
    W->coreIntake->OnBeforeTransactSave = [&](THCustomCore *) { ++before; };
    W->coreIntake->OnDoneTransactSave = [&](THCustomCore *) { ++done; };
    // The server refuses one test item of the second file, after its application and first item were written.
    Admin->Exec("CREATE TRIGGER REFUSE_ITEM BEFORE INSERT ON KDX_INTAKE_ITEM WHEN NEW.R_NAME = 'REFUSE' "
                "BEGIN SELECT RAISE(ABORT, 'item refused'); END");
    TApplyRecord bad = Application(u8("戊公司"), u8("充電器"), QStringLiteral("1"), 2);
    // The refused item is appended last, so the application and its two good items have been
    // written when the trigger fires, and the rollback has something to undo.
    bad.TestItems.append({QStringLiteral("A9"), QStringLiteral("REFUSE")});
    const QString Bad = Save("bad.KDX", bad);

    ClickImport({A, Bad, C});
    // Three files, three saves begun. The second did not complete, and the third was still tried.
    EXPECT_EQ(before, 3);
    EXPECT_EQ(done, 2);
    EXPECT_TRUE(Dialogs.LastText().contains(u8("bad.KDX："))) << Dialogs.LastText().toStdString();
    EXPECT_TRUE(Dialogs.LastText().contains(QStringLiteral("item refused"))) << Dialogs.LastText().toStdString();
    EXPECT_EQ(Msg(), u8("匯入完成，共 2 件"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KDX_INTAKE")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KDX_INTAKE WHERE APPLNAME_CHI = '戊公司'")), 0);
    // Three items of A and one of C. The two items of the refused file that the server had
    // accepted must be gone too.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KDX_INTAKE_ITEM")), 3 + 1);
    // Looks for items whose application does not exist, which a rollback of the application alone
    // would leave behind.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KDX_INTAKE_ITEM i WHERE NOT EXISTS "
                                   "(SELECT 1 FROM KDX_INTAKE m WHERE m.INTAKE_NO = i.INTAKE_NO)")), 0);

    // Refused on its own, the file leaves the cores as they were: nothing waiting to be sent, the same records.
    const qint64 current = Current();
    const int records = W->coreIntake->DataSet()->RecordCount(), items = Items();
    // Calls the import directly, without the file dialog, to see its result: no number given out
    // and one refusal.
    const TIntakeImportResult r = W->ImportFiles({Bad});
    EXPECT_TRUE(r.Numbers.isEmpty());
    EXPECT_EQ(r.Refused.size(), 1);
    EXPECT_EQ(before, 4);
    EXPECT_EQ(done, 2);
    // A change left in either dataset would be sent along with the next save, and a dataset left
    // in insert state would block browsing.
    for (THrCore *core : {W->coreIntake, W->coreItems}) {
        EXPECT_EQ(core->DataSet()->ChangeCount(), 0) << core->objectName().toStdString();
        EXPECT_EQ(core->DataSet()->State(), dsBrowse) << core->objectName().toStdString();
    }
    // Neither a stray record nor a moved cursor may remain, so the clerk still sees the
    // application that was open before.
    EXPECT_EQ(W->coreIntake->DataSet()->RecordCount(), records);
    EXPECT_EQ(Current(), current);
    EXPECT_EQ(Items(), items);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KDX_INTAKE")), 2);

    // The window goes on saving through its cores once the server takes the items again.
    Admin->Exec("DROP TRIGGER REFUSE_ITEM");
    ClickImport({B});
    EXPECT_EQ(done, 3);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KDX_INTAKE_ITEM")), 3 + 1 + 2);
}

TEST_F(IntakeWindow, AnEmbeddedItemTableWhoseKeyIsCheckedAtOnceStillImports)
{
    // The item table as the first releases made it.
    {
        // Constructing the store creates the intake tables. One of them is then dropped and made
        // anew below, before any window opens.
        TIntakeStore store(*Admin);
    }
    Admin->Exec("DROP TABLE KDX_INTAKE_ITEM");
    // The reference has no DEFERRABLE clause, so SQLite checks it at the end of each statement and
    // not at commit. An item row sent before its application would be rejected on the spot.
    Admin->Exec("CREATE TABLE KDX_INTAKE_ITEM (INTAKE_NO BIGINT NOT NULL REFERENCES KDX_INTAKE (INTAKE_NO) ON DELETE CASCADE, "
                "ITEM_NO INTEGER NOT NULL, R_ID TEXT, R_NAME TEXT, PRIMARY KEY (INTAKE_NO, ITEM_NO))");
    // Makes sure the table really is of the strict kind; otherwise the test would pass without
    // testing anything.
    EXPECT_FALSE(IntakeItemKeyDeferred(*Admin));
    Make();
    int saves = 0;
    W->coreIntake->OnBeforeTransactSave = [&](THCustomCore *) { ++saves; };
    ClickImport({A, B});
    EXPECT_EQ(Msg(), u8("匯入完成，共 2 件")) << Dialogs.Texts().join("|").toStdString();
    // With this table the import does not go through the save of the cores, so their hook never
    // fires.
    EXPECT_EQ(saves, 0);   // the application first, then its items, as the key needs
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KDX_INTAKE_ITEM")), 3 + 2);
    EXPECT_EQ(Items(), 2);
}

TEST_F(IntakeWindow, CancellingTheProgressStopsBeforeTheNextFile)
{
    Make();
    // The cancel comes with the first step. File one is still completed, and the second step is
    // never reached, so Steps holds only 0.
    Dialogs.CancelAfter = 1;
    ClickImport({A, B, C});
    EXPECT_EQ(Dialogs.Progresses.value(0).Steps, QList<int>{0});
    EXPECT_EQ(Msg(), u8("匯入已中止，已匯入 1 件"));
    // What was imported before the cancel stays; stopping does not undo it.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KDX_INTAKE")), 1);
    // One file alone is imported without a progress dialog.
    ClickImport({C});
    // Still the one dialog from the cancelled run, so the single file opened none.
    EXPECT_EQ(Dialogs.Progresses.size(), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KDX_INTAKE")), 2);
}

TEST_F(IntakeWindow, QueryByApplicantCountsTheFoundAndAModifiedProductNameReachesTheServer)
{
    Make();
    ClickImport({A, B, C});
    Key(Qt::Key_F5);   // EnterQuery
    // The field for the end of the date range shows only while a query is being entered.
    EXPECT_TRUE(W->edIntakeDateTo->isVisible());
    // One character of the name is enough; the query does not ask for the full text.
    Type(Edit("APPLNAME_CHI"), u8("乙"));
    Key(Qt::Key_F6);   // ExecQuery
    EXPECT_EQ(Msg(), u8("查詢結果如下，共 1 筆")) << W->coreIntake->SQL().Text().toStdString() << Dialogs.Texts().join("|").toStdString();
    EXPECT_FALSE(W->edIntakeDateTo->isVisible());
    EXPECT_EQ(Shown("APPLNAME_CHI"), u8("乙科技有限公司"));
    EXPECT_EQ(Items(), 2);
    const qint64 no = Current();

    Key(Qt::Key_F10);   // Modify
    Type(Edit("CNAME"), u8("大容量行動電源"));
    Key(Qt::Key_Return);
    Key(Qt::Key_F4);   // OK
    EXPECT_EQ(Msg(), u8("資料儲存完成"));
    EXPECT_EQ(Text(QStringLiteral("SELECT CNAME FROM KDX_INTAKE WHERE INTAKE_NO = %1").arg(no)), u8("大容量行動電源"));
    // Saving the changed application must leave its item rows alone, neither dropping nor doubling
    // them.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KDX_INTAKE_ITEM WHERE INTAKE_NO = %1").arg(no)), 2);

    // The test kind and the intake-date range: today's two ordinary ones; none from tomorrow on.
    Key(Qt::Key_F5);
    Type(Edit("TEST_KIND"), QStringLiteral("2"));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    Type(Edit("INTAKE_DATE"), today);
    // Both ends of the range are included: from today to today finds today's records. B and C have
    // kind 2, A has kind 1, hence 2.
    Type(Edit("INTAKE_DATE_TO"), today);
    Key(Qt::Key_F6);
    EXPECT_EQ(Msg(), u8("查詢結果如下，共 2 筆"));
    Key(Qt::Key_F5);
    Type(Edit("INTAKE_DATE"), QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy/MM/dd")));
    Key(Qt::Key_F6);
    // An empty result has a message of its own instead of a count of 0.
    EXPECT_EQ(Msg(), u8("查詢無符合條件資料!"));
}

TEST_F(IntakeWindow, AnApplicationTypedAtTheDeskGetsTheNextNumberWhenSavedAndTheButtonsWaitMeanwhile)
{
    Make();
    ClickImport({A});
    Key(Qt::Key_F9);   // Add
    // While a new record is being entered, import and print are off; they come back once it is
    // saved.
    EXPECT_FALSE(W->sbImport->isEnabled());
    EXPECT_FALSE(W->sbPrint->isEnabled());
    Type(Edit("APPLNAME_CHI"), u8("臨櫃申請公司"));
    Key(Qt::Key_Return);
    Key(Qt::Key_F4);   // OK
    EXPECT_EQ(Msg(), u8("資料儲存完成")) << Dialogs.Texts().join("|").toStdString();
    EXPECT_TRUE(W->sbImport->isEnabled());
    // A took number 1, so the typed application gets 2, and the import after it 3. Typed and
    // imported applications draw from one sequence.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KDX_INTAKE WHERE APPLNAME_CHI = '臨櫃申請公司' AND INTAKE_NO = 2")), 1);
    // The next import takes the number after it.
    ClickImport({B});
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KDX_INTAKE WHERE APPLNAME_CHI = '乙科技有限公司' AND INTAKE_NO = 3")), 1);
}

TEST_F(IntakeWindow, DeletingAnApplicationTakesItsTestItemsWithIt)
{
    Make();
    ClickImport({A, B});
    Key(Qt::Key_F7, Qt::ShiftModifier);
    const qint64 no = Current();
    ASSERT_EQ(Items(), 3);
    // Set before the key is sent, as the confirmation is answered inside the key press.
    Dialogs.Answer = mrOk;
    Key(Qt::Key_F11);   // Delete, confirmed
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KDX_INTAKE WHERE INTAKE_NO = %1").arg(no)), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KDX_INTAKE_ITEM WHERE INTAKE_NO = %1").arg(no)), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KDX_INTAKE")), 1);
    // Five items were imported; the three of A are gone and the two of B remain.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KDX_INTAKE_ITEM")), 2);
    EXPECT_EQ(Shown("APPLNAME_CHI"), u8("乙科技有限公司"));
    EXPECT_EQ(Items(), 2);
}

TEST_F(IntakeWindow, PrintsTheCurrentApplicationAsKdxtoolPdfPrintsItsFile)
{
    Make();
    ClickImport({A, B});
    Key(Qt::Key_F7, Qt::ShiftModifier);
    const QString pdf = Dir.filePath("window.pdf");
    // Takes the place of the preview and prints the same document into a PDF. The writer is
    // destroyed when the lambda returns, which completes the file before it is read.
    Dialogs.OnPreview = [&](TPrintDocument &doc) {
        QPdfWriter writer(pdf);
        PrintDocument(doc, writer);
    };
    QTest::mouseClick(W->sbPrint, Qt::LeftButton);
    EXPECT_EQ(Dialogs.Previews, 1);
    const QString original = Dir.filePath("original.pdf");
    // The tool prints the exchange file without any database, so it shows whether the trip through
    // import and storage lost something.
    ASSERT_EQ(Tool({QStringLiteral("pdf"), A, original}).Exit, 0);
    const TPdfText printed = ReadPdfText(pdf), expected = ReadPdfText(original);
    // Two empty documents would agree as well, so the expected one must have pages before the
    // comparison means anything.
    ASSERT_GT(expected.Pages, 0);
    EXPECT_EQ(printed.Pages, expected.Pages);
    for (int page = 0; page < expected.Pages; ++page)
        EXPECT_EQ(printed.PageText(page), expected.PageText(page)) << "page " << page;
    EXPECT_TRUE(printed.PageText(0).contains(u8("甲電子股份有限公司")));
}

TEST_F(IntakeWindow, ExportsTheCurrentApplicationSoItsDumpIsTheOriginals)
{
    Make();
    ClickImport({A, B});
    Key(Qt::Key_F7, Qt::ShiftModifier);
    Dialogs.SaveAnswer = Dir.filePath("back.KDX");
    QTest::mouseClick(W->sbExport, Qt::LeftButton);
    // The save dialog is offered the intake number as file name; the test answers with another
    // path.
    ASSERT_EQ(Dialogs.FileRequests.constLast().FileName, QStringLiteral("%1.KDX").arg(Current()));
    const TRun back = Tool({QStringLiteral("dump"), Dir.filePath("back.KDX")});
    const TRun original = Tool({QStringLiteral("dump"), A});
    ASSERT_EQ(back.Exit, 0);
    ASSERT_EQ(original.Exit, 0);
    // The dumps are compared and not the files, so the test is about the content read back and not
    // about byte equality.
    EXPECT_EQ(QString::fromUtf8(back.Out), QString::fromUtf8(original.Out));
}

TEST_F(IntakeWindow, TheCaptionNamesTheEmbeddedServer)
{
    Make();
    // The embedded database runs inside the program, so the server named is this computer.
    EXPECT_TRUE(W->windowTitle().endsWith(u8("　連線AP：") + QSysInfo::machineHostName())) << W->windowTitle().toStdString();
}

// The clerk's rights by launch parameter 4: which buttons the bar shows and whether import is offered.
struct TRightsCase {
    // An empty string stands for a launch without a clerk identifier.
    const char *Clerk;
    bool Add, Modify, Delete, Import;
    const char *Why;
};
// GoogleTest finds this by argument lookup. Without it a failing case would be printed as the raw
// bytes of the struct.
void PrintTo(const TRightsCase &c, std::ostream *os) { *os << c.Clerk; }

class IntakeRights : public IntakeWindow, public testing::WithParamInterface<TRightsCase>
{
};

TEST_P(IntakeRights, TheBarShowsWhatTheUserTableAllows)
{
    const TRightsCase &c = GetParam();
    {
        // Something to browse, imported by a clerk with every right.
        TIntakeStore store(*Admin);
        // Goes through the store and not the window, because some of the clerks tested have no
        // import button.
        store.Import(Application(u8("甲電子股份有限公司"), u8("電源"), QStringLiteral("1"), 2), store.ReserveNumber());
    }
    Make(QString::fromLatin1(c.Clerk));
    EXPECT_EQ(W->NAV->Buttons(tbbAdd)->isVisible(), c.Add) << c.Why;
    EXPECT_EQ(W->NAV->Buttons(tbbModify)->isVisible(), c.Modify) << c.Why;
    EXPECT_EQ(W->NAV->Buttons(tbbDelete)->isVisible(), c.Delete) << c.Why;
    EXPECT_EQ(W->sbImport->isVisible(), c.Import) << c.Why;
    EXPECT_TRUE(W->NAV->Buttons(tbbEnterQuery)->isVisible());
    EXPECT_TRUE(W->NAV->Buttons(tbbNext)->isVisible());
    // Browsing works for everyone, and the Delete key does nothing without the right.
    EXPECT_EQ(Shown("APPLNAME_CHI"), u8("甲電子股份有限公司"));
    // The confirmation would be answered with yes, so if the record survives, it is the missing
    // right that kept it.
    Dialogs.Answer = mrOk;
    Key(Qt::Key_F11);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KDX_INTAKE")), c.Delete ? 0 : 1) << c.Why;
}

// The last argument builds the test names from the clerk identifiers. A name may not be empty, so
// the case without one is called None.
INSTANTIATE_TEST_SUITE_P(Clerks, IntakeRights,
                         testing::Values(TRightsCase{"U01", true, true, true, true, "15: every right"},
                                         TRightsCase{"U02", true, true, false, true, "11: no delete right"},
                                         TRightsCase{"U03", false, false, false, false, "8: query only"},
                                         TRightsCase{"U99", false, false, false, false, "no row: browse and query only"},
                                         TRightsCase{"", false, false, false, false, "no identifier given"}),
                         [](const auto &info) { return std::string(info.param.Clerk[0] ? info.param.Clerk : "None"); });

} // namespace
