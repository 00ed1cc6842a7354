// The memo line rules on plain text: the break rule of the other-requirements memos and the limiter.
#include <app/entry/memorules.h>

#include <common/printers.h>

#include <gtest/gtest.h>

namespace {
QString a(int n) { return QString(n, QLatin1Char('a')); }
const QString zh = QStringLiteral("中");

} // namespace

static std::ostream &operator<<(std::ostream &os, const TMemoText &m)
{
    os << "{";
    for (const QString &l : m.Lines)
        os << '"' << l.toUtf8().constData() << "\" ";
    return os << "caret " << m.CaretLine << ":" << m.CaretPos << "}";
}
static void PrintTo(const TMemoText &m, std::ostream *os) { *os << m; }

namespace {

struct RuleRow {
    const char *name;
    TMemoText before;
    bool changed;
    TMemoText after;
};
void PrintTo(const RuleRow &r, std::ostream *os) { *os << r.name; }
} // namespace

class BreakRule : public testing::TestWithParam<RuleRow> {};

TEST_P(BreakRule, Width78)
{
    const RuleRow &r = GetParam();
    TMemoText m = r.before;
    EXPECT_EQ(BreakTypedLine(m, 78), r.changed);
    EXPECT_EQ(m, r.after) << m;
}

INSTANTIATE_TEST_SUITE_P(Memo, BreakRule, testing::Values(
    // Below the width nothing happens, whatever follows.
    RuleRow{"below", {{a(77)}, 0, 77}, false, {{a(77)}, 0, 77}},
    // The 78th ASCII byte at the end starts a new line with the caret on it.
    RuleRow{"asciiAt78", {{a(78)}, 0, 78}, true, {{a(78), QString()}, 1, 0}},
    // A Chinese character typed at 77 bytes would end at 79: it moves whole to a new line.
    RuleRow{"chineseAt77", {{a(77) + zh}, 0, 78}, true, {{a(77), zh}, 1, 1}},
    // A Chinese character ending exactly at 78 stays; the new line follows.
    RuleRow{"chineseTo78", {{a(76) + zh}, 0, 77}, true, {{a(76) + zh, QString()}, 1, 0}},
    // Typed inside the line: the text after the caret goes along with the moved character.
    RuleRow{"chineseMidLine", {{a(77) + zh + "bcd"}, 0, 78}, true, {{a(77), zh + "bcd"}, 1, 1}},
    // Reaching 78 inside the last line: room for the overflow, the caret stays by the typed text.
    RuleRow{"asciiMidLastLine", {{a(80)}, 0, 78}, true, {{a(80), QString()}, 0, 78}},
    // On a middle line an empty line is inserted after it, unless the next line is blank already.
    RuleRow{"middleLine", {{a(78), "x"}, 0, 78}, true, {{a(78), QString(), "x"}, 0, 78}},
    RuleRow{"middleBlankNext", {{a(78), "  "}, 0, 78}, false, {{a(78), "  "}, 0, 78}},
    // An ASCII letter after a Chinese character at column 79 is not taken for half of it.
    RuleRow{"asciiAfterChinese", {{a(77) + zh + "b"}, 0, 80}, true, {{a(77) + zh + "b", QString()}, 1, 0}}),
    [](const auto &i) { return std::string(i.param.name); });

class Limiter : public testing::TestWithParam<RuleRow> {};

TEST_P(Limiter, Width80)
{
    const RuleRow &r = GetParam();
    TMemoText m = r.before;
    EXPECT_EQ(LimitLines(m, 80), r.changed);
    EXPECT_EQ(m, r.after) << m;
}

INSTANTIATE_TEST_SUITE_P(Memo, Limiter, testing::Values(
    RuleRow{"fits", {{a(80), a(3)}, 1, 3}, false, {{a(80), a(3)}, 1, 3}},
    // The last line's rest is kept on a new line and the caret follows the typed character.
    RuleRow{"lastLineTyped", {{a(81)}, 0, 81}, true, {{a(80), "a"}, 1, 1}},
    // The empty line after a final line break counts as the following line.
    RuleRow{"intoFinalEmptyLine", {{a(82), QString()}, 0, 3}, true, {{a(80), "aa"}, 0, 3}},
    // A carried rest that makes the next line too long is carried on at that line's turn.
    RuleRow{"chain", {{a(85), QString(78, 'b'), "c"}, 2, 1}, true,
            {{a(80), a(5) + QString(75, 'b'), "bbbc"}, 2, 4}},
    // A double-byte character across byte 80 moves whole.
    RuleRow{"doubleByteAcross", {{a(79) + zh}, 0, 0}, true, {{a(79), zh}, 0, 0}},
    // A caret in the receiving line keeps its place in the text.
    RuleRow{"caretInNextLine", {{a(83), "xy"}, 1, 1}, true, {{a(80), "aaaxy"}, 1, 4}}),
    [](const auto &i) { return std::string(i.param.name); });
