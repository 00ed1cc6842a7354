/*
 * Builds a group box of radio buttons from a string list and keeps the chosen index, the checked
 * button and the single tab stop in step. A choice by the user or through SetItemIndex travels
 * through the button's toggled signal to ButtonChosen, which records it and fires OnClick;
 * FUpdating mutes that path while the buttons are rebuilt or cleared. An event filter on the
 * buttons shows their keys and focus changes to the group first, so key handlers, validation and
 * the enter and exit events belong to the group as a whole.
 */
#include "radiogroups.h"

#include "entrykeys_p.h"

#include <frame/exceptions.h>
#include <gui/helpers.h>

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QRadioButton>

THCustomRadioGroup::THCustomRadioGroup(QWidget *parent)
    : THEntryControl<QGroupBox>(parent, clBtnFace), FLayout(new QGridLayout(this))
{
    FLayout->setContentsMargins(6, 2, 6, 2);
    FLayout->setSpacing(0);
    setAutoFillBackground(true);
}

THCustomRadioGroup::~THCustomRadioGroup()
{
    FDestroying = true;
}

void THCustomRadioGroup::SetItems(const QStringList &v)
{
    if (v == FItems && FButtons.size() == v.size())
        return;
    // The choice survives by position, not by text: index 1 stays 1 in a new list of two, while
    // index 2 falls back to -1.
    const int keep = FItemIndex < v.size() ? FItemIndex : -1;
    FItems = v;
    FUpdating = true;
    // The proxy is one of the buttons deleted next; UpdateTabStops sets a new one at the end.
    setFocusProxy(nullptr);
    qDeleteAll(FButtons);
    FButtons.clear();
    for (int i = 0; i < FItems.size(); ++i) {
        auto *b = new QRadioButton(FItems.at(i), this);
        b->setAutoExclusive(true);
        b->installEventFilter(this);
        // Capturing i by value is enough because a changed list rebuilds all buttons, so a button
        // never changes its position.
        connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
            Guarded(this, [&] {
                if (on && !FUpdating)
                    ButtonChosen(i);
            });
        });
        FButtons.append(b);
    }
    FItemIndex = keep;
    if (keep >= 0)
        FButtons.at(keep)->setChecked(true);
    FUpdating = false;
    ArrangeButtons();
    UpdateTabStops();
}

void THCustomRadioGroup::SetItemIndex(int v)
{
    // With three buttons 7 becomes 2; with none the upper bound is -1, so the result is -1
    // whatever is asked.
    v = qBound(-1, v, int(FButtons.size()) - 1);
    if (v == FItemIndex)
        return;
    if (v == -1) {
        FUpdating = true;
        QRadioButton *b = FButtons.value(FItemIndex);
        FItemIndex = -1;
        if (b) {
            // Qt refuses to uncheck the checked button of an auto-exclusive set, so exclusivity is
            // lifted for the moment of clearing.
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(true);
        }
        FUpdating = false;
        UpdateTabStops();
        return;
    }
    // FItemIndex is not set here: the toggled signal runs ButtonChosen before setChecked returns.
    FButtons.at(v)->setChecked(true);
}

void THCustomRadioGroup::ButtonChosen(int i)
{
    // Index and tab stop are updated before OnClick, so the handler already reads the new
    // ItemIndex.
    FItemIndex = i;
    UpdateTabStops();
    if (OnClick)
        OnClick(this);
}

void THCustomRadioGroup::SetColumns(int v)
{
    v = qBound(1, v, 16);
    if (v == FColumns)
        return;
    FColumns = v;
    ArrangeButtons();
}

void THCustomRadioGroup::ArrangeButtons()
{
    for (QRadioButton *b : std::as_const(FButtons))
        FLayout->removeWidget(b);
    const int n = int(FButtons.size());
    // Column by column, as many rows as the fullest column needs.
    const int rows = qMax(1, (n + FColumns - 1) / FColumns);
    // Seven buttons in three columns need (7 + 2) / 3 = 3 rows, so button 4 lands in row 1, column
    // 1 and button 6 in row 0, column 2.
    for (int i = 0; i < n; ++i)
        FLayout->addWidget(FButtons.at(i), i % rows, i / rows);
    for (int c = 0; c < FColumns; ++c)
        FLayout->setColumnStretch(c, 1);
}

// Only the chosen button (the first while none is) is a tab stop, so Tab enters and leaves the group once.
void THCustomRadioGroup::UpdateTabStops()
{
    const int stop = FItemIndex >= 0 ? FItemIndex : 0;
    for (int i = 0; i < FButtons.size(); ++i)
        FButtons.at(i)->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
    // Without buttons value() yields nullptr, which removes the proxy.
    setFocusProxy(FButtons.value(stop));
}

bool THCustomRadioGroup::ArrowMoves(int key, Qt::KeyboardModifiers shift) const
{
    return THEntryControl::ArrowMoves(key, shift) && shift == Qt::NoModifier;
}

QWidget *THCustomRadioGroup::FocusOrigin()
{
    QWidget *focused = QApplication::focusWidget();
    return focused && isAncestorOf(focused) ? focused : this;
}

bool THCustomRadioGroup::ButtonKey(QRadioButton *b, QKeyEvent *e)
{
    // Handlers run below may delete the group, so self is tested before any member is touched
    // again.
    QPointer<THCustomRadioGroup> self(this);
    int key = e->key();
    KeyDown(key, EntryKeys::ShiftOf(e));
    if (!self || key == 0)
        return true;
    QChar ch = EntryKeys::CharOf(e);
    if (ch.isNull()) {
        // Arrows that KeyDown left over go straight to the button's event(), which bypasses event
        // filters and so does not enter this one again for the same key. The call goes through
        // QObject, where event() is public.
        if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
            return false;
        // The platform's arrow keys choose the button they move to, even when none was chosen before.
        static_cast<QObject *>(b)->event(e);
        if (!self)
            return true;
        // When focus has moved to another button that is still unchecked, checking it takes the
        // normal route through ButtonChosen.
        auto *now = qobject_cast<QRadioButton *>(QApplication::focusWidget());
        if (now && now != b && FButtons.contains(now) && !now->isChecked())
            now->setChecked(true);
        return true;
    }
    KeyPress(ch);
    // True keeps the key from the button, here when the group is gone or KeyPress has cleared the
    // character.
    return !self || ch.isNull();
}

// DoValid is asked only if LeavesUnasked says no; the result becomes the filter's answer, so true
// withholds the focus-out from the button.
bool THCustomRadioGroup::ButtonFocusOut(QRadioButton *b, QFocusEvent *)
{
    // The button gets its own focus-out from the filter's answer, so nothing is handed on here.
    return FFocus.Leaving(this, b,
                          {[this] { return LeavesUnasked(FDestroying) || DoValid(); }, nullptr, nullptr, [this] {
                               if (OnExit)
                                   OnExit(this);
                           }});
}

bool THCustomRadioGroup::eventFilter(QObject *watched, QEvent *event)
{
    return Guarded(this, false, [&]() -> bool {
        auto *b = qobject_cast<QRadioButton *>(watched);
        if (!b || !FButtons.contains(b))
            return QGroupBox::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::KeyPress:
            return ButtonKey(b, static_cast<QKeyEvent *>(event));
        case QEvent::FocusIn:
            if (FFocus.Enter(this) && OnEnter)
                OnEnter(this);
            return false;
        case QEvent::FocusOut:
            return ButtonFocusOut(b, static_cast<QFocusEvent *>(event));
        default:
            return QGroupBox::eventFilter(watched, event);
        }
    });
}

void THCustomRadioGroup::focusInEvent(QFocusEvent *e)
{
    Guarded(this, [&] {
        QGroupBox::focusInEvent(e);
        const int stop = FItemIndex >= 0 ? FItemIndex : 0;
        // Focus that reaches the box itself is passed on with its original reason; an empty group
        // has no button to take it and keeps it.
        if (QRadioButton *b = FButtons.value(stop))
            b->setFocus(e->reason());
    });
}

// ---- THCoreRadioGroup

namespace {
// The list's text: every line followed by a line break.
QString ListText(const QStringList &l)
{
    QString out;
    for (const QString &s : l)
        out += s + QStringLiteral("\r\n");
    return out;
}
} // namespace

// Lists are compared as joined text, so one entry "a\r\nb" equals the two entries "a" and "b" and
// brings neither a copy nor an event, while an empty list differs from a list with one empty
// string.
void THCoreRadioGroup::SetValues(const QStringList &v)
{
    if (ListText(v) == ListText(FValues))
        return;
    FValues = v;
    if (OnValuesChange)
        OnValuesChange(this);
}
