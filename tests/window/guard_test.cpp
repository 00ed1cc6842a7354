// Errors raised where the toolkit calls our code end in the guard there: the error display shows the message
// once, the log gets its line, nothing reaches the application's last net, and the window goes on working.
#include <window/fmbase.h>

#include <common/printers.h>
#include <common/testdialogs.h>
#include <controls/edits.h>
#include <frame/big5.h>
#include <frame/exceptions.h>
#include <frame/launcher.h>
#include <frame/launchparams.h>
#include <frame/log.h>
#include <gui/application.h>
#include <navigator/speedbutton.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Each row of kKinds puts a failing callback in one place and then sets it off on a shown form.
// Two parameterised tests run over those rows: one throws an EInOutError and expects one dialog
// and one log line, the other calls Abort and expects neither. Both compare the application's net
// counter with the value SetUp took, then end in expectWorking, which disarms the hooks before it
// uses the window again.
const QString kFailure = QStringLiteral("磁碟片無法寫入");

// A window whose own hooks fail while Fail is set.
class TFailingForm : public TfmBase
{
public:
    TFailingForm()
    {
        Edit = new THEdit(panMain);
        Edit->setObjectName(QStringLiteral("HEdit1"));
        Edit->move(8, 8);
        Other = new THEdit(panMain);
        Other->setObjectName(QStringLiteral("HEdit2"));
        Other->move(8, 48);
    }
    THEdit *Edit;
    THEdit *Other;
    std::function<void()> Fail;   // throws what the row raises

    qintptr LauncherMessage(quint16 Msg, qintptr WParam, qintptr LParam) override
    {
        // Only WM_SETAP with 9 fails, the number the launcherSocket row gives the sender; other
        // messages, or an empty Fail, go on to the base class.
        if (Msg == WM_SETAP && WParam == 9 && Fail)
            Fail();
        return TfmBase::LauncherMessage(Msg, WParam, LParam);
    }

protected:
    // The base is not called, so a tick with Fail empty does nothing.
    void TimerBeDisConnTimer() override
    {
        if (Fail)
            Fail();
    }
    void NAVAfterActive(QObject *, TButtonID) override
    {
        if (Fail)
            Fail();
    }
};

// The thrower comes in as a parameter, so one row serves both the error test and the Abort test.
struct TKindRow {
    const char *name;
    // Arms the failure in one kind of place and makes the toolkit call it.
    std::function<void(TFailingForm &, const std::function<void()> &)> provoke;
};

void typeKey(QWidget *w) { QTest::keyClick(w, Qt::Key_A); }

// GoogleTest finds this by argument lookup and prints the row's name instead of its raw bytes.
void PrintTo(const TKindRow &r, std::ostream *os) { *os << r.name; }

const TKindRow kKinds[] = {
    {"keyHandler",
     [](TFailingForm &w, const std::function<void()> &fail) {
         // fail is captured by copy because the handler stays on the edit after provoke has
         // returned and its argument is gone.
         w.Edit->OnKeyPress = [fail](QObject *, QChar &) { fail(); };
         typeKey(w.Edit);
     }},
    {"focusHandler",
     [](TFailingForm &w, const std::function<void()> &fail) {
         // SetUp left the focus in Edit, so moving it to Other is what makes Edit validate.
         w.Edit->OnValid = [fail](QObject *, bool &) { fail(); };
         w.Other->setFocus(Qt::TabFocusReason);
     }},
    {"connectedSlot",
     [](TFailingForm &w, const std::function<void()> &fail) {
         w.Edit->OnChange = [fail](QObject *) { fail(); };
         w.Edit->setText(QStringLiteral("x"));
     }},
    {"navigatorClick",
     [](TFailingForm &w, const std::function<void()> &fail) {
         w.Fail = fail;
         w.NAV->SetVisibleButtons(TVisibleButtons(0x3FFF));
         QTest::mouseClick(w.NAV->Buttons(tbbHelp), Qt::LeftButton);
     }},
    {"timer",
     [](TFailingForm &w, const std::function<void()> &fail) {
         // The stop must come before fail, which throws and so ends the lambda; a repeating 1 ms
         // timer would otherwise fire again within the 50 ms wait and show more than one dialog.
         w.Fail = [&w, fail] {
             w.TimerBeDisConn->stop();   // one firing
             fail();
         };
         w.TimerBeDisConn->start(1);
         QTest::qWait(50);
         w.TimerBeDisConn->stop();
     }},
    {"queuedCall",
     [](TFailingForm &w, const std::function<void()> &fail) {
         // This only queues the call; processEvents below runs it before the test looks at the
         // results.
         PostGuarded(&w, fail);
         QCoreApplication::processEvents();
     }},
    {"launcherSocket",
     [](TFailingForm &w, const std::function<void()> &fail) {
         w.Fail = fail;
         QProcess send;
         send.start(QStringLiteral(KDX_BIN_DIR "/tools/kdx-launcher"),
                    {QStringLiteral("--send"), w.WindowClassName(), QStringLiteral("9")});
         // A failed ASSERT leaves only this lambda; the test body still goes on to its own checks.
         ASSERT_TRUE(send.waitForStarted(10000));
         // The command comes over the local socket and is handled here, in the event loop.
         while (send.state() != QProcess::NotRunning)
             QTest::qWait(10);
         // The sender has to end with 0 even though handling its command threw here.
         EXPECT_EQ(send.exitCode(), 0) << send.readAllStandardError().toStdString();
     }},
};

class HandlerFailure : public testing::TestWithParam<TKindRow>
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, but TearDown still runs, with form
        // possibly null.
        ASSERT_TRUE(logDir.isValid());
        SetLogFolder(logDir.path());
        // Six parameters: the logging error handler is installed; a class name of this run's own.
        SetLaunchArguments(QStringList{"RUN", "pw", "op", "4", "5",
                                       QStringLiteral("KDXGUARD%1").arg(QCoreApplication::applicationPid()),
                                       "guard"});
        form.reset(TfmBase::CreateForm<TFailingForm>());
        form->OpenMaximized = false;
        form->resize(600, 300);
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // The key and focus rows rely on Edit having the focus at the start.
        form->Edit->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(form->Edit->hasFocus());
        // The counter belongs to the application and outlives one test, so the tests compare with
        // this start value, not with zero.
        netBefore = TApplication::Instance()->NetCatches();
    }
    void TearDown() override
    {
        // The form goes first, while the launch arguments and log folder it ran under are still
        // set.
        form.reset();
        SetLaunchArguments(std::nullopt);
        SetErrorHandler(nullptr);
        SetLogFolder(QString());
    }
    // A log that cannot be opened gives an empty list, the same as a log without error lines.
    QStringList errorLines() const
    {
        QFile f(LogFileName());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const QString &line : Big5::decode(f.readAll()).split(QStringLiteral("\r\n")))
            if (line.contains(QStringLiteral("錯誤: 程式執行錯誤")))
                out << line;
        return out;
    }
    // The window still takes keys, moves the focus and shows its messages.
    void expectWorking()
    {
        // Disarmed before anything is touched: in the focusHandler row, for example, the move to
        // Other below would raise the error again.
        form->Edit->OnKeyPress = nullptr;
        form->Edit->OnValid = nullptr;
        form->Edit->OnChange = nullptr;
        form->Fail = nullptr;
        form->Edit->setFocus(Qt::TabFocusReason);
        // Emptied so that one key gives exactly "a", whatever the row left behind, such as the "x"
        // of connectedSlot.
        form->Edit->SetText(QString());
        typeKey(form->Edit);
        EXPECT_EQ(form->Edit->Text(), "a");
        form->Other->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(form->Other->hasFocus());
        form->ShowMsg(QStringLiteral("仍可使用"));
        EXPECT_EQ(form->panMsg->Caption(), QStringLiteral("仍可使用"));
    }

    TTestDialogs dialogs;
    QTemporaryDir logDir;
    std::unique_ptr<TFailingForm> form;
    int netBefore = 0;
};

TEST_P(HandlerFailure, ShowsOnceLogsAndTheWindowGoesOn)
{
    GetParam().provoke(*form, [] { throw EInOutError(kFailure); });
    // ASSERT, not EXPECT, because first() below must not be called on an empty list.
    ASSERT_EQ(dialogs.Messages.size(), 1) << dialogs.Texts().join("/").toStdString();
    EXPECT_EQ(dialogs.Messages.first().Type, TMsgDlgType::mtError);
    EXPECT_EQ(dialogs.LastText(), kFailure);
    const QStringList lines = errorLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(QStringLiteral("ExceptionClassName: \"EInOutError\", Message: \"") + kFailure))
        << lines.first().toStdString();
    EXPECT_EQ(TApplication::Instance()->NetCatches(), netBefore);
    expectWorking();
    // Still 1, so using the window again brought up no late or repeated dialog.
    EXPECT_EQ(dialogs.Messages.size(), 1);
}

TEST_P(HandlerFailure, SilentAbortShowsAndLogsNothing)
{
    GetParam().provoke(*form, [] { Abort(); });
    EXPECT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Texts().join("/").toStdString();
    EXPECT_TRUE(errorLines().isEmpty());
    EXPECT_EQ(TApplication::Instance()->NetCatches(), netBefore);
    expectWorking();
}

// The row name ends the test name, as in
// Kinds/HandlerFailure.SilentAbortShowsAndLogsNothing/timer, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, HandlerFailure, testing::ValuesIn(kKinds),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
