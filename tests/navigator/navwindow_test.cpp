// The navigator over a master and a detail core, driven with real clicks and hot keys in a shown window:
// browsing, adding, modifying, cancelling, deleting and query-by-form as a user meets them.
#include "navwindow.h"

#include <common/printers.h>
#include <common/testdialogs.h>
#include <data/users.h>
#include <frame/exceptions.h>

#include <QCursor>

#include <vector>

namespace {

class NavWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        w.Show();
        w.NAV->OnDBModeChange = [this](QObject *, TDBMode m) { modes.push_back(m); };
        w.NAV->OnDone = [this](QObject *, TButtonID id) { done.push_back(id); };
    }
    QString ItemShown() const { return w.edItem->text(); }

    TTestDialogs dialogs;
    TNavWindow w;
    std::vector<TDBMode> modes;
    std::vector<TButtonID> done;
};

TEST_F(NavWindow, BrowsesTwentyRecordsFetchedInPacketsOfFive)
{
    EXPECT_EQ(w.edName->text(), "訂單01");
    EXPECT_EQ(ItemShown(), "品項1-0");
    EXPECT_EQ(w.orders.FetchSizes, QList<int>({5}));
    EXPECT_FALSE(w.Enabled(tbbFirst));
    EXPECT_FALSE(w.Enabled(tbbPrior));
    for (int i = 2; i <= 20; ++i)
        TNavWindow::Key(Qt::Key_F8);   // Next beyond the fetched records reaches the rest
    EXPECT_EQ(w.edName->text(), "訂單20");
    EXPECT_EQ(ItemShown(), "品項20-0");   // the detail follows its master
    EXPECT_EQ(w.orders.FetchSizes, QList<int>({5, 5, 5, 5}));
    EXPECT_TRUE(w.Enabled(tbbNext));   // the end is known only once a move finds nothing more
    w.Click(tbbNext);
    EXPECT_EQ(w.edName->text(), "訂單20");
    EXPECT_FALSE(w.Enabled(tbbNext));
    EXPECT_FALSE(w.Enabled(tbbLast));
    TNavWindow::Key(Qt::Key_F8);   // not consumed: Next is disabled
    TNavWindow::Key(Qt::Key_F7, Qt::ShiftModifier);
    EXPECT_EQ(w.edName->text(), "訂單01");
    TNavWindow::Key(Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(w.edName->text(), "訂單20");
    TNavWindow::Key(Qt::Key_F7);
    EXPECT_EQ(w.edName->text(), "訂單19");
    EXPECT_TRUE(modes.empty());   // browsing never leaves the browse mode
    EXPECT_EQ(done.size(), 23u);   // the F8 on a disabled Next ran nothing
}

TEST_F(NavWindow, AddTypeAndOKSavesAndReturnsToBrowse)
{
    TNavWindow::Key(Qt::Key_F9);
    EXPECT_EQ(w.NAV->DBMode(), dbmAdd);
    EXPECT_EQ(QApplication::focusWidget(), w.edName);   // the bar's ActiveControl
    EXPECT_EQ(w.edName->text(), "");
    EXPECT_EQ(ItemShown(), "");   // a new order has no items yet
    EXPECT_TRUE(w.Enabled(tbbOK));
    EXPECT_FALSE(w.Enabled(tbbAdd));
    TNavWindow::Type(w.edName, QStringLiteral("新訂單"));
    TNavWindow::Type(w.edAmount, QStringLiteral("30"));
    TNavWindow::Key(Qt::Key_F4);   // the value still in the focused edit goes in with it
    EXPECT_EQ(w.NAV->DBMode(), dbmBrowse);
    EXPECT_EQ(modes, (std::vector<TDBMode>{dbmAdd, dbmBrowse}));
    const TProviderRow *row = w.orders.FindRow({qint64(21), {}, {}});
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->at(1).toString(), "新訂單");
    EXPECT_EQ(row->at(2).toLongLong(), 30);
    EXPECT_FALSE(w.Enabled(tbbOK));
    EXPECT_TRUE(w.Enabled(tbbAdd));
    EXPECT_TRUE(dialogs.Messages.isEmpty());
}

TEST_F(NavWindow, TypingIntoABrowsedRecordSwitchesToModifyOnce)
{
    w.edName->setFocus();
    QTest::keyClicks(w.edName, "ab");
    EXPECT_EQ(w.NAV->DBMode(), dbmModify);
    EXPECT_EQ(modes, std::vector<TDBMode>{dbmModify});
    EXPECT_FALSE(w.Enabled(tbbNext));
    EXPECT_TRUE(w.Enabled(tbbOK));
}

TEST_F(NavWindow, CancelAsksOnlyWhenSomethingWasChanged)
{
    // Modify and Cancel with nothing typed: no question.
    TNavWindow::Key(Qt::Key_F10);
    EXPECT_EQ(w.NAV->DBMode(), dbmModify);
    EXPECT_EQ(w.M.Query()->State(), dsEdit);
    TNavWindow::Key(Qt::Key_F2);
    EXPECT_TRUE(dialogs.Messages.isEmpty());
    EXPECT_EQ(w.NAV->DBMode(), dbmBrowse);
    EXPECT_EQ(w.M.Query()->State(), dsBrowse);

    // With a change still in the edit: asked; No keeps the edit, Yes drops it.
    w.Click(tbbModify);
    w.edName->setFocus();
    QTest::keyClick(w.edName, Qt::Key_End);
    QTest::keyClicks(w.edName, "X");
    dialogs.Answers = {mrNo};
    w.Click(tbbCancel);
    EXPECT_EQ(dialogs.Texts(), QStringList({"資料尚未存檔,是否確定取消?"}));
    EXPECT_EQ(dialogs.Messages.constLast().Buttons, TMsgDlgButtons(mbYesNo));
    EXPECT_EQ(w.NAV->DBMode(), dbmModify);
    EXPECT_EQ(w.Name(), "訂單01X");
    dialogs.Answers = {mrYes};
    w.Click(tbbCancel);
    EXPECT_EQ(dialogs.Messages.size(), 2);
    EXPECT_EQ(w.NAV->DBMode(), dbmBrowse);
    EXPECT_EQ(w.edName->text(), "訂單01");
    EXPECT_EQ(w.orders.FindRow({qint64(1), {}, {}})->at(1).toString(), "訂單01");
}

TEST_F(NavWindow, DeleteAsksWhenConfirmDeleteAndTakesTheItemsFirst)
{
    dialogs.Answers = {mrCancel};
    TNavWindow::Key(Qt::Key_F11);
    EXPECT_EQ(dialogs.Texts(), QStringList({"你確定要刪除資料?"}));
    EXPECT_EQ(dialogs.Messages.constLast().Buttons, TMsgDlgButtons(mbOKCancel));
    EXPECT_EQ(w.orders.RowCount(), 20);
    // Refused: the refresh at the end of the click brings the mode back.
    EXPECT_EQ(modes, (std::vector<TDBMode>{dbmDelete, dbmBrowse}));

    dialogs.Answers = {mrOk};
    TNavWindow::Key(Qt::Key_F11);
    EXPECT_EQ(w.orders.RowCount(), 19);
    EXPECT_EQ(w.orders.FindRow({qint64(1), {}, {}}), nullptr);
    EXPECT_EQ(w.items.RowCount(), 38);   // the order's two items went with it
    EXPECT_EQ(w.edName->text(), "訂單02");
    EXPECT_EQ(ItemShown(), "品項2-0");

    w.NAV->SetConfirmDelete(false);
    w.Click(tbbDelete);
    EXPECT_EQ(dialogs.Messages.size(), 2);   // no third question
    EXPECT_EQ(w.orders.RowCount(), 18);
    EXPECT_EQ(w.NAV->DBMode(), dbmBrowse);
}

TEST_F(NavWindow, QueryByFormShowsOnlyTheMatchingRecords)
{
    w.edAmount->Script.SetCommand(scBigEqual);
    TNavWindow::Key(Qt::Key_F5);
    EXPECT_EQ(w.NAV->DBMode(), dbmQuery);
    EXPECT_EQ(w.M.CoreState(), cstQuery);
    EXPECT_TRUE(w.Enabled(tbbExecQuery));
    EXPECT_TRUE(w.Enabled(tbbCancel));
    for (TButtonID off : {tbbEnterQuery, tbbAdd, tbbOK})
        EXPECT_FALSE(w.Enabled(off)) << int(off);
    EXPECT_EQ(w.edName->text(), "");   // the blank query record
    TNavWindow::Type(w.edName, QStringLiteral("訂單1"));
    TNavWindow::Type(w.edAmount, QStringLiteral("150"));
    TNavWindow::Key(Qt::Key_F6);
    EXPECT_EQ(w.orders.LastSQL,
              "SELECT * FROM ORDERS\n WHERE 1=1\n AND NAME LIKE '訂單1%'\n AND AMOUNT >= 150");
    EXPECT_EQ(w.M.SQL().Lines().constLast(), "");   // the query parameter's line, empty without a handler
    EXPECT_EQ(w.M.Query()->RecordCount(), 5);
    EXPECT_EQ(w.edName->text(), "訂單15");
    EXPECT_EQ(ItemShown(), "品項15-0");
    EXPECT_EQ(w.NAV->DBMode(), dbmBrowse);
    EXPECT_EQ(w.M.CoreState(), cstBrowse);
    EXPECT_TRUE(w.Enabled(tbbEnterQuery));
    EXPECT_FALSE(w.Enabled(tbbExecQuery));
    EXPECT_EQ(w.orders.RowCount(), 20);   // the blank record was never saved

    // QueryParam and OnQueryParam add their lines.
    w.NAV->SetQueryParam(QStringLiteral(" AND AMOUNT >= 180"));
    bool waiting = false;
    w.NAV->OnQueryParam = [&](QObject *, QString &Param) {
        waiting = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        Param = QStringLiteral(" AND 2=2");
    };
    w.Click(tbbEnterQuery);
    w.Click(tbbExecQuery);
    EXPECT_TRUE(waiting);   // the wait cursor while the statement is built ...
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);   // ... and the default one after
    EXPECT_EQ(w.orders.LastSQL, "SELECT * FROM ORDERS\n  WHERE 1=1\n AND AMOUNT >= 180\n AND 2=2");
    EXPECT_EQ(w.M.Query()->RecordCount(), 3);
}

TEST_F(NavWindow, CancelInQueryModeLeavesTheStatementAlone)
{
    const QStringList before = w.M.SQL().Lines();
    TNavWindow::Key(Qt::Key_F8);
    w.Click(tbbEnterQuery);
    TNavWindow::Type(w.edName, QStringLiteral("訂單3"));
    TNavWindow::Key(Qt::Key_F2);
    EXPECT_TRUE(dialogs.Messages.isEmpty());
    EXPECT_EQ(w.M.SQL().Lines(), before);
    EXPECT_EQ(w.NAV->DBMode(), dbmBrowse);
    EXPECT_EQ(w.M.CoreState(), cstBrowse);
    EXPECT_EQ(w.M.Query()->State(), dsBrowse);
    EXPECT_EQ(w.edName->text(), "訂單02");
    EXPECT_TRUE(w.Enabled(tbbEnterQuery));
    EXPECT_FALSE(w.Enabled(tbbExecQuery));
    EXPECT_EQ(w.orders.OpenCount, 1);
}

TEST_F(NavWindow, AUserWithoutTheDeleteRightNeverSeesDelete)
{
    TCustomUSER user;
    user.Role()->SetRights(AllRights & ~urDelete);
    w.M.SetUSERMan(&user);
    EXPECT_EQ(w.NAV->Buttons(tbbDelete)->parent(), nullptr);
    EXPECT_EQ(w.NAV->Buttons(tbbAdd)->parentWidget(), w.NAV);
    TNavWindow::Key(Qt::Key_F11);
    EXPECT_EQ(w.orders.RowCount(), 20);
    EXPECT_TRUE(dialogs.Messages.isEmpty());

    user.Role()->SetRights(AllRights);
    user.Role()->NotifyListeners();   // the rights grew: the button stays hidden
    EXPECT_EQ(w.NAV->Buttons(tbbDelete)->parent(), nullptr);

    // Missing add and modify take OK too; add, modify and query take Cancel as well.
    user.Role()->SetRights(urDelete);
    user.Role()->NotifyListeners();
    for (TButtonID gone : {tbbAdd, tbbCopyRecord, tbbModify, tbbOK, tbbEnterQuery, tbbExecQuery, tbbCancel})
        EXPECT_EQ(w.NAV->Buttons(gone)->parent(), nullptr) << int(gone);
    EXPECT_EQ(w.NAV->Buttons(tbbNext)->parentWidget(), w.NAV);
}

TEST_F(NavWindow, AFailingSaveRestoresTheButtonsAndEndsWithDone)
{
    w.NextID = 5;   // a key the table holds: the server refuses the new order
    w.Click(tbbAdd);
    TNavWindow::Type(w.edName, QStringLiteral("重複"));
    std::array<bool, NavButtonCount> before{};
    for (int i = 0; i < NavButtonCount; ++i)
        before[i] = w.Enabled(TButtonID(i));
    done.clear();
    TNavWindow::Key(Qt::Key_F4);
    EXPECT_EQ(dialogs.Texts(), QStringList({"資料異動失敗!!! (M)"}));
    EXPECT_EQ(done, std::vector<TButtonID>{tbbOK});
    for (int i = 0; i < NavButtonCount; ++i)
        EXPECT_EQ(w.Enabled(TButtonID(i)), before[i]) << i;
    // The mode stays where the failure left it: the post had brought it back to browse.
    EXPECT_EQ(w.NAV->DBMode(), dbmBrowse);
    EXPECT_EQ(w.orders.RowCount(), 20);
    EXPECT_TRUE(w.M.HasChanges());

    // A silent abort passes without either: no message, no restoring, no OnDone.
    w.M.SetBeforePost([](TDataSet *) { Abort(); });
    w.Click(tbbModify);
    QTest::keyClicks(w.edName, "z");
    done.clear();
    const int messages = int(dialogs.Messages.size());
    w.Click(tbbOK);
    EXPECT_EQ(int(dialogs.Messages.size()), messages);
    EXPECT_TRUE(done.empty());
    EXPECT_EQ(w.M.Query()->State(), dsEdit);
}

TEST_F(NavWindow, OKOnAMasterSavesItsEditedItemFirst)
{
    w.Click(tbbModify);
    TNavWindow::Type(w.edItem, QStringLiteral("新品項"));
    EXPECT_EQ(w.D.Query()->State(), dsEdit);
    QStringList order;
    w.D.OnAfterSave = [&](THCustomCore *) { order << "D"; };
    w.M.OnAfterSave = [&](THCustomCore *) { order << "M"; };
    w.M.OnDoneTransactSave = [&](THCustomCore *) { order << "done"; };
    TNavWindow::Key(Qt::Key_F4);
    EXPECT_EQ(order, QStringList({"D", "M", "done"}));
    EXPECT_EQ(w.items.FindRow({qint64(100), {}, {}})->at(2).toString(), "新品項");
}

TEST_F(NavWindow, CancelRunsTheCoresCancelTwiceAndADetailBarUsesNoTransaction)
{
    int before = 0, after = 0, transact = 0;
    w.M.OnBeforeCancel = [&](THCustomCore *) { ++before; };
    w.M.OnAfterCancel = [&](THCustomCore *) { ++after; };
    w.Click(tbbModify);
    w.Click(tbbCancel);   // once inside TransactCancel, once in the action's last step
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 2);

    // A bar over the detail core saves and deletes without a transaction of its own.
    auto *items = new THCoreNavigator(&w);
    items->move(0, 220);
    items->SetConfirmDelete(false);
    items->SetCore(&w.D);
    items->show();
    for (auto *slot : {&w.D.OnBeforeTransactSave, &w.D.OnBeforeTransactDelete})
        *slot = [&](THCustomCore *) { ++transact; };
    int saves = 0, deletes = 0;
    w.D.OnAfterSave = [&](THCustomCore *) { ++saves; };
    w.D.OnAfterDelete = [&](THCustomCore *) { ++deletes; };
    items->ClickButton(tbbModify);
    TNavWindow::Type(w.edItem, QStringLiteral("改品項"));
    items->ClickButton(tbbOK);
    items->ClickButton(tbbDelete);
    EXPECT_EQ(transact, 0);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(w.items.RowCount(), 39);
    EXPECT_EQ(w.items.FindRow({qint64(100), {}, {}}), nullptr);
}

TEST_F(NavWindow, CopyRecordStartsANewRecordWithTheCurrentValues)
{
    w.NAV->SetVisibleButtons(TVisibleButtons(0x3FFF));
    TNavWindow::Key(Qt::Key_F8);
    TNavWindow::Key(Qt::Key_F3);
    EXPECT_EQ(w.NAV->DBMode(), dbmAdd);
    EXPECT_EQ(w.M.Query()->State(), dsInsert);
    EXPECT_EQ(w.edName->text(), "訂單02");
    EXPECT_EQ(w.edAmount->text(), "20");
    dialogs.Answers = {mrYes};
    TNavWindow::Key(Qt::Key_F2);   // copied values are changes: Cancel asks
    EXPECT_EQ(dialogs.Texts(), QStringList({"資料尚未存檔,是否確定取消?"}));
    EXPECT_EQ(w.M.Query()->State(), dsBrowse);
    EXPECT_EQ(w.edName->text(), "訂單02");
}

TEST_F(NavWindow, ABarWithADataSourceButNoCoreOnlyRefreshes)
{
    auto *bar = new THCoreNavigator(&w);
    bar->move(0, 200);
    bar->SetDataSource(w.M.DataSource());
    bar->show();
    EXPECT_TRUE(bar->Buttons(tbbAdd)->isEnabled());   // the rules do not ask for a core
    for (TButtonID id : {tbbAdd, tbbModify, tbbNext, tbbOK, tbbDelete}) {
        bar->Buttons(id)->setEnabled(true);
        bar->ClickButton(id);
    }
    EXPECT_EQ(w.M.Query()->State(), dsBrowse);
    EXPECT_EQ(w.M.Query()->RecNo(), 1);
    EXPECT_EQ(w.orders.RowCount(), 20);
    EXPECT_FALSE(bar->Buttons(tbbOK)->isEnabled());
    EXPECT_TRUE(dialogs.Messages.isEmpty());
}

TEST_F(NavWindow, TheBarLetsGoOfACoreThatGoes)
{
    auto core = std::make_unique<TClientCore>(QStringLiteral("X"));
    TMemoryProvider p(SimpleFields(), {{qint64(1), QStringLiteral("a"), qint64(1)}});
    core->SetProvider(&p);
    core->Open();
    w.NAV->SetCore(core.get());
    EXPECT_EQ(w.NAV->DataSource(), core->DataSource());
    EXPECT_TRUE(w.Enabled(tbbAdd));
    core.reset();
    EXPECT_EQ(w.NAV->Core(), nullptr);
    EXPECT_EQ(w.NAV->DataSource(), nullptr);
    EXPECT_FALSE(w.Enabled(tbbAdd));
    EXPECT_TRUE(w.Enabled(tbbClose));
}

} // namespace
