// The report engine's own rules: printed lines, wrapping, label sizing and the composite's pages.
#include <app/report/engine.h>
#include <app/report/layouts.h>
#include <common/printers.h>
#include <frame/big5.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {
// One unit a byte: an ASCII character 1 wide, a double-byte character 2.
double byteWidth(const QString &s) { return Big5::length(s); }

TEST(PrintedLines, LineFeedsIgnoredEveryCarriageReturnEndsALine)
{
    // No text at all still counts as one empty line.
    EXPECT_EQ(QRPrintedLines(QString()), QStringList({""}));
    // The last carriage return closes "b" and opens no further line; a second one, as in the next
    // case, adds an empty line.
    EXPECT_EQ(QRPrintedLines(QStringLiteral("a\n\rb\n\r")), QStringList({"a", "b"}));
    EXPECT_EQ(QRPrintedLines(QStringLiteral("a\n\r\n\rb\n\r\n\r")), QStringList({"a", "", "b", ""}));
    EXPECT_EQ(QRPrintedLines(QStringLiteral("a\nb")), QStringList({"ab"}));
    EXPECT_EQ(QRPrintedLines(QStringLiteral("a\r\rb")), QStringList({"a", "", "b"}));
}

struct TWrapRow {
    const char *Name;
    QString Line;
    // In the units of byteWidth, so 6 means six ASCII characters or three Chinese ones.
    double Width;
    QStringList Lines;
};
class Wrap : public testing::TestWithParam<TWrapRow>
{
};
TEST_P(Wrap, BreaksAsTheFormPrints)
{
    EXPECT_EQ(QRWrapLine(GetParam().Line, GetParam().Width, byteWidth), GetParam().Lines);
}
// In neverInsideAWord "ab cde" would fill the 6 units, but cdefg fits a line of its own and moves
// there whole; only a word wider than the line is cut. In mixed, 甲乙 takes 4 of 5 units and "a"
// would fit, yet "ab" stays together and goes down with 丙.
INSTANTIATE_TEST_SUITE_P(
    Rules, Wrap,
    testing::Values(TWrapRow{"fits", "abc def", 7, {"abc def"}},
                    TWrapRow{"betweenWords", "abc def ghi", 8, {"abc def", "ghi"}},
                    TWrapRow{"blanksSwallowedAtBreak", "abc    def", 5, {"abc", "def"}},
                    TWrapRow{"neverInsideAWord", "ab cdefg", 6, {"ab", "cdefg"}},
                    TWrapRow{"longWordIsCut", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
                    // A double-byte character may end a line anywhere, even right before ASCII text.
                    TWrapRow{"doubleByteAnywhere", "甲乙丙丁戊", 6, {"甲乙丙", "丁戊"}},
                    TWrapRow{"mixed", "甲乙ab丙", 5, {"甲乙", "ab丙"}},
                    TWrapRow{"wordAfterChinese", "甲乙abc", 6, {"甲乙", "abc"}},
                    TWrapRow{"leadingBlanksKept", "  ab", 4, {"  ab"}},
                    TWrapRow{"empty", "", 4, {""}}),
    [](const auto &info) { return std::string(info.param.Name); });

class Labels : public testing::Test
{
protected:
    // Must be declared before Band, whose initialiser calls AddBand on it.
    TQuickRep Report;
    TQRBand *Band = Report.AddBand(rbSummary, 195.8, 257.7);
    // Positions and sizes are in millimetres. The font is 12 points for every label, so one line
    // is 12 * 25.4 / 72 = 4.23 mm high.
    TQRLabel *make(double left, double width, double height)
    {
        auto *l = new TQRLabel(Band);
        l->Left = left;
        l->Top = 10;
        l->Width = width;
        l->Height = height;
        l->Font = QFont(QStringLiteral("標楷體"));
        l->Font.setPointSize(12);
        return l;
    }
};

TEST_F(Labels, SizingRules)
{
    const QString text = QStringLiteral("受託物品試驗");   // six characters of 12 points: 25.4 mm
    // Two characters take 8.47 mm of the 10 and a third would need 12.7, hence three lines; the
    // height of 4.5 has room for one.
    TQRLabel *fixed = make(20, 10, 4.5);
    auto l = fixed->Layout(text);
    EXPECT_EQ(l.Rect, QRectF(20, 10, 10, 4.5));
    EXPECT_EQ(l.Lines.size(), 1);   // wrapped to three lines, only the first fits

    TQRLabel *stretch = make(20, 10, 4.5);
    // Now the height follows the text, three lines or 12.7 mm, and the width stays as set.
    stretch->AutoStretch = true;
    l = stretch->Layout(text);
    EXPECT_EQ(l.Lines, QStringList({"受託", "物品", "試驗"}));
    EXPECT_NEAR(l.Rect.height(), 3 * 12 * 25.4 / 72, 0.01);
    EXPECT_EQ(l.Rect.width(), 10);

    TQRLabel *autoSize = make(20, 10, 4.5);
    // The width follows the text instead: the label grows from 10 to 25.4 mm with its left edge in
    // place, so nothing wraps.
    autoSize->AutoSize = true;
    l = autoSize->Layout(text);
    EXPECT_EQ(l.Lines.size(), 1);
    EXPECT_NEAR(l.Rect.left(), 20, 1e-9);
    EXPECT_NEAR(l.Rect.width(), 6 * 12 * 25.4 / 72, 0.05);

    // Wider than the rest of the band: it wraps there but keeps its height, one 12-point line in 4.5 mm.
    TQRLabel *wide = make(157.2, 19.3, 4.5);
    wide->AutoSize = true;
    l = wide->Layout(QStringLiteral("(02)2345-6780 ext999 more"));
    EXPECT_EQ(l.Lines, QStringList({"(02)2345-6780"}));
    EXPECT_EQ(l.Rect.height(), 4.5);
    EXPECT_NEAR(l.Rect.right(), 195.8, 1e-9);
    // Two lines need 8.47 mm, so with 9.0 the wrapped rest is printed as well.
    wide->Height = 9.0;
    EXPECT_EQ(wide->Layout(QStringLiteral("(02)2345-6780 ext999 more")).Lines.size(), 2);

    TQRLabel *centred = make(14.3, 167.2, 5.3);
    centred->AutoSize = true;
    // Once shrunk to 25.4 mm the label would have its centre at 27 mm if it stayed at Left;
    // aligned to the band it has to be at 97.9.
    centred->AlignToBand = true;
    l = centred->Layout(text);
    EXPECT_NEAR(l.Rect.center().x(), 195.8 / 2, 0.01);
}

TEST_F(Labels, ContinuedLabelNeedsAPagePerFullSlot)
{
    TQRLabel *slot = make(4.2, 125.1, 228.3);
    slot->ContinueOnNewPage = true;
    const int perPage = slot->Layout(QString()).LinesPerPart;
    // 54 lines come to 228.6 mm, 0.3 more than the slot, and the last one still counts. In the
    // 228.1 mm slot below it would be 0.5 over and is left out.
    EXPECT_EQ(perPage, 54);   // 228.3 mm of 12-point lines (4.23 mm each, the last within rounding)
    EXPECT_EQ(make(4.2, 186.5, 228.1)->Layout(QString()).LinesPerPart, 53);
    slot->Caption = QString();
    EXPECT_EQ(slot->Parts(), 1);
    QString text;
    // Exactly 54 lines, each closed by a carriage return; the last return must not count as a 55th
    // line.
    for (int i = 0; i < perPage; ++i)
        text += QStringLiteral("x\r");
    slot->Caption = text;
    EXPECT_EQ(slot->Parts(), 1);
    slot->Caption = text + QStringLiteral("y\r");
    EXPECT_EQ(slot->Parts(), 2);
    EXPECT_EQ(slot->Layout(slot->Caption).PartStarts, QList<int>{perPage});
    // Empty lines at a page break open no page and do not start the next one.
    slot->Caption = text + QStringLiteral("\r\r\r");
    EXPECT_EQ(slot->Parts(), 1);
    slot->Caption = text + QStringLiteral("\r\ry\r");
    EXPECT_EQ(slot->Layout(slot->Caption).PartStarts, QList<int>{perPage + 2});
    // The caption still overflows, but a disabled label asks for no extra page.
    slot->Enabled = false;
    EXPECT_EQ(slot->Parts(), 1);
}

TEST(Composite, PagesRunOnAcrossReportsInOrder)
{
    // Both reports are declared before the composite, which keeps only their addresses, and so
    // outlive it.
    TKDX5172_R01 main;
    TKDX5172_R03 other;
    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += QStringLiteral("line\n\r\n\r");   // 120 printed lines: three pages of 54
    other.QRLabel3->Caption = longText;

    TQRCompositeReport composite;
    int calls = 0;
    composite.OnAddReports = [&](TQRCompositeReport *sender) {
        ++calls;
        // Prepare has to empty the list before it calls back; otherwise the second call would find
        // the two reports of the first still there.
        EXPECT_TRUE(sender->Reports.isEmpty());
        sender->Reports << &main << &other;
    };
    // One page of main and three of other, filled with 54, 54 and 12 lines.
    EXPECT_EQ(composite.Prepare(), 4);
    EXPECT_EQ(composite.Prepare(), 4);
    EXPECT_EQ(calls, 2);
    const auto map = composite.PageMap();
    ASSERT_EQ(map.size(), 4);
    EXPECT_EQ(map[0].Report, &main);
    EXPECT_EQ(map[3].Report, &other);
    // Page counts from 0 within its own report, so the fourth page overall is page 2 of other.
    EXPECT_EQ(map[3].Page, 2);

    // Painting any page (and one past the end) on an image works without a printer.
    QImage image(850, 1100, QImage::Format_RGB32);
    // 3937 dots a metre is 100 an inch, which makes the image 8.5 by 11 inches.
    image.setDotsPerMeterX(3937);
    image.setDotsPerMeterY(3937);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int page = 0; page <= 4; ++page)
        composite.PaintPage(page, painter);
}

TEST(Layouts, EveryElementOfTheTablesExists)
{
    TKDX5172_R01 main;
    TKDX5172_R02 samplers;
    TKDX5172_R03 other;
    EXPECT_EQ(main.Bands().size(), 1);
    // The counts are exact, so adding or removing an element in a layout means changing the number
    // here.
    EXPECT_EQ(main.SummaryBand1->Elements().size(), 98);
    EXPECT_EQ(samplers.Bands().size(), 2);
    EXPECT_EQ(samplers.PageHeaderBand1->Height, 10.6);
    EXPECT_EQ(samplers.SummaryBand1->Elements().size(), 4);
    EXPECT_EQ(other.SummaryBand1->Elements().size(), 3);

    // Slots start empty; fixed texts and marks carry their text.
    EXPECT_EQ(main.Label(QStringLiteral("QRLabel18"))->Caption, QString());
    EXPECT_EQ(main.Label(QStringLiteral("QRLabel64"))->Caption, QStringLiteral("V"));
    EXPECT_TRUE(main.Label(QStringLiteral("QRLabel18"))->AutoStretch);
    EXPECT_TRUE(main.Label(QStringLiteral("QRLabel19"))->AutoStretch);
    EXPECT_TRUE(main.Label(QStringLiteral("QRLabel1"))->AlignToBand);
    const auto shape = main.Element<TQRShape>(QStringLiteral("QRShape9"));
    // Element gives null when no shape has that name; ASSERT stops before the pointer is used.
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->Shape, qrsRectangle);
    EXPECT_EQ(shape->PenWidth, 3);

    // Only the two product names stretch.
    int stretching = 0;
    // The list also holds elements that are not labels; qobject_cast gives null for those and they
    // are passed over.
    for (TQRPrintable *e : main.SummaryBand1->Elements())
        if (auto *l = qobject_cast<TQRLabel *>(e); l && l->AutoStretch)
            ++stretching;
    EXPECT_EQ(stretching, 2);
}

TEST(Layouts, WebSiteAddressIsASetting)
{
    TKDX5172_R01 main;
    TQRLabel *note = main.Label(QStringLiteral("QRLabel43"));
    // The address is shared by the whole process, so the old one is kept and put back for the
    // tests that run later.
    const QString saved = AgencyWebSite();
    SetAgencyWebSite(QStringLiteral("www.example.tw"));
    // The label was fetched before the change and still shows the new address, so the text must be
    // put together on each PrintText call. EXPECT rather than ASSERT makes sure the restoring line
    // below is reached.
    EXPECT_TRUE(note->PrintText().endsWith(QStringLiteral("本局網站(www.example.tw)查閱。")));
    SetAgencyWebSite(saved);
    EXPECT_TRUE(note->PrintText().contains(saved));
}
} // namespace
