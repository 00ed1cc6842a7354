#pragma once
// The record navigator bar: fourteen buttons with captions, pictures and hot keys, laid out together with
// any controls placed on the bar, and the click pipeline that every button and hot key runs through.

#include "navrules.h"
#include "navtypes.h"
#include "speedbutton.h"

#include <controls/imagelist.h>
#include <gui/dialogs.h>
#include <data/datacore.h>
#include <data/datasource.h>

#include <QFrame>
#include <QPointer>

#include <array>

class THCoreNavigator;

// The fourteen hot keys of a bar, one per button, indexed by TButtonID.
class THNavHotKey : public QObject
{
    Q_OBJECT
    // Published in the order form files store them.
    Q_PROPERTY(int First READ First WRITE SetFirst)
    Q_PROPERTY(int Prior READ Prior WRITE SetPrior)
    Q_PROPERTY(int Next READ Next WRITE SetNext)
    Q_PROPERTY(int Last READ Last WRITE SetLast)
    Q_PROPERTY(int Add READ Add WRITE SetAdd)
    Q_PROPERTY(int Modify READ Modify WRITE SetModify)
    Q_PROPERTY(int Delete READ Delete WRITE SetDelete)
    Q_PROPERTY(int OK READ OK WRITE SetOK)
    Q_PROPERTY(int Cancel READ Cancel WRITE SetCancel)
    Q_PROPERTY(int EnterQuery READ EnterQuery WRITE SetEnterQuery)
    Q_PROPERTY(int ExecQuery READ ExecQuery WRITE SetExecQuery)
    Q_PROPERTY(int CopyRecord READ CopyRecord WRITE SetCopyRecord)
    Q_PROPERTY(int Help READ Help WRITE SetHelp)
    Q_PROPERTY(int Close READ Close WRITE SetClose)
public:
    explicit THNavHotKey(THCoreNavigator *navigator);

    THCoreNavigator *Navigator() const { return FNavigator; }
    TShortCut Value(TButtonID id) const { return FHotKeys[id]; }
    void SetValue(TButtonID id, TShortCut value);
    void Assign(const THNavHotKey &source);
    static TShortCut Default(TButtonID id);

#define KDX_HOTKEY(Name, Id)                                                                               \
    int Name() const { return Value(Id); }                                                                 \
    void Set##Name(int value) { SetValue(Id, TShortCut(value)); }
    KDX_HOTKEY(First, tbbFirst)
    KDX_HOTKEY(Prior, tbbPrior)
    KDX_HOTKEY(Next, tbbNext)
    KDX_HOTKEY(Last, tbbLast)
    KDX_HOTKEY(Add, tbbAdd)
    KDX_HOTKEY(Modify, tbbModify)
    KDX_HOTKEY(Delete, tbbDelete)
    KDX_HOTKEY(OK, tbbOK)
    KDX_HOTKEY(Cancel, tbbCancel)
    KDX_HOTKEY(EnterQuery, tbbEnterQuery)
    KDX_HOTKEY(ExecQuery, tbbExecQuery)
    KDX_HOTKEY(CopyRecord, tbbCopyRecord)
    KDX_HOTKEY(Help, tbbHelp)
    KDX_HOTKEY(Close, tbbClose)
#undef KDX_HOTKEY

private:
    THCoreNavigator *FNavigator;   // the owner; outlives this object
    std::array<TShortCut, NavButtonCount> FHotKeys;
};

// The bar's watch on its data source: the dataset's moves and changes refresh the moves, its editing the rest.
class TBtnNavDataLink : public TDataLink
{
public:
    explicit TBtnNavDataLink(THCoreNavigator *navigator) : FNavigator(navigator) {}
    ~TBtnNavDataLink() override { FNavigator = nullptr; }
    // The bar is going: nothing reaches it any more.
    void Release() { FNavigator = nullptr; }

protected:
    void DataSetChanged() override;
    void EditingChanged() override;
    void ActiveChanged() override;

private:
    THCoreNavigator *FNavigator;
};

class THCoreNavigator : public QFrame
{
    Q_OBJECT
    // Published in the order form files store them.
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool ShowHotKey READ ShowHotKey WRITE SetShowHotKey)
    Q_PROPERTY(bool ShowCaption READ ShowCaption WRITE SetShowCaption)
    Q_PROPERTY(THCustomCore *Core READ Core WRITE SetCore)
    Q_PROPERTY(QWidget *ActiveControl READ ActiveControl WRITE SetActiveControl)
    Q_PROPERTY(int ButtonWidth READ ButtonWidth WRITE SetButtonWidth)
    Q_PROPERTY(int ButtonHeight READ ButtonHeight WRITE SetButtonHeight)
    Q_PROPERTY(bool ControlSize READ ControlSize WRITE SetControlSize)
    Q_PROPERTY(bool ConfirmDelete READ ConfirmDelete WRITE SetConfirmDelete)
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
    Q_PROPERTY(bool HotKeyUse READ HotKeyUse WRITE SetHotKeyUse)
    Q_PROPERTY(THNavHotKey *HotKey READ HotKey WRITE SetHotKey)
    Q_PROPERTY(TImageList *Images READ Images WRITE SetImages)
    Q_PROPERTY(int Layout READ LayoutValue WRITE SetLayoutValue)
    Q_PROPERTY(QString QueryParam READ QueryParam WRITE SetQueryParam)
    Q_PROPERTY(int VisibleButtons READ VisibleButtonsMask WRITE SetVisibleButtonsMask)
public:
    explicit THCoreNavigator(QWidget *parent = nullptr);
    ~THCoreNavigator() override;

    static constexpr int InitialHeight = 70;
    static constexpr int ButtonHeightDefault = 22;   // storage default; a new bar starts at 25

    // The constant tables, indexed by TButtonID.
    static QString Caption(TButtonID id);
    static QString GlyphName(TButtonID id);
    // A built-in picture by name (case does not matter); null when there is none of that name.
    static QPixmap BuiltInGlyph(const QString &name);

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    bool ShowHotKey() const { return FShowHotKey; }
    void SetShowHotKey(bool value);
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool value);
    QWidget *ActiveControl() const { return FActiveControl; }
    void SetActiveControl(QWidget *control);
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int value);
    int ButtonHeight() const { return FButtonHeight; }
    void SetButtonHeight(int value);
    bool ControlSize() const { return FControlSize; }
    void SetControlSize(bool value);
    bool ConfirmDelete() const { return FConfirmDelete; }
    void SetConfirmDelete(bool value) { FConfirmDelete = value; }
    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    bool HotKeyUse() const { return FHotKeyUse; }
    void SetHotKeyUse(bool value) { FHotKeyUse = value; }
    THNavHotKey *HotKey() const { return FHotKey; }
    void SetHotKey(const THNavHotKey *value);   // copies the values into the bar's own set
    TImageList *Images() const { return FImages; }
    void SetImages(TImageList *list);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout value);
    QString QueryParam() const { return FQueryParam; }
    void SetQueryParam(const QString &value) { FQueryParam = value; }
    TVisibleButtons VisibleButtons() const { return FVisibleButtons; }
    void SetVisibleButtons(TVisibleButtons value);
    // The core the bar drives: moving to another one takes that core's data source and its user's rights.
    THCustomCore *Core() const { return FCoreLink.Core(); }
    void SetCore(THCustomCore *core);
    // The data source whose dataset the bar watches (not owned; dropped when it goes).
    TDataSource *DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource *source);
    // Hides the buttons of the rights the core's user lacks; a button hidden so stays hidden.
    void ApplyRights();

    TDBMode DBMode() const { return FDBMode; }
    // Stores the mode and raises OnDBModeChange; entering modify disables the moves and Delete.
    void SetDBMode(TDBMode mode);

    // Runs the button whose hot key is Key (a virtual-key code) with Shift; false when none qualifies.
    bool ProcessHotKey(int Key, Qt::KeyboardModifiers Shift);
    // Performs the button's action exactly as a mouse click does.
    void ClickButton(TButtonID ButtonID);
    TSpeedButton *Buttons(TButtonID ButtonID) const { return FButtons[ButtonID]; }

    // Lays out the shown buttons and the controls placed on the bar, Close last.
    void ArrangeButtons();
    // The window builds the bar between these two: a data source written meanwhile refreshes nothing until
    // Loaded, which arranges the bar and brings the buttons' enabling up to date.
    void BeginLoading() { FLoading = true; }
    void Loaded();
    void UpdateNavigation();
    void UpdateEditing();

    TDBModeChange OnDBModeChange;
    TBeforeClick BeforeActive;
    TButtonClick AfterActive;
    TButtonClick OnDone;
    TGetQueryParam OnQueryParam;
    TNavNotifyEvent OnExit;   // also raised by the bar itself before each data action

protected:
    void resizeEvent(QResizeEvent *event) override;

    // The first and last steps of every action.
    bool DoBeforeActive(TButtonID ButtonID);
    void DoAfterActive(TButtonID ButtonID);

private:
    void BtnClick(TSpeedButton *sender);
    void RunAction(TButtonID ButtonID);
    // Writes the pending value of the focused data-bound control into its field.
    void CommitFocusedControl(QWidget *focused);
    void ExecQuery();
    bool CancelAction();
    TNavState CurrentState() const;
    TDataSet *CoreDataSet() const;
    bool Confirmed(const QString &text, TMsgDlgButtons buttons, int yes);
    void ApplyImages();
    void ImageListChange(TImageList *list);
    int LayoutValue() const { return int(FLayout); }
    void SetLayoutValue(int value) { SetLayout(TButtonLayout(value)); }
    int VisibleButtonsMask() const { return FVisibleButtons.Mask(); }
    void SetVisibleButtonsMask(int value) { SetVisibleButtons(TVisibleButtons(std::uint16_t(value))); }
    void SetButtonEnabled(TButtonID id, bool enabled);

    std::array<TSpeedButton *, NavButtonCount> FButtons{};   // owned, also while they have no parent
    std::array<bool, NavButtonCount> FSavedEnabled{};
    int FButtonWidth = 90;
    int FButtonHeight = 25;
    bool FShowCaption = true;
    bool FShowHotKey = false;
    bool FAutoSize = false;
    bool FControlSize = false;
    bool FFlat = true;
    bool FConfirmDelete = true;
    bool FHotKeyUse = true;
    bool FArranging = false;
    TButtonLayout FLayout = blGlyphLeft;
    TVisibleButtons FVisibleButtons = DefaultVisibleButtons;
    THNavHotKey *FHotKey = nullptr;   // owned (child object)
    QPointer<TImageList> FImages;     // not owned
    TDBMode FDBMode = dbmBrowse;
    QString FQueryParam;
    QPointer<QWidget> FActiveControl;   // not owned
    QPointer<QWidget> FFocusedControl;  // had the focus when the current action began
    TBtnNavDataLink FDataLink{this};
    TCoreDataLink FCoreLink{this};
    bool FLoading = false;
};
