/*
 * Implements a plain-text editor that filters what the user enters and reports edits, key releases
 * and mouse releases through callbacks. Typed keys, input-method commits and pasted text all pass
 * through Admit, which returns the part that fits the character set and the byte limit; the event
 * handlers then insert that part. SetLines, Clear and SetState bypass Admit and hold FProgrammatic
 * while they write, so OnChange stays silent for them. A line rule can therefore take State,
 * change it and hand it to SetState without setting itself off again.
 */
#include "memo.h"

#include <frame/big5.h>
#include <frame/exceptions.h>
#include <gui/painting.h>

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>

namespace {
// Bytes of a text in the memo: a line break is stored as CR LF.
int memoBytes(const QString &text)
{
    return Big5::length(text) + int(text.count(QLatin1Char('\n')));
}

// Keys such as Backspace (0x08), Escape (0x1b) and Delete (0x7f) also carry text. Rejecting
// control characters sends them to the base editor as commands instead of through Admit.
bool isTypedText(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

// Restores a flag on every way out of a scope.
struct TFlagGuard {
    bool &Flag;
    // Restoring the earlier value rather than false keeps an outer guard in force when guards
    // nest.
    bool Old;
    explicit TFlagGuard(bool &flag) : Flag(flag), Old(flag) { Flag = true; }
    ~TFlagGuard() { Flag = Old; }
};
} // namespace

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    // The bars' long grooves are painted tile by tile, on the painting thread (gui/painting.h).
    setVerticalScrollBar(new TTiledScrollBar(Qt::Vertical));
    setHorizontalScrollBar(new TTiledScrollBar(Qt::Horizontal));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        Guarded(this, [this] {
            if (!FProgrammatic && OnChange)
                OnChange(this);
        });
    });
}

int TMemo::TextLength() const
{
    return memoBytes(toPlainText());
}

QStringList TMemo::Lines() const
{
    // Splitting an empty text gives one empty string, so an empty memo yields an empty list.
    QStringList lines = toPlainText().split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

void TMemo::SetLines(const QStringList &lines)
{
    TFlagGuard guard(FProgrammatic);
    QString text = lines.join(QLatin1Char('\n'));
    // Lines() does not count one empty last line, so an empty last line needs the break after it.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        text += QLatin1Char('\n');
    setPlainText(text);
}

void TMemo::Clear()
{
    TFlagGuard guard(FProgrammatic);
    clear();
}

TMemoText TMemo::State() const
{
    TMemoText state;
    // The empty line after a final break stays in, unlike in Lines(), so CaretLine has an entry
    // even when the caret stands there.
    state.Lines = toPlainText().split(QLatin1Char('\n'));
    const QTextCursor c = textCursor();
    state.CaretLine = c.blockNumber();
    state.CaretPos = c.positionInBlock();
    return state;
}

void TMemo::SetState(const TMemoText &state)
{
    TFlagGuard guard(FProgrammatic);
    const int h = horizontalScrollBar()->value();
    const int v = verticalScrollBar()->value();
    const QString text = state.Lines.join(QLatin1Char('\n'));
    if (text != toPlainText()) {
        // Replacing through a cursor keeps the undo history, which setPlainText would discard.
        QTextCursor all(document());
        all.beginEditBlock();
        all.select(QTextCursor::Document);
        all.insertText(text);
        all.endEditBlock();
    }
    // A block's length includes its separator: "abc" has length 4, so the caret position is capped
    // at 3.
    const QTextBlock block = document()->findBlockByNumber(qBound(0, state.CaretLine, document()->blockCount() - 1));
    QTextCursor caret(block);
    caret.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, qBound(0, state.CaretPos, block.length() - 1));
    setTextCursor(caret);
    horizontalScrollBar()->setValue(h);
    verticalScrollBar()->setValue(v);
    ensureCursorVisible();
}

QString TMemo::Admit(const QString &text)
{
    QString plain = text;
    // Pairs go first; otherwise each CR LF would turn into two breaks.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString refused;
    const QString admitted = Big5::encodable(plain, &refused);
    if (!refused.isEmpty() && OnRefuse)
        OnRefuse(this, refused);
    if (FMaxLength <= 0)
        return admitted;
    // The selection is about to be replaced, so its bytes count as free: limit 10, text 8,
    // selection 4 leaves room 6. selectedText marks breaks with U+2029, which must become a
    // newline to be counted as 2. Text set by the program may make the room negative, and then
    // nothing is admitted.
    const int room = FMaxLength - (TextLength() - memoBytes(textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'))));
    int used = 0;
    int n = 0;
    for (; n < admitted.size(); ++n) {
        const QChar c = admitted.at(n);
        const int w = c == QLatin1Char('\n') ? 2 : Big5::charLength(c);
        // Characters go in whole: with room 3, a second double-byte character would reach 4, so
        // only the first is kept.
        if (used + w > room)
            break;
        used += w;
    }
    return admitted.left(n);
}

void TMemo::keyPressEvent(QKeyEvent *e)
{
    Guarded(this, [&] {
        const bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & Qt::ControlModifier);
        // Enter's own text is a carriage return, which isTypedText would reject.
        const QString typed = enter ? QStringLiteral("\n") : e->text();
        if ((enter || isTypedText(typed)) && !isReadOnly()) {
            const QString admitted = Admit(typed);
            if (admitted.isEmpty()) {
                e->accept();
                return;
            }
            // The base editor would insert the full typed text, so a shortened one is inserted
            // here.
            if (admitted != typed) {
                insertPlainText(admitted);
                e->accept();
                return;
            }
        }
        QPlainTextEdit::keyPressEvent(e);
    });
}

void TMemo::keyReleaseEvent(QKeyEvent *e)
{
    Guarded(this, [&] {
        QPlainTextEdit::keyReleaseEvent(e);
        if (OnKeyUp) {
            // The handler gets a copy after the base editor has run, so changing it affects
            // nothing.
            int key = e->key();
            OnKeyUp(this, key, e->modifiers());
        }
    });
}

void TMemo::inputMethodEvent(QInputMethodEvent *e)
{
    Guarded(this, [&] {
        const QString commit = e->commitString();
        if (commit.isEmpty() || isReadOnly()) {
            QPlainTextEdit::inputMethodEvent(e);
            return;
        }
        const QString admitted = Admit(commit);
        if (admitted == commit) {
            QPlainTextEdit::inputMethodEvent(e);
        } else {
            // The event is passed on even when nothing was admitted, so the editor still updates
            // its preedit text.
            QInputMethodEvent copy(e->preeditString(), e->attributes());
            copy.setCommitString(admitted, e->replacementStart(), e->replacementLength());
            QPlainTextEdit::inputMethodEvent(&copy);
        }
        // An input method keeps the release of the key that committed to itself; the commit stands for it.
        if (OnKeyUp) {
            int key = 0;
            OnKeyUp(this, key, Qt::NoModifier);
        }
    });
}

void TMemo::mouseReleaseEvent(QMouseEvent *e)
{
    Guarded(this, [&] {
        QPlainTextEdit::mouseReleaseEvent(e);
        if (OnMouseUp) {
            const QPoint p = e->position().toPoint();
            OnMouseUp(this, e->button(), e->modifiers(), p.x(), p.y());
        }
    });
}

void TMemo::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText() || isReadOnly())
        return;
    const QString admitted = Admit(source->text());
    if (!admitted.isEmpty())
        insertPlainText(admitted);
}
