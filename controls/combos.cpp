#include "combos.h"

#include "entrykeys_p.h"

#include <frame/big5.h>
#include <frame/exceptions.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

THCustomComboBox::THCustomComboBox(QWidget *parent, TTextCompletion completion)
    : THTextEntryControl<QComboBox>(parent), FCompletion(completion)
{
    setInsertPolicy(QComboBox::NoInsert);
    setFocusPolicy(Qt::StrongFocus);
    SetStyle(csDropDown);
    connect(this, &QComboBox::activated, this, [this] {
        Guarded(this, [this] {
            if (OnChange)
                OnChange(this);
        });
    });
}

THCustomComboBox::~THCustomComboBox()
{
    FDestroying = true;
}

void THCustomComboBox::SetReadOnly(bool v)
{
    if (v == FReadOnly)
        return;
    FReadOnly = v;
    // The window exists from construction on; a style without a text part still tells its descendants.
    if (lineEdit())
        lineEdit()->setReadOnly(v);
    ReadOnlyChanged();
}

void THCustomComboBox::SetEditReadOnly(bool v)
{
    if (lineEdit())
        lineEdit()->setReadOnly(v);
}

QString THCustomComboBox::SelectedValue() const
{
    const int i = currentIndex();
    return (i != -1 && i < FValues.size()) ? FValues.at(i) : QString();
}

void THCustomComboBox::SetStyle(TComboBoxStyle v)
{
    const bool editable = v == csDropDown || v == csSimple;
    const bool created = editable && !lineEdit();
    FStyle = v;
    if (created) {
        // Handing the combo box a text part of our own makes it editable as setEditable does, without
        // building the list's popup, which waits for its first showing; the size it takes meanwhile is the
        // same.
        auto *edit = new QLineEdit(this);
        edit->setPalette(palette());
        // The platform gives a text part without a completer one over the items; one that never completes
        // gets an empty completer instead, which costs nothing to keep up with the items.
        if (FCompletion == TTextCompletion::None)
            edit->setCompleter(new QCompleter(edit));
        setLineEdit(edit);
        if (!testAttribute(Qt::WA_Resized))
            adjustSize();
    } else {
        setEditable(editable);
    }
    if (created) {
        connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
            Guarded(this, [this] {
                if (OnChange)
                    OnChange(this);
            });
        });
        CreateWnd();
    }
}

void THCustomComboBox::CreateWnd()
{
    if (lineEdit())
        lineEdit()->setReadOnly(FReadOnly);
}

QStringList THCustomComboBox::Items() const
{
    QStringList out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i)
        out.append(itemText(i));
    return out;
}

void THCustomComboBox::SetItems(const QStringList &v)
{
    // The text part keeps what it shows, as the platform's list assignment does.
    const QString shown = lineEdit() ? lineEdit()->text() : QString();
    clear();
    addItems(v);
    setCurrentIndex(-1);
    if (lineEdit())
        lineEdit()->setText(shown);
}

void THCustomComboBox::SetText(const QString &v)
{
    const int i = findText(v, Qt::MatchExactly);
    if (lineEdit()) {
        setCurrentIndex(i);
        lineEdit()->setText(v);
    } else {
        setCurrentIndex(i);
    }
}

void THCustomComboBox::showPopup()
{
    // While read-only the drop-down is cancelled before anyone hears of it.
    if (FReadOnly)
        return;
    QPointer<THCustomComboBox> self(this);
    if (OnDropDown)
        OnDropDown(this);
    if (!self)
        return;
    ApplyPendingFont();
    // The list is built on its first showing; from then on its keys pass by the box first.
    if (FWatchedView != view()) {
        FWatchedView = view();
        FWatchedView->installEventFilter(this);
    }
    QComboBox::showPopup();
}

bool THCustomComboBox::ArrowMoves(int key, Qt::KeyboardModifiers shift) const
{
    return THTextEntryControl::ArrowMoves(key, shift) && shift == Qt::NoModifier && FStyle == csDropDown;
}

void THCustomComboBox::keyPressEvent(QKeyEvent *e)
{
    Guarded(this, [&] {
        QPointer<THCustomComboBox> self(this);
        int key = e->key();
        KeyDown(key, EntryKeys::ShiftOf(e));
        if (!self)
            return;
        const QChar ch = EntryKeys::CharOf(e);
        if (!ch.isNull()) {
            QChar k = ch;
            KeyPress(k);
            if (!self)
                return;
            if (k.isNull()) {
                e->accept();
                return;
            }
            if (k.unicode() >= 32 && !Big5::canEncode(QString(k))) {
                e->accept();
                return;
            }
            if (k != ch) {
                QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(k));
                QComboBox::keyPressEvent(&typed);
                return;
            }
            QComboBox::keyPressEvent(e);
            return;
        }
        if (key == 0) {
            e->accept();
            return;
        }
        QComboBox::keyPressEvent(e);
    });
}

void THCustomComboBox::inputMethodEvent(QInputMethodEvent *e)
{
    Guarded(this, [&] {
        const QString commit = Big5::encodable(e->commitString());
        if (commit == e->commitString()) {
            QComboBox::inputMethodEvent(e);
            return;
        }
        QInputMethodEvent limited(e->preeditString(), e->attributes());
        limited.setCommitString(commit, e->replacementStart(), e->replacementLength());
        QComboBox::inputMethodEvent(&limited);
    });
}

bool THCustomComboBox::eventFilter(QObject *watched, QEvent *event)
{
    return Guarded(this, false, [&]() -> bool {
        // With the list open the keys reach the list first; the arrows still leave the field.
        if (watched && watched == FWatchedView && event->type() == QEvent::KeyPress) {
            auto *e = static_cast<QKeyEvent *>(event);
            if (ArrowMoves(e->key(), EntryKeys::ShiftOf(e))) {
                hidePopup();
                MoveFocus(this, e->key() == Qt::Key_Up);
                return true;
            }
        }
        return QComboBox::eventFilter(watched, event);
    });
}

bool THCustomComboBox::ListBuilt() const
{
    for (const QObject *child : children())
        if (child->isWidgetType() && static_cast<const QWidget *>(child)->isWindow())
            return true;
    return false;
}

void THCustomComboBox::ApplyPendingFont() const
{
    if (!FFontPending)
        return;
    auto *self = const_cast<THCustomComboBox *>(this);
    self->FFontPending = false;
    QEvent change(QEvent::FontChange);
    self->QComboBox::changeEvent(&change);
}

QSize THCustomComboBox::sizeHint() const
{
    ApplyPendingFont();
    return QComboBox::sizeHint();
}

QSize THCustomComboBox::minimumSizeHint() const
{
    ApplyPendingFont();
    return QComboBox::minimumSizeHint();
}

void THCustomComboBox::changeEvent(QEvent *e)
{
    Guarded(this, [&] {
        // The combo box takes a new font into its list at once, building the list first; a list not built
        // yet takes it when it is first shown or the box is first measured.
        if (e->type() == QEvent::FontChange && !ListBuilt()) {
            FFontPending = true;
            QWidget::changeEvent(e);
            return;
        }
        ApplyPendingFont();
        QComboBox::changeEvent(e);
        if (e->type() == QEvent::EnabledChange)
            EnabledChanged();
    });
}

void THCustomComboBox::focusInEvent(QFocusEvent *e)
{
    Guarded(this, [&] {
        QComboBox::focusInEvent(e);
        if (FFocus.Enter(this) && OnEnter)
            OnEnter(this);
    });
}

void THCustomComboBox::focusOutEvent(QFocusEvent *e)
{
    Guarded(this, [&] {
        FFocus.Leaving(this, this,
                       {[this] { return LeavesUnasked(FDestroying) || DoValid(); },
                        [this, e] { QComboBox::focusOutEvent(e); }, nullptr, [this] {
                            if (OnExit)
                                OnExit(this);
                        }});
    });
}
