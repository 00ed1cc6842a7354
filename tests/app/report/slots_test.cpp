// How an application's fields become the texts, marks and font sizes of the printed slots.
#include "sample.h"

#include <app/report/applyprint.h>
#include <app/report/printfont.h>
#include <common/printers.h>
#include <common/testdialogs.h>
#include <frame/big5.h>

#include <gtest/gtest.h>

namespace {
QString ascii(int n, char c = 'a') { return QString(n, QLatin1Char(c)); }
QString chinese(int bytes) { return QString(bytes / 2, QChar(0x540d)); }   // 名, 2 bytes each

// --- font sizes of the long slots ---

struct TSizeRow {
    const char *Name;
    TLongSlot Slot;
    int Length;
    int Points;
};
class SlotFont : public testing::TestWithParam<TSizeRow>
{
};
TEST_P(SlotFont, FollowsTheLengthOfThePrintedText)
{
    EXPECT_EQ(SlotFontSize(GetParam().Slot, GetParam().Length), GetParam().Points);
}
INSTANTIATE_TEST_SUITE_P(
    Rules, SlotFont,
    testing::Values(TSizeRow{"applicant31", lsApplicant, 31, 12}, TSizeRow{"applicant32", lsApplicant, 32, 8},
                    TSizeRow{"nameEng48", lsApplNameEng, 48, 12}, TSizeRow{"nameEng49", lsApplNameEng, 49, 10},
                    TSizeRow{"nameEng55", lsApplNameEng, 55, 10}, TSizeRow{"nameEng56", lsApplNameEng, 56, 8},
                    TSizeRow{"addr31", lsAddrEng, 31, 12}, TSizeRow{"addr32", lsAddrEng, 32, 10},
                    TSizeRow{"addr71", lsAddrEng, 71, 10}, TSizeRow{"addr72", lsAddrEng, 72, 8},
                    TSizeRow{"addr81", lsAddrEng, 81, 8}, TSizeRow{"addr82", lsAddrEng, 82, 7},
                    TSizeRow{"email17", lsEmail, 17, 12}, TSizeRow{"email18", lsEmail, 18, 10},
                    // The Chinese product name drops at 44 bytes, the English one only at 45.
                    TSizeRow{"cname43", lsCName, 43, 12}, TSizeRow{"cname44", lsCName, 44, 10},
                    TSizeRow{"cname66", lsCName, 66, 10}, TSizeRow{"cname67", lsCName, 67, 8},
                    TSizeRow{"ename44", lsEName, 44, 12}, TSizeRow{"ename45", lsEName, 45, 10},
                    TSizeRow{"ename67", lsEName, 67, 8}, TSizeRow{"type32", lsType, 32, 12},
                    TSizeRow{"type33", lsType, 33, 10}, TSizeRow{"type66", lsType, 66, 10},
                    TSizeRow{"type67", lsType, 67, 8}, TSizeRow{"model32", lsModel, 32, 12},
                    TSizeRow{"model33", lsModel, 33, 10}, TSizeRow{"model200", lsModel, 200, 10},
                    TSizeRow{"empty", lsAddrEng, 0, 12}),
    [](const auto &info) { return std::string(info.param.Name); });

// The hooks run on the text being printed: Big5 bytes, the English address trimmed, and a short text
// after a long one is back at 12 points.
TEST(SlotPrintHook, SetsTheFontFromTheTextAboutToPrint)
{
    TApplyPrinter printer;
    TQRLabel *addr = printer.KDX5172_R01->Label(QStringLiteral("QRLabel9"));
    struct {
        QString Text;
        int Points;
    } const rows[] = {
        {ascii(31), 12}, {ascii(32), 10}, {ascii(72), 8}, {ascii(82), 7},
        {QStringLiteral("   ") + ascii(31) + QStringLiteral("  "), 12},   // blanks do not count
        {ascii(12), 12},
    };
    for (const auto &row : rows) {
        addr->Caption = row.Text;
        addr->PrintText();
        EXPECT_EQ(addr->Font.pointSize(), row.Points) << row.Text.size();
    }

    TQRLabel *applicant = printer.KDX5172_R01->Label(QStringLiteral("QRLabel4"));
    TApplyRecord a;
    a.APPLNAME_ID = QStringLiteral("12345678");
    a.APPLNAME_CHI = chinese(20);   // "(12345678)" + 20 bytes = 30: still 12
    printer.FillSlots(a);
    applicant->PrintText();
    EXPECT_EQ(applicant->Font.pointSize(), 12);
    a.APPLNAME_CHI = chinese(22);   // 32 bytes
    printer.FillSlots(a);
    applicant->PrintText();
    EXPECT_EQ(applicant->Font.pointSize(), 8);
}

// --- the other requirements on the main page and their attachment ---

struct TMemoRow {
    const char *Name;
    QStringList Chi, Eng;
    QStringList Memo;
    bool Attachment;
};
class OtherRequirements : public testing::TestWithParam<TMemoRow>
{
};
TEST_P(OtherRequirements, MemoAndAttachment)
{
    const TMemoRow &r = GetParam();
    EXPECT_EQ(OtherRequirementsMemo(r.Chi, r.Eng), r.Memo);
    EXPECT_EQ(NeedsAttachment(r.Chi, r.Eng), r.Attachment);
}
const QString kMarker = QStringLiteral("（如附件)");
INSTANTIATE_TEST_SUITE_P(
    Cases, OtherRequirements,
    testing::Values(
        TMemoRow{"nothing", {}, {}, {"", ""}, false},
        TMemoRow{"twoShortChinese", {"請附照片", "加急"}, {}, {"請附照片", "加急"}, false},
        TMemoRow{"oneChineseLine", {"請附照片"}, {}, {"請附照片", ""}, false},
        // 59 + 59 + the line break = 120: the main page keeps both, the attachment is added too.
        TMemoRow{"twoChinese120", {ascii(59), ascii(59)}, {}, {ascii(59), ascii(59)}, true},
        TMemoRow{"twoChinese119", {ascii(59), ascii(58)}, {}, {ascii(59), ascii(58)}, false},
        // 65 + 65 = 130: below 160 on the main page, at least 120 for the attachment.
        TMemoRow{"chiEng130", {chinese(64) + "x"}, {ascii(65)}, {chinese(64) + "x", ascii(65)}, true},
        TMemoRow{"chiEng160", {ascii(80)}, {ascii(80)}, {kMarker}, true},
        TMemoRow{"chiEng159", {ascii(80)}, {ascii(79)}, {ascii(80), ascii(79)}, true},
        TMemoRow{"threeChinese", {"a", "b", "c"}, {}, {kMarker}, true},
        TMemoRow{"mixedThree", {"a"}, {"b", "c"}, {kMarker}, true},
        // Blank English lines leave the English text empty but still count as lines.
        TMemoRow{"blankEnglishLine", {"a", "b"}, {"  "}, {kMarker}, true},
        TMemoRow{"blankEnglishOnly", {"a"}, {" "}, {"a", ""}, false},
        TMemoRow{"englishOnly", {}, {"test"}, {"", "test"}, false},
        TMemoRow{"twoEnglishLines", {}, {"first", "second"}, {"first", "second"}, false}),
    [](const auto &info) { return std::string(info.param.Name); });

// --- the samplers on the main page and their attachment ---

struct TSamplerRow {
    const char *Name;
    QStringList Chi, Eng;
    QString Line1, Line2;
    bool Attachment;
};
class Samplers : public testing::TestWithParam<TSamplerRow>
{
};
TEST_P(Samplers, MainPageLinesAndAttachment)
{
    const TSamplerRow &r = GetParam();
    const auto lines = SamplerLines(r.Chi, r.Eng);
    EXPECT_EQ(lines.first, r.Line1);
    EXPECT_EQ(lines.second, r.Line2);
    EXPECT_EQ(NeedsAttachment(r.Chi, r.Eng), r.Attachment);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, Samplers,
    testing::Values(TSamplerRow{"none", {}, {}, "", "", false},
                    TSamplerRow{"twoChinese", {"李大同", "陳美玲"}, {}, "李大同", "陳美玲", false},
                    TSamplerRow{"chiEng", {"李大同"}, {"John Smith"}, "李大同", "John Smith", false},
                    // 60 + 60 = 120 bytes: the marker, and the attachment.
                    TSamplerRow{"chiEng120", {chinese(60)}, {ascii(60)}, kMarker, "", true},
                    TSamplerRow{"chiEng119", {chinese(60)}, {ascii(59)}, chinese(60), ascii(59), false},
                    TSamplerRow{"three", {"甲", "乙", "丙"}, {}, kMarker, "", true},
                    TSamplerRow{"twoEnglish", {}, {"John", "Mary"}, "John", "Mary", false}),
    [](const auto &info) { return std::string(info.param.Name); });

// --- test items and attachment texts ---

TEST(TestItems, CodeHyphenNameAndIdeographicComma)
{
    EXPECT_EQ(TestItemsText({}), QString());
    EXPECT_EQ(TestItemsText({{"A01", "耐電壓"}}), QStringLiteral("A01-耐電壓"));
    EXPECT_EQ(TestItemsText({{"A01", "耐電壓"}, {"", "溫升"}}), QStringLiteral("A01-耐電壓、溫升"));
    EXPECT_EQ(TestItemsText({{"", "溫升"}, {"B2", "絕緣"}, {"", ""}}), QStringLiteral("溫升、B2-絕緣、"));
}

// The box holds nine lines; what does not fit goes on the attachment, cut between items.
TEST(TestItems, WhatDoesNotFitTheBoxGoesOnTheAttachment)
{
    InstallPrintFont();
    TKDX5172_R01 main;
    const TQRLabel &box = *main.Label(QStringLiteral("QRLabel68"));
    const QStringList marked = {kMarker};
    struct {
        const char *Name;
        QList<TTestItem> Items;
        int InBox;           // items printed in the box; -1: all, and no attachment
        bool MarkerOwnLine;  // the marker below the items rather than behind the last one
    } const rows[] = {
        {"none", {}, -1, false},
        {"nineLongFit", LongTestItems(9), -1, false},
        // Twelve lines: eight items and the marker on the ninth line, the other four on the attachment.
        {"twelveLong", LongTestItems(12), 8, true},
        {"twoHundredLong", LongTestItems(200), 8, true},
        // Short items: the marker fits behind the last item of the ninth line.
        {"manyShort", QList<TTestItem>(150, TTestItem{QStringLiteral("B2"), QStringLiteral("溫升")}), -2, false},
        // An item longer than the whole box: only the marker, everything on the attachment.
        {"oneHuge", {TTestItem{QString(), QString(500, QChar(0x8a66))}}, 0, false},
    };
    for (const auto &r : rows) {
        const TTestItemsPrint p = SplitTestItems(r.Items, box);
        const QString all = TestItemsText(r.Items);
        EXPECT_FALSE(box.Layout(p.Box).Overflows) << r.Name;
        if (r.InBox == -1) {
            EXPECT_EQ(p.Box, all) << r.Name;
            EXPECT_FALSE(p.Attached) << r.Name;
            EXPECT_EQ(p.Attachment, QString()) << r.Name;
            continue;
        }
        EXPECT_TRUE(p.Attached) << r.Name;
        const QStringList lines = box.Layout(p.Box).Lines;
        EXPECT_TRUE(lines.constLast().endsWith(kMarker)) << r.Name;   // never broken
        EXPECT_EQ(lines.constLast() == kMarker, r.MarkerOwnLine || r.InBox == 0) << r.Name;
        // The box's items and the attachment's are the whole list, each item once, cut between items.
        QString head = p.Box;
        head.chop(kMarker.size());
        if (head.endsWith(QLatin1Char('\r')))
            head.chop(1);
        EXPECT_EQ(head.isEmpty() ? p.Attachment : head + QStringLiteral("、") + p.Attachment, all) << r.Name;
        const int inBox = head.isEmpty() ? 0 : int(head.count(QStringLiteral("、"))) + 1;
        if (r.InBox >= 0)
            EXPECT_EQ(inBox, r.InBox) << r.Name;
        // ... and one more item would not fit.
        if (inBox > 0) {
            const QString more = TestItemsText(r.Items.mid(0, inBox + 1));
            EXPECT_TRUE(box.Layout(more + kMarker).Overflows && box.Layout(more + "\r" + kMarker).Overflows) << r.Name;
        }
    }
}

TEST(AttachmentText, EveryLineEndsWithLfCrLfCr)
{
    EXPECT_EQ(AttachmentText({}, {}), QString());
    EXPECT_EQ(AttachmentText({"甲", ""}, {"B"}), QStringLiteral("甲\n\r\n\r\n\r\n\rB\n\r\n\r"));
}

TEST(LineLists, LengthCountsTwoBytesPerLineBreak)
{
    EXPECT_EQ(LinesTextLength({}), 0);
    EXPECT_EQ(LinesTextLength({""}), 0);
    EXPECT_EQ(LinesTextLength({"", ""}), 2);
    EXPECT_EQ(LinesTextLength({"ab", "名"}), 6);
    EXPECT_EQ(TrimBlanks(QStringLiteral(" \r\n a b\t\r\n")), QStringLiteral("a b"));
}

// --- filling the reports ---

class FillSlots : public testing::Test
{
protected:
    TApplyPrinter Printer;
    TQRLabel *label(const char *name) const { return Printer.KDX5172_R01->Label(QString::fromLatin1(name)); }
};

TEST_F(FillSlots, DirectSlotsTakeTheFieldsUnchanged)
{
    TApplyRecord a = TypicalApplication();
    a.CNAME = QStringLiteral("  無熔絲斷路器 ");
    Printer.FillSlots(a);
    EXPECT_EQ(label("QRLabel4")->Caption, QStringLiteral("(12345678)瓦恩電機股份有限公司"));
    EXPECT_EQ(label("QRLabel18")->Caption, a.CNAME);
    EXPECT_EQ(label("QRLabel9")->Caption, a.ADDR_ENG);
    EXPECT_EQ(label("QRLabel66")->Caption, QStringLiteral("(87654321)瓦恩電機股份有限公司"));
    EXPECT_EQ(label("QRLabel68")->Caption, QStringLiteral("A01-耐電壓試驗、溫升試驗"));
    EXPECT_EQ(Printer.KDX5172_R01->QRMemo1->Lines, a.OTHER_CHI);

    // Brackets print without a number, and a new printing replaces every text.
    TApplyRecord empty;
    empty.PRO_COUNT.clear();
    Printer.FillSlots(empty);
    EXPECT_EQ(label("QRLabel4")->Caption, QStringLiteral("()"));
    EXPECT_EQ(label("QRLabel66")->Caption, QStringLiteral("()"));
    EXPECT_EQ(label("QRLabel18")->Caption, QString());
    EXPECT_EQ(label("QRLabel60")->Caption, QString());
    EXPECT_EQ(Printer.KDX5172_R01->QRMemo1->Lines, QStringList({"", ""}));
    EXPECT_EQ(Printer.KDX5172_R02->QRLabel4->Caption, QString());
}

TEST_F(FillSlots, MarksFollowDeliveryAndSignature)
{
    struct {
        QString Deliver;
        TYesNoAnswer Sign;
        bool InPerson, Signed;
    } const rows[] = {
        {"1", ynYes, true, true},
        {"2", ynNo, false, false},
        {"", ynUnanswered, false, false},   // empty delivery marks 郵寄, unanswered marks 無
        {"1 ", ynNo, false, false},         // only exactly "1" is in person
    };
    for (const auto &r : rows) {
        TApplyRecord a;
        a.COPY_DELIVER_WAY = r.Deliver;
        a.SAMP_SIGN = r.Sign;
        Printer.FillSlots(a);
        EXPECT_EQ(label("QRLabel64")->Enabled, r.InPerson) << r.Deliver.toStdString();
        EXPECT_EQ(label("QRLabel65")->Enabled, !r.InPerson) << r.Deliver.toStdString();
        EXPECT_EQ(label("QRLabel67")->Enabled, r.Signed) << r.Sign;
        EXPECT_EQ(label("QRLabel69")->Enabled, !r.Signed) << r.Sign;
    }
}

TEST_F(FillSlots, AttachmentsAreChosenAtEveryPrepare)
{
    auto reports = [this] {
        Printer.QRCompositeReport1->Prepare();
        QStringList names;
        for (const auto &r : Printer.QRCompositeReport1->Reports)
            names << r->objectName();
        return names;
    };
    TApplyRecord a;
    Printer.FillSlots(a);
    EXPECT_EQ(reports(), QStringList({"KDX5172_R01"}));
    EXPECT_EQ(reports(), QStringList({"KDX5172_R01"}));   // the list is emptied before each prepare

    a.OTHER_CHI = {"a", "b", "c"};
    Printer.FillSlots(a);
    EXPECT_EQ(reports(), QStringList({"KDX5172_R01", "KDX5172_R03"}));
    EXPECT_EQ(Printer.KDX5172_R03->QRLabel3->Caption, QStringLiteral("a\n\r\n\rb\n\r\n\rc\n\r\n\r"));

    a.SAM_NAME_CHI = {chinese(60)};
    a.SAM_NAME_ENG = {ascii(60)};
    Printer.FillSlots(a);
    EXPECT_EQ(reports(), QStringList({"KDX5172_R01", "KDX5172_R02", "KDX5172_R03"}));
    EXPECT_EQ(label("QRLabel70")->Caption, kMarker);
    EXPECT_EQ(label("QRLabel71")->Caption, QString());

    a.TestItems = LongTestItems(12);
    Printer.FillSlots(a);
    EXPECT_EQ(reports(), QStringList({"KDX5172_R01", "KDX5172_R02", "KDX5172_R03", "KDX5172_R04"}));
    EXPECT_TRUE(Printer.KDX5172_R04->QRLabel3->Caption.startsWith(QStringLiteral("A000009-")));
    a.TestItems = LongTestItems(9);
    Printer.FillSlots(a);
    EXPECT_EQ(reports(), QStringList({"KDX5172_R01", "KDX5172_R02", "KDX5172_R03"}));
    EXPECT_EQ(label("QRLabel68")->Caption, TestItemsText(a.TestItems));
}
} // namespace
