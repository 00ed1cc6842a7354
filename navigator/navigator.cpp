/*
 * Runs a bar of buttons that act on the current record of a data core. A click or hot key ends in
 * BtnClick, which hands the button's id to RunAction: for a record action the focused field is
 * committed, BeforeActive may veto, the core acts, the mode changes and AfterActive follows. The
 * data link reports dataset changes to UpdateNavigation and UpdateEditing, which set the enabled
 * flags, while the core link brings in a new data source or the user's rights. Visibility is kept
 * in a button's parent: a hidden button has none.
 */
#include "navigator.h"

#include <controls/dbcontrols.h>
#include <data/users.h>
#include <frame/exceptions.h>

#include <QApplication>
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
// Rows are read as kButtons[id], so their order must be that of TButtonID; a swapped row would
// give a button another's caption, picture and key.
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

// The widget's own enabled flag: a disabled parent (the bar for its buttons, the window for the bar) does not
// clear it. Qt's disabled state is inherited; only the explicit setEnabled(false) forces it.
bool OwnEnabled(const QWidget *w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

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

// The id indexes the table without a range check, unlike SetValue, so it must be below
// NavButtonCount.
TShortCut THNavHotKey::Default(TButtonID id) { return kButtons[id].HotKey; }

void THNavHotKey::SetValue(TButtonID id, TShortCut value)
{
    if (id >= NavButtonCount || FHotKeys[id] == value)
        return;
    FHotKeys[id] = value;   // the captions keep the text they were built with
}

// Copies key by key through SetValue; the source stays independent afterwards.
void THNavHotKey::Assign(const THNavHotKey &source)
{
    for (int i = 0; i < NavButtonCount; ++i)
        SetValue(IdOf(i), source.Value(IdOf(i)));
}

// ---- THCoreNavigator

QString THCoreNavigator::Caption(TButtonID id) { return QString::fromUtf16(kButtons[id].Caption); }

QString THCoreNavigator::GlyphName(TButtonID id) { return QString::fromLatin1(kButtons[id].Glyph); }

// The whole file name is compared, extension included, but letter case is ignored. A name that
// matches nothing gives a null pixmap.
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
        // Only a visible button gets the bar as parent; the others stay parentless until
        // SetVisibleButtons shows them.
        auto *button = new TSpeedButton(FVisibleButtons.Contains(IdOf(i)) ? this : nullptr);
        button->SetNumGlyphs(2);
        // The tag carries the button's id, which BtnClick reads back to choose the action.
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
    // The cores show their statements' wait with the mouse cursor of the window system.
    static const bool cursorInstalled = [] {
        // Installed once per process, however many bars are made. Override cursors stack in Qt, so
        // every call with true needs one with false, or the wait cursor stays.
        SetSQLCursorHandler([](bool waiting) {
            if (waiting)
                QApplication::setOverrideCursor(Qt::WaitCursor);
            else
                QApplication::restoreOverrideCursor();
        });
        return true;
    }();
    Q_UNUSED(cursorInstalled);
    // A core may change its data source or user after it was set; these callbacks keep the bar in
    // step without another SetCore.
    FCoreLink.OnDataSourceChange = [this](TDataSource *source) { SetDataSource(source); };
    FCoreLink.OnUSERManChange = [this](TCustomUSER *) { ApplyRights(); };
}

THCoreNavigator::~THCoreNavigator()
{
    // The links are cut before the buttons go, because their notices end in methods that touch the
    // buttons.
    FDataLink.Release();
    FDataLink.SetDataSource(nullptr);
    FCoreLink.SetCore(nullptr);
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
    // Every caption is rebuilt from the table, so a hot key changed since the last build shows up
    // here. With captions off the text is empty.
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
    // SetShowCaption returns early on an unchanged value, so it is switched off and on to force
    // the rebuild. With captions hidden only the flag is kept, for the next time they are shown.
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
    // When on, foreign controls on the bar take the button size. Switching it off lays nothing
    // out, so they keep the size they were last given.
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
    // The values are copied into the bar's own object and the pointer is not kept; null and the
    // bar's own object are ignored.
    if (value && value != FHotKey)
        FHotKey->Assign(*value);
}

void THCoreNavigator::SetImages(TImageList *list)
{
    // Without this, a change or the destruction of the former list would still reach the bar and
    // replace the pictures of the new one.
    if (FImages)
        disconnect(FImages, nullptr, this, nullptr);
    FImages = list;
    if (list) {
        connect(list, &TImageList::Change, this,
                [this](TImageList *sender) { Guarded(this, [&] { ImageListChange(sender); }); });
        // FImages is cleared before SetImages(nullptr) runs, so the disconnect in there skips the
        // object being destroyed.
        connect(list, &QObject::destroyed, this, [this] {
            FImages = nullptr;   // removed: the built-in pictures come back
            Guarded(this, [this] { SetImages(nullptr); });
        });
    }
    ApplyImages();
}

// The glyph count goes with the source: one for a list image, picked by the button's id, and two
// for a built-in picture. Both must be set together whenever the source changes.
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
    // Changes are ignored until Qt has created the bar's window-system widget, and from any list
    // but the one in use.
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
    // Hiding a button takes its parent away, which passes its ownership to the bar's destructor
    // and makes ProcessHotKey skip it. Qt hides a widget whose parent changes, hence the explicit
    // show() on the way back.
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

// Flows the visible buttons, then the other child controls, then Close, from left to right,
// starting a new row when the next one would not fit. With a width of 100 and buttons of 30 by 24,
// X runs 0, 30, 60; at X = 90 the test 100 < 120 wraps, so the fourth button stands at (0, 24).
void THCoreNavigator::ArrangeButtons()
{
    // setFixedHeight below can raise a resize event, which calls this method again; the flag stops
    // that recursion.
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
    // Children that are neither windows nor the bar's own buttons are controls placed here by
    // others. They keep their own size unless FControlSize is set.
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
    // One row of 24-pixel buttons has Y = 0 and R = 24 and gives a height of 25; a second row
    // gives 24 + 24 + 1 = 49.
    if (FAutoSize)
        setFixedHeight(Y + R + 1);
    FArranging = false;
}

void THCoreNavigator::Loaded()
{
    // Until this is cleared SetDataSource skips its refreshes; they are made up for here, once.
    FLoading = false;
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

// Returns true when the key was used. A key held by a hidden or disabled button is passed over, so
// a later button with the same key can still match; among several matches the lowest id wins.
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
    // Setting the same mode again does nothing, so OnDBModeChange fires on real changes only.
    if (mode == FDBMode)
        return;
    FDBMode = mode;
    // A record being modified must not be left or deleted, so these go off at once;
    // UpdateNavigation decides on them again later.
    if (mode == dbmModify)
        for (TButtonID id : {tbbFirst, tbbPrior, tbbNext, tbbLast, tbbDelete})
            SetButtonEnabled(id, false);
    if (OnDBModeChange)
        OnDBModeChange(this, mode);
}

void THCoreNavigator::BtnClick(TSpeedButton *sender)
{
    // Taken before the action runs, since RunAction and the dataset notices it causes switch
    // buttons on and off.
    for (int i = 0; i < NavButtonCount; ++i)
        FSavedEnabled[i] = OwnEnabled(FButtons[i]);
    if (!OwnEnabled(sender))
        return;
    const TButtonID id = TButtonID(sender->Tag());
    try {
        RunAction(id);
        // Query mode sets its buttons by hand in RunAction; a refresh here would overwrite them
        // from the dataset's state.
        if (id != tbbEnterQuery) {
            UpdateNavigation();
            UpdateEditing();
        }
    } catch (const EAbort &) {
        // An abort passes through with neither the flags restored nor OnDone called. Any other
        // exception puts the buttons back as they were before the click, reports OnDone and goes
        // on to the caller.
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

// Carries out one action. Each early return, such as a veto, a declined question or a missing
// core, skips DoAfterActive, so AfterActive is not told of it.
void THCoreNavigator::RunAction(TButtonID ButtonID)
{
    if (!DoBeforeActive(ButtonID))
        return;
    THCustomCore *core = Core();
    switch (ButtonID) {
    case tbbHelp:
        DoAfterActive(ButtonID);
        return;
    case tbbClose:
        // A bar that is itself the top-level window has no form to close.
        if (QWidget *form = window(); form != this)
            form->close();
        if (DataSource())
            SetDBMode(dbmBrowse);
        DoAfterActive(ButtonID);
        return;
    default:
        break;
    }
    // A bar that watches a data source but drives no core has nothing to act on: the refresh alone follows.
    if (!core)
        return;
    switch (ButtonID) {
    case tbbAdd:
        core->InsertRecord();
        core->NotifyRecordAction(raRecordInserted);
        SetDBMode(dbmAdd);
        break;
    case tbbModify:
        // A dataset already in edit or insert state, for example through typing into a bound
        // control, is not put into edit again.
        if (const TDataSetState st = core->DataSourceState(); st != dsEdit && st != dsInsert)
            core->EditRecord();
        SetDBMode(dbmModify);
        break;
    case tbbDelete:
        SetDBMode(dbmDelete);
        // On a refusal the mode is still dbmDelete; UpdateEditing, run by BtnClick after this
        // return, sets it back to browse when the dataset is active and in browse state.
        if (FConfirmDelete && !Confirmed(QStringLiteral("你確定要刪除資料?"), mbOKCancel, mrOk))
            return;
        // A detail core, one with a master, uses plain Delete; only a core without a master takes
        // the transact form. OK makes the same choice for saving.
        if (core->Master())
            core->Delete();
        else
            core->TransactDelete();
        SetDBMode(dbmBrowse);
        break;
    case tbbCopyRecord: {
        TDataSet *ds = CoreDataSet();
        if (!ds)
            return;
        // The values are read first, because the insert below makes a new record current and the
        // fields then no longer show the one being copied.
        QList<QVariant> values;
        for (TField *f : ds->FieldList())
            values.append(f->AsVariant());
        if (const TDataSetState st = core->DataSourceState(); st == dsEdit || st == dsInsert)
            core->PostRecord();
        core->InsertRecord();
        // Calculated, looked-up and read-only fields take no value: the server or the dataset gives theirs.
        const QList<TField *> &fields = ds->FieldList();
        for (int i = 0; i < fields.size() && i < values.size(); ++i)
            if (fields[i]->IsDataField() && !fields[i]->ReadOnly())
                fields[i]->SetAsVariant(values[i]);
        SetDBMode(dbmAdd);
        break;
    }
    case tbbOK:
        if (core->Master())
            core->Save();
        else
            core->TransactSave();
        core->NotifyRecordAction(raRecordSaved);
        SetDBMode(dbmBrowse);
        break;
    case tbbEnterQuery:
        // The mode is set before the insert: UpdateEditing turns dsInsert into dbmAdd only from
        // browse mode, so the blank record made here is not taken for a new one.
        SetDBMode(dbmQuery);
        if (TDataSet *ds = CoreDataSet())
            ds->Insert();
        core->EnterQueryMode();
        SetButtonEnabled(tbbExecQuery, true);
        SetButtonEnabled(tbbCancel, true);
        SetButtonEnabled(tbbEnterQuery, false);
        SetButtonEnabled(tbbAdd, false);
        SetButtonEnabled(tbbOK, false);
        break;
    case tbbExecQuery:
        ExecQuery();
        break;
    case tbbPrior:
    case tbbNext:
    case tbbFirst:
    case tbbLast:
        if (ButtonID == tbbPrior)
            core->Prior();
        else if (ButtonID == tbbNext)
            core->Next();
        else if (ButtonID == tbbFirst)
            core->First();
        else
            core->Last();
        SetDBMode(dbmBrowse);
        break;
    case tbbCancel:
        if (!CancelAction())
            return;
        break;
    case tbbHelp:
    case tbbClose:
        break;
    }
    DoAfterActive(ButtonID);
}

// Turns the conditions typed into the blank record into the core's SQL, then leaves query mode and
// reopens the core with it.
void THCoreNavigator::ExecQuery()
{
    THCustomCore *core = Core();
    {
        QStringList list;
        // The wait cursor shows while the statement is built and goes however that ends.
        ShowSQLCursor(true);
        struct TCursorBack {
            ~TCursorBack() { ShowSQLCursor(false); }
        } cursorBack;
        core->BuildQuerySQL(list);
        // A closing clause of the base SQL (its ORDER BY) stays behind every line added here.
        const QString tail = core->QueryTail();
        // The added conditions must stand before the closing clause. With the lines SELECT and
        // ORDER BY and that ORDER BY as tail, the result is SELECT, FQueryParam, Param, ORDER BY.
        if (!tail.isEmpty() && !list.isEmpty() && list.constLast() == tail)
            list.removeLast();
        core->SQL().Clear();
        core->SetSQL(list);
        if (!FQueryParam.isEmpty())
            core->SQL().Add(FQueryParam);
        QString Param;
        if (OnQueryParam)
            OnQueryParam(this, Param);
        core->SQL().Add(Param);
        if (!tail.isEmpty())
            core->SQL().Add(tail);
        // Drops the blank record that EnterQuery inserted, now that BuildQuerySQL has run.
        if (TDataSet *ds = CoreDataSet())
            ds->Cancel();
    }
    core->ExitQueryMode();
    core->Open();
    SetButtonEnabled(tbbEnterQuery, true);
    SetButtonEnabled(tbbExecQuery, false);
    SetDBMode(dbmBrowse);
}

// Returns false only when the user chooses to keep unsaved changes; nothing has been cancelled
// then, and RunAction stops.
bool THCoreNavigator::CancelAction()
{
    THCustomCore *core = Core();
    if (FDBMode == dbmQuery) {
        // Leaving query mode never fails for the user: the blank record goes however it goes.
        try {
            if (TDataSet *ds = CoreDataSet())
                ds->Cancel();
            core->ExitQueryMode();
        } catch (const std::exception &) {
        }
    } else {
        TDataSet *ds = FDataLink.DataSet();
        // The question comes only for a modified dataset, so cancelling an untouched edit goes
        // through silently.
        if (ds && ds->Modified() &&
            !Confirmed(QStringLiteral("資料尚未存檔,是否確定取消?"), mbYesNo, mrYes))
            return false;
        core->TransactCancel();
    }
    SetButtonEnabled(tbbEnterQuery, true);
    SetButtonEnabled(tbbExecQuery, false);
    core->Cancel();
    SetDBMode(dbmBrowse);
    return true;
}

bool THCoreNavigator::Confirmed(const QString &text, TMsgDlgButtons buttons, int yes)
{
    // Any answer other than the expected one counts as a refusal.
    return Dialogs().Message(window(), TMsgDlgType::mtConfirmation, text, buttons) == yes;
}

// Null when the core, its data source or the dataset is missing, so callers test the result once.
TDataSet *THCoreNavigator::CoreDataSet() const
{
    THCustomCore *core = Core();
    TDataSource *source = core ? core->DataSource() : nullptr;
    return source ? source->DataSet() : nullptr;
}

bool THCoreNavigator::DoBeforeActive(TButtonID ButtonID)
{
    // Help and Close neither commit the focused field nor ask BeforeActive, so they cannot be
    // vetoed here.
    if (ButtonID == tbbHelp || ButtonID == tbbClose)
        return true;
    QWidget *form = window();
    if (form != this) {
        FFocusedControl = form->focusWidget();
        if (OnExit)
            OnExit(FFocusedControl.data());
        // The commit precedes BeforeActive, so its handler sees the value just typed when it
        // decides.
        CommitFocusedControl(FFocusedControl);
    }
    bool CanActive = true;
    if (BeforeActive)
        BeforeActive(this, ButtonID, CanActive);
    return CanActive;
}

void THCoreNavigator::DoAfterActive(TButtonID ButtonID)
{
    // Help leaves the focus where it was; after other actions it moves to the active control if
    // that can take it.
    if (ButtonID != tbbHelp && CanFocus(FActiveControl))
        FActiveControl->setFocus();
    if (AfterActive)
        AfterActive(this, ButtonID);
}

namespace {
// An empty text stores null, any other the field's parse of it.
void WriteText(TField *field, const QString &text)
{
    if (text.isEmpty())
        field->Clear();
    else
        field->SetText(text);
}
} // namespace

void THCoreNavigator::CommitFocusedControl(QWidget *focused)
{
    if (!focused)
        return;
    // The button takes no focus, so a value still being typed is written before the action reads the record.
    // Only a value the user changed is written: one written back unchanged would count as a change and make
    // Cancel ask about nothing.
    auto pending = [](TDBFieldBinding *c) { return c->CanCommit() && c->DataLink().IsModified(); };
    if (auto *edit = dynamic_cast<TDBEdit *>(focused)) {
        if (pending(edit))
            WriteText(edit->Field(), edit->Text());
    } else if (auto *check = dynamic_cast<TDBCheckBox *>(focused)) {
        if (pending(check))
            check->WriteState(check->Field());
    } else if (auto *group = dynamic_cast<TDBRadioGroup *>(focused->parentWidget())) {
        // In a radio group the focus lies on a single button, so the group is found as its parent.
        // An index below zero means no choice and stores null.
        if (pending(group)) {
            if (group->ItemIndex() >= 0)
                group->Field()->SetText(group->Value());
            else
                group->Field()->Clear();
        }
    } else if (auto *combo = dynamic_cast<TDBComboBox *>(focused)) {
        if (pending(combo))
            WriteText(combo->Field(), combo->Text());
    }
}

void THCoreNavigator::SetCore(THCustomCore *core)
{
    if (core == Core())
        return;
    // The link is set first because ApplyRights asks the core for its user. A null core detaches
    // the bar from its data.
    FCoreLink.SetCore(core);
    SetDataSource(core ? core->DataSource() : nullptr);
    ApplyRights();
}

void THCoreNavigator::SetDataSource(TDataSource *source)
{
    FDataLink.SetDataSource(source);
    if (!FLoading) {
        UpdateNavigation();
        UpdateEditing();
    }
}

void THCoreNavigator::ApplyRights()
{
    // Starts from the buttons now visible and only takes away; one excluded earlier comes back
    // through SetVisibleButtons alone. With the query right only, Add, Copy, Modify, Delete and OK
    // go, while the two query buttons and Cancel stay. A core without a user manager loses none.
    TVisibleButtons v = FVisibleButtons;
    THCustomCore *core = Core();
    if (core && core->USERMan()) {
        const quint8 r = core->USERMan()->Role()->Rights();
        const bool add = r & urAdd, modify = r & urModify, del = r & urDelete, query = r & urQuery;
        if (!add)
            v.Exclude(tbbAdd).Exclude(tbbCopyRecord);
        if (!modify)
            v.Exclude(tbbModify);
        if (!del)
            v.Exclude(tbbDelete);
        if (!query)
            v.Exclude(tbbEnterQuery).Exclude(tbbExecQuery);
        if (!add && !modify)
            v.Exclude(tbbOK);
        if (!add && !modify && !query)
            v.Exclude(tbbCancel);
    }
    SetVisibleButtons(v);
}

TNavState THCoreNavigator::CurrentState() const
{
    TNavState s;
    s.Enabled = OwnEnabled(this);
    s.Active = FDataLink.Active();
    s.Editing = FDataLink.Editing();
    s.HasCore = Core() != nullptr;
    // Without a dataset these three keep the defaults of TNavState.
    if (TDataSet *ds = FDataLink.DataSet()) {
        s.Bof = ds->Bof();
        s.Eof = ds->Eof();
        s.CanModify = ds->CanModify();
    }
    s.HasChanges = s.HasCore && Core()->HasChanges();
    return s;
}

// Sets just the four movement buttons and Delete, from a fresh snapshot; the rule itself lies in
// NavigationEnabled.
void THCoreNavigator::UpdateNavigation()
{
    const TVisibleButtons on = NavigationEnabled(CurrentState());
    for (TButtonID id : {tbbFirst, tbbPrior, tbbNext, tbbLast, tbbDelete})
        SetButtonEnabled(id, on.Contains(id));
}

void THCoreNavigator::UpdateEditing()
{
    const TNavState s = CurrentState();
    const TVisibleButtons on = EditingEnabled(s);
    for (int i = 0; i < NavButtonCount; ++i)
        if (EditingButtons.Contains(IdOf(i)))
            SetButtonEnabled(IdOf(i), on.Contains(IdOf(i)));
    // The mode follows a dataset that changed state by itself (typing into a bound control, for one).
    if (s.Enabled && s.Active) {
        // The active check above guards this access to the dataset. Example: typing in browse mode
        // puts the dataset in dsEdit, the mode becomes dbmModify, and SetDBMode then switches the
        // movement buttons off.
        const TDataSetState st = FDataLink.DataSet()->State();
        if (st == dsEdit && FDBMode == dbmBrowse)
            SetDBMode(dbmModify);
        else if (st == dsInsert && FDBMode == dbmBrowse)
            SetDBMode(dbmAdd);
        else if (st == dsBrowse && FDBMode != dbmBrowse)
            SetDBMode(dbmBrowse);
    }
}

// ---- TBtnNavDataLink

void TBtnNavDataLink::DataSetChanged()
{
    // The test lets a notice arrive when no navigator is attached. A data change affects only
    // movement and Delete.
    if (FNavigator)
        FNavigator->UpdateNavigation();
}

void TBtnNavDataLink::EditingChanged()
{
    // An edit state that starts or ends concerns the editing buttons and the mode.
    if (FNavigator)
        FNavigator->UpdateEditing();
}

void TBtnNavDataLink::ActiveChanged()
{
    // Opening or closing the dataset affects both groups, so both are refreshed.
    if (FNavigator) {
        FNavigator->UpdateNavigation();
        FNavigator->UpdateEditing();
    }
}
