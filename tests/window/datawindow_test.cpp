// A window of the family on a real server, driven by keys as a user drives it: records added, saved, refused,
// carried on and queried through its navigator and bound edits, the status texts and the mode panel, the
// second Next at the end of a packet, the server's name in the caption, the close question and the idle
// disconnect. The embedded SQLite database serves every case, PostgreSQL one.
#include <window/fmbase.h>

#include <remote/servers.h>

#include <common/typing.h>
#include <common/printers.h>
#include <common/testdialogs.h>
#include <controls/ctrlgrid.h>
#include <controls/dateedit.h>
#include <controls/dbedits.h>
#include <controls/labels.h>
#include <frame/exceptions.h>
#include <gui/application.h>
#include <remote/connection.h>
#include <remote/hrcore.h>
#include <remote/settings.h>

#include <QCoreApplication>
#include <QSysInfo>
#include <QTest>

namespace {

// A data window as the family builds them: a connection, a remote core over "fm_orders", three bound edits and a
// label on the client panel.
class TfmOrders : public TfmBase
{
public:
    explicit TfmOrders(const QString &server)
    {
        OpenMaximized = false;
        resize(1000, 400);
        Conn = new THMIDASConnection(this);
        Conn->setObjectName(QStringLiteral("Conn"));
        Conn->SetComputerName(server);
        Core = new THrCore(this);
        Core->setObjectName(QStringLiteral("coreOrders"));
        Core->SetRemoteServer(Conn);
        Core->SetProviderName(QStringLiteral("fm_orders"));
        Core->SetSQL({QStringLiteral("SELECT * FROM fm_orders ORDER BY no")});
        lbName = new THLabel(panMain);
        lbName->setText(QStringLiteral("名稱"));
        lbName->setGeometry(20, 20, 80, 28);
        lbName->StyleLink()->SetControlType(ctIgnore);   // labels carry the neutral look
        edName = Edit<THDBEdit>("name", 60);
        edCode = Edit<THDBEdit>("code", 100);
        edDay = Edit<THCoreDBDateEdit>("day", 140);
        edNo = Edit<THDBEdit>("no", 180);
        edNo->SQLScript().SetOperation(soIgnore);
        edName->StyleLink()->SetControlType(ctMustKeyin);
        edCode->StyleLink()->SetRemain(true);
        edName->SetImeMode(imChinese);
        for (QLineEdit *e : {static_cast<QLineEdit *>(edName), static_cast<QLineEdit *>(edCode), static_cast<QLineEdit *>(edDay)})
            e->setProperty("ImeName", QStringLiteral("注音"));
        if (WithGrid) {
            Grid = new THDBCtrlGrid(panMain);
            Grid->setGeometry(400, 20, 300, 130);
            Grid->SetPanelHeight(40);
            edGridName = new THDBEdit(Grid->Panel());
            edGridName->setGeometry(4, 4, 160, 30);
            edGridName->SetDataField(QStringLiteral("name"));
            edGridName->SetCore(Core);
            Grid->SetCore(Core);
        }
        NAV->SetCore(Core);
        NAV->SetActiveControl(edName);
    }
    static inline bool WithGrid = false;   // a control grid with one bound edit beside the edits
    template <class T> T *Edit(const char *field, int top)
    {
        auto *e = new T(panMain);
        e->setGeometry(110, top - 40, 220, 30);
        e->SetDataField(QString::fromLatin1(field));
        e->SetCore(Core);
        return e;
    }
    void Open()
    {
        Core->SetActive(true);
        edDay->Loaded();
        ShowDBMode();
    }
    using TfmBase::FormCloseQuery;
    using TfmBase::OwnedComponents;
    using TfmBase::TimerBeDisConnTimer;

    THMIDASConnection *Conn;
    THrCore *Core;
    THLabel *lbName;
    THDBEdit *edName, *edCode, *edNo;
    THCoreDBDateEdit *edDay;
    THDBCtrlGrid *Grid = nullptr;
    THDBEdit *edGridName = nullptr;

protected:
    void SetupAPServer() override {}   // the test chooses the server
};

struct WindowBackend {
    const char *Name;
    bool Embedded;
};
void PrintTo(const WindowBackend &b, std::ostream *os) { *os << b.Name; }

class DataWindow : public testing::TestWithParam<WindowBackend>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        SavedName = QCoreApplication::applicationName();
        SavedData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", Dir.path().toLocal8Bit());
        if (GetParam().Embedded) {
            // The program's own embedded database, which a connection with neither broker nor name opens.
            File = EmbeddedDatabasePath(TRemoteSettings());
            Admin = std::make_unique<TSqliteSession>(File, 5000);
        } else {
            Admin = PgSession();
        }
        Exec("DROP TABLE IF EXISTS fm_orders");
        Exec("CREATE TABLE fm_orders (no INTEGER PRIMARY KEY, name VARCHAR(10), code VARCHAR(5), day VARCHAR(7))");
        for (int i = 1; i <= 7; ++i)
            Exec(QStringLiteral("INSERT INTO fm_orders VALUES (%1, '訂單%1', 'C%1', '11301%2')").arg(i).arg(i, 2, 10, QLatin1Char('0')));
        SetErrorHandler(nullptr);
    }
    void TearDown() override
    {
        W.reset();
        SetLaunchArguments(std::nullopt);
        QCoreApplication::setApplicationName(SavedName);
        qputenv("XDG_DATA_HOME", SavedData);
    }
    void Exec(const QString &sql)
    {
        const QByteArray u = sql.toUtf8();
        if (GetParam().Embedded)
            static_cast<TSqliteSession &>(*Admin).Exec(u.constData());
        else
            static_cast<TPgSession &>(*Admin).Exec(u.constData());
    }
    qint64 Count(const QString &where)
    {
        auto c = Admin->GetProvider(QString())->Open(QStringLiteral("SELECT COUNT(*) FROM fm_orders WHERE ") + where, {});
        QList<TProviderRow> rows;
        c->Fetch(1, rows);
        return rows.value(0).value(0).toLongLong();
    }
    TfmOrders *Make(const QStringList &args = {"RUN", "x", "測試員", "", "", "KDXRP01", "訂單維護", "W"})
    {
        SetLaunchArguments(args);
        W.reset(TfmBase::CreateForm<TfmOrders>(GetParam().Embedded ? QString() : PgDirect()));
        W->Open();
        W->show();
        QApplication::setActiveWindow(W.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(W.get()));
        return W.get();
    }
    // A key as the user presses it, where the focus is.
    static void Key(Qt::Key key, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    }
    static void Type(QLineEdit *edit, const QString &text) { TypeOver(edit, text); }
    static void Digits(QLineEdit *edit, const char *digits) { DigitsOver(edit, digits); }
    QString Msg() const { return W->panMsg->Caption(); }
    QString Mode() const { return W->panDBMode->Caption(); }
    TField *F(const char *name) const { return W->Core->DataSet()->FieldByName(QString::fromLatin1(name)); }
    static QColor Base(const QWidget *w) { return w->palette().color(QPalette::Base); }

    QTemporaryDir Dir;
    QString File, SavedName;
    QByteArray SavedData;
    std::unique_ptr<TServerSession> Admin;
    TTestDialogs Dialogs;
    std::unique_ptr<TfmOrders> W;
};

TEST_P(DataWindow, AddTypeAndSaveWithKeysAndARequiredFieldLeftEmptyStopsTheSave)
{
    Make();
    EXPECT_EQ(Mode(), "瀏覽");
    Key(Qt::Key_F9);   // Add
    EXPECT_EQ(Mode(), "新增");
    EXPECT_EQ(Msg(), "請輸入新增的資料");
    F("no")->SetAsInteger(8);   // the key the server would give
    Digits(W->edCode, "K8");
    Key(Qt::Key_Return);
    Digits(W->edDay, "1130229");   // 2024 was a leap year
    Key(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), W->edNo);
    Key(Qt::Key_F4);   // OK, with the required name empty
    EXPECT_EQ(Dialogs.LastText(), "name不可為空白！！");
    EXPECT_EQ(QApplication::focusWidget(), W->edName);
    EXPECT_EQ(W->Core->DataSet()->State(), dsInsert);
    EXPECT_EQ(Count(QStringLiteral("no = 8")), 0);

    Type(W->edName, QStringLiteral("新訂單"));
    Key(Qt::Key_F4);
    EXPECT_EQ(Msg(), "資料儲存完成");
    EXPECT_EQ(Mode(), "瀏覽");
    EXPECT_EQ(Count(QStringLiteral("no = 8 AND name = '新訂單' AND code = 'K8' AND day = '1130229'")), 1);

    // The code is carried into the next new record; the others start empty.
    Key(Qt::Key_F9);
    EXPECT_EQ(W->edCode->text(), "K8");
    EXPECT_EQ(W->edName->text(), "");
    EXPECT_EQ(F("code")->AsString(), "K8");
    Dialogs.Answer = mrYes;   // drop the new record
    Key(Qt::Key_F2);   // Cancel
    EXPECT_EQ(Mode(), "瀏覽");
    EXPECT_EQ(Msg(), "");
}

TEST_P(DataWindow, ADateThatDoesNotExistStopsTheUserInTheDateEdit)
{
    Make();
    Key(Qt::Key_F10);   // Modify
    EXPECT_EQ(Msg(), "請輸入修改的資料");
    EXPECT_EQ(Mode(), "修改");
    Digits(W->edDay, "0950229");
    Key(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), W->edDay);
    EXPECT_EQ(Dialogs.LastText(), "日期輸入錯誤！");
    Digits(W->edDay, "0950228");
    Key(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), W->edNo);
    Key(Qt::Key_F4);
    EXPECT_EQ(Count(QStringLiteral("no = 1 AND day = '0950228'")), 1);
}

TEST_P(DataWindow, QueryEntryPaintsTheEditsYellowAndTheConditionReachesTheServer)
{
    Make();
    const QColor must = Base(W->edName);
    Key(Qt::Key_F5);   // EnterQuery
    EXPECT_EQ(Msg(), "請輸入查詢欄位資料");
    EXPECT_EQ(Mode(), "查詢");
    EXPECT_EQ(Base(W->edName), ToQColor(clYellow));
    EXPECT_EQ(Base(W->edDay), ToQColor(clYellow));
    EXPECT_NE(Base(W->edNo), ToQColor(clYellow));   // its script takes no part
    Type(W->edName, QStringLiteral("訂單3"));
    Key(Qt::Key_F6);   // ExecQuery
    EXPECT_EQ(Msg(), "查詢結果如下");
    EXPECT_EQ(W->Core->DataSet()->RecordCount(), 1);
    EXPECT_EQ(F("no")->AsInteger(), 3);
    EXPECT_EQ(Base(W->edName), must);
    Key(Qt::Key_F5);
    Type(W->edName, QStringLiteral("沒有"));
    Key(Qt::Key_F6);
    EXPECT_EQ(Msg(), "查詢無符合條件資料!");
}

TEST_P(DataWindow, NextAtTheEndOfAPacketFetchesTheNextAndPriorAndNextEndDisabled)
{
    Make();
    TDataSet *ds = W->Core->DataSet();
    EXPECT_EQ(ds->RecordCount(), 5);   // packets of five
    for (int i = 0; i < 4; ++i)
        Key(Qt::Key_F8);
    EXPECT_EQ(ds->RecNo(), 5);
    EXPECT_EQ(ds->RecordCount(), 7);   // fetched at once on landing on the last of the packet
    EXPECT_TRUE(W->NAV->Buttons(tbbNext)->isEnabled());
    Key(Qt::Key_F8);
    Key(Qt::Key_F8);
    EXPECT_EQ(ds->RecNo(), 7);
    EXPECT_TRUE(ds->Eof());
    EXPECT_FALSE(W->NAV->Buttons(tbbNext)->isEnabled());
    EXPECT_EQ(Msg(), "");
    for (int i = 0; i < 5; ++i)
        Key(Qt::Key_F7);
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_TRUE(W->NAV->Buttons(tbbPrior)->isEnabled());
    Key(Qt::Key_F7);   // Prior to the first record: the second Prior disables Prior
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_TRUE(ds->Bof());
    EXPECT_FALSE(W->NAV->Buttons(tbbPrior)->isEnabled());
}

TEST_P(DataWindow, TheCaptionAndTheTitleNameTheServerAndShowingAgainDoesNotRepeatIt)
{
    Make();
    const QString name = GetParam().Embedded ? QSysInfo::machineHostName() : QStringLiteral("kdxtest-pg");
    EXPECT_TRUE(W->windowTitle().endsWith(QStringLiteral("　連線AP：") + name)) << W->windowTitle().toStdString();
    EXPECT_TRUE(W->windowTitle().startsWith(QStringLiteral("KDXRP01 訂單維護      作業人員：測試員")));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("訂單維護 AP:") + name);
    W->hide();
    W->show();
    EXPECT_EQ(W->windowTitle().count(QStringLiteral("連線AP")), 1);
}

TEST_P(DataWindow, ClosingWithUnsavedChangesAsksAndNoKeepsTheWindowAndItsData)
{
    Make();
    Key(Qt::Key_F10);
    Type(W->edName, QStringLiteral("改過"));
    Key(Qt::Key_Return);
    Dialogs.Answer = mrNo;
    EXPECT_FALSE(W->close());
    EXPECT_TRUE(W->isVisible());
    EXPECT_EQ(Dialogs.LastText(), "資料尚未儲存,確定結束？");
    EXPECT_EQ(Dialogs.Messages.constLast().Buttons, mbYesNo);
    EXPECT_EQ(F("name")->AsString(), "改過");
    EXPECT_EQ(W->Core->DataSet()->State(), dsEdit);
    Dialogs.Answer = mrYes;
    EXPECT_TRUE(W->close());
    EXPECT_EQ(Count(QStringLiteral("name = '改過'")), 0);   // closed without saving
}

// What the window does whatever its server: one server is enough.
class EmbeddedWindow : public DataWindow
{
};

TEST_P(EmbeddedWindow, OnlyTheEditsThatTakeChineseKeepTheirInputMethodName)
{
    Make();
    EXPECT_EQ(W->edName->ImeName(), "注音");
    EXPECT_EQ(W->edCode->ImeName(), "");
    EXPECT_EQ(W->edDay->ImeName(), "");
}

TEST_P(EmbeddedWindow, TheIdleTimerGivesUpTheConnectionsAndTheNextActionConnectsThemAgain)
{
    Make();
    ASSERT_TRUE(W->Conn->Connected());
    EXPECT_TRUE(W->TimerBeDisConn->isActive());   // running since creation
    EXPECT_EQ(W->TimerBeDisConn->interval(), TfmBase::IdleInterval);
    W->IdleTimeout = 50;
    Key(Qt::Key_F8);   // a browse action re-arms it for an "RP" program
    EXPECT_TRUE(W->TimerBeDisConn->isActive());
    EXPECT_EQ(W->TimerBeDisConn->interval(), 50);
    QTRY_VERIFY_WITH_TIMEOUT(!W->Conn->Connected(), 5000);
    EXPECT_FALSE(W->TimerBeDisConn->isActive());
    EXPECT_TRUE(W->Conn->ComputerName().isEmpty());
    Key(Qt::Key_F8);   // connected again before the action
    EXPECT_TRUE(W->Conn->Connected());
    // The caption's server name changed the application title meanwhile; the database stays where it was.
    EXPECT_TRUE(QCoreApplication::applicationName().contains(QStringLiteral(" AP:")));
    Key(Qt::Key_F5);
    Key(Qt::Key_F6);
    EXPECT_EQ(W->Core->DataSet()->RecordCount(), 5);
    EXPECT_EQ(F("no")->AsInteger(), 1);
    // Add mode stops it until the navigator is back in browse mode.
    Key(Qt::Key_F9);
    EXPECT_FALSE(W->TimerBeDisConn->isActive());
    Dialogs.Answer = mrYes;
    Key(Qt::Key_F2);
    EXPECT_TRUE(W->TimerBeDisConn->isActive());
}

TEST_P(EmbeddedWindow, AProgramWithoutRPOrMCDisconnectsOnlyIfNoActionCameFirst)
{
    Make({"RUN", "x", "測試員", "", "", "KDX0101", "訂單維護", "W"});
    EXPECT_TRUE(W->TimerBeDisConn->isActive());
    Key(Qt::Key_F8);
    EXPECT_FALSE(W->TimerBeDisConn->isActive());   // never again after the first action
    W->TimerBeDisConnTimer();
    EXPECT_FALSE(W->Conn->Connected());
}

TEST_P(EmbeddedWindow, ReadOnlyQueryLookSwitchesTheEditsButNotTheLabelOrTheIgnoredScript)
{
    TfmOrders::WithGrid = true;
    Make({"RUN", "x", "測試員", "", "", "KDXRP01", "訂單維護", "WR"});
    TfmOrders::WithGrid = false;
    EXPECT_TRUE(W->ReadOnly());
    EXPECT_EQ(W->edName->StyleLink()->ControlType(), ctDisplay);
    // The grid keeps its type; the controls on its panel are the window's and take the display look.
    EXPECT_EQ(W->Grid->StyleLink()->StyleSet(), W->StyleSet());
    EXPECT_EQ(W->Grid->StyleLink()->ControlType(), ctNone);
    EXPECT_EQ(W->edGridName->StyleLink()->StyleSet(), W->StyleSet());
    EXPECT_EQ(W->edGridName->StyleLink()->ControlType(), ctDisplay);
    Key(Qt::Key_F5);
    EXPECT_EQ(W->edName->StyleLink()->ControlType(), ctInQuery);
    EXPECT_EQ(W->edDay->StyleLink()->ControlType(), ctInQuery);
    EXPECT_EQ(W->edNo->StyleLink()->ControlType(), ctDisplay);
    EXPECT_EQ(W->lbName->StyleLink()->ControlType(), ctIgnore);
    EXPECT_EQ(W->Grid->StyleLink()->ControlType(), ctNone);
    EXPECT_EQ(W->edGridName->StyleLink()->ControlType(), ctInQuery);
    Key(Qt::Key_F2);
    EXPECT_EQ(W->edName->StyleLink()->ControlType(), ctDisplay);
    EXPECT_EQ(W->edDay->StyleLink()->ControlType(), ctDisplay);
    EXPECT_EQ(W->lbName->StyleLink()->ControlType(), ctIgnore);
}

INSTANTIATE_TEST_SUITE_P(Servers, DataWindow,
                         testing::Values(WindowBackend{"SQLite", true}, WindowBackend{"PostgreSQL", false}),
                         [](const auto &info) { return std::string(info.param.Name); });
INSTANTIATE_TEST_SUITE_P(Servers, EmbeddedWindow, testing::Values(WindowBackend{"SQLite", true}),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
