#include "codebox.h"

#include "codetable_p.h"
#include "entrykeys_p.h"

#include <frame/exceptions.h>
#include <gui/dialogs.h>

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QResizeEvent>

namespace {
const QString kCodeMissing = QStringLiteral("代碼不存在，請重新輸入！");
} // namespace

THCodeBox::THCodeBox(QWidget *parent)
    : QFrame(parent), TStyleLinkOwner(this), FEdit(new THEdit(this)), FComboBox(new THComboBox(this, TTextCompletion::None))
{
    setFrameShape(QFrame::NoFrame);
    FEdit->SetColor(clWindow);
    FEdit->SetCharCase(ecUpperCase);
    FEdit->OnChange = [this](QObject *) { EditChange(); };
    FEdit->OnExit = [this](QObject *) { EditExit(); };
    FComboBox->SetTabStop(false);
    FComboBox->SetDropDownCount(15);
    FComboBox->OnChange = [this](QObject *) { ComboChange(); };
    FComboBox->OnDropDown = [this](QObject *) { ComboDropDown(); };
    SetComboBoxColor(clSilver);
    UpdateFocusProxy();
    LayoutControls();
    FEdit->installEventFilter(this);
    FComboBox->installEventFilter(this);
    FFocusWatch = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget *, QWidget *now) { Guarded(this, [&] { FocusMoved(now); }); });
}

THCodeBox::~THCodeBox()
{
    FDestroying = true;
    // The children outlive this part of the box: nothing of theirs may call back into it.
    disconnect(FFocusWatch);
    FEdit->OnChange = nullptr;
    FEdit->OnExit = nullptr;
    FComboBox->OnChange = nullptr;
    FComboBox->OnDropDown = nullptr;
}

void THCodeBox::Loaded()
{
    FEdit->StyleLink()->Assign(StyleLink());
    if (FDestroying)
        return;
    if (!Text().isEmpty() && !FLoaded)
        LoadItems(true);
    FComboBox->SetEditReadOnly(true);
}

void THCodeBox::SetStyleLink(const TStyleLink *v)
{
    TStyleLinkOwner::SetStyleLink(v);
    FEdit->SetStyleLink(v);
}

void THCodeBox::SetEditWidth(quint16 v)
{
    if (v == FEditWidth)
        return;
    FEditWidth = v;
    LayoutControls();
}

void THCodeBox::SetEditVisible(bool v)
{
    FEdit->setVisible(v);
    LayoutControls();
    FComboBox->SetTabStop(!v);
    UpdateFocusProxy();
}

void THCodeBox::SetReadOnly(bool v)
{
    FEdit->SetReadOnly(v);
    FComboBox->SetReadOnly(v);
    FComboBox->SetEditReadOnly(true);
}

void THCodeBox::UpdateFocusProxy()
{
    // Focus given to the box goes on to the code edit, or to the list while the edit is hidden.
    const bool editTakesIt = !FEdit->isHidden() && FEdit->isEnabled();
    setFocusProxy(editTakesIt ? static_cast<QWidget *>(FEdit) : FComboBox);
}

void THCodeBox::LayoutControls()
{
    FLayingOut = true;
    // The list's height is its font's, as the edits the forms place beside it are high: the character height
    // and a frame of 4 pixels above and below. Qt's own size hint adds the substituted font's line gap and
    // would push the box into the field below it.
    const int h = QFontInfo(FComboBox->font()).pixelSize() + 8;
    struct TEnd {
        THCodeBox *box;
        int h;
        ~TEnd()
        {
            box->resize(box->width(), h + 2);
            box->FLayingOut = false;
        }
    } end{this, h};
    resize(width(), h);
    FEdit->setGeometry(0, 0, FEditWidth, height());
    if (!FEdit->isHidden())
        FComboBox->setGeometry(FEditWidth + 1, 0, qMax(0, width() - FEditWidth - 1), height());
    else
        FComboBox->setGeometry(0, 0, width(), height());
}

void THCodeBox::LoadItems(bool loaded)
{
    if (FLoaded == loaded)
        return;
    FLoaded = loaded;
    if (FCode && FComboBox->count() == 0) {
        QStringList codes = FComboBox->Values();
        QStringList names;
        FCode->FillCodeLists(FClassify, codes, names);
        FComboBox->SetValues(codes);
        FComboBox->SetItems(names);
    }
    SyncComboFromText();
}

int THCodeBox::IndexOfValue(const QString &code) const
{
    const QStringList &values = FComboBox->Values();
    for (int i = 0; i < values.size(); ++i)
        // Codes compare with ASCII letter case ignored.
        if (CodeText::SameIgnoringCase(values.at(i), code))
            return i;
    return -1;
}

void THCodeBox::SyncComboFromText()
{
    FComboBox->SetItemIndex(IndexOfValue(Text()));
}

void THCodeBox::EditChange()
{
    if (FDestroying)
        return;
    if (!FLoaded)
        LoadItems(true);
    SyncComboFromText();
    if (OnChange)
        OnChange(FEdit);
}

void THCodeBox::ComboChange()
{
    if (FComboBox->ItemIndex() != -1)
        SetText(FComboBox->SelectedValue());
}

void THCodeBox::ComboDropDown()
{
    if (!FLoaded)
        LoadItems(true);
    if (OnDropDown)
        OnDropDown(this);
}

void THCodeBox::EditExit()
{
    if (Text().isEmpty() || !FEdit->Modified() || IndexOfValue(Text()) >= 0)
        return;
    // The edit takes the focus back first, so the window hands it to the edit again when the box closes, and
    // once more afterwards even if showing the message failed.
    QPointer<THEdit> edit(FEdit);
    edit->setFocus(Qt::OtherFocusReason);
    struct TRefocus {
        QPointer<THEdit> &edit;
        ~TRefocus()
        {
            if (edit)
                edit->setFocus(Qt::OtherFocusReason);
        }
    } refocus{edit};
    QApplication::beep();
    Dialogs().Message(this, TMsgDlgType::mtError, kCodeMissing, mbOK);
}

void THCodeBox::FocusMoved(QWidget *now)
{
    // Focus handed to another window (a message box) and back, or moves inside a leaving check, change nothing.
    if (FDestroying || !now || now->window() != window() || EntryKeys::TExitScope::AnyLeaving())
        return;
    const bool inside = isAncestorOf(now);
    if (inside == FFocusInside)
        return;
    FFocusInside = inside;
    if (inside) {
        FComboBox->SetEditReadOnly(true);
        if (OnEnter)
            OnEnter(this);
    } else if (OnExit) {
        OnExit(this);
    }
}

bool THCodeBox::eventFilter(QObject *watched, QEvent *event)
{
    return Guarded(this, false, [&]() -> bool {
        if (event->type() == QEvent::FocusIn && (watched == FEdit || watched == FComboBox))
            FocusMoved(static_cast<QWidget *>(watched));
        return QFrame::eventFilter(watched, event);
    });
}

void THCodeBox::resizeEvent(QResizeEvent *e)
{
    Guarded(this, [&] {
        QFrame::resizeEvent(e);
        if (!FLayingOut)
            LayoutControls();
    });
}

void THCodeBox::changeEvent(QEvent *e)
{
    Guarded(this, [&] {
        QFrame::changeEvent(e);
        if (e->type() == QEvent::FontChange && !FLayingOut)
            LayoutControls();
        if (e->type() == QEvent::EnabledChange)
            UpdateFocusProxy();
    });
}
