#pragma once
// The line rules of the window's memos, on plain text: columns and widths count Big5 bytes.

#include <QStringList>

// A memo as its editor shows it: every line, the empty one after a final line break included,
// and the caret as line and character position on that line.
struct TMemoText {
    QStringList Lines{QString()};
    int CaretLine = 0;
    int CaretPos = 0;

    friend bool operator==(const TMemoText &, const TMemoText &) = default;
};

// The rule run on every change of the other-requirements memos: a line that the caret has taken to
// width bytes or beyond gets a line after it. A double-byte character that ends past width moves to a
// new line together with whatever followed it; the caret stays next to what was typed.
// Returns true when the text or the caret changed.
bool BreakTypedLine(TMemoText &memo, int width);

// The line limiter: every line longer than width bytes keeps its head and puts the rest in front of
// the following line; the last line's rest becomes a new line, so no text is lost. The caret moves
// with the text it stood in. Returns true when anything moved.
bool LimitLines(TMemoText &memo, int width);
