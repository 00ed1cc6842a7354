#pragma once
// The base program window every program of the family derives its main window from: launch parameters,
// caption, read-only mode, style wiring, hot-key routing, message panel and boxes, log and launcher hooks.
//
// Build a window through CreateForm, so that FormCreate runs once the derived window's controls exist:
//
//     class TfmBase1 : public TfmBase {
//     public:
//         explicit TfmBase1(QWidget *parent = nullptr);   // creates its controls on panMain, NAV ...
//     protected:
//         void FormCreate() override { TfmBase::FormCreate(); /* own start values */ }
//     };
//     auto *w = TfmBase::CreateForm<TfmBase1>();

#include "panel.h"

#include <controls/styles.h>
#include <frame/launchparams.h>
#include <gui/dialogs.h>
#include <navigator/navigator.h>
#include <remote/broker.h>

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <memory>

class QAction;
class QKeyEvent;
class TSharedMemory;
class TLinkEndpoint;

// "%.3d/%.2d/%.2d" of the file's last modification in local time, the year counted in the Republic-of-China
// era (2003-05-07 gives 092/05/07); empty when the file cannot be opened for reading.
QString ProgramDateText(const QString &programFile);

class TfmBase : public QWidget
{
    Q_OBJECT
public:
    explicit TfmBase(QWidget *parent = nullptr);
    ~TfmBase() override;

    // Creates a window of class T and runs its creation steps.
    template<class T, class... Args>
    static T *CreateForm(Args &&...args)
    {
        std::unique_ptr<T> form(new T(std::forward<Args>(args)...));
        form->AfterConstruction();   // a failing creation step frees the window again
        return form.release();
    }
    // Creates the program's main window of class T. A failure on the way does not end the program unannounced:
    // it goes to the error display (and, with six or more launch parameters, the log) as any other error, and
    // the result is empty.
    template<class T, class... Args>
    static std::unique_ptr<T> CreateMainForm(Args &&...args)
    {
        std::unique_ptr<T> form;
        try {
            form.reset(new T(std::forward<Args>(args)...));
            form->AfterConstruction();
            return form;
        } catch (const std::exception &e) {
            MainFormFailed(e);   // before the half-made window goes, so the error precedes its end line
        }
        return nullptr;
    }
    // Runs FormCreate once; CreateForm calls it, and a window first polished without it runs it then.
    void AfterConstruction();

    // The first base window created while no other was alive: the one that sets the application title.
    static TfmBase *MainForm();

    // The launch parameters as read at creation.
    const TLaunchParams &Params() const { return FParams; }
    QString Param(int n) const { return FParams.Param(n); }
    bool ReadOnly() const { return FReadOnly; }
    TStyleSet *StyleSet() const { return FStyleSet.get(); }
    // Launch parameter 6 cut to 63 Big5 bytes (with six or more parameters), else the class's own name.
    QString WindowClassName() const { return FWindowClassName; }
    // The broker the main window made over the server list; none without listed servers.
    TSimpleObjectBroker *ObjectBroker() const { return FObjectBroker; }

    // Message panel and boxes offered to derived windows.
    void ShowMsg(const QString &Text);
    void ShowError(const QString &Text, TMsgDlgButtons Buttons = mbOK);
    int AskConfirm(const QString &Text, TMsgDlgButtons Buttons = mbYesNo);
    int ShowInfo(const QString &Text, TMsgDlgButtons Buttons = mbOK);

    // The launcher's messages reach the window here (WM_SETAP; other messages do nothing).
    virtual qintptr LauncherMessage(quint16 Msg, qintptr WParam, qintptr LParam);

    // The DB-mode panel from the navigator's mode ("瀏覽", "新增", "修改", "查詢"; empty without an active core).
    void ShowDBMode();
    // Connects (true) or disconnects every THMIDASConnection of the application's windows; a disconnected one
    // forgets its computer, so its next connection asks the broker afresh.
    void SetConnTorF(bool Connect);
    // The idle timer's interval after a navigator action in browse mode (ten minutes; tests shorten it).
    int IdleTimeout = IdleInterval;

    // Published parts, in declaration order.
    TPanel *panTitle = nullptr;
    TPanel *panProgID = nullptr;
    TSplitter *ZelkSplitter1 = nullptr;
    TPanel *panMsg = nullptr;
    TPanel *panMain = nullptr;
    TPanel *panDBMode = nullptr;
    THCoreNavigator *NAV = nullptr;
    QTimer *TimerBeDisConn = nullptr;

    // The window opens maximised (centred on the screen when it is not) the first time it is shown.
    bool OpenMaximized = true;

    static constexpr int IdleInterval = 600000;   // ten minutes
    static constexpr std::uint16_t ReadOnlyButtons = 13248;

protected:
    // Creation: shared block, style set, style wiring, parameters, caption, read-only mode, input methods,
    // application title. Derived windows that override it call this first.
    virtual void FormCreate();
    // Runs once, on the first activation, under the busy cursor.
    virtual void FirstActivate() {}
    // The window-parameters step, run each time the native window is made.
    virtual void CreateParams();
    // Reads the application-server list (TALVCFG.ini and the launch parameters), makes the broker "SOB" over
    // it and binds every connection of the application's windows to it; runs once, as the last step of the
    // main window's creation. Without listed servers nothing changes.
    virtual void SetupAPServer();

    // The window's reactions to its navigator, its showing, its close request and its idle timer. The base
    // window without a data core does nothing in them; the data handling of the window fills them in.
    virtual void NAVBeforeActive(QObject *Sender, TButtonID ButtonID, bool &CanActive);
    virtual void NAVAfterActive(QObject *Sender, TButtonID ButtonID);
    virtual void NAVDone(QObject *Sender, TButtonID ButtonID);
    virtual void NavDBModeChange(QObject *Sender, TDBMode DBMode);
    virtual void FormShow();
    virtual void FormCloseQuery(bool &CanClose);
    virtual void TimerBeDisConnTimer();

    // The components of the window in creation order: every descendant, without the inner parts of a styled
    // control.
    QObjectList OwnedComponents() const;
    // Controls made after the window's creation (a page built when first needed) get what creation gave the
    // others: the style set, the read-only look, their input methods. Root and everything it holds.
    void AdoptComponents(QObject *root);

    void setVisible(bool visible) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    static void MainFormFailed(const std::exception &E);
    static void InstallRemoteHooks();
    void BuildLayout();
    // Frees the style set and the shared block; runs in the destructor, so derived windows free their own
    // things in theirs.
    void FormDestroy();
    void WireStyleLinks(const QObjectList &components);
    void ClearImeNames(const QObjectList &components);
    void ShowAsDisplay(const QObjectList &components);
    void EnterReadOnlyMode();
    void FormActivate();
    bool FormKeyDown(QKeyEvent *event);
    // The window's enabled action whose shortcut the key is, or nullptr.
    QAction *ShortcutAction(const QKeyEvent *event) const;

    bool FFirstActivate = false;
    std::unique_ptr<TStyleSet> FStyleSet;
    std::unique_ptr<TSharedMemory> FSharedMem;
    TLaunchParams FParams;
    bool FCreated = false;
    bool FOpened = false;
    bool FReadOnly = false;
    QString FWindowClassName;
    TLinkEndpoint *FEndpoint = nullptr;   // child: listens for the launcher under the class name
    QString FBaseCaption;   // the caption before the server names were added
    bool FCaptionShown = false;
    QPointer<TSimpleObjectBroker> FObjectBroker;   // child
};
