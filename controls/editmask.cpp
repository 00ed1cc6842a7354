/*
 * A mask string is parsed once into a list of positions, each a fixed character or an editable
 * kind with its case rule and, for some, a required flag. A display string has one character per
 * position, so the other methods walk the list and the display by the same index. TextFromDisplay
 * and DisplayFromText convert between what is shown and what is stored, while QtInputMask rewrites
 * the mask in Qt's syntax. Placed is the shared step that spreads plain characters over the
 * editable positions.
 */
#include "editmask.h"

namespace {

// Splits "mask;save;blank" at the separators that are not escaped by "\".
QList<QString> Fields(const QString &mask)
{
    // Starts with one empty field, so the caller can read field 0 even for an empty mask.
    QList<QString> out{QString()};
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        // An escape keeps its backslash here, because the constructor resolves it later. After the
        // body a backslash is an ordinary character. Once three fields exist a semicolon is one
        // too, so "00;1;;" makes the semicolon the blank.
        if (c == u'\\' && i + 1 < mask.size() && out.size() == 1) {
            out.last() += c;
            out.last() += mask.at(++i);
        } else if (c == u';' && out.size() < 3) {
            out.append(QString());
        } else {
            out.last() += c;
        }
    }
    return out;
}

// Tests the ASCII range by hand, as QChar::isDigit() would also take full-width and other Unicode
// digits.
bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

} // namespace

TEditMask::TEditMask(const QString &mask) : FMask(mask)
{
    const QList<QString> fields = Fields(mask);
    const QString &body = fields.at(0);
    // A missing or empty field keeps the member's default. Just the first character counts, and
    // anything but '0' means the literals are saved.
    if (fields.size() > 1 && !fields.at(1).isEmpty())
        FSaveLiterals = fields.at(1).at(0) != u'0';
    if (fields.size() > 2 && !fields.at(2).isEmpty())
        FBlank = fields.at(2).at(0);

    // A case marker holds for the positions after it until the next marker. Markers use continue
    // and so add no position.
    TCase current = pcNone;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        TPosition p;
        switch (c.unicode()) {
        case u'!': FLeadingBlanks = true; continue;
        case u'>': current = pcUpper; continue;
        case u'<':
            // Needs the look ahead: taken singly, "<>" would switch to lower case and then to
            // upper case instead of ending the conversion.
            if (i + 1 < body.size() && body.at(i + 1) == u'>') {
                current = pcNone;
                ++i;
            } else {
                current = pcLower;
            }
            continue;
        case u'\\':
            // The escaped character becomes a literal even if it is a mask code, so "\0" shows a
            // zero and takes no input. A lone backslash at the end adds no position.
            if (i + 1 < body.size())
                p.Literal = body.at(++i);
            else
                continue;
            break;
        case u'0': p.Kind = pkDigit; p.Required = true; break;
        case u'9': p.Kind = pkDigit; break;
        case u'#': p.Kind = pkDigitSign; break;
        case u'L': p.Kind = pkLetter; p.Required = true; break;
        case u'l': p.Kind = pkLetter; break;
        case u'A': p.Kind = pkAlnum; p.Required = true; break;
        case u'a': p.Kind = pkAlnum; break;
        case u'C': p.Kind = pkAny; p.Required = true; break;
        case u'c': p.Kind = pkAny; break;
        case u'_': p.Literal = u' '; break;
        default: p.Literal = c; break;
        }
        p.Case = current;
        FPositions.append(p);
    }
}

// This is also the length of the stored text when literals are not saved: 4 for 00/00.
int TEditMask::EditableCount() const
{
    int n = 0;
    for (const TPosition &p : FPositions)
        n += p.Kind != pkLiteral;
    return n;
}

QString TEditMask::QtInputMask() const
{
    if (!IsMasked())
        return QString();
    static const QString qtMeta = QStringLiteral("AaNnXx90Dd#HhBb<>!\\;[]{}");
    QString out;
    TCase current = pcNone;
    for (const TPosition &p : FPositions) {
        // Qt's '!' ends case conversion, unlike the '!' of this mask. For example ">LL-00;0;_"
        // gives ">AA-99;_".
        if (p.Case != current) {
            out += p.Case == pcUpper ? u'>' : p.Case == pcLower ? u'<' : u'!';
            current = p.Case;
        }
        switch (p.Kind) {
        case pkLiteral:
            // A literal that Qt would read as a mask code has to be escaped, or it would become an
            // input position.
            if (qtMeta.contains(p.Literal))
                out += u'\\';
            out += p.Literal;
            break;
        // The digit codes swap: Qt requires a digit at '9' and leaves it optional at '0', the
        // reverse of this mask.
        case pkDigit: out += p.Required ? u'9' : u'0'; break;
        case pkDigitSign: out += u'#'; break;
        case pkLetter: out += p.Required ? u'A' : u'a'; break;
        case pkAlnum: out += p.Required ? u'N' : u'n'; break;
        case pkAny: out += p.Required ? u'X' : u'x'; break;
        }
    }
    out += u';';
    out += FBlank;
    return out;
}

QString TEditMask::EmptyDisplay() const
{
    QString out;
    for (const TPosition &p : FPositions)
        out += p.Kind == pkLiteral ? p.Literal : FBlank;
    return out;
}

QString TEditMask::TextFromDisplay(const QString &display) const
{
    if (!IsMasked())
        return display;
    // Both forms are built in one pass. For "99/99;0;_" showing "1_/23" the result is "123 ", or "
    // 123" with a leading '!'; saving literals gives "1 /23". With required digits the gap stays,
    // giving "1 23". Without literals the length equals EditableCount().
    QString filled;
    QString positional;
    int blanks = 0;
    for (int i = 0; i < FPositions.size(); ++i) {
        const TPosition &p = FPositions.at(i);
        const QChar c = Shown(display, i);
        if (p.Kind == pkLiteral) {
            positional += p.Literal;
            continue;
        }
        if (Filled(p, c)) {
            filled += c;
            positional += c;
        } else {
            // Only an optional position left blank moves to the front (or the end); a required one is a gap
            // the field still shows, so it stays where it is.
            if (p.Required)
                filled += u' ';
            else
                ++blanks;
            positional += u' ';
        }
    }
    if (FSaveLiterals)
        return positional;
    return FLeadingBlanks ? QString(blanks, u' ') + filled : filled + QString(blanks, u' ');
}

QString TEditMask::DisplayFromText(const QString &text) const
{
    if (!IsMasked())
        return text;
    QString out = EmptyDisplay();
    // Saved literals keep text and positions aligned, so index i serves both. The mask's own
    // literals are shown whatever the text has there, and characters a position refuses stay
    // blank.
    if (FSaveLiterals) {
        for (int i = 0; i < FPositions.size() && i < text.size(); ++i) {
            const TPosition &p = FPositions.at(i);
            if (p.Kind != pkLiteral && Accepts(p, text.at(i)))
                out[i] = Converted(p, text.at(i));
        }
        return out;
    }
    const int n = EditableCount();
    // Placed needs exactly n characters, so longer text is cut and shorter text padded. With
    // "!99/99;0;_", "123" becomes " 123" and shows as "_1/23".
    QString chars = text.left(n);
    if (chars.size() < n)
        chars = FLeadingBlanks ? QString(n - chars.size(), u' ') + chars : chars + QString(n - chars.size(), u' ');
    return Placed(chars);
}

// Judges the first editable position at or after from and does not search past it. For the mask
// 09, from 0 gives -1 although position 1 is optional; from 1 gives 1.
int TEditMask::BlankPosition(int from) const
{
    for (int i = qMax(from, 0); i < FPositions.size(); ++i) {
        const TPosition &p = FPositions.at(i);
        if (p.Kind == pkLiteral)
            continue;
        return p.Required || p.Kind == pkAny ? -1 : i;
    }
    return -1;
}

// Returns from itself when it is editable, and the position count when nothing editable follows,
// which callers test as the end.
int TEditMask::NextEditable(int from) const
{
    for (int i = qMax(from, 0); i < FPositions.size(); ++i)
        if (FPositions.at(i).Kind != pkLiteral)
            return i;
    return int(FPositions.size());
}

// Gaps before the last filled position do not hold the caret back: "12/__" gives 3 and "1_/2_"
// gives 4. An empty display gives the first editable position.
int TEditMask::CaretLimit(const QString &display) const
{
    int last = -1;
    for (int i = 0; i < FPositions.size(); ++i)
        if (Filled(FPositions.at(i), Shown(display, i)))
            last = i;
    return NextEditable(last + 1);
}

// Optional positions left blank are passed over; -1 means every required one is filled.
int TEditMask::FirstMissing(const QString &display) const
{
    for (int i = 0; i < FPositions.size(); ++i) {
        const TPosition &p = FPositions.at(i);
        if (p.Required && !Filled(p, Shown(display, i)))
            return i;
    }
    return -1;
}

bool TEditMask::IsEmptyDisplay(const QString &display) const
{
    for (int i = 0; i < FPositions.size(); ++i)
        if (Filled(FPositions.at(i), Shown(display, i)))
            return false;
    return true;
}

QString TEditMask::PadLeftDisplay(const QString &display, QChar ch) const
{
    // Collecting the typed characters closes any gaps: with '0', "1_/2_" in 00/00 becomes "0012"
    // and shows as "00/12". An empty or full display comes back unchanged, so the caller sees
    // nothing to write.
    QString typed;
    for (int i = 0; i < FPositions.size(); ++i) {
        const QChar c = Shown(display, i);
        if (Filled(FPositions.at(i), c))
            typed += c;
    }
    const int n = EditableCount();
    if (typed.isEmpty() || typed.size() >= n)
        return display;
    return Placed(QString(n - typed.size(), ch) + typed);
}

QString TEditMask::Placed(const QString &chars) const
{
    QString out = EmptyDisplay();
    int k = 0;
    for (int i = 0; i < FPositions.size(); ++i) {
        const TPosition &p = FPositions.at(i);
        if (p.Kind == pkLiteral)
            continue;
        // chars must hold at least EditableCount() characters, as the index is not checked. A
        // refused character still uses up its position, so "1x23" in 00/00 shows as "1_/23" and
        // the rest does not shift.
        const QChar c = chars.at(k++);
        if (Accepts(p, c))
            out[i] = Converted(p, c);
    }
    return out;
}

bool TEditMask::Accepts(const TPosition &p, QChar c) const
{
    // Comes before the kinds so that even a position for any character refuses the blank and the
    // space; whichever character is the blank cannot be data.
    if (c == FBlank || c == u' ')
        return false;
    switch (p.Kind) {
    case pkLiteral: return false;
    case pkDigit: return IsAsciiDigit(c);
    case pkDigitSign: return IsAsciiDigit(c) || c == u'+' || c == u'-';
    case pkLetter: return IsAsciiLetter(c);
    case pkAlnum: return IsAsciiDigit(c) || IsAsciiLetter(c);
    case pkAny: return c.isPrint();
    }
    return false;
}

// Callers test the character with Accepts before converting it; without a case rule it is returned
// as it is.
QChar TEditMask::Converted(const TPosition &p, QChar c) const
{
    return p.Case == pcUpper ? c.toUpper() : p.Case == pcLower ? c.toLower() : c;
}
