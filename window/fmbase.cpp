#include "fmbase.h"

#include <controls/ctrlgrid.h>
#include <controls/dateedit.h>
#include <controls/labels.h>
#include <frame/big5.h>
#include <frame/exceptions.h>
#include <frame/launcher.h>
#include <frame/log.h>
#include <gui/application.h>
#include <gui/helpers.h>
#include <remote/connection.h>
#include <remote/hrcore.h>
#include <remote/hrquery.h>
#include <remote/settings.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>
#include <QVBoxLayout>

namespace {
QPointer<TfmBase> g_mainForm;

QFont PixelFont(const QString &family, int pixels)
{
    QFont f(family);
    f.setPixelSize(pixels);
    return f;
}

void CollectComponents(const QObject *parent, QObjectList &out);

// The component and what it holds of the window's components.
void CollectComponent(QObject *component, QObjectList &out)
{
    out << component;
    // A control grid's panel holds controls of the window.
    if (!HasPublishedProp(component, "StyleLink") || qobject_cast<const THDBCtrlGrid *>(component))
        CollectComponents(component, out);
}

void CollectComponents(const QObject *parent, QObjectList &out)
{
    for (QObject *child : parent->children())
        CollectComponent(child, out);
}

TStyleLink *StyleLinkOf(const QObject *component)
{
    return qobject_cast<TStyleLink *>(GetPropObject(component, "StyleLink"));
}

// The combo box whose open list 'w' is in, or nullptr: the list is a popup window of its own, but its keys are
// the window's as the combo box's are.
QComboBox *comboOfList(const QWidget *w)
{
    const QWidget *popup = w->window();
    if (popup->windowType() != Qt::Popup)
        return nullptr;
    return qobject_cast<QComboBox *>(popup->parentWidget());
}

// Labels and control grids keep their own look in read-only mode and during query entry.
bool KeepsItsLook(const QObject *component)
{
    return qobject_cast<const THLabel *>(component) || qobject_cast<const THDBCtrlGrid *>(component);
}
} // namespace

QString ProgramDateText(const QString &programFile)
{
    QFile file(programFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QDate d = file.fileTime(QFileDevice::FileModificationTime).toLocalTime().date();
    return QString::asprintf("%.3d/%.2d/%.2d", d.year() - 1911, d.month(), d.day());
}

TfmBase::TfmBase(QWidget *parent) : QWidget(parent, Qt::Window), FParams(TLaunchParams::FromCommandLine())
{
    RegisterLauncherMessages();
    InstallRemoteHooks();
    BuildLayout();
    qApp->installEventFilter(this);   // key preview: the window sees its keys before the focused control
}

TfmBase::~TfmBase()
{
    FormDestroy();
    if (FParams.FromLauncher())
        WriteLog(EndEntry());
}

TfmBase *TfmBase::MainForm() { return g_mainForm; }

void TfmBase::InstallRemoteHooks()
{
    // Once per program: the remote layer tells the launcher through its link and shows refused records in
    // message boxes of the dialog service.
    static const bool installed = [] {
        THMIDASConnection::DefaultTellLauncher() = [](THMIDASConnection *, const QString &ComputerName) {
            NotifyLauncherServer(ComputerName);
        };
        SetReconcileMessageHandler([](const QString &Text) {
            Dialogs().Message(QApplication::activeWindow(), TMsgDlgType::mtError, Text, mbOK);
        });
        return true;
    }();
    Q_UNUSED(installed);
}

void TfmBase::SetupAPServer()
{
    FObjectBroker = SetupServerBroker(FParams, ReadRemoteSettings(), this);
    if (!FObjectBroker)
        return;
    // Every connection of every window goes through the broker from now on; what is open on the old
    // settings is closed first.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        // Closing a dataset frees the fields it made: the list is checked as it goes.
        QList<QPointer<QObject>> components;
        for (QObject *component : window->findChildren<QObject *>())
            components.append(component);
        for (const QPointer<QObject> &component : std::as_const(components)) {
            if (!component)
                continue;
            if (auto *core = qobject_cast<THrCore *>(component)) {
                if (core->Active())
                    core->SetActive(false);
            } else if (auto *query = qobject_cast<THrQuery *>(component)) {
                if (query->Active())
                    query->Close();
            } else if (auto *connection = qobject_cast<THMIDASConnection *>(component)) {
                connection->BindToBroker(FObjectBroker);
            }
        }
    }
}

void TfmBase::MainFormFailed(const std::exception &E)
{
    // The window never reached its window-parameters step, which installs the logging handler.
    if (TLaunchParams::FromCommandLine().FromLauncher())
        InstallAppException();
    HandleError(nullptr, E);
}

void TfmBase::BuildLayout()
{
    setObjectName(QStringLiteral("fmBase"));
    setFont(PixelFont(QStringLiteral("System"), 16));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window keeps the size it is given: a bar that grows a row takes it from the client panel, whose
    // content is cut at its bottom, rather than growing the window.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    panTitle = new TPanel(this);
    panProgID = new TPanel(panTitle);
    ZelkSplitter1 = new TSplitter(panTitle);
    panMsg = new TPanel(panTitle);
    panMain = new TPanel(this);
    panDBMode = new TPanel(panTitle);
    NAV = new THCoreNavigator(this);
    TimerBeDisConn = new QTimer(this);
    const std::pair<QObject *, const char *> names[] = {
        {panTitle, "panTitle"}, {panProgID, "panProgID"}, {ZelkSplitter1, "ZelkSplitter1"}, {panMsg, "panMsg"},
        {panMain, "panMain"},   {panDBMode, "panDBMode"}, {NAV, "NAV"}, {TimerBeDisConn, "TimerBeDisConn"},
    };
    for (const auto &[object, name] : names)
        object->setObjectName(QString::fromLatin1(name));

    NAV->setFont(PixelFont(QStringLiteral("新細明體"), 16));
    NAV->SetAutoSize(true);
    NAV->SetShowHotKey(true);
    NAV->SetButtonWidth(112);
    NAV->SetButtonHeight(25);
    const std::pair<TButtonID, TShortCut> hotKeys[] = {
        {tbbHelp, 112},  {tbbCancel, 113}, {tbbCopyRecord, 114}, {tbbOK, 115},  {tbbEnterQuery, 116},
        {tbbExecQuery, 117}, {tbbPrior, 118}, {tbbFirst, 8310}, {tbbNext, 119}, {tbbLast, 8311},
        {tbbAdd, 120},   {tbbModify, 121}, {tbbDelete, 122},   {tbbClose, 123},
    };
    for (const auto &[id, key] : hotKeys)
        NAV->HotKey()->SetValue(id, key);
    NAV->SetVisibleButtons({tbbAdd, tbbModify, tbbDelete, tbbOK, tbbEnterQuery, tbbExecQuery, tbbPrior, tbbNext,
                            tbbCancel, tbbClose});
    NAV->BeforeActive = [this](QObject *s, TButtonID id, bool &can) { NAVBeforeActive(s, id, can); };
    NAV->AfterActive = [this](QObject *s, TButtonID id) { NAVAfterActive(s, id); };
    NAV->OnDone = [this](QObject *s, TButtonID id) { NAVDone(s, id); };
    NAV->OnDBModeChange = [this](QObject *s, TDBMode m) { NavDBModeChange(s, m); };

    panTitle->setFixedHeight(22);
    panTitle->SetBevels(bvNone, bvNone);
    auto *title = new QHBoxLayout(panTitle);
    title->setContentsMargins(0, 0, 0, 0);
    title->setSpacing(0);

    const QFont titleFont = PixelFont(QStringLiteral("新細明體"), 19);
    panProgID->setFixedWidth(129);
    panProgID->SetBevels(bvLowered, bvNone);
    panProgID->setFont(titleFont);
    panProgID->SetFontColor(ToQColor(clBlue));
    ZelkSplitter1->SetTarget(panProgID);
    panMsg->SetBevels(bvLowered, bvNone);
    panMsg->SetAlignment(Qt::AlignLeft);
    panMsg->setFont(titleFont);
    panMsg->SetFontColor(ToQColor(clMaroon));
    panDBMode->setFixedWidth(76);
    panDBMode->SetBevels(bvRaised, bvLowered);
    panDBMode->SetCaption(QStringLiteral("瀏覽"));
    panDBMode->setFont(titleFont);
    panDBMode->SetFontColor(ToQColor(clMaroon));
    title->addWidget(panProgID);
    title->addWidget(ZelkSplitter1);
    title->addWidget(panMsg, 1);
    title->addWidget(panDBMode);

    panMain->SetBevels(bvRaised, bvLowered);
    panMain->SetBorderWidth(1);
    panMain->SetSingleBorder(true);
    panMain->setFont(PixelFont(QStringLiteral("細明體"), 19));

    layout->addWidget(NAV);
    layout->addWidget(panTitle);
    layout->addWidget(panMain, 1);

    TimerBeDisConn->setInterval(IdleInterval);
    connect(TimerBeDisConn, &QTimer::timeout, this, [this] { Guarded(this, [this] { TimerBeDisConnTimer(); }); });
    TimerBeDisConn->start();
}

void TfmBase::AfterConstruction()
{
    if (FCreated)
        return;
    FCreated = true;
    NAV->Loaded();
    FormCreate();
}

void TfmBase::FormCreate()
{
    FSharedMem = std::make_unique<TSharedMemory>(kLauncherBlockName, kLauncherBlockSize);

    FStyleSet = std::make_unique<TStyleSet>();
    SetFrameworkPalette(FStyleSet.get());

    FFirstActivate = true;

    // One walk over the window's components serves the style wiring and the input methods below: neither
    // makes nor frees a component.
    const QObjectList components = OwnedComponents();
    WireStyleLinks(components);

    setWindowTitle(FParams.ProgramID() + QStringLiteral(" ") + FParams.Title() + QStringLiteral("      作業人員：")
                   + FParams.Operator() + QStringLiteral(" 程式日期版本：")
                   + ProgramDateText(QCoreApplication::applicationFilePath()));

    if (FParams.ReadOnly())
        EnterReadOnlyMode();

    ClearImeNames(components);

    if (!g_mainForm) {
        g_mainForm = this;
        // The application's name is its title (message boxes show it): a display name would be appended to
        // every window caption by the window system.
        if (!FParams.Title().isEmpty())
            QCoreApplication::setApplicationName(FParams.Title());
        SetupAPServer();
    }
}

void TfmBase::FormDestroy()
{
    FStyleSet.reset();
    FSharedMem.reset();
}

QObjectList TfmBase::OwnedComponents() const
{
    QObjectList out;
    CollectComponents(this, out);
    return out;
}

void TfmBase::AdoptComponents(QObject *root)
{
    QObjectList components;
    CollectComponent(root, components);
    WireStyleLinks(components);
    if (FReadOnly)
        ShowAsDisplay(components);
    ClearImeNames(components);
}

void TfmBase::WireStyleLinks(const QObjectList &components)
{
    for (QObject *component : components)
        if (TStyleLink *link = StyleLinkOf(component); link && !link->StyleSet())
            link->SetStyleSet(FStyleSet.get());
}

// Only the edits that take Chinese name an input method.
void TfmBase::ClearImeNames(const QObjectList &components)
{
    for (QObject *component : components) {
        if (auto *edit = qobject_cast<THDBEdit *>(component); edit && edit->ImeMode() != imChinese)
            edit->SetImeName(QString());
        else if (auto *date = qobject_cast<THCoreDBDateEdit *>(component); date && date->ImeMode() != imChinese)
            date->SetImeName(QString());
    }
}

void TfmBase::ShowAsDisplay(const QObjectList &components)
{
    for (QObject *component : components)
        if (TStyleLink *link = StyleLinkOf(component); link && !KeepsItsLook(component))
            link->SetControlType(ctDisplay);
}

void TfmBase::EnterReadOnlyMode()
{
    FReadOnly = true;
    NAV->SetVisibleButtons(TVisibleButtons(ReadOnlyButtons));
    ShowAsDisplay(OwnedComponents());
}

void TfmBase::CreateParams()
{
    TrimLog();
    FWindowClassName = QString::fromLatin1(metaObject()->className());
    if (!FParams.FromLauncher())
        return;
    FWindowClassName = WindowClassNameOf(FParams.ProgramID());
    if (!FEndpoint) {
        FEndpoint = new TLinkEndpoint(this);
        FEndpoint->OnMessage = [this](TLinkEndpoint *, quint16 msg, qintptr wParam, qintptr lParam) {
            return LauncherMessage(msg, wParam, lParam);
        };
    }
    FEndpoint->Close();
    FEndpoint->Listen(FWindowClassName);
    InstallAppException();
    WriteLog(StartEntry(FParams.Arguments()));
}

qintptr TfmBase::LauncherMessage(quint16 Msg, qintptr WParam, qintptr)
{
    if (Msg == 0 || Msg != WM_SETAP)
        return 0;
    switch (WParam) {
    case sapTerminate:
        QCoreApplication::exit(0);   // at once: no window is asked whether it may close
        break;
    case sapMinimize:
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->setWindowState(w->windowState() | Qt::WindowMinimized);
        break;
    case sapRestore:
    case sapRestore2:
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && (w->windowState() & Qt::WindowMinimized))
                w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        break;
    case sapRealign:
        for (QWidget *w : findChildren<QWidget *>())
            if (w->layout())
                w->layout()->activate();
        if (layout())
            layout()->activate();
        NAV->ArrangeButtons();
        break;
    default:
        break;
    }
    return 0;
}

void TfmBase::ShowMsg(const QString &Text)
{
    if (panMsg->Caption() == Text)
        return;
    panMsg->SetCaption(Text);
    panMsg->repaint();
}

void TfmBase::ShowError(const QString &Text, TMsgDlgButtons Buttons)
{
    QApplication::beep();
    Dialogs().Message(this, TMsgDlgType::mtError, Text, Buttons);
}

int TfmBase::AskConfirm(const QString &Text, TMsgDlgButtons Buttons)
{
    return Dialogs().Message(this, TMsgDlgType::mtConfirmation, Text, Buttons);
}

int TfmBase::ShowInfo(const QString &Text, TMsgDlgButtons Buttons)
{
    return Dialogs().Message(this, TMsgDlgType::mtInformation, Text, Buttons);
}

void TfmBase::FormActivate()
{
    if (!FFirstActivate)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        TfmBase *Form;
        ~Restore()
        {
            QApplication::restoreOverrideCursor();
            Form->FFirstActivate = false;
        }
    } restore{this};
    FirstActivate();
}

bool TfmBase::FormKeyDown(QKeyEvent *event)
{
    const int key = VirtualKeyFromQt(event->key());
    if (key == 0)
        return false;
    const Qt::KeyboardModifiers shift =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return NAV->ProcessHotKey(key, shift);
}

QAction *TfmBase::ShortcutAction(const QKeyEvent *event) const
{
    const QKeySequence pressed(event->keyCombination());
    for (QAction *action : actions())
        if (action->isEnabled() && action->shortcuts().contains(pressed))
            return action;
    return nullptr;
}

bool TfmBase::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WinIdChange:
        // The native window was made (again): the window-parameters step runs each time.
        if (internalWinId())
            Guarded(this, [this] { CreateParams(); });
        break;
    case QEvent::WindowActivate:
        Guarded(this, [this] { FormActivate(); });
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool TfmBase::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        // A key that the focused control passes on to its parents comes by again: take it once only.
        const QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : this;
        QPointer<QComboBox> list = comboOfList(w);
        const QWidget *owner = list ? list->window() : w->window();
        if (w == target && owner == this) {
            auto *key = static_cast<QKeyEvent *>(event);
            bool taken = Guarded(this, false, [&] { return FormKeyDown(key); });
            // The window's own shortcuts do not reach it from the list's window: the list closes and they run.
            if (!taken && list)
                if (QAction *action = ShortcutAction(key)) {
                    list->hidePopup();
                    action->trigger();
                    taken = true;
                }
            if (taken) {
                if (list)
                    list->hidePopup();
                event->accept();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfmBase::setVisible(bool visible)
{
    if (visible && !FOpened && !isVisible()) {
        FOpened = true;
        // Setting the state makes the native window, so it waits for the first showing.
        if (OpenMaximized) {
            setWindowState(windowState() | Qt::WindowMaximized);
        } else if (const QScreen *screen = this->screen()) {
            QRect frame = geometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QWidget::setVisible(visible);
}

void TfmBase::showEvent(QShowEvent *event)
{
    if (!FCreated)
        Guarded(this, [this] { AfterConstruction(); });
    QWidget::showEvent(event);
    if (!event->spontaneous())
        Guarded(this, [this] { FormShow(); });
}

void TfmBase::closeEvent(QCloseEvent *event)
{
    // A close question that fails keeps the window open.
    bool CanClose = true;
    Guarded(this, [&] {
        CanClose = false;
        bool answer = true;
        FormCloseQuery(answer);
        CanClose = answer;
    });
    if (CanClose)
        event->accept();
    else
        event->ignore();
}
