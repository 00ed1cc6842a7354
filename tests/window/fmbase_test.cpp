// The base program window: launch parameters, caption, read-only mode, style wiring, key preview, message
// boxes, the log hooks, the application title and the launcher's commands.
#include <window/fmbase.h>

#include <common/printers.h>
#include <common/testdialogs.h>
#include <controls/codebox.h>
#include <controls/edits.h>
#include <controls/labels.h>
#include <frame/big5.h>
#include <frame/launcher.h>
#include <frame/log.h>
#include <gui/application.h>
#include <gui/fonts.h>

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The launcher's eight parameters in order. Param counts from 1 and this list from 0, so the
// title, Param(7), is kEight[6]. The second entry is text that must not turn up in the log. Tests
// shorten the list with mid or change a copy, since the number of parameters decides what a window
// does.
const QStringList kEight = {"RUN", "secret", "測試員", "four", "five", "KDX5172", "委託試驗申請書", "W"};

// A styled control as the entry controls are: it owns a link and publishes it with its colour.
class TStyledBox : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(TStyleLink *StyleLink READ StyleLink)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
public:
    using QWidget::QWidget;
    TStyleLink *StyleLink() const { return FLink; }
    TColor Color() const { return FColor; }
    void SetColor(TColor c) { FColor = c; }

private:
    // Made by the member initialiser, so the link exists as soon as the box does and is there when
    // the window's creation steps look for it.
    TStyleLink *FLink = new TStyleLink(this);
    TColor FColor = clWindow;
};

// A window that counts its hooks.
class TProbeForm : public TfmBase
{
public:
    using TfmBase::TfmBase;
    // Both counters are raised by the overrides below, so a test can tell "once" from "not at all"
    // and from "twice".
    int FirstActivations = 0, ServerSetups = 0;
    Qt::CursorShape CursorDuringFirstActivate = Qt::ArrowCursor;
    bool ThrowInFirstActivate = false;
    // Initialised after the TfmBase constructor, which has to have made panMain, and still before
    // the creation steps: the read-only tests find this box already switched to ctDisplay.
    TStyledBox *Box = new TStyledBox(panMain);
    using TfmBase::OwnedComponents;

protected:
    // Counts before it may throw, so a failed first activation is counted too. The cursor is
    // copied here because the window removes it again once this hook is left.
    void FirstActivate() override
    {
        ++FirstActivations;
        if (QApplication::overrideCursor())
            CursorDuringFirstActivate = QApplication::overrideCursor()->shape();
        if (ThrowInFirstActivate)
            throw Exception(QStringLiteral("啟動失敗"));
    }
    // Replaces the base's server setup with a count, so these tests depend on no server list.
    void SetupAPServer() override { ++ServerSetups; }
};

class BaseWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(logDir.isValid());
        SetLogFolder(logDir.path());
        savedName = QCoreApplication::applicationName();
        // A known starting title, which shows whether a window has replaced it with its own.
        QCoreApplication::setApplicationName(QStringLiteral("platform"));
    }
    void TearDown() override
    {
        // The windows go first: destroying one can write an end line, which must still land in
        // this test's log folder.
        forms.clear();
        SetLaunchArguments(std::nullopt);
        SetLogFolder(QString());
        // A window with six or more parameters leaves an error handler installed. Without this,
        // later tests that expect none would fail.
        SetErrorHandler(nullptr);
        QCoreApplication::setApplicationName(savedName);
    }
    // Sets the arguments before the window is created, since creation reads them. The fixture
    // keeps ownership; the returned pointer is valid until forms is cleared, at the latest in
    // TearDown. The window is kept from opening maximised so that tests can set its size.
    TProbeForm *Make(const QStringList &args)
    {
        SetLaunchArguments(args);
        forms.emplace_back(TfmBase::CreateForm<TProbeForm>());
        forms.back()->OpenMaximized = false;
        return forms.back().get();
    }
    // Reads the log as Big5 and splits it at CR LF. A closed last line leaves an empty piece
    // behind it, which is dropped: "a\r\nb\r\n" gives two lines, not three. A log that cannot be
    // opened gives an empty list, so "nothing logged" and "no file yet" look alike.
    QStringList LogLines() const
    {
        QFile f(LogFileName());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = Big5::decode(f.readAll()).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.constLast().isEmpty())
            lines.removeLast();
        return lines;
    }
    // The caption carries the date of the running program file, which here is the test program
    // itself.
    static QString Date() { return ProgramDateText(QCoreApplication::applicationFilePath()); }

    // The application title: the name message boxes show.
    static QString Title() { return QGuiApplication::applicationDisplayName(); }
    // Qt appends an explicitly set display name to every window caption it hands the window system; the
    // title must live in the application's name, which the display name only follows.
    static bool CaptionsReachTheWindowSystemAsTheyAre()
    {
        // The name is kept and put back, so the check leaves the title as it found it. If a
        // display name had been set explicitly, it would not follow to "probe".
        const QString name = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("probe"));
        const bool follows = QGuiApplication::applicationDisplayName() == QStringLiteral("probe");
        QCoreApplication::setApplicationName(name);
        return follows;
    }

    // Declared first, so it is built before any window and destroyed after all of them; a message
    // shown during either still finds it.
    TTestDialogs dialogs;
    QTemporaryDir logDir;
    QString savedName;
    std::vector<std::unique_ptr<TProbeForm>> forms;
};

TEST_F(BaseWindow, LayoutOfTheFrame)
{
    TfmBase *w = Make({});
    EXPECT_EQ(w->NAV->objectName(), "NAV");
    EXPECT_EQ(w->panDBMode->Caption(), "瀏覽");
    EXPECT_EQ(w->TimerBeDisConn->interval(), 600000);
    EXPECT_TRUE(w->TimerBeDisConn->isActive());
    EXPECT_TRUE(w->NAV->AutoSize());
    EXPECT_TRUE(w->NAV->ShowHotKey());
    EXPECT_EQ(w->NAV->ButtonWidth(), 112);
    EXPECT_EQ(w->NAV->VisibleButtons(),
              TVisibleButtons({tbbAdd, tbbModify, tbbDelete, tbbOK, tbbEnterQuery, tbbExecQuery, tbbPrior, tbbNext,
                               tbbCancel, tbbClose}));
    EXPECT_EQ(w->NAV->Buttons(tbbFirst)->Caption(), "首筆Shift+F7");
    w->resize(581, 400);
    w->show();
    // The layout is applied while events are handled, so the positions below are valid only after
    // this call.
    QCoreApplication::processEvents();
    EXPECT_EQ(w->NAV->height(), 51);
    // The parts are stacked without gaps: the bar is 51 high, the title row starts at 51 and is 22
    // high, and the main panel begins at 51 + 22 = 73.
    EXPECT_EQ(w->panTitle->geometry(), QRect(0, 51, 581, 22));
    EXPECT_EQ(w->panProgID->width(), 129);
    EXPECT_EQ(w->panDBMode->width(), 76);
    EXPECT_EQ(w->panMain->y(), 73);
}

// With the program's fonts every caption of the bar, hot key included, shows whole on its button (derived
// windows may show any of the fourteen), and the title panels hold their texts.
TEST_F(BaseWindow, BarCaptionsShowWholeInTheProgramsFonts)
{
    InstallFontSubstitutions();
    TfmBase *w = Make({});
    // 0x3FFF has its fourteen lowest bits set, one for each button of the bar.
    w->NAV->SetVisibleButtons(TVisibleButtons(0x3FFF));
    w->resize(1024, 400);
    w->show();
    QCoreApplication::processEvents();
    for (int i = 0; i < NavButtonCount; ++i) {
        const TSpeedButton *b = w->NAV->Buttons(TButtonID(i));
        // The 4 added pixels are a margin, so a caption that only just touches the button's edges
        // fails too.
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->Caption()) + 4, b->width()) << b->Caption().toStdString();
        EXPECT_LE(b->fontMetrics().height(), b->height()) << i;
    }
    EXPECT_LE(w->panDBMode->fontMetrics().horizontalAdvance(w->panDBMode->Caption()) + 4,
              w->panDBMode->contentsRect().width());
    EXPECT_LE(w->panMsg->fontMetrics().height(), w->panTitle->height());
}

TEST_F(BaseWindow, CaptionWithoutParameters)
{
    TfmBase *w = Make({});
    // Without parameters the program id and the title are empty, and the space that separates them
    // stays as the caption's first character.
    EXPECT_EQ(w->windowTitle(), QStringLiteral(" ") + "      作業人員：" + " 程式日期版本：" + Date());
    EXPECT_FALSE(Date().isEmpty());
    w->show();
    EXPECT_EQ(w->WindowClassName(), "TfmBase");   // the platform's own: the class name
    EXPECT_TRUE(LogLines().isEmpty());
    EXPECT_EQ(Title(), "platform");
    EXPECT_FALSE(HasErrorHandler());
}

TEST_F(BaseWindow, CaptionWithEightParameters)
{
    TfmBase *w = Make(kEight);
    EXPECT_EQ(w->windowTitle(), "KDX5172 委託試驗申請書      作業人員：測試員 程式日期版本：" + Date());
    // Param counts from 1, the list from 0.
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(w->Param(i), kEight.at(i - 1));
    EXPECT_EQ(Title(), "委託試驗申請書");
    EXPECT_TRUE(CaptionsReachTheWindowSystemAsTheyAre());
}

// The year is the Gregorian year less 1911, padded to three digits: 2003 gives 092 and 2011 gives
// 100. The two dates cover a year that needs the padding and the first one that does not.
TEST(ProgramDate, RepublicOfChinaYearFromTheFileTime)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prog");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    // The byte must reach the file before its time is set; written later from the buffer, it would
    // set the modification time to now.
    f.flush();
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2003, 5, 7), QTime(12, 0)), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_EQ(ProgramDateText(path), "092/05/07");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Half past midnight, local time, on New Year's Day. East of Greenwich the UTC date can still
    // be in the year before, so a reading in UTC would give 099/12/31 there.
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2011, 1, 1), QTime(0, 30)), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_EQ(ProgramDateText(path), "100/01/01");
    EXPECT_EQ(ProgramDateText(dir.filePath("missing")), "");
}

// One case of the read-only rule: the name shown in the test's title, the text for parameter 8 and
// the expected mode.
struct ReadOnlyRow {
    const char *Name;
    const char *Param8;
    bool ReadOnly;
};

// Joins the window fixture with the parameter, so each row starts with a fresh log folder, title
// and window.
class ReadOnlyRule : public BaseWindow, public testing::WithParamInterface<ReadOnlyRow>
{
};

TEST_P(ReadOnlyRule, OnlyTheLastCharacterOfParameterEightCounts)
{
    QStringList args = kEight;
    args[7] = QString::fromUtf8(GetParam().Param8);
    TProbeForm *w = Make(args);
    EXPECT_EQ(w->ReadOnly(), GetParam().ReadOnly);
    // 13248 is 0x33C0, with bits 6 to 9, 12 and 13 set: six buttons, the number
    // ReadOnlyShowsTheQueryButtons finds. Comparing both sides as booleans also requires that a
    // writable window has some other set.
    EXPECT_EQ(w->NAV->VisibleButtons().Mask() == 13248, GetParam().ReadOnly);
    EXPECT_EQ(w->Box->StyleLink()->ControlType(), GetParam().ReadOnly ? ctDisplay : ctNone);
}

// "WR" and "R" end in a capital R and are read-only. "RW" has it in the wrong place, "wr" has the
// wrong case, and the empty text has no last character at all.
INSTANTIATE_TEST_SUITE_P(Param8, ReadOnlyRule,
                         testing::Values(ReadOnlyRow{"endsR", "WR", true}, ReadOnlyRow{"onlyR", "R", true},
                                         ReadOnlyRow{"rFurtherForward", "RW", false},
                                         ReadOnlyRow{"lowerCase", "wr", false}, ReadOnlyRow{"empty", "", false}),
                         [](const auto &info) { return std::string(info.param.Name); });

// With seven parameters there is no eighth to look at, and a missing one must count as writable.
TEST_F(BaseWindow, ReadOnlyNeedsAnEighthParameter)
{
    TProbeForm *w = Make(kEight.mid(0, 7));
    EXPECT_FALSE(w->ReadOnly());
}

TEST_F(BaseWindow, ReadOnlyShowsTheQueryButtons)
{
    TProbeForm *w = Make(QStringList(kEight.mid(0, 7)) << "R");
    const std::vector<TButtonID> expected{tbbEnterQuery, tbbExecQuery, tbbPrior, tbbNext, tbbCancel, tbbClose};
    std::vector<TButtonID> shown;
    // A button counts as shown when the bar is its parent. That can be tested without showing the
    // window, where isVisible would be false for every button.
    for (int i = 0; i < NavButtonCount; ++i)
        if (w->NAV->Buttons(TButtonID(i))->parentWidget() == w->NAV)
            shown.push_back(TButtonID(i));
    EXPECT_EQ(shown, expected);
}

// A window whose own controls are made before its creation steps run, as a derived window's are.
class TStyledForm : public TfmBase
{
public:
    // Sets up four cases for the wiring: a control directly on the panel, one with a style set
    // already, one below a plain widget and one inside another styled control.
    explicit TStyledForm(TStyleSet *other)
    {
        Own = new TStyledBox(panMain);
        Bound = new TStyledBox(panMain);
        Bound->StyleLink()->SetStyleSet(other);
        Nested = new TStyledBox(new QWidget(panMain));
        Inner = new TStyledBox(Own);   // a part of a styled control, not a control of the window
        Own->StyleLink()->SetControlType(ctMustKeyin);
    }
    TStyledBox *Own, *Bound, *Nested, *Inner;
};

TEST_F(BaseWindow, EveryOwnedStyleLinkWithoutASetIsWired)
{
    SetLaunchArguments(QStringList{});
    // Declared before the window, so it outlives the link of Bound that refers to it.
    TStyleSet other;
    std::unique_ptr<TStyledForm> w(TfmBase::CreateForm<TStyledForm>(&other));
    EXPECT_EQ(w->Own->StyleLink()->StyleSet(), w->StyleSet());
    // The plain widget in between does not hide the control: it is found at any depth until a
    // styled control is reached, which is why Inner below stays without a set.
    EXPECT_EQ(w->Nested->StyleLink()->StyleSet(), w->StyleSet());
    EXPECT_EQ(w->Bound->StyleLink()->StyleSet(), &other);   // already bound: left as it is
    EXPECT_EQ(w->Inner->StyleLink()->StyleSet(), nullptr);
    // Own was given ctMustKeyin before it had a style set. Its colour shows that wiring the link
    // also paints the control for the type it already has.
    EXPECT_EQ(w->Own->Color(), clAqua);   // painted with the framework palette
    EXPECT_EQ(w->StyleSet()->Display()->Color(), clInfoBk);
    EXPECT_EQ(w->StyleSet()->Ignore()->Font().family(), "細明體");
    TStyleSet *set = w->StyleSet();
    w.reset();
    Q_UNUSED(set);   // freed with the window; the links of its controls went with them
}

// A window with the framework's real entry controls, built before its creation steps run.
class TEntryForm : public TfmBase
{
public:
    // The types are set in the constructor, before the creation steps, so the steps must respect
    // them: the label keeps ctIgnore even in a read-only window.
    TEntryForm()
    {
        Edit = new THEdit(panMain);
        Edit->StyleLink()->SetControlType(ctMustKeyin);
        Label = new THLabel(QStringLiteral("統一編號"), panMain);
        Label->StyleLink()->SetControlType(ctIgnore);
        Code = new THCodeBox(panMain);
        Box = new TStyledBox(panMain);
    }
    THEdit *Edit;
    THLabel *Label;
    THCodeBox *Code;
    TStyledBox *Box;
};

TEST_F(BaseWindow, EntryControlsAreWiredAndPaintedWithThePalette)
{
    SetLaunchArguments(kEight);
    std::unique_ptr<TEntryForm> w(TfmBase::CreateForm<TEntryForm>());
    // The link is fetched through the published property, so one loop serves four classes that
    // share no styled base.
    for (QObject *c : std::initializer_list<QObject *>{w->Edit, w->Label, w->Code, w->Box})
        EXPECT_EQ(qobject_cast<TStyleLink *>(c->property("StyleLink").value<TStyleLink *>())->StyleSet(),
                  w->StyleSet())
            << c->metaObject()->className();
    EXPECT_EQ(w->Edit->Color(), clAqua);
    EXPECT_EQ(w->Label->Color(), clBtnFace);
    EXPECT_EQ(w->Edit->font().pointSize(), 14);
    EXPECT_EQ(w->Edit->font().family(), "細明體");
}

TEST_F(BaseWindow, ReadOnlyLeavesLabelsTheirTypes)
{
    // The first seven parameters stay and the eighth becomes "R", which makes the window read-only
    // from its creation on.
    SetLaunchArguments(QStringList(kEight.mid(0, 7)) << "R");
    std::unique_ptr<TEntryForm> w(TfmBase::CreateForm<TEntryForm>());
    EXPECT_EQ(w->Edit->StyleLink()->ControlType(), ctDisplay);
    EXPECT_EQ(w->Edit->Color(), clInfoBk);
    EXPECT_EQ(w->Code->StyleLink()->ControlType(), ctDisplay);
    EXPECT_EQ(w->Box->StyleLink()->ControlType(), ctDisplay);   // any styled control but a label
    EXPECT_EQ(w->Label->StyleLink()->ControlType(), ctIgnore);
}

// ---- the log hooks

TEST_F(BaseWindow, FiveParametersTrimTheLogButWriteNoLines)
{
    {
        // The inner block closes the file before the window is made, so that all lines are on disk
        // when the log is trimmed.
        QFile f(LogFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 1; i <= 3001; ++i)
            f.write(QByteArray::number(i) + "\r\n");
    }
    TProbeForm *w = Make(kEight.mid(0, 5));
    w->show();
    const QStringList lines = LogLines();
    // 3001 lines go in and 3000 are kept. The oldest, "1", is the one dropped, so the log now
    // starts with "2".
    ASSERT_EQ(lines.size(), 3000);
    EXPECT_EQ(lines.constFirst(), "2");
    EXPECT_EQ(w->WindowClassName(), "TfmBase");
    EXPECT_FALSE(HasErrorHandler());
    forms.clear();
    EXPECT_EQ(LogLines().size(), 3000);   // no end line either
}

// The sixth parameter makes the difference: with it the window logs its start and end, installs
// the error handler and takes the parameter as its class name and link name.
TEST_F(BaseWindow, SixParametersLogStartAndEndAndNameTheWindowClass)
{
    const QStringList six = kEight.mid(0, 6);
    TProbeForm *w = Make(six);
    EXPECT_TRUE(LogLines().isEmpty());   // nothing before the native window exists
    w->show();
    QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 1);
    // Only the end of the line is compared, since what stands before the entry differs from run to
    // run.
    EXPECT_TRUE(lines[0].endsWith(" - " + StartEntry(six))) << lines[0].toStdString();
    // The second parameter must not reach the log; the line shows *** instead.
    EXPECT_FALSE(lines[0].contains("secret"));
    EXPECT_TRUE(lines[0].contains(" *** "));
    EXPECT_EQ(w->WindowClassName(), "KDX5172");
    EXPECT_TRUE(HasErrorHandler());
    EXPECT_TRUE(LinkEndpointExists("KDX5172"));

    // A re-made native window runs the step again: another start line.
    w->setWindowFlags(w->windowFlags() | Qt::WindowStaysOnTopHint);
    w->show();
    lines = LogLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(StartEntry(six)));

    // Destroying the window writes the end line, so it has to happen before the log is read again.
    forms.clear();
    lines = LogLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].endsWith(" - " + EndEntry()));
}

TEST_F(BaseWindow, ClassNameIsCutTo63Bytes)
{
    QStringList args = kEight;
    args[5] = QString(70, QLatin1Char('A'));
    TProbeForm *w = Make(args);
    w->show();
    // 70 one-byte letters are cut to the first 63.
    EXPECT_EQ(w->WindowClassName(), QString(63, QLatin1Char('A')));
    forms.clear();
    args[5] = QString(40, QChar(0x6E2C));   // 測: two bytes each; half a character never stays
    w = Make(args);
    w->show();
    // 31 characters take 62 bytes, and a 32nd would need 64. The one byte left over stays unused.
    EXPECT_EQ(w->WindowClassName(), QString(31, QChar(0x6E2C)));
}

// ---- main window and title

TEST_F(BaseWindow, ASecondWindowLeavesTheTitleAndTheServerList)
{
    // The first window made is the main form. Only it sets the application title and asks for the
    // server list; a second window has its own caption and nothing more.
    TProbeForm *first = Make(kEight);
    QStringList other = kEight;
    other[6] = "另一個視窗";
    TProbeForm *second = Make(other);
    EXPECT_EQ(TfmBase::MainForm(), first);
    EXPECT_EQ(Title(), "委託試驗申請書");
    EXPECT_EQ(first->ServerSetups, 1);
    EXPECT_EQ(second->ServerSetups, 0);
    // "KDX5172 " is 8 characters and the title 5, so the first 13 hold both.
    EXPECT_EQ(second->windowTitle().left(13), "KDX5172 另一個視窗");
}

// Being the main window and naming the application are separate: an empty seventh parameter skips
// the title but not the server setup.
TEST_F(BaseWindow, AnEmptyTitleParameterLeavesTheApplicationTitle)
{
    QStringList args = kEight;
    args[6] = "";
    TProbeForm *w = Make(args);
    EXPECT_EQ(Title(), "platform");
    EXPECT_EQ(w->ServerSetups, 1);   // still the main window
}

// ---- activation, keys, messages

TEST_F(BaseWindow, FirstActivateRunsOnceUnderTheBusyCursor)
{
    TProbeForm *w = Make({});
    // The event is sent directly, so the test does not depend on a window system granting
    // activation. The second one must not run the hook again.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(w, &activate);
    QCoreApplication::sendEvent(w, &activate);
    EXPECT_EQ(w->FirstActivations, 1);
    EXPECT_EQ(w->CursorDuringFirstActivate, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(BaseWindow, AFailingFirstActivateStillRestoresTheCursor)
{
    TProbeForm *w = Make({});
    // Creating the window does not activate it, so the flag is set in time for the first
    // activation.
    w->ThrowInFirstActivate = true;
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(w, &activate);   // the error goes to the application's display
    EXPECT_EQ(dialogs.Texts(), QStringList({"啟動失敗"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // A failed first activation is not tried again, so the count stays at 1.
    QCoreApplication::sendEvent(w, &activate);
    EXPECT_EQ(w->FirstActivations, 1);
}

// An edit that counts the keys it is given.
class TCountingEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    QList<int> Keys;

protected:
    // Records the key before handling it. A key the navigator takes does not get this far, so the
    // list shows what was left for the edit.
    void keyPressEvent(QKeyEvent *e) override
    {
        Keys << e->key();
        QLineEdit::keyPressEvent(e);
    }
};

TEST_F(BaseWindow, TheNavigatorSeesEveryKeyFirst)
{
    TProbeForm *w = Make({});
    auto *edit = new TCountingEdit(w->panMain);
    w->showNormal();
    QApplication::setActiveWindow(w);
    edit->setFocus();
    int done = 0;
    // Starts with a button this test does not use, so the later check for tbbClose cannot pass
    // unless OnDone ran.
    TButtonID last = tbbHelp;
    w->NAV->OnDone = [&](QObject *, TButtonID id) { ++done; last = id; };

    QTest::keyClick(edit, Qt::Key_F7);   // Prior is disabled without a dataset: the key goes on
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(edit->Keys, QList<int>({Qt::Key_F7, Qt::Key_A}));
    EXPECT_EQ(done, 0);

    QTest::keyClick(edit, Qt::Key_F12);   // Close runs and takes the key
    EXPECT_EQ(done, 1);
    EXPECT_EQ(last, tbbClose);
    EXPECT_EQ(edit->Keys.size(), 2);
    EXPECT_FALSE(w->isVisible());
}

// A combo box's open list has the focus in a popup window of its own; its keys are still the window's.
TEST_F(BaseWindow, HotKeysReachTheNavigatorFromAnOpenList)
{
    TProbeForm *w = Make({});
    auto *combo = new QComboBox(w->panMain);
    combo->addItems({"A", "B"});
    w->showNormal();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    combo->setFocus();
    // Alt+Down opens the list of a combo box.
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo->view()->isVisible());
    QWidget *list = QApplication::focusWidget();
    // What the test rests on: the focus is now in another top-level window, so a key sent there
    // does not pass through the main window by itself.
    ASSERT_TRUE(list && list->window() != w);
    int done = 0;
    // Adds 1 for Close only; any other button leaves the count alone.
    w->NAV->OnDone = [&](QObject *, TButtonID id) { done += id == tbbClose; };
    QTest::keyClick(list, Qt::Key_F12);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(combo->view()->isVisible());
}

TEST_F(BaseWindow, MessagePanelAndBoxes)
{
    TProbeForm *w = Make({});
    w->ShowMsg("資料儲存中");
    EXPECT_EQ(w->panMsg->Caption(), "資料儲存中");
    w->ShowMsg("");
    EXPECT_EQ(w->panMsg->Caption(), "");

    dialogs.Answer = mrNo;
    w->ShowError("錯誤", mbOK);
    EXPECT_EQ(w->AskConfirm("確定?", mbYesNo), mrNo);
    EXPECT_EQ(w->ShowInfo("完成", mbOK), mrNo);
    ASSERT_EQ(dialogs.Messages.size(), 3);
    EXPECT_EQ(dialogs.Messages[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(dialogs.Messages[1].Type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(dialogs.Messages[1].Buttons, mbYesNo);
    EXPECT_EQ(dialogs.Messages[2].Type, TMsgDlgType::mtInformation);
    EXPECT_EQ(dialogs.Texts(), QStringList({"錯誤", "確定?", "完成"}));

    // A flow that asks several questions gets its answers in order, then the standing one.
    dialogs.Answers = {mrYes, mrCancel};
    EXPECT_EQ(w->AskConfirm("一?", mbYesNoCancel), mrYes);
    EXPECT_EQ(w->AskConfirm("二?", mbYesNoCancel), mrCancel);
    // The two listed answers are used up, so the third question gets the standing mrNo set above.
    EXPECT_EQ(w->AskConfirm("三?", mbYesNoCancel), mrNo);
    EXPECT_TRUE(dialogs.Answers.isEmpty());
}

// ---- a main window that cannot be made

// The launcher's block cannot be opened (a folder stands where it belongs): the program is not ended; the error is
// logged and shown as any other, and there is no window.
TEST_F(BaseWindow, FailedMainWindowIsLoggedAndShownNotFatal)
{
    QTemporaryDir runtime;
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // A folder at the block's path makes opening the file there fail, even for a user with full
    // rights.
    ASSERT_TRUE(QDir().mkpath(SharedMemoryPath(kLauncherBlockName)));
    SetLaunchArguments(kEight);
    const std::unique_ptr<TProbeForm> w = TfmBase::CreateMainForm<TProbeForm>();
    // Restored straight after the attempt, before an ASSERT can leave the test with the variable
    // still changed.
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    EXPECT_FALSE(w);
    ASSERT_EQ(dialogs.Messages.size(), 1);
    EXPECT_EQ(dialogs.Messages[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(dialogs.LastText(), "Shared Memory Create File Mapping Error.");
    // The error, then the end line of the window that was given up.
    const QStringList lines = LogLines();
    // CreateMainForm logs the failure before it gives the window up, so the error comes first and
    // the end line second.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(" - 錯誤: 程式執行錯誤 (")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" - " + EndEntry()));
    EXPECT_TRUE(lines[0].contains("ExceptionClassName: \"ESharedMemoryError\", "
                                  "Message: \"Shared Memory Create File Mapping Error.\")"))
        << lines[0].toStdString();
}

// ---- the launcher's commands

TEST_F(BaseWindow, SetAPMinimisesRestoresAndIgnoresOtherCommands)
{
    TProbeForm *w = Make({});
    w->showNormal();
    w->LauncherMessage(WM_SETAP, sapMinimize, 0);
    EXPECT_TRUE(w->windowState() & Qt::WindowMinimized);
    // 5 is not one of the known commands, and the window must stay minimised.
    w->LauncherMessage(WM_SETAP, 5, 0);
    EXPECT_TRUE(w->windowState() & Qt::WindowMinimized);
    w->LauncherMessage(WM_SETAP, sapRestore, 0);
    EXPECT_FALSE(w->windowState() & Qt::WindowMinimized);
    w->LauncherMessage(WM_SETAP, sapRealign, 0);
    EXPECT_TRUE(w->isVisible());
    w->LauncherMessage(WM_SETMENU, sapTerminate, 0);   // not the window's message: nothing happens
    EXPECT_TRUE(w->isVisible());
}

// Runs as the program in another process: started with the launcher's eight parameters, it shows its
// window and runs until the launcher ends it.
TEST(BaseWindowProgram, RunsUntilTheLauncherEndsIt)
{
    // In a normal run this test would wait in exec with nobody to end it, so it skips itself
    // unless the parent test has set the variable.
    if (qEnvironmentVariableIsEmpty("KDX_WINDOW_CHILD"))
        GTEST_SKIP() << "runs only as the child of SetAPZeroFromTheLauncherEndsTheProgram";
    // The variable holds the parent's log folder, so the parent can read what this process logs.
    SetLogFolder(qEnvironmentVariable("KDX_WINDOW_CHILD"));
    // No launch arguments are set here: the window takes those of the process's own command line,
    // where the parent put them.
    std::unique_ptr<TfmBase> w(TfmBase::CreateForm<TfmBase>());
    w->show();
    const int rc = QCoreApplication::exec();
    // Destroys the window now, so that the end line is written before the process leaves.
    w.reset();
    EXPECT_EQ(rc, 0);
}

TEST_F(BaseWindow, SetAPZeroFromTheLauncherEndsTheProgram)
{
    // The process number keeps the name apart from that of another test run at the same time,
    // since the launcher finds the program by this name.
    const QString className = QStringLiteral("KDXWIN%1").arg(QCoreApplication::applicationPid());
    QStringList params = kEight;
    params[5] = className;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KDX_WINDOW_CHILD", logDir.path());
    // The child needs no display of its own.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationFilePath(),
                  QStringList{"--gtest_filter=BaseWindowProgram.RunsUntilTheLauncherEndsIt"} + params);
    ASSERT_TRUE(program.waitForStarted());
    // Waits up to 500 times 20 ms, ten seconds, for the child to register its name. Sending
    // earlier would find no receiver.
    for (int i = 0; i < 500 && !LinkEndpointExists(className); ++i)
        QTest::qWait(20);
    ASSERT_TRUE(LinkEndpointExists(className)) << program.readAllStandardError().toStdString();

    QProcess launcher;
    // Sends the command 0, which asks the program to end.
    launcher.start(QStringLiteral(KDX_BIN_DIR "/tools/kdx-launcher"), {"--send", className, "0"});
    ASSERT_TRUE(launcher.waitForFinished(20000));
    EXPECT_EQ(launcher.exitCode(), 0) << launcher.readAllStandardError().toStdString();
    ASSERT_TRUE(program.waitForFinished(20000));
    // The program must leave by itself with code 0, not crash or be killed; the code also carries
    // the result of the child's own checks.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardOutput().toStdString();

    const QStringList lines = LogLines();
    // Both lines come from the child, through the shared log folder: its start with the parameters
    // and its orderly end.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(" - 動作: 程式執行 (ParamStr: "));
    EXPECT_TRUE(lines[0].endsWith(className + " 委託試驗申請書 W )")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" - " + EndEntry()));
}

} // namespace

#include "fmbase_test.moc"
