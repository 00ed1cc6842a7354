/*
 * Holds the key, focus, clipboard and menu rules that entry controls share. Keys are reduced to
 * the single character a handler is shown, and committed input-method text is fed through the same
 * handler one character at a time. TExitScope keeps one record of the control being left, so that
 * a focus arriving elsewhere during its check can be told from an ordinary entering.
 */
#include "entrykeys_p.h"

#include <frame/big5.h>
#include <frame/exceptions.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

namespace EntryKeys {

Qt::KeyboardModifiers ShiftOf(const QKeyEvent *e)
{
    return e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

// Gives the character a key press stands for, or null when it is to be treated as a plain key.
// Enter gives 13, Ctrl+Enter 10 and Alt+Enter null; Ctrl+V gives 'V' - 'A' + 1 = 22. Keys whose
// text is not printable, such as Delete, also end as null.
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
    // Qt has already moved focusWidget() on when the focus-out arrives, so this is the receiver.
    // It is null when the focus left the program, which counts as no leaving.
    const QWidget *next = QApplication::focusWidget();
    return next && next != control && next->window() == control->window() && !control->isAncestorOf(next);
}

namespace {
// The innermost control whose leaving is running, or null.
const QWidget *leavingControl = nullptr;
}

// The previous value is kept so that a leaving started inside another one hands the record back
// when it ends; scopes must therefore end in reverse order.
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
    // A leaving part of the control itself does not count as another control.
    return leavingControl && leavingControl != control && !control->isAncestorOf(leavingControl);
}

int RoomLeft(const QLineEdit *edit, int limit)
{
    if (limit <= 0)
        return -1;
    // With limit 10, 8 bytes of text and 3 of them selected, 10 - (8 - 3) leaves 5. A program may
    // set a text past the limit: 5 bytes against 4 would give -1, which callers read as no limit,
    // hence the floor of 0.
    return qMax(0, limit - (Big5::length(edit->text()) - Big5::length(edit->selectedText())));
}

QString ClipboardLine()
{
    QString clip = QGuiApplication::clipboard()->text();
    // Cuts at whichever of CR or LF comes first, so "12\r\n34" gives "12" and a leading line break
    // gives an empty string.
    const qsizetype nl = clip.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (nl >= 0)
        clip.truncate(nl);
    return clip;
}

void CommitTyped(QWidget *edit, QInputMethodEvent *e, const std::function<void(QChar &)> &keyPress,
                 const std::function<QString(const QString &)> &admit,
                 const std::function<void(QInputMethodEvent *)> &base, const std::function<void()> &afterwards)
{
    // Only the composition changed: no character was typed, so neither keyPress nor afterwards
    // runs.
    if (e->commitString().isEmpty()) {
        base(e);
        return;
    }
    QPointer<QWidget> self(edit);
    QString accepted;
    const QString committed = e->commitString();
    for (QChar c : committed) {
        QChar k = c;
        keyPress(k);
        if (!self)
            return;
        if (!k.isNull())
            accepted += k;
    }
    const QString commit = admit(accepted);
    if (commit == committed) {
        base(e);
    } else {
        // The base gets an event even when nothing was admitted, so that the composition still
        // ends; preedit text, attributes and replacement range are carried over.
        QInputMethodEvent limited(e->preeditString(), e->attributes());
        limited.setCommitString(commit, e->replacementStart(), e->replacementLength());
        base(&limited);
    }
    if (self)
        afterwards();
}

void PopupEditMenu(QLineEdit *edit, const QPoint &globalPos, bool editable, const std::function<void()> &paste,
                   const std::function<void(const std::function<void()> &action, bool changes)> &run)
{
    // Cut and Copy stay off for hidden text such as passwords, while Delete below asks only for a
    // selection.
    const bool selected = edit->hasSelectedText() && edit->echoMode() == QLineEdit::Normal;
    auto *menu = new QMenu(edit);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto add = [&](const char *text, QKeySequence::StandardKey key, bool enabled, bool changes,
                   std::function<void()> action) {
        QString label = QLineEdit::tr(text);
        const QString keys = QKeySequence(key).toString(QKeySequence::NativeText);
        if (!keys.isEmpty())
            label += u'\t' + keys;
        QAction *a = menu->addAction(label);
        a->setEnabled(enabled);
        // popup() returns before anything is chosen, so run and action are captured by copy. With
        // the edit as context, the connection ends with it.
        QObject::connect(a, &QAction::triggered, edit, [edit, run, action, changes] {
            Guarded(edit, [&] { run(action, changes); });
        });
    };
    add("&Undo", QKeySequence::Undo, editable && edit->isUndoAvailable(), true, [edit] { edit->undo(); });
    add("&Redo", QKeySequence::Redo, editable && edit->isRedoAvailable(), true, [edit] { edit->redo(); });
    menu->addSeparator();
    add("Cu&t", QKeySequence::Cut, editable && selected, true, [edit] { edit->cut(); });
    add("&Copy", QKeySequence::Copy, selected, false, [edit] { edit->copy(); });
    add("&Paste", QKeySequence::Paste, editable && !QGuiApplication::clipboard()->text().isEmpty(), false, paste);
    add("Delete", QKeySequence::UnknownKey, editable && edit->hasSelectedText(), true, [edit] { edit->del(); });
    menu->addSeparator();
    add("Select All", QKeySequence::SelectAll, !edit->text().isEmpty() && edit->selectedText() != edit->text(),
        false, [edit] { edit->selectAll(); });
    menu->popup(globalPos);
}

} // namespace EntryKeys
