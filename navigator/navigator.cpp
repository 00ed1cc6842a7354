#include "navigator.h"

#include <frame/exceptions.h>

#include <QDir>
#include <QResizeEvent>

static void InitGlyphResources()
{
    // The pictures live in a static library: its resources must be registered by hand.
    static const bool done = [] {
        Q_INIT_RESOURCE(glyphs);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {
struct ButtonInfo {
    const char16_t *Caption;
    const char *Glyph;
    TShortCut HotKey;
};
constexpr ButtonInfo kButtons[NavButtonCount] = {
    {u"輔助", "BN_Help", 112},
    {u"新增", "BN_Add", 120},
    {u"更正", "BN_Modify", 121},
    {u"刪除", "BN_Delete", 122},
    {u"複製", "BN_CopyRecord", 114},
    {u"確認", "BN_OK", 115},
    {u"查詢", "BN_EnterQuery", 116},
    {u"執行查詢", "BN_ExecQuery", 117},
    {u"上筆", "BN_Prior", 118},
    {u"下筆", "BN_Next", 119},
    {u"首筆", "BN_First", 8310},
    {u"尾筆", "BN_Last", 8311},
    {u"取消", "BN_Cancel", 113},
    {u"結束", "BN_Close", 123},
};

TButtonID IdOf(int i) { return TButtonID(i); }

// The button's own flag: a bar that is itself disabled does not make its buttons count as disabled here.
bool OwnEnabled(const QWidget *w) { return !w->testAttribute(Qt::WA_Disabled); }

bool CanFocus(const QWidget *w)
{
    return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
}
} // namespace

// ---- THNavHotKey

THNavHotKey::THNavHotKey(THCoreNavigator *navigator) : QObject(navigator), FNavigator(navigator)
{
    for (int i = 0; i < NavButtonCount; ++i)
        FHotKeys[i] = kButtons[i].HotKey;
}

TShortCut THNavHotKey::Default(TButtonID id) { return kButtons[id].HotKey; }

void THNavHotKey::SetValue(TButtonID id, TShortCut value)
{
    if (id >= NavButtonCount || FHotKeys[id] == value)
        return;
    FHotKeys[id] = value;   // the captions keep the text they were built with
}

void THNavHotKey::Assign(const THNavHotKey &source)
{
    for (int i = 0; i < NavButtonCount; ++i)
        SetValue(IdOf(i), source.Value(IdOf(i)));
}

// ---- THCoreNavigator

QString THCoreNavigator::Caption(TButtonID id) { return QString::fromUtf16(kButtons[id].Caption); }

QString THCoreNavigator::GlyphName(TButtonID id) { return QString::fromLatin1(kButtons[id].Glyph); }

QPixmap THCoreNavigator::BuiltInGlyph(const QString &name)
{
    InitGlyphResources();
    const QDir dir(QStringLiteral(":/navigator"));
    for (const QString &entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QPixmap(dir.filePath(entry));
    return {};
}

THCoreNavigator::THCoreNavigator(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(InitialHeight);

    for (int i = 0; i < NavButtonCount; ++i) {
        auto *button = new TSpeedButton(FVisibleButtons.Contains(IdOf(i)) ? this : nullptr);
        button->SetNumGlyphs(2);
        button->SetTag(i);
        button->SetCaption(Caption(IdOf(i)));
        button->SetFlat(FFlat);
        button->setGeometry(100, 100, FButtonWidth, FButtonHeight);
        button->OnClick = [this](TSpeedButton *sender) { BtnClick(sender); };
        FButtons[i] = button;
    }
    FButtons[tbbPrior]->SetAutoRepeat(true);
    FButtons[tbbNext]->SetAutoRepeat(true);

    FHotKey = new THNavHotKey(this);
}

THCoreNavigator::~THCoreNavigator()
{
    // Shown buttons go with the bar's children; hidden ones have no parent and are freed here.
    for (TSpeedButton *button : FButtons)
        if (!button->parent())
            delete button;
}

void THCoreNavigator::SetAutoSize(bool value)
{
    if (value == FAutoSize)
        return;
    FAutoSize = value;
    if (value)
        ArrangeButtons();
}

void THCoreNavigator::SetShowCaption(bool value)
{
    if (value == FShowCaption)
        return;
    FShowCaption = value;
    for (int i = 0; i < NavButtonCount; ++i) {
        QString caption;
        if (value) {
            caption = Caption(IdOf(i));
            if (FShowHotKey)
                caption += ShortCutToText(FHotKey->Value(IdOf(i)));
        }
        FButtons[i]->SetCaption(caption);
    }
}

void THCoreNavigator::SetShowHotKey(bool value)
{
    if (value == FShowHotKey)
        return;
    FShowHotKey = value;
    if (FShowCaption) {
        SetShowCaption(false);
        SetShowCaption(true);
    }
}

void THCoreNavigator::SetActiveControl(QWidget *control) { FActiveControl = control; }

void THCoreNavigator::SetButtonWidth(int value)
{
    if (value == FButtonWidth)
        return;
    FButtonWidth = value;
    ArrangeButtons();
}

void THCoreNavigator::SetButtonHeight(int value)
{
    if (value == FButtonHeight)
        return;
    FButtonHeight = value;
    ArrangeButtons();
}

void THCoreNavigator::SetControlSize(bool value)
{
    if (value == FControlSize)
        return;
    FControlSize = value;
    if (value)
        ArrangeButtons();
}

void THCoreNavigator::SetFlat(bool value)
{
    if (value == FFlat)
        return;
    FFlat = value;
    for (TSpeedButton *button : FButtons)
        button->SetFlat(value);
    update();
    ArrangeButtons();
}

void THCoreNavigator::SetHotKey(const THNavHotKey *value)
{
    if (value && value != FHotKey)
        FHotKey->Assign(*value);
}

void THCoreNavigator::SetImages(TImageList *list)
{
    if (FImages)
        disconnect(FImages, nullptr, this, nullptr);
    FImages = list;
    if (list) {
        connect(list, &TImageList::Change, this,
                [this](TImageList *sender) { Guarded(this, [&] { ImageListChange(sender); }); });
        connect(list, &QObject::destroyed, this, [this] {
            FImages = nullptr;   // removed: the built-in pictures come back
            Guarded(this, [this] { SetImages(nullptr); });
        });
    }
    ApplyImages();
}

void THCoreNavigator::ApplyImages()
{
    for (int i = 0; i < NavButtonCount; ++i) {
        TSpeedButton *button = FButtons[i];
        if (FImages) {
            button->SetNumGlyphs(1);
            button->SetGlyph(FImages->Image(i));
        } else {
            button->SetNumGlyphs(2);
            button->SetGlyph(BuiltInGlyph(GlyphName(IdOf(i))));
        }
    }
}

void THCoreNavigator::ImageListChange(TImageList *list)
{
    if (!testAttribute(Qt::WA_WState_Created) || !list || list != FImages)
        return;
    for (int i = 0; i < NavButtonCount; ++i)
        FButtons[i]->SetGlyph(list->Image(i));
}

void THCoreNavigator::SetLayout(TButtonLayout value)
{
    if (value == FLayout)
        return;
    FLayout = value;
    for (TSpeedButton *button : FButtons)
        button->SetLayout(value);
}

void THCoreNavigator::SetVisibleButtons(TVisibleButtons value)
{
    if (value == FVisibleButtons)
        return;
    FVisibleButtons = value;
    for (int i = 0; i < NavButtonCount; ++i) {
        TSpeedButton *button = FButtons[i];
        if (value.Contains(IdOf(i))) {
            if (button->parent() != this) {
                button->setParent(this);
                button->show();
            }
        } else if (button->parent()) {
            button->setParent(nullptr);
        }
    }
    ArrangeButtons();
}

void THCoreNavigator::ArrangeButtons()
{
    if (FArranging)
        return;
    FArranging = true;
    int W = FButtonWidth, H = FButtonHeight;
    const int C = width();
    int X = 0, Y = 0;
    for (int i = tbbHelp; i <= tbbCancel; ++i) {
        if (!FVisibleButtons.Contains(IdOf(i)))
            continue;
        FButtons[i]->setGeometry(X, Y, W, H);
        X += W;
        if (C < X + W) {
            X = 0;
            Y += H;
        }
    }
    int R = H;
    for (QObject *child : children()) {
        auto *control = qobject_cast<QWidget *>(child);
        if (!control || control->isWindow()
            || std::find(FButtons.begin(), FButtons.end(), control) != FButtons.end())
            continue;
        if (!FControlSize) {
            W = control->width();
            H = control->height();
        }
        control->setGeometry(X, Y, W, H);
        X += W;
        if (C < X + W) {
            X = 0;
            R = qMax(R, H);
            Y += R;
        }
    }
    if (FVisibleButtons.Contains(tbbClose))
        FButtons[tbbClose]->setGeometry(X, Y, W, H);
    if (FAutoSize)
        setFixedHeight(Y + R + 1);
    FArranging = false;
}

void THCoreNavigator::Loaded()
{
    ArrangeButtons();
    UpdateNavigation();
    UpdateEditing();
}

void THCoreNavigator::resizeEvent(QResizeEvent *event)
{
    Guarded(this, [&] {
        QFrame::resizeEvent(event);
        ArrangeButtons();
    });
}

bool THCoreNavigator::ProcessHotKey(int Key, Qt::KeyboardModifiers Shift)
{
    if (!FHotKeyUse)
        return false;
    const TShortCut sc = ShortCut(Key, Shift);
    for (int i = 0; i < NavButtonCount; ++i) {
        const TSpeedButton *button = FButtons[i];
        if (FHotKey->Value(IdOf(i)) == sc && button->parent() == this && OwnEnabled(button)) {
            ClickButton(IdOf(i));
            return true;
        }
    }
    return false;
}

void THCoreNavigator::ClickButton(TButtonID ButtonID) { BtnClick(FButtons[ButtonID]); }

void THCoreNavigator::SetButtonEnabled(TButtonID id, bool enabled) { FButtons[id]->setEnabled(enabled); }

void THCoreNavigator::SetDBMode(TDBMode mode)
{
    if (mode == FDBMode)
        return;
    FDBMode = mode;
    if (mode == dbmModify)
        for (TButtonID id : {tbbFirst, tbbPrior, tbbNext, tbbLast, tbbDelete})
            SetButtonEnabled(id, false);
    if (OnDBModeChange)
        OnDBModeChange(this, mode);
}

void THCoreNavigator::BtnClick(TSpeedButton *sender)
{
    for (int i = 0; i < NavButtonCount; ++i)
        FSavedEnabled[i] = OwnEnabled(FButtons[i]);
    if (!OwnEnabled(sender))
        return;
    const TButtonID id = TButtonID(sender->Tag());
    try {
        RunAction(id);
        if (id != tbbEnterQuery) {
            UpdateNavigation();
            UpdateEditing();
        }
    } catch (const EAbort &) {
        throw;
    } catch (...) {
        for (int i = 0; i < NavButtonCount; ++i)
            SetButtonEnabled(IdOf(i), FSavedEnabled[i]);
        if (OnDone)
            OnDone(this, id);
        throw;
    }
    if (OnDone)
        OnDone(this, id);
}

void THCoreNavigator::RunAction(TButtonID ButtonID)
{
    switch (ButtonID) {
    case tbbHelp:
        if (DoBeforeActive(ButtonID))
            DoAfterActive(ButtonID);
        break;
    case tbbClose:
        if (DoBeforeActive(ButtonID)) {
            if (QWidget *form = window(); form != this)
                form->close();
            if (DataState().HasDataSource)
                SetDBMode(dbmBrowse);
            DoAfterActive(ButtonID);
        }
        break;
    default:
        if (DoBeforeActive(ButtonID))
            RunDataAction(ButtonID);
        break;
    }
}

bool THCoreNavigator::DoBeforeActive(TButtonID ButtonID)
{
    if (ButtonID == tbbHelp || ButtonID == tbbClose)
        return true;
    QWidget *form = window();
    if (form != this) {
        FFocusedControl = form->focusWidget();
        if (OnExit)
            OnExit(FFocusedControl.data());
        CommitFocusedControl(FFocusedControl);
    }
    bool CanActive = true;
    if (BeforeActive)
        BeforeActive(this, ButtonID, CanActive);
    return CanActive;
}

void THCoreNavigator::DoAfterActive(TButtonID ButtonID)
{
    if (ButtonID != tbbHelp && CanFocus(FActiveControl))
        FActiveControl->setFocus();
    if (AfterActive)
        AfterActive(this, ButtonID);
}

TNavDataState THCoreNavigator::DataState() const { return {}; }

void THCoreNavigator::CommitFocusedControl(QWidget *) {}

void THCoreNavigator::RunDataAction(TButtonID) {}

void THCoreNavigator::UpdateNavigation()
{
    const TNavDataState s = DataState();
    const bool E = OwnEnabled(this), A = s.Active;
    SetButtonEnabled(tbbFirst, E && A && !s.Bof && !s.Editing);
    SetButtonEnabled(tbbPrior, E && A && !s.Bof && !s.Editing);
    SetButtonEnabled(tbbNext, E && A && !s.Eof && !s.Editing);
    SetButtonEnabled(tbbLast, E && A && !s.Eof && !s.Editing);
    SetButtonEnabled(tbbDelete, E && A && !s.Editing && s.CanModify && !(s.Bof && s.Eof));
}

void THCoreNavigator::UpdateEditing()
{
    const TNavDataState s = DataState();
    const bool E = OwnEnabled(this), A = s.Active, Ed = s.Editing, H = s.HasChanges;
    const bool M = E && A && s.CanModify;
    const bool empty = s.Bof && s.Eof;
    SetButtonEnabled(tbbAdd, M && !Ed);
    SetButtonEnabled(tbbModify, M && !Ed && !empty);
    SetButtonEnabled(tbbCancel, s.HasCore ? M && (Ed || H) : M && Ed);
    SetButtonEnabled(tbbOK, s.HasCore ? M && (Ed || H) : M && Ed);
    SetButtonEnabled(tbbEnterQuery, s.HasCore ? M && A && !(Ed && H) : M && A && !Ed);
    SetButtonEnabled(tbbClose, E && !Ed);
    SetButtonEnabled(tbbCopyRecord, M && A && !Ed && !empty);
    SetButtonEnabled(tbbExecQuery, false);
    // The mode follows a dataset that changed state by itself (typing into a bound control, for one).
    if (E && A) {
        if (Ed && !s.Inserting && FDBMode == dbmBrowse)
            SetDBMode(dbmModify);
        else if (s.Inserting && FDBMode == dbmBrowse)
            SetDBMode(dbmAdd);
        else if (!Ed && FDBMode != dbmBrowse)
            SetDBMode(dbmBrowse);
    }
}
