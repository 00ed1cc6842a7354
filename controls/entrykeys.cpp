#include "entrykeys_p.h"

#include <frame/big5.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace EntryKeys {

Qt::KeyboardModifiers ShiftOf(const QKeyEvent *e)
{
    return e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

QChar CharOf(const QKeyEvent *e)
{
    const Qt::KeyboardModifiers shift = ShiftOf(e);
    const bool ctrl = shift & Qt::ControlModifier;
    const bool alt = shift & Qt::AltModifier;
    const int key = e->key();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return alt ? QChar() : QChar(ctrl ? 10 : 13);
    case Qt::Key_Backspace:
        return QChar(8);
    case Qt::Key_Escape:
        return QChar(27);
    default:
        break;
    }
    if (ctrl && !alt) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return QChar(key - Qt::Key_A + 1);
        return QChar();
    }
    if (alt)
        return QChar();
    const QString text = e->text();
    if (!text.isEmpty() && text.at(0).isPrint())
        return text.at(0);
    return QChar();
}

bool FocusLeftTo(const QWidget *control)
{
    const QWidget *next = QApplication::focusWidget();
    return next && next != control && next->window() == control->window() && !control->isAncestorOf(next);
}

namespace {
const QWidget *leavingControl = nullptr;
}

TExitScope::TExitScope(const QWidget *leaving) : FPrevious(leavingControl)
{
    leavingControl = leaving;
}

TExitScope::~TExitScope()
{
    leavingControl = FPrevious;
}

bool TExitScope::AnyLeaving()
{
    return leavingControl != nullptr;
}

bool TExitScope::OtherLeaving(const QWidget *control)
{
    return leavingControl && leavingControl != control && !control->isAncestorOf(leavingControl);
}

} // namespace EntryKeys
