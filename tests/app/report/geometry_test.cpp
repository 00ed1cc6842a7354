// The printed pages measured from the PDF itself: where texts stand, how they wrap, their sizes, the pages.
#include "pdfwords.h"
#include "sample.h"

#include <app/report/applyprint.h>
#include <common/printers.h>
#include <frame/big5.h>

#include <gtest/gtest.h>

#include <QLineF>
#include <QProcess>
#include <QTemporaryDir>

namespace {
constexpr double kMargin = 10.0;
constexpr double kTolerance = 0.5;
constexpr double kMmPerPoint = 25.4 / 72;

class PrintedPdf : public testing::Test
{
protected:
    QTemporaryDir Dir;
    TApplyPrinter Printer;
    TPdfText Print(const TApplyRecord &a, const char *name = "out.pdf")
    {
        const QString file = Dir.filePath(QString::fromLatin1(name));
        const int pages = Printer.SaveApplicationPdf(a, file);
        TPdfText text = ReadPdfText(file);
        EXPECT_EQ(text.Pages, pages);
        if (qEnvironmentVariableIsSet("KDX_KEEP_PDF"))
            QFile::copy(file, QString::fromLocal8Bit(qgetenv("KDX_KEEP_PDF")) + QLatin1Char('/') + QLatin1String(name));
        return text;
    }
    // The one word starting with prefix on the page; fails when there is none or several.
    static TPdfWord Word(const TPdfText &text, const QString &prefix, int page = 0)
    {
        const auto found = text.Find(prefix, page);
        EXPECT_EQ(found.size(), 1) << prefix.toStdString();
        return found.isEmpty() ? TPdfWord{page, QString(), QRectF()} : found.constFirst();
    }
    // The word starting with prefix nearest to a band position (mm from the top-left margin).
    static TPdfWord Near(const TPdfText &text, const QString &prefix, double left, double top, int page = 0)
    {
        const QPointF at(kMargin + left, kMargin + top);
        TPdfWord best{page, QString(), QRectF()};
        double distance = 1e9;
        for (const TPdfWord &w : text.Find(prefix, page)) {
            const double d = QLineF(w.Box.topLeft(), at).length();
            if (d < distance) {
                distance = d;
                best = w;
            }
        }
        EXPECT_FALSE(best.Text.isEmpty()) << prefix.toStdString();
        return best;
    }
};

// Band positions are from the top-left margin; a word's box starts at its label's left and top.
struct TPlace {
    const char *Element;
    QString Prefix;
    double Left, Top;
};

TEST_F(PrintedPdf, FixedTextsAndSlotsStandAtTheirPlaces)
{
    const TPdfText text = Print(TypicalApplication());
    ASSERT_EQ(text.Pages, 1);
    const TPlace places[] = {
        {"QRLabel50", "第", 64.6, 0.5},
        {"QRLabel2", "申", 2.1, 14.8},
        {"QRLabel3", "申", 131.2, 13.0},
        {"QRLabel4", "(12345678)瓦恩電機", 26.7, 12.7},
        {"QRLabel5", "Varn", 26.7, 17.7},
        {"QRLabel8", "台北市中山區", 26.7, 25.7},
        {"QRLabel9", "No.", 26.7, 32.0},
        {"QRLabel12", "E-MAIL", 137.6, 33.6},
        {"QRLabel53", "02-25012345", 108.5, 33.9},
        {"QRLabel52", "王小明", 27.5, 41.0},
        {"QRLabel57", "02-25012346", 157.2, 41.0},
        {"QRLabel70", "李大同", 27.5, 48.2},
        {"QRLabel71", "陳美玲", 27.5, 54.5},
        {"QRLabel18", "無熔絲斷路器", 28.0, 62.4},
        {"QRLabel19", "Molded", 28.3, 70.6},
        {"QRLabel60", "1", 171.4, 64.3},
        {"QRLabel58", "3P", 28.6, 81.8},
        {"QRLabel59", "NF-100", 113.5, 81.5},
        {"QRMemo1", "請依CNS", 24.1, 87.8},
        {"QRLabel68", "A01-耐電壓試驗", 2.1, 107.7},
        {"QRLabel27", "請退還殘餘樣品", 2.1, 150.5},
        {"QRLabel29", "付款公司名稱", 2.1, 167.0},
        {"QRLabel31", "試驗科室樣品簽收", 93.1, 175.4},
        {"QRLabel36", "受託試驗或", 31.8, 189.2},
        {"QRLabel35", "合", 2.1, 215.6},
        {"QRLabel42", "注意事項", 2.1, 223.8},
        {"QRLabel47", "5.紅色欄位", 2.1, 245.0},
        {"QRLabel48", "填表", 2.1, 251.4},
        {"QRLabel49", "審核", 103.7, 251.4},
    };
    for (const TPlace &p : places) {
        const TPdfWord w = Near(text, p.Prefix, p.Left, p.Top);
        EXPECT_NEAR(w.Box.left(), kMargin + p.Left, kTolerance) << p.Element;
        EXPECT_NEAR(w.Box.top(), kMargin + p.Top, kTolerance) << p.Element;
    }

    // The title is centred on the band; the centred copies count in their rectangles.
    const TPdfWord title = Word(text, "Varnholt(");
    const TPdfWord titleEnd = Word(text, "受託物品試驗或其他技術服務申請書");
    EXPECT_NEAR((title.Box.left() + titleEnd.Box.right()) / 2, kMargin + 195.8 / 2, kTolerance);
    const TPdfWord copies = Near(text, "2", 102.1, 158.5);
    EXPECT_NEAR(copies.Box.center().x(), kMargin + 102.1 + 11.9 / 2, kTolerance);
}

TEST_F(PrintedPdf, OnlyOneMarkOfEachPairStandsOverItsBox)
{
    const double em = 12 * kMmPerPoint;
    struct {
        const char *Name;
        QString Deliver;
        TYesNoAnswer Sign;
        double DeliverLeft, SignLeft;   // the printed mark's label
        int DeliverBox, SignBox;        // which character of the caption the mark covers
    } const rows[] = {
        {"byMailSigned", "2", ynYes, 165.6, 15.3, 3, 3},
        {"inPersonUnsigned", "1", ynNo, 152.9, 23.8, 0, 5},
    };
    for (const auto &r : rows) {
        TApplyRecord a;
        a.COPY_DELIVER_WAY = r.Deliver;
        a.SAMP_SIGN = r.Sign;
        const TPdfText text = Print(a);
        QList<TPdfWord> marks;
        for (const auto &w : text.Find("V", 0))
            if (w.Text == QLatin1String("V"))
                marks << w;
        ASSERT_EQ(marks.size(), 2) << r.Name;
        // Reading order: the delivery mark, then the signature mark.
        EXPECT_NEAR(marks[0].Box.center().x(), kMargin + r.DeliverLeft + 1.6, kTolerance) << r.Name;
        EXPECT_NEAR(marks[1].Box.center().x(), kMargin + r.SignLeft + 1.6, kTolerance) << r.Name;
        // ... each over its box of the caption.
        const TPdfWord deliver = Word(text, QStringLiteral("□自領□郵寄"));
        EXPECT_NEAR(marks[0].Box.center().x(), deliver.Box.left() + (r.DeliverBox + 0.5) * em, kTolerance) << r.Name;
        EXPECT_NEAR(marks[0].Box.center().y(), deliver.Box.center().y(), 1.0) << r.Name;
        const TPdfWord sign = Word(text, QStringLiteral("樣品上□有□無"));
        EXPECT_NEAR(marks[1].Box.center().x(), sign.Box.left() + (r.SignBox + 0.5) * em, kTolerance) << r.Name;
    }
}

TEST_F(PrintedPdf, FontSizesFollowTheTextsLength)
{
    struct {
        int Length;
        int Points;
    } const rows[] = {{31, 12}, {32, 10}, {72, 8}, {82, 7}, {20, 12}};
    for (const auto &r : rows) {
        TApplyRecord a;
        a.ADDR_ENG = QString(r.Length, QLatin1Char('A'));
        const TPdfText text = Print(a);
        const auto words = text.Find("AAAA");
        ASSERT_FALSE(words.isEmpty()) << r.Length;
        const TPdfWord w = words.constFirst();
        // Half an em for each ASCII letter of the first printed line.
        const double advance = r.Points * kMmPerPoint / 2;
        EXPECT_NEAR(w.Box.width() / w.Text.size(), advance, 0.02) << r.Length;
        EXPECT_NEAR(w.Box.left(), kMargin + 26.7, kTolerance);
    }
}

TEST_F(PrintedPdf, AttachmentLinesWrapAndLeaveAnEmptyLineBetween)
{
    TApplyRecord a;
    const QString longLine = QString(50, QChar(0x8a66));   // 試 x 50: 44 fit in 186.5 mm at 12 points
    a.OTHER_CHI = {QStringLiteral("第一行"), longLine, QStringLiteral("第三行")};
    a.OTHER_ENG = {QStringLiteral("Please test with care and attach photographs")};
    const TPdfText text = Print(a);
    ASSERT_EQ(text.Pages, 2);
    EXPECT_NEAR(Word(text, "（如附件)", 0).Box.left() - kMargin, 24.1, kTolerance);

    const double em = 12 * kMmPerPoint;
    const double slotTop = kMargin + 10.6 + 12.7;   // page header band, then the slot's top
    const TPdfWord first = Word(text, "第一行", 1);
    EXPECT_NEAR(first.Box.left(), kMargin + 4.2, kTolerance);
    EXPECT_NEAR(first.Box.top(), slotTop, kTolerance);
    const auto wrapped = text.Find(QString(6, QChar(0x8a66)), 1);
    ASSERT_EQ(wrapped.size(), 2);
    EXPECT_NEAR(wrapped[0].Box.top(), slotTop + 2 * em, kTolerance);
    EXPECT_EQ(wrapped[0].Text.size(), 44);
    EXPECT_NEAR(wrapped[1].Box.top(), slotTop + 3 * em, kTolerance);   // the wrapped rest, no gap
    EXPECT_EQ(wrapped[1].Text, QString(6, QChar(0x8a66)));
    EXPECT_NEAR(Word(text, "第三行", 1).Box.top(), slotTop + 5 * em, kTolerance);
    EXPECT_NEAR(Word(text, "Please", 1).Box.top(), slotTop + 7 * em, kTolerance);
    // The header and the heading.
    EXPECT_NEAR(Word(text, "其他要求", 1).Box.top(), kMargin + 10.6 + 2.9, kTolerance);
    const TPdfWord title = Word(text, "Varnholt(", 1);
    const TPdfWord titleEnd = Word(text, "第六組)受託物品試驗或其他技術服務申請書附件", 1);
    EXPECT_NEAR((title.Box.left() + titleEnd.Box.right()) / 2, kMargin + 195.8 / 2, kTolerance);
}

TEST_F(PrintedPdf, EmptyApplicationPrintsOnePageLongOneThreeOrMore)
{
    EXPECT_EQ(Print(TApplyRecord(), "empty.pdf").Pages, 1);
    const TPdfText text = Print(MaximalApplication(), "max.pdf");
    ASSERT_GE(text.Pages, 3);
    EXPECT_EQ(text.Find("取樣者", 1).size(), 1);
    EXPECT_FALSE(text.Find("取樣人員12號", 1).isEmpty());
    EXPECT_FALSE(text.Find("Mary", 1).isEmpty());
}

// More than a page of text goes on: every further page repeats the header band and the heading, starts
// with text at the slot's top, and no line is lost. The sampler slot holds 54 lines, the other one 53.
TEST_F(PrintedPdf, LongAttachmentContinuesOnFurtherPages)
{
    struct {
        const char *Name;
        QStringList TApplyRecord::*Field;
        const char *Heading;
        int Pages;
        int SecondPageFirst;   // the stored line that opens the second attachment page
    } const rows[] = {
        {"samplers", &TApplyRecord::SAM_NAME_CHI, "簽章", 4, 28},
        {"other", &TApplyRecord::OTHER_CHI, "其他要求", 4, 28},
    };
    for (const auto &r : rows) {
        TApplyRecord a;
        for (int i = 1; i <= 60; ++i)
            (a.*(r.Field)) << QStringLiteral("行%1").arg(i);
        const TPdfText text = Print(a);
        ASSERT_EQ(text.Pages, r.Pages) << r.Name;
        for (int page = 1; page < r.Pages; ++page) {
            EXPECT_EQ(text.Find("第六組)受託物品試驗或其他技術服務申請書附件", page).size(), 1) << r.Name << page;
            EXPECT_EQ(text.Find(QString::fromUtf8(r.Heading), page).size(), 1) << r.Name << page;
        }
        for (int i = 1; i <= 60; ++i) {
            const QString line = QStringLiteral("行%1").arg(i);
            int seen = 0;
            for (int page = 1; page < r.Pages; ++page)
                for (const auto &w : text.Find(line, page))
                    seen += w.Text == line;
            EXPECT_EQ(seen, 1) << r.Name << i;
        }
        EXPECT_NEAR(Near(text, QStringLiteral("行%1").arg(r.SecondPageFirst), 4.2, 10.6 + 12.7, 2).Box.top(),
                    kMargin + 10.6 + 12.7, kTolerance)
            << r.Name;
    }
}

// The test-item box holds nine lines. Items that do not fit continue on the test-item attachment: the box
// prints the whole items that fit and the marker, every further page repeats the header and the heading,
// and every item is printed once.
TEST_F(PrintedPdf, TestItemsThatDoNotFitTheBoxContinueOnTheirAttachment)
{
    const double em = 12 * kMmPerPoint;
    const double boxTop = kMargin + 107.7, boxBottom = boxTop + 40.5;
    const double slotTop = kMargin + 10.6 + 12.7;
    const auto code = [](int i) { return QStringLiteral("A%1-").arg(i, 6, 10, QLatin1Char('0')); };
    struct {
        const char *Name;
        int Items;
        int InBox;   // items in the box
        int Pages;   // at least
    } const rows[] = {{"nineFit", 9, 9, 1}, {"twelve", 12, 8, 2}, {"twoHundred", 200, 8, 5}};
    for (const auto &r : rows) {
        TApplyRecord a;
        a.TestItems = LongTestItems(r.Items);
        const TPdfText text = Print(a);
        ASSERT_GE(text.Pages, r.Pages) << r.Name;
        if (r.InBox == r.Items)
            EXPECT_EQ(text.Pages, 1) << r.Name;
        for (int i = 1; i <= r.Items; ++i) {
            int seen = 0;
            for (int page = 0; page < text.Pages; ++page)
                seen += int(text.PageText(page).count(code(i)));
            EXPECT_EQ(seen, 1) << r.Name << " item " << i;
            const auto inBox = text.Find(code(i), 0);
            EXPECT_EQ(inBox.size(), i <= r.InBox ? 1 : 0) << r.Name << " item " << i;
            for (const TPdfWord &w : inBox) {
                EXPECT_NEAR(w.Box.left(), kMargin + 2.1, kTolerance) << r.Name << i;
                EXPECT_NEAR(w.Box.top(), boxTop + (i - 1) * em, kTolerance) << r.Name << i;
            }
        }
        const auto markers = text.Find(QStringLiteral("（如附件)"));
        if (r.InBox == r.Items) {
            EXPECT_TRUE(markers.isEmpty()) << r.Name;
            continue;
        }
        // The marker on the box's last line, inside the box.
        ASSERT_EQ(markers.size(), 1) << r.Name;
        EXPECT_EQ(markers[0].Page, 0);
        EXPECT_NEAR(markers[0].Box.left(), kMargin + 2.1, kTolerance) << r.Name;
        EXPECT_NEAR(markers[0].Box.top(), boxTop + 8 * em, kTolerance) << r.Name;
        EXPECT_LT(markers[0].Box.bottom(), boxBottom) << r.Name;
        // The attachment starts with the first item left out, at the slot's top.
        const TPdfWord first = Word(text, code(r.InBox + 1), 1);
        EXPECT_NEAR(first.Box.left(), kMargin + 4.2, kTolerance) << r.Name;
        EXPECT_NEAR(first.Box.top(), slotTop, kTolerance) << r.Name;
        for (int page = 1; page < text.Pages; ++page) {
            EXPECT_EQ(text.Find("第六組)受託物品試驗或其他技術服務申請書附件", page).size(), 1) << r.Name << page;
            const TPdfWord heading = Word(text, "物品試驗或技術服務項目(含試驗方法)", page);
            EXPECT_NEAR(heading.Box.top(), kMargin + 10.6 + 2.9, kTolerance) << r.Name << page;
            EXPECT_NEAR(heading.Box.left(), kMargin + 4.2, kTolerance) << r.Name << page;
        }
    }
}

// The attachments follow the main form in the order of its boxes: samplers, other requirements, test items.
TEST_F(PrintedPdf, AttachmentsFollowInTheOrderOfTheForm)
{
    TApplyRecord a = MaximalApplication();
    a.TestItems = LongTestItems(10);
    const TPdfText text = Print(a);
    ASSERT_EQ(text.Pages, 4);
    EXPECT_EQ(text.Find("取樣者", 1).size(), 1);
    EXPECT_EQ(text.Find("其他要求", 2).size(), 1);
    EXPECT_EQ(text.Find("物品試驗或技術服務項目", 3).size(), 1);
    EXPECT_TRUE(text.PageText(3).contains(QStringLiteral("A000010-")));
    EXPECT_FALSE(text.PageText(0).contains(QStringLiteral("A000010-")));
}

// Only the two product names grow downwards: a long text in an auto-size slot prints in its own row.
TEST_F(PrintedPdf, AutoSizeSlotsDoNotRunOverTheRowBelow)
{
    TApplyRecord a;
    a.CONTACT = QString(60, QChar(0x806F));   // 聯 x 60: wider than the rest of the band
    a.MODEL = QStringLiteral("PSU-60W-12V-5A/").repeated(13);
    a.APPL_FAX = QStringLiteral("(02)2345-6780 ext999");
    a.SAM_NAME_CHI = {QStringLiteral("李大同")};
    const TPdfText text = Print(a);
    struct {
        QString Prefix;
        double Top;
    } const rows[] = {{QStringLiteral("聯聯"), 41.0}, {QStringLiteral("PSU-"), 81.5}, {QStringLiteral("(02)"), 41.0}};
    for (const auto &r : rows) {
        const auto words = text.Find(r.Prefix);
        ASSERT_FALSE(words.isEmpty()) << r.Prefix.toStdString();
        for (const TPdfWord &w : words)
            EXPECT_NEAR(w.Box.top(), kMargin + r.Top, kTolerance) << w.Text.toStdString();
    }
    EXPECT_TRUE(text.Find(QStringLiteral("ext999")).isEmpty());
    EXPECT_NEAR(Word(text, QStringLiteral("李大同")).Box.top(), kMargin + 48.2, kTolerance);
}

TEST_F(PrintedPdf, KaiFontIsEmbedded)
{
    const QString file = Dir.filePath(QStringLiteral("fonts.pdf"));
    Printer.SaveApplicationPdf(TypicalApplication(), file);
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {file});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QLatin1String("UKai"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QLatin1String("DejaVu"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String(" yes "))) << out.toStdString();
}
} // namespace
