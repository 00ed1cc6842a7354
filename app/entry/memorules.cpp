#include "memorules.h"

#include <frame/big5.h>

namespace {
bool isBlank(const QString &line)
{
    for (QChar c : line)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return false;
    return true;
}
} // namespace

bool BreakTypedLine(TMemoText &memo, int width)
{
    if (memo.CaretLine < 0 || memo.CaretLine >= memo.Lines.size())
        return false;
    const int y = memo.CaretLine;
    const QString line = memo.Lines.at(y);
    const int pos = qBound(0, memo.CaretPos, int(line.size()));
    const int x = Big5::byteColumn(line, pos);
    if (x < width)
        return false;

    // Judged by the character before the caret, so an ASCII letter after a double-byte one is never
    // taken for half of it.
    if (x > width && pos > 0 && Big5::charLength(line.at(pos - 1)) == 2) {
        memo.Lines[y] = line.left(pos - 1);
        memo.Lines.insert(y + 1, line.mid(pos - 1));
        memo.CaretLine = y + 1;
        memo.CaretPos = 1;
        return true;
    }

    if (y == memo.Lines.size() - 1) {
        memo.Lines.append(QString());
        // Typing at the very end goes on on the new line; an edit inside the line leaves the caret
        // where it is and the limiter carries the overflow into the new line.
        if (pos == line.size()) {
            memo.CaretLine = y + 1;
            memo.CaretPos = 0;
        }
        return true;
    }
    if (isBlank(memo.Lines.at(y + 1)))
        return false;
    memo.Lines.insert(y + 1, QString());
    return true;
}

bool LimitLines(TMemoText &memo, int width)
{
    bool changed = false;
    // Lines added for a last line's rest are limited in the same pass.
    for (int i = 0; i < memo.Lines.size(); ++i) {
        const QString line = memo.Lines.at(i);
        if (Big5::length(line) <= width)
            continue;
        // A width narrower than one character still keeps that character, so the pass ends.
        const int keep = qMax(1, int(Big5::leftBytes(line, width).size()));
        const QString rest = line.mid(keep);
        memo.Lines[i] = line.left(keep);
        if (i + 1 < memo.Lines.size())
            memo.Lines[i + 1].prepend(rest);
        else
            memo.Lines.append(rest);
        if (memo.CaretLine == i + 1)
            memo.CaretPos += int(rest.size());
        else if (memo.CaretLine == i && memo.CaretPos > keep) {
            memo.CaretLine = i + 1;
            memo.CaretPos -= keep;
        }
        changed = true;
    }
    return changed;
}
