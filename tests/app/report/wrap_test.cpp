// Wrapping with the form's faces: every line breaks where re-measuring the whole growing line breaks it,
// and a wrap that stops early gives the first lines of the whole wrap.
#include <app/report/engine.h>
#include <app/report/printfont.h>
#include <common/printers.h>
#include <frame/big5.h>

#include <gtest/gtest.h>

#include <QFont>

#include <cstdint>

namespace {
// The reference: each piece is tried by measuring the whole line with it, and a word too wide for a
// line is cut by measuring ever longer heads of it.
QStringList referenceWrapLine(const QString &line, double maxWidth, const TQRTextMeasure &measure)
{
    const auto width = [&measure](const QString &s) { return measure.Width(s); };
    QStringList pieces;
    for (int i = 0; i < line.size();) {
        const QChar c = line.at(i);
        int j = i + 1;
        if (Big5::charLength(c) == 2) {
            if (c.isHighSurrogate() && j < line.size())
                ++j;
        } else if (c == QLatin1Char(' ')) {
            while (j < line.size() && line.at(j) == QLatin1Char(' '))
                ++j;
        } else {
            while (j < line.size() && Big5::charLength(line.at(j)) == 1 && line.at(j) != QLatin1Char(' '))
                ++j;
        }
        pieces << line.mid(i, j - i);
        i = j;
    }
    QStringList out;
    QString current;
    auto flush = [&] {
        while (current.endsWith(QLatin1Char(' ')))
            current.chop(1);
        out << current;
        current.clear();
    };
    for (const QString &piece : std::as_const(pieces)) {
        if (width(current + piece) <= maxWidth) {
            current += piece;
            continue;
        }
        if (piece.startsWith(QLatin1Char(' '))) {
            flush();
            continue;
        }
        if (!current.trimmed().isEmpty())
            flush();
        current = piece;
        while (width(current) > maxWidth && current.size() > 1) {
            int n = 1;
            while (n < current.size() && width(current.left(n + 1)) <= maxWidth)
                ++n;
            out << current.left(n);
            current = current.mid(n);
        }
    }
    if (!current.isEmpty() || out.isEmpty())
        flush();
    return out;
}

QStringList referenceWrap(const QString &text, double maxWidth, const TQRTextMeasure &measure)
{
    QStringList out;
    for (const QString &line : QRPrintedLines(text))
        out += referenceWrapLine(line, maxWidth, measure);
    return out;
}

// Texts as the form prints them: Chinese, ASCII words, both mixed, long words, runs of blanks, full-width
// blanks and punctuation, and line ends.
QStringList tableTexts()
{
    QStringList texts = {
        QString(),
        QStringLiteral("無熔絲斷路器"),
        QString(120, QChar(0x8a66)),
        QStringLiteral("Molded case circuit breaker for industrial and residential distribution boards, type tested"),
        QStringLiteral("No. 100, Section 3, Minsheng East Road, Zhongshan District, Taipei City 104, Taiwan R.O.C. Building A 12F"),
        QStringLiteral("T01-耐電壓試驗(CNS 14816)、T02-溫升試驗(IEC 60947-2 第8.3.3節)、絕緣電阻試驗、A1234567-衝擊試驗"),
        QString(300, QLatin1Char('W')),
        QStringLiteral("abcdefghijklmnopqrstuvwxyz").repeated(8),
        QStringLiteral("iiiiiiiiii.,;:'!|iiiiiiiiiiiiiiiiii lllllllllllllllllll 11111111111111111111111111111111111111111"),
        QStringLiteral("  leading blanks 甲乙丙丁戊己庚辛壬癸甲乙丙丁戊己庚辛壬癸 trailing blanks        "),
        QStringLiteral("全形　空白　測試　ＡＢＣ　１２３ 半形 mixed　　　　　　　　　　　　　　　　　　　　　　　　　end"),
        QStringLiteral("word      word            word                                                  word"),
        QStringLiteral("甲乙ab丙丁cdefghijklmnopqrstuvwxyz戊己PSU-60W-12V-5A/PSU-60W-12V-5A/PSU-60W-12V-5A/PSU-60W-12V-5A/"),
        QStringLiteral("第一行\n\r\n\r第二行 second line with words\n\r\n\r") + QString(60, QChar(0x8981)) + QStringLiteral("\n\r\n\r"),
        QStringLiteral("quality@varn.com.tw (02)2345-6780 ext999 more 1234567890123456789012345678901234567890"),
        QStringLiteral("「辦理受託物品試驗或其他技術服務辦法」、「商品檢驗規費收費辦法」辦理，敬請於本局網站(www.varnholt.gov.tw)查閱。"),
    };
    // And pieces in many orders, the same every run.
    const QStringList pieces = {QStringLiteral("甲"), QStringLiteral("驗"), QStringLiteral("、"), QStringLiteral("　"),
                                QStringLiteral(" "), QStringLiteral("   "), QStringLiteral("ab"), QStringLiteral("WWWWWWW"),
                                QStringLiteral("(CNS"), QStringLiteral("14816)"), QStringLiteral("i"), QStringLiteral("-"),
                                QStringLiteral("\r"), QStringLiteral("x").repeated(40)};
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int t = 0; t < 60; ++t) {
        QString text;
        const int count = int(next() % 80);
        for (int i = 0; i < count; ++i)
            text += pieces.at(int(next() % pieces.size()));
        texts << text;
    }
    return texts;
}

// The form's sizes and the widths of its wrapping slots, and narrow widths that cut every word.
struct TFace {
    int Points;
    bool Bold;
};
const TFace kFaces[] = {{7, false}, {8, false}, {9, false}, {9, true}, {10, false}, {12, false}, {14, true}};
const double kWidths[] = {190.8, 186.5, 168.8, 139.2, 125.1, 122.0, 102.7, 67.5, 19.3, 3.0};

TEST(WrapWithTheFormsFaces, BreaksEveryLineWhereMeasuringTheWholeLineDoes)
{
    InstallPrintFont();
    const QStringList texts = tableTexts();
    int lines = 0;
    for (const TFace &face : kFaces) {
        QFont font(PrintFontFamily());
        font.setPointSize(face.Points);
        font.setBold(face.Bold);
        const TQRTextMeasure measure(font);
        for (double width : kWidths)
            for (int t = 0; t < texts.size(); ++t) {
                const QStringList expected = referenceWrap(texts.at(t), width, measure);
                ASSERT_EQ(measure.Wrap(texts.at(t), width), expected)
                    << face.Points << "pt " << width << " mm, text " << t << ": " << texts.at(t).toStdString();
                lines += int(expected.size());
            }
    }
    EXPECT_GT(lines, 20000);   // the table wraps to many lines, not to one line per text
}

TEST(WrapWithTheFormsFaces, StoppingEarlyKeepsTheFirstLines)
{
    InstallPrintFont();
    QFont font(PrintFontFamily());
    font.setPointSize(12);
    const TQRTextMeasure measure(font);
    for (const QString &text : tableTexts().mid(0, 40))
        for (double width : {190.8, 19.3, 1.0}) {
            const QStringList all = measure.Wrap(text, width);
            for (int n = 0; n <= all.size() + 1; ++n)
                ASSERT_EQ(measure.Wrap(text, width, n), all.mid(0, n)) << n << " " << text.toStdString();
            // One printed line at a time, as a memo wraps its lines.
            const QString line = QRPrintedLines(text).constFirst();
            const QStringList lineAll = measure.WrapLine(line, width);
            EXPECT_EQ(lineAll, referenceWrapLine(line, width, measure));
            EXPECT_EQ(measure.WrapLine(line, width, 1), lineAll.mid(0, 1));
        }
    // The same holds for any measure whose widths add up.
    const auto bytes = [](const QString &s) { return double(Big5::length(s)); };
    const QString text = QStringLiteral("甲乙 abc defghijkl\r丙丁戊己庚\r\r末");
    const QStringList all = QRWrapText(text, 5, bytes);
    EXPECT_EQ(all, QStringList({"甲乙", "abc", "defgh", "ijkl", "丙丁", "戊己", "庚", "", "末"}));
    for (int n = 0; n <= all.size(); ++n)
        EXPECT_EQ(QRWrapText(text, 5, bytes, n), all.mid(0, n)) << n;
    EXPECT_EQ(QRWrapLine(QStringLiteral("abcdefghij"), 4, bytes, 2), QStringList({"abcd", "efgh"}));
}
} // namespace
