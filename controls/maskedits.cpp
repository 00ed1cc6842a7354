#include "maskedits.h"

#include "entrykeys_p.h"

#include <frame/big5.h>
#include <frame/exceptions.h>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {
const QString kMaskEditErr = QStringLiteral("Invalid input value.  Use escape key to abandon changes");
}

THCustomMaskEdit::THCustomMaskEdit(QWidget *parent) : THCustomEdit(parent) {}

THCustomMaskEdit::~THCustomMaskEdit() = default;

void THCustomMaskEdit::SetEditMask(const QString &v)
{
    if (v == FMask.Mask())
        return;
    const QString old = Text();
    FMask = TEditMask(v);
    setInputMask(FMask.QtInputMask());
    SetText(old);
}

QString THCustomMaskEdit::Text() const
{
    return IsMasked() ? FMask.TextFromDisplay(displayText()) : text();
}

void THCustomMaskEdit::SetText(const QString &v)
{
    setText(IsMasked() ? FMask.DisplayFromText(v) : v);
}

int THCustomMaskEdit::MaxLength() const
{
    return IsMasked() ? Big5::length(displayText()) : THCustomEdit::MaxLength();
}

void THCustomMaskEdit::GetSelection(int &Start, int &End) const
{
    THCustomEdit::GetSelection(Start, End);
    if (!IsMasked() || hasSelectedText())
        return;
    const QString shown = displayText();
    const int pos = cursorPosition();
    if (pos < shown.size())
        End = Big5::byteColumn(shown, pos + 1);
}

bool THCustomMaskEdit::SkipArmed() const
{
    int start = 0, end = 0;
    GetSelection(start, end);
    return end == MaxLength() && !Text().isEmpty();
}

void THCustomMaskEdit::PlatformChar(QKeyEvent *e, QChar original, QChar key)
{
    if (!IsMasked()) {
        THCustomEdit::PlatformChar(e, original, key);
        return;
    }
    const ushort code = key.unicode();
    if (code == 27) {   // Escape abandons what was typed since the focus came in
        if (isModified()) {
            setText(FEnterDisplay);
            setModified(false);
        }
        return;
    }
    if (ControlChar(e, original, key) || isReadOnly() || !Big5::canEncode(QString(key)))
        return;
    // Qt refuses a blank typed into an optional position; here it leaves that position blank and goes on, so
    // the blank stands where the reported text puts it (a leading blank before a short year).
    if (key == u' ') {
        const int pos = FMask.BlankPosition(hasSelectedText() ? selectionStart() : cursorPosition());
        if (pos >= 0) {
            if (hasSelectedText())
                del();
            setSelection(pos, 1);
            del();
            setCursorPosition(FMask.NextEditable(pos + 1));
            return;
        }
    }
    // The mask processing is Qt's; a character changed by OnKeyPress goes in as if typed.
    if (key == original) {
        QLineEdit::keyPressEvent(e);
    } else {
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(key));
        QLineEdit::keyPressEvent(&typed);
    }
}

QString THCustomMaskEdit::Admitted(const QString &typed) const
{
    return IsMasked() ? Big5::encodable(typed) : THCustomEdit::Admitted(typed);
}

void THCustomMaskEdit::FillOnExit()
{
    if (!IsMasked()) {
        THCustomEdit::FillOnExit();
        return;
    }
    // Nothing typed is an empty field, whatever blanks and literals it shows.
    if (isReadOnly() || AddChar() == 0 || FMask.IsEmptyDisplay(displayText()))
        return;
    const QString shown = displayText();
    const QString filled = FMask.PadLeftDisplay(shown, QChar::fromLatin1(AddChar()));
    if (filled == shown)
        return;
    // The required positions are still checked after the filling, as typed.
    const bool modified = isModified();
    setText(filled);
    setModified(modified);
}

bool THCustomMaskEdit::PlatformExit()
{
    FMissing = -1;
    if (!IsMasked() || !isModified())
        return true;
    FMissing = FMask.FirstMissing(displayText());
    return FMissing < 0;
}

void THCustomMaskEdit::AfterRefusal()
{
    if (FMissing < 0)
        return;
    setCursorPosition(FMissing);
    FMissing = -1;
    throw EDBEditError(kMaskEditErr);
}

void THCustomMaskEdit::DoEnter()
{
    FEnterDisplay = displayText();
    THCustomEdit::DoEnter();
}

void THCustomMaskEdit::mousePressEvent(QMouseEvent *e)
{
    Guarded(this, [&] {
        THCustomEdit::mousePressEvent(e);
        if (!IsMasked() || e->button() != Qt::LeftButton || hasSelectedText())
            return;
        const int limit = FMask.CaretLimit(displayText());
        if (cursorPosition() > limit)
            setCursorPosition(limit);
    });
}

void THCustomMaskEdit::focusInEvent(QFocusEvent *e)
{
    THCustomEdit::focusInEvent(e);
    Guarded(this, [&] {
        // Typing goes in at the first position of an empty field, however the focus came (a click then places
        // the caret the same way).
        if (IsMasked() && FMask.IsEmptyDisplay(displayText()) && !hasSelectedText())
            setCursorPosition(FMask.CaretLimit(displayText()));
    });
}
