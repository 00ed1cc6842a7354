#pragma once
// Edit masks in the notation the forms use ("!999/99/00;0;_"), and the one place that maps them onto Qt's
// input masks and back.
//
// Mask characters: "0" required digit, "9" optional digit, "#" optional digit or sign, "L"/"l" letter,
// "A"/"a" letter or digit, "C"/"c" any character (upper case: required), "\" makes the next character a
// literal, "_" a literal blank; ">" and "<" turn what follows to upper or lower case, "<>" ends that; "!" puts
// unfilled optional positions in front of the text as leading blanks (otherwise they trail). The second field
// "0" leaves the literals out of the text ("1", the default, keeps them); the third is the character shown in
// empty positions ("_" by default).

#include <QChar>
#include <QList>
#include <QString>

class TEditMask
{
public:
    TEditMask() = default;
    explicit TEditMask(const QString &mask);

    const QString &Mask() const { return FMask; }
    bool IsMasked() const { return !FPositions.isEmpty(); }
    bool SaveLiterals() const { return FSaveLiterals; }
    bool LeadingBlanks() const { return FLeadingBlanks; }
    QChar Blank() const { return FBlank; }
    int PositionCount() const { return int(FPositions.size()); }
    int EditableCount() const;

    // The same mask in Qt's notation, for QLineEdit::setInputMask.
    QString QtInputMask() const;

    // The position a typed blank at 'from' goes to (the first editable one from there), or -1 when that position
    // is required or takes any character itself.
    int BlankPosition(int from) const;
    // The first editable position at or after 'from', or the position count.
    int NextEditable(int from) const;
    // The furthest a click puts the caret: the first editable position after the last typed one (in an empty
    // field the first editable position), or the position count when none follows.
    int CaretLimit(const QString &display) const;
    // The shown text of an empty field: the literals, the blank character elsewhere.
    QString EmptyDisplay() const;
    // The text the edit reports for what it shows: without the literals when they are not saved, unfilled
    // positions as blanks (optional ones leading with "!", trailing otherwise; required ones and every position
    // when literals are saved in place).
    QString TextFromDisplay(const QString &display) const;
    // What to show for a text given by the program; characters a position does not take leave it empty.
    QString DisplayFromText(const QString &text) const;
    // The first required position left empty in the shown text, or -1.
    int FirstMissing(const QString &display) const;
    // True when the shown text has nothing typed in any position.
    bool IsEmptyDisplay(const QString &display) const;
    // The shown text with its typed characters moved to the last positions, in order, and the positions before
    // them given 'ch' (where a position does not take 'ch' it stays empty). A full or empty field stays as it is.
    QString PadLeftDisplay(const QString &display, QChar ch) const;

private:
    enum TKind : quint8 { pkLiteral, pkDigit, pkDigitSign, pkLetter, pkAlnum, pkAny };
    enum TCase : quint8 { pcNone, pcUpper, pcLower };
    struct TPosition {
        TKind Kind = pkLiteral;
        bool Required = false;
        TCase Case = pcNone;
        QChar Literal;
    };

    bool Accepts(const TPosition &p, QChar c) const;
    QChar Converted(const TPosition &p, QChar c) const;
    bool Filled(const TPosition &p, QChar c) const { return p.Kind != pkLiteral && c != FBlank && c != u' '; }
    // The shown character at position i; a shown text shorter than the mask has blanks after its end.
    QChar Shown(const QString &display, int i) const { return i < display.size() ? display.at(i) : FBlank; }
    // An empty field with 'chars' (one character for each editable position, in order) put into the positions
    // that take them.
    QString Placed(const QString &chars) const;

    QString FMask;
    QList<TPosition> FPositions;
    bool FSaveLiterals = true;
    bool FLeadingBlanks = false;
    QChar FBlank = u'_';
};
