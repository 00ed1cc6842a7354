/*
 * Turns Qt's key, input-method, mouse and focus events into the steps of a keyboard entry field. A
 * key press runs KeyDown and then, if it stands for a character, KeyPress and PlatformChar. Typed
 * and committed text passes through Admitted, as does a paste without an input mask. The skip is
 * decided in two halves, SkipArmed before the character goes in and SkipIfFull after it. Focus
 * changes go through FFocus, whose leaving runs CanExit and can take the focus back.
 */
#include "edits.h"

#include "entrykeys_p.h"

#include <frame/big5.h>
#include <frame/exceptions.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>

#include <functional>

THCustomEdit::THCustomEdit(QWidget *parent) : THTextEntryControl<QLineEdit>(parent)
{
    // The byte limit is ours; Qt's character limit must never cut a text the program sets.
    QLineEdit::setMaxLength(32767);
    // Dropped text would pass by the byte limit, and the platform's edits take no drops either.
    setAcceptDrops(false);
    connect(this, &QLineEdit::textChanged, this, [this] {
        Guarded(this, [this] {
            if (OnChange && !FDestroying)
                OnChange(this);
        });
    });
}

THCustomEdit::~THCustomEdit()
{
    // From here on a text change no longer fires OnChange, and CanExit lets the focus go without
    // asking OnValid.
    FDestroying = true;
}

void THCustomEdit::SetText(const QString &v)
{
    setText(v);
}

void THCustomEdit::SetCharCase(TEditCharCase v)
{
    if (v == FCharCase)
        return;
    FCharCase = v;
    if (v != ecNormal) {
        // FCharCase must already be set, as CaseConverted reads it. The comparison spares an
        // unchanged text the setText, which would drop the undo history and move the caret.
        const QString t = CaseConverted(text());
        if (t != text())
            setText(t);
    }
}

void THCustomEdit::GetSelection(int &Start, int &End) const
{
    GetEditSelection(this, Start, End);
}

QString THCustomEdit::CaseConverted(const QString &text) const
{
    // Only ASCII letters change, as the platform's upper-case edit does for Big5 text.
    QString out = text;
    for (QChar &c : out) {
        if (FCharCase == ecUpperCase && c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
        else if (FCharCase == ecLowerCase && c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return out;
}

int THCustomEdit::Room() const
{
    return EntryKeys::RoomLeft(this, MaxLength());
}

QString THCustomEdit::Admitted(const QString &typed) const
{
    QString s = CaseConverted(Big5::encodable(typed));
    const int room = Room();
    // A negative room means no limit, so nothing is cut.
    if (room >= 0)
        s = Big5::leftBytes(s, room);
    return s;
}

void THCustomEdit::InsertTyped(const QString &typed)
{
    const QString s = Admitted(typed);
    // insert() deletes the selection even for an empty string, so text that is wholly turned down
    // must not reach it.
    if (!s.isEmpty())
        insert(s);
}

void THCustomEdit::PasteLimited()
{
    // QLineEdit::insert() does not look at the read-only flag, so the callers of InsertTyped have
    // to.
    if (isReadOnly())
        return;
    if (!inputMask().isEmpty()) {   // the mask decides what fits
        paste();
        return;
    }
    InsertTyped(EntryKeys::ClipboardLine());
}

bool THCustomEdit::SkipArmed() const
{
    int start = 0, end = 0;
    GetSelection(start, end);
    // With MaxLength 4, "abc" and the caret at 3 arms the skip, and a fourth byte then moves the
    // focus on. An empty field never arms it, nor does a caret already at 4.
    return end != MaxLength() && !text().isEmpty();
}

bool THCustomEdit::ControlChar(QKeyEvent *e, QChar original, QChar key)
{
    const ushort code = key.unicode();
    if (code == 22) {   // Ctrl+V
        PasteLimited();
        return true;
    }
    if (code < 32 || code == 127) {
        // Control characters keep their platform meaning (Backspace, Enter, Ctrl+C ...), as typed.
        if (key == original)
            QLineEdit::keyPressEvent(e);
        return true;
    }
    return false;
}

void THCustomEdit::PlatformChar(QKeyEvent *e, QChar original, QChar key)
{
    // ControlChar comes before the read-only test so that Ctrl+C still copies from a read-only
    // field.
    if (ControlChar(e, original, key) || isReadOnly())
        return;
    // An unchanged key inserts the event's whole text, which can be longer than the one QChar that
    // handlers see; a replaced key inserts just the replacement.
    InsertTyped(key == original ? e->text() : QString(key));
}

void THCustomEdit::CharMessage(QKeyEvent *e, QChar key)
{
    QPointer<THCustomEdit> self(this);
    // Read before KeyPress, because a handler may change the text or the selection.
    const bool armed = FAutoSkip && SkipArmed();
    QChar k = key;
    KeyPress(k);
    if (!self)
        return;
    if (!k.isNull())
        PlatformChar(e, key, k);
    if (self && armed)
        SkipIfFull();
}

void THCustomEdit::SkipIfFull()
{
    int start = 0, end = 0;
    GetSelection(start, end);
    const int max = MaxLength();
    // Without a limit max is 0, and a caret at the start would otherwise count as standing at the
    // end.
    if (start == end && end == max && max > 0)
        MoveFocus(this, false);
}

void THCustomEdit::keyPressEvent(QKeyEvent *e)
{
    Guarded(this, [&] {
        QPointer<THCustomEdit> self(this);
        e->accept();
        int key = e->key();
        const bool pasteKey = e->matches(QKeySequence::Paste);
        KeyDown(key, EntryKeys::ShiftOf(e));
        if (!self)
            return;
        // The character is read from the event, not from the key KeyDown may have zeroed, so a
        // handler that clears the key in OnKeyDown does not suppress the character. OnKeyPress is
        // the place for that.
        const QChar ch = EntryKeys::CharOf(e);
        if (!ch.isNull()) {
            CharMessage(e, ch);
            return;
        }
        if (key == 0)
            return;
        if (pasteKey) {   // Shift+Insert
            PasteLimited();
            return;
        }
        QLineEdit::keyPressEvent(e);
    });
}

void THCustomEdit::keyReleaseEvent(QKeyEvent *e)
{
    Guarded(this, [&] {
        int key = e->key();
        if (OnKeyUp)
            OnKeyUp(this, key, EntryKeys::ShiftOf(e));
        if (key != 0)
            QLineEdit::keyReleaseEvent(e);
    });
}

void THCustomEdit::inputMethodEvent(QInputMethodEvent *e)
{
    Guarded(this, [&] {
        // Committed characters are typed characters: OnKeyPress sees each, and the skip looks before and after.
        const bool armed = !e->commitString().isEmpty() && FAutoSkip && SkipArmed();
        EntryKeys::CommitTyped(
            this, e, [this](QChar &k) { KeyPress(k); }, [this](const QString &t) { return Admitted(t); },
            [this](QInputMethodEvent *ev) { QLineEdit::inputMethodEvent(ev); },
            [this, armed] {
                if (armed)
                    SkipIfFull();
            });
    });
}

void THCustomEdit::contextMenuEvent(QContextMenuEvent *e)
{
    Guarded(this, [&] {
        EntryKeys::PopupEditMenu(
            this, e->globalPos(), !isReadOnly(), [this] { PasteLimited(); },
            [](const std::function<void()> &action, bool) { action(); });
        e->accept();
    });
}

void THCustomEdit::mouseReleaseEvent(QMouseEvent *e)
{
    Guarded(this, [&] {
        if (e->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
            if (!isReadOnly()) {
                // Dropping the selection first makes the text go in beside it instead of replacing
                // it, and Room then counts the whole text.
                deselect();
                InsertTyped(QGuiApplication::clipboard()->text(QClipboard::Selection));
            }
            e->accept();
            return;
        }
        QLineEdit::mouseReleaseEvent(e);
    });
}

void THCustomEdit::focusInEvent(QFocusEvent *e)
{
    Guarded(this, [&] {
        QLineEdit::focusInEvent(e);
        if (FFocus.Enter(this))
            DoEnter();
    });
}

void THCustomEdit::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void THCustomEdit::FillOnExit()
{
    const QString t = Text();
    const int max = MaxLength();
    // An empty field stays empty instead of becoming a row of fill characters.
    if (t.isEmpty() || isReadOnly() || FAddChar == 0 || max == 0)
        return;
    const QString filled = PadLeftWith(t, QChar::fromLatin1(FAddChar), max);
    if (filled != t)
        SetText(filled);
}

bool THCustomEdit::CanExit()
{
    // Filling comes first so that OnValid judges the filled text; it also runs when the control is
    // then left unasked.
    FillOnExit();
    if (LeavesUnasked(FDestroying))
        return true;
    return DoValid() && PlatformExit();
}

void THCustomEdit::focusOutEvent(QFocusEvent *e)
{
    Guarded(this, [&] {
        // The platform's focus-out is called only as the second step, so the result of Leaving
        // needs no look here.
        FFocus.Leaving(this, this,
                       {[this] { return CanExit(); }, [this, e] { QLineEdit::focusOutEvent(e); },
                        [this] { AfterRefusal(); }, [this] {
                            if (OnExit)
                                OnExit(this);
                        }});
    });
}
