/*
 * Turns static tables of element rows into the bands of four printable reports: a one-band
 * application form and three attachments that share a title band. Each report constructor adds its
 * bands, passes a table to QRBuildBand, and then looks up by name the elements that callers fill
 * in, so a lookup must follow the build of its band. Slot rows come out empty and get their text
 * from outside before printing. Table geometry is in millimetres from the band's corner. The
 * web-site address is shared by the whole process and is read while the main form prints, not
 * while it is built.
 */
#include "layouts.h"

#include "printfont.h"

#include <iterator>

namespace {
using R = TQRElementRow;
// Short aliases keep a table row on one line. The kind decides which columns QRBuildBand reads: a
// shape row's font and text have no effect.
constexpr auto label = R::Label;
constexpr auto memo = R::Memo;
constexpr auto shape = R::Shape;
// For shape rows only. A label or memo row needs a real size, because rowFont passes it to Qt,
// which rejects point sizes of zero or less.
constexpr R::TFontCell none{0, false};
constexpr R::TFontCell bold14{14, true};
constexpr R::TFontCell bold9{9, true};
constexpr R::TFontCell pt14{14, false};
constexpr R::TFontCell pt12{12, false};
constexpr R::TFontCell pt9{9, false};
constexpr R::TFontCell pt8{8, false};
// These combine with |, for example centre | autoSize | onBand is 1 + 2 + 4 = 7. left and fixed
// are 0, so they set nothing and only make a row readable: a label is left-aligned because centre
// is absent, and keeps its size because autoSize and stretch are absent.
constexpr unsigned left = R::fLeft, centre = R::fCentre, autoSize = R::fAutoSize, onBand = R::fCentredOnBand,
                   stretch = R::fStretch, fixed = R::fFixedSize, horLine = R::fHorLine, vertLine = R::fVertLine,
                   rectangle = R::fRectangle, pen3 = R::fPen3, slot = R::fSlot, continued = R::fContinued;

// Element, kind, left, top, width, height, font, alignment and sizing, text.
const R kMainForm[] = {
    {"QRLabel50", label, 64.6, 0.5, 22.8, 5.3, bold14, left | autoSize, "第 六 組"},
    {"QRLabel1", label, 14.3, 4.2, 167.2, 5.3, bold14, centre | autoSize | onBand, "Varnholt(　　　　　)受託物品試驗或其他技術服務申請書"},
    {"QRLabel51", label, 61.4, 6.3, 28.0, 5.3, bold14, left | autoSize, "　　　分局"},
    {"QRLabel15", label, 94.5, 12.4, 15.1, 4.5, pt12, left | autoSize, "(蓋章）"},
    {"QRLabel4", label, 26.7, 12.7, 15.1, 4.5, pt12, left | autoSize | slot, "applicant number and Chinese name"},
    {"QRLabel3", label, 131.2, 13.0, 29.9, 4.5, pt12, left | autoSize, "申 請 號 碼 ："},
    {"QRLabel2", label, 2.1, 14.8, 23.5, 4.5, pt12, left | autoSize, "申 請 者 ："},
    {"QRShape3", shape, 26.7, 17.2, 102.7, 0.3, none, horLine, ""},
    {"QRShape1", shape, 163.0, 17.2, 32.0, 0.3, none, horLine, ""},
    {"QRLabel5", label, 26.7, 17.7, 102.7, 7.4, pt12, left | slot, "APPLNAME_ENG"},
    {"QRLabel10", label, 131.2, 19.8, 29.9, 4.5, pt12, left | autoSize, "受 理 時 間 ："},
    {"QRShape4", shape, 163.0, 24.6, 32.0, 0.3, none, horLine, ""},
    {"QRShape2", shape, 26.7, 24.9, 102.7, 0.8, none, horLine, ""},
    {"QRLabel8", label, 26.7, 25.7, 168.3, 5.6, pt12, left | slot, "ADDR_CHI"},
    {"QRLabel7", label, 2.1, 30.4, 23.5, 4.5, pt12, left | autoSize, "地　　址 ："},
    {"QRShape5", shape, 26.7, 31.5, 168.3, 0.3, none, horLine, ""},
    {"QRLabel9", label, 26.7, 32.0, 67.5, 7.4, pt12, left | slot, "ADDR_ENG"},
    {"QRLabel11", label, 95.2, 33.6, 13.0, 4.5, pt12, left | autoSize, "電話："},
    {"QRLabel12", label, 137.6, 33.6, 17.2, 4.5, pt12, left | autoSize, "E-MAIL："},
    {"QRLabel55", label, 155.0, 33.6, 19.3, 4.5, pt12, left | autoSize | slot, "APPL_EMAIL"},
    {"QRLabel53", label, 108.5, 33.9, 19.3, 4.5, pt12, left | autoSize | slot, "APPL_TEL"},
    {"QRShape6", shape, 26.7, 39.7, 168.3, 0.3, none, horLine, ""},
    {"QRLabel13", label, 101.6, 40.7, 13.0, 4.5, pt12, left | autoSize, "電話："},
    {"QRLabel56", label, 143.9, 40.7, 13.0, 4.5, pt12, left | autoSize, "傳真："},
    {"QRLabel52", label, 27.5, 41.0, 19.3, 4.5, pt12, left | autoSize | slot, "CONTACT"},
    {"QRLabel54", label, 114.8, 41.0, 19.3, 4.5, pt12, left | autoSize | slot, "CONTACT_TEL"},
    {"QRLabel57", label, 157.2, 41.0, 19.3, 4.5, pt12, left | autoSize | slot, "APPL_FAX"},
    {"QRLabel6", label, 2.1, 41.5, 23.5, 4.5, pt12, left | autoSize, "聯 絡 人 ："},
    {"QRShape7", shape, 26.7, 46.8, 168.3, 0.3, none, horLine, ""},
    {"QRLabel70", label, 27.5, 48.2, 165.4, 4.5, pt12, left | slot, "samplers, line 1"},
    {"QRLabel16", label, 162.2, 53.4, 15.1, 4.5, pt12, left | autoSize, "(蓋章）"},
    {"QRLabel14", label, 2.1, 54.5, 23.5, 4.5, pt12, left | autoSize, "取 樣 者 ："},
    {"QRLabel71", label, 27.5, 54.5, 133.6, 4.5, pt12, left | slot, "samplers, line 2"},
    {"QRShape8", shape, 26.7, 59.8, 168.3, 0.3, none, horLine, ""},
    {"QRShape9", shape, 0.3, 61.6, 195.3, 95.8, none, rectangle | pen3, ""},
    {"QRLabel18", label, 28.0, 62.4, 122.5, 7.7, pt12, left | stretch | slot, "CNAME"},
    {"QRLabel60", label, 171.4, 64.3, 19.3, 4.5, pt12, left | autoSize | slot, "PRO_COUNT"},
    {"QRLabel21", label, 152.9, 64.6, 17.2, 4.5, pt12, left | autoSize, "件　數："},
    {"QRLabel17", label, 2.1, 64.8, 23.5, 11.4, pt12, left, "樣品或技術服務名稱："},
    {"QRShape10", shape, 28.0, 69.8, 122.5, 0.5, none, horLine, ""},
    {"QRLabel19", label, 28.3, 70.6, 122.0, 6.9, pt12, left | stretch | slot, "ENAME"},
    {"QRLabel61", label, 170.4, 71.4, 11.9, 4.5, pt12, left | slot, "SAM_COUNT"},
    {"QRLabel20", label, 151.6, 71.7, 36.2, 4.5, pt12, left | autoSize, "(樣品數：　　　）"},
    {"QRShape11", shape, 2.1, 77.5, 190.8, 0.3, none, horLine, ""},
    {"QRLabel59", label, 113.5, 81.5, 19.3, 4.5, pt12, left | autoSize | slot, "MODEL"},
    {"QRLabel22", label, 2.1, 81.8, 25.7, 6.3, pt12, left, "規格或成分："},
    {"QRLabel58", label, 28.6, 81.8, 69.1, 4.5, pt12, left | slot, "TYPE"},
    {"QRLabel23", label, 99.5, 81.8, 13.0, 6.3, pt12, left, "型號："},
    {"QRShape13", shape, 2.1, 87.3, 190.8, 0.3, none, horLine, ""},
    {"QRMemo1", memo, 24.1, 87.8, 168.8, 10.8, pt12, left | slot, "other requirements"},
    {"QRLabel24", label, 2.1, 88.6, 21.4, 6.3, pt12, left, "其他要求："},
    {"QRLabel25", label, 1.9, 94.2, 21.4, 6.3, pt12, left, "(若無免填)"},
    {"QRShape14", shape, 2.1, 99.0, 190.8, 0.3, none, horLine, ""},
    {"QRLabel26", label, 2.1, 101.3, 82.8, 5.8, pt12, left, "物品試驗或技術服務項目(含試驗方法)"},
    {"QRLabel68", label, 2.1, 107.7, 190.8, 40.5, pt12, left | slot, "test items"},
    {"QRShape15", shape, 2.1, 149.5, 190.8, 0.3, none, horLine, ""},
    {"QRLabel27", label, 2.1, 150.5, 55.3, 5.6, pt12, left | autoSize, "請退還殘餘樣品(申請者簽名)"},
    {"QRShape16", shape, 0.3, 156.6, 195.3, 9.0, none, rectangle | pen3, ""},
    {"QRLabel28", label, 2.1, 158.5, 175.9, 6.3, pt12, left | autoSize, "報告書中文正本壹份(副本請申請人填明)副 本：中文　　　份　英文　　　份　□自領□郵寄"},
    {"QRLabel62", label, 102.1, 158.5, 11.9, 4.5, pt12, centre | slot, "COPY_CHI"},
    {"QRLabel63", label, 131.8, 158.5, 11.9, 4.5, pt12, centre | slot, "COPY_ENG"},
    {"QRLabel64", label, 152.9, 159.0, 3.2, 3.2, pt8, centre, "V"},
    {"QRLabel65", label, 165.6, 159.0, 3.2, 3.2, pt8, centre, "V"},
    {"QRShape17", shape, 0.3, 165.1, 195.3, 9.0, none, rectangle | pen3, ""},
    {"QRLabel29", label, 2.1, 167.0, 51.1, 6.3, pt12, left | autoSize, "付款公司名稱及統一編號："},
    {"QRLabel66", label, 53.7, 167.0, 139.2, 4.5, pt12, left | slot, "payer"},
    {"QRShape18", shape, 0.3, 173.6, 195.3, 15.3, none, rectangle | pen3, ""},
    {"QRShape19", shape, 91.0, 173.6, 104.5, 15.3, none, rectangle | pen3, ""},
    {"QRLabel30", label, 2.1, 175.4, 87.0, 11.4, pt12, left, "樣品上□有□無取樣者簽章（業者勾選，勾選時，受理畫面是否取樣打勾）"},
    {"QRLabel31", label, 93.1, 175.4, 40.5, 5.0, pt12, left, "試驗科室樣品簽收："},
    {"QRLabel67", label, 15.3, 175.9, 3.2, 3.2, pt8, centre, "V"},
    {"QRLabel69", label, 23.8, 175.9, 3.2, 3.2, pt8, centre, "V"},
    {"QRShape20", shape, 0.3, 188.4, 195.3, 25.9, none, rectangle | pen3, ""},
    {"QRShape23", shape, 30.7, 188.9, 0.3, 33.9, none, vertLine, ""},
    {"QRShape25", shape, 66.1, 188.9, 0.3, 25.4, none, vertLine, ""},
    {"QRShape26", shape, 90.2, 188.9, 0.3, 25.4, none, vertLine, ""},
    {"QRShape28", shape, 137.3, 188.9, 0.3, 25.4, none, vertLine, ""},
    {"QRShape29", shape, 169.3, 188.9, 0.3, 25.4, none, vertLine, ""},
    {"QRLabel36", label, 31.8, 189.2, 32.0, 10.1, pt12, left, "受託試驗或技術服務費額"},
    {"QRLabel37", label, 69.8, 189.2, 17.2, 6.9, pt12, centre, "物料費"},
    {"QRLabel39", label, 116.9, 189.2, 17.2, 6.9, pt12, centre, "臨場費"},
    {"QRLabel40", label, 141.8, 189.2, 25.7, 9.0, pt12, centre, "副本費(報告書加發費)"},
    {"QRLabel41", label, 173.6, 189.2, 17.2, 9.0, pt12, centre, "服務費"},
    {"QRLabel32", label, 2.1, 190.2, 23.5, 6.3, pt12, left | autoSize, "收 費 項 目"},
    {"QRShape21", shape, 0.8, 199.0, 194.2, 0.5, none, horLine, ""},
    {"QRLabel33", label, 2.1, 200.8, 21.4, 6.3, pt12, left | autoSize, "單　　　價"},
    {"QRShape22", shape, 0.8, 206.4, 194.2, 0.5, none, horLine, ""},
    {"QRLabel34", label, 2.1, 208.0, 21.4, 5.6, pt12, left | autoSize, "總　　　價"},
    {"QRShape24", shape, 0.3, 213.8, 195.3, 9.0, none, rectangle | pen3, ""},
    {"QRLabel35", label, 2.1, 215.6, 21.4, 6.3, pt12, left | autoSize, "合　　　計"},
    {"QRLabel42", label, 2.1, 223.8, 17.5, 6.3, bold9, left | autoSize, "注意事項："},
    {"QRLabel43", label, 2.1, 228.1, 179.7, 6.3, pt9, left | autoSize, "1.依據「辦理受託物品試驗或其他技術服務辦法」、「商品檢驗規費收費辦法」辦理，敬請於本局網站(%1)查閱。"},
    {"QRLabel44", label, 2.1, 232.3, 174.9, 6.3, pt9, left | autoSize, "2.如欲退樣者，請於「請退還殘餘樣品」欄簽名；未簽名者，視為拋棄，由檢驗機關處理。但有毒害之殘餘樣品，一律領回。"},
    {"QRLabel45", label, 2.1, 236.5, 101.9, 6.3, pt9, left | autoSize, "3.受託物品試驗費或技術服務費暫收，待報告完成詳實核計後多退少補。"},
    {"QRLabel46", label, 2.1, 240.8, 100.3, 6.3, pt9, left | autoSize, "4.如未指定試驗/校正方法，則視為同意授權試驗單位依專業判斷選用。"},
    {"QRLabel47", label, 2.1, 245.0, 41.5, 6.3, pt9, left | autoSize, "5.紅色欄位由受理單位填寫。"},
    {"QRLabel48", label, 2.1, 251.4, 13.0, 5.6, pt12, left | autoSize, "填表："},
    {"QRLabel49", label, 103.7, 251.4, 13.0, 5.6, pt12, left | autoSize, "審核："},
};

// The page header band shared by both attachments.
const R kAttachmentHeader[] = {
    {"QRLabel1", label, 14.3, 4.2, 167.2, 5.3, bold14, centre | onBand | autoSize, "Varnholt(第六組)受託物品試驗或其他技術服務申請書附件"},
};

const R kSamplerAttachment[] = {
    {"QRLabel2", label, 4.2, 2.9, 16.1, 5.3, pt14, left | autoSize, "取樣者"},
    {"QRLabel3", label, 131.2, 2.9, 10.8, 5.3, pt14, left | autoSize, "簽章"},
    {"QRShape1", shape, 3.2, 10.1, 187.6, 0.3, none, horLine, ""},
    {"QRLabel4", label, 4.2, 12.7, 125.1, 228.3, pt12, left | fixed | slot | continued, "sampler names"},
};

const R kOtherAttachment[] = {
    {"QRLabel2", label, 4.2, 2.9, 21.4, 5.3, pt14, left | autoSize, "其他要求"},
    {"QRShape1", shape, 3.2, 10.1, 187.6, 0.3, none, horLine, ""},
    {"QRLabel3", label, 4.2, 12.7, 186.5, 228.1, pt12, left | fixed | slot | continued, "other requirements"},
};

// The test items that do not fit the main form's box, under the box's own caption.
const R kTestItemAttachment[] = {
    {"QRLabel2", label, 4.2, 2.9, 84.7, 5.3, pt14, left | autoSize, "物品試驗或技術服務項目(含試驗方法)"},
    {"QRShape1", shape, 3.2, 10.1, 187.6, 0.3, none, horLine, ""},
    {"QRLabel3", label, 4.2, 12.7, 186.5, 228.1, pt12, left | fixed | slot | continued, "test items"},
};

// In millimetres, shared by all bands here. A Letter page is 215.9 mm wide and loses 10 mm at each
// side, which leaves 195.9 mm, so this width just fits. Labels centred on their band take their
// centre from it, so changing it moves the titles.
constexpr double kBandWidth = 195.8;

// Returns a reference so that the getter and the setter work on the same string.
QString &webSite()
{
    // Created on the first call, so it is ready even if another static initialiser asks for it. A
    // new value lasts until the process ends; the next run starts from this default again.
    static QString address = QStringLiteral("www.varnholt.gov.tw");
    return address;
}

// The table gives only size and weight; the family comes from one place, so that all labels and
// memos share it.
QFont rowFont(const R::TFontCell &cell)
{
    QFont font(PrintFontFamily());
    font.setPointSizeF(cell.Size);
    font.setBold(cell.Bold);
    return font;
}

// Takes the row count from the array type, so adding or removing a row needs no other change. It
// works only on a real array, not on a pointer to rows.
template <std::size_t N> void build(TQRBand *band, const R (&rows)[N]) { QRBuildBand(band, rows, int(N)); }
} // namespace

QString AgencyWebSite() { return webSite(); }
void SetAgencyWebSite(const QString &address) { webSite() = address; }

// Adds to whatever the band already holds, so a second call with the same table would give
// duplicate names and print everything twice. A count of 0 adds nothing. The band is the parent of
// each new element and deletes it, so callers must not.
void QRBuildBand(TQRBand *band, const TQRElementRow *rows, int count)
{
    for (int i = 0; i < count; ++i) {
        const R &row = rows[i];
        TQRPrintable *element = nullptr;
        // A slot starts empty: the table's text only says what goes there.
        const QString text = row.Format & R::fSlot ? QString() : QString::fromUtf8(row.Text);
        // A new kind needs its own case that sets element, because the lines after the switch
        // dereference it.
        switch (row.Kind) {
        case R::Label: {
            auto *l = new TQRLabel(band);
            l->Caption = text;
            l->Font = rowFont(row.Font);
            // The tables can express only left and centre; there is no flag for right alignment.
            // WordWrap has no flag either, so labels keep its default of true.
            l->Alignment = row.Format & R::fCentre ? taCenter : taLeftJustify;
            l->AutoSize = row.Format & R::fAutoSize;
            l->AlignToBand = row.Format & R::fCentredOnBand;
            l->AutoStretch = row.Format & R::fStretch;
            // The masked value is 0 or 512, and the conversion to bool turns any non-zero value
            // into true.
            l->ContinueOnNewPage = row.Format & R::fContinued;
            element = l;
            break;
        }
        // Memos read only the slot and centre flags. Auto-size, stretch and continued have no
        // effect on a memo row, so its rectangle stays as the table gives it.
        case R::Memo: {
            auto *m = new TQRMemo(band);
            // A slot memo must start with no lines at all; a list holding one empty string would
            // count as one line.
            if (!text.isEmpty())
                m->Lines = QStringList{text};
            m->Font = rowFont(row.Font);
            m->Alignment = row.Format & R::fCentre ? taCenter : taLeftJustify;
            element = m;
            break;
        }
        case R::Shape: {
            auto *s = new TQRShape(band);
            // The horizontal flag is tested first, then the vertical one, and a rectangle is what
            // remains. fRectangle itself is never tested, so a shape row without a shape flag also
            // becomes a rectangle.
            s->Shape = row.Format & R::fHorLine ? qrsHorLine : row.Format & R::fVertLine ? qrsVertLine : qrsRectangle;
            // Pen widths are screen pixels: 3 makes 3 * 25.4 / 96 = 0.79 mm and 1 makes 0.26 mm.
            // The stacked thick boxes of the main form overlap by 0.5 mm, for example 156.6 + 9.0
            // = 165.6 against the next top at 165.1, so moving one means moving its neighbours.
            s->PenWidth = row.Format & R::fPen3 ? 3 : 1;
            element = s;
            break;
        }
        }
        // The name is the key for the Element lookups, so it must be unique within its band and
        // plain Latin-1. Renaming a row also means changing the code that asks for it.
        element->setObjectName(QString::fromLatin1(row.Name));
        element->Left = row.Left;
        element->Top = row.Top;
        element->Width = row.Width;
        element->Height = row.Height;
    }
}

// The order matters: the band must exist before it is filled, and it must be filled before the
// memo and the note label can be found.
TKDX5172_R01::TKDX5172_R01(QObject *parent) : TQuickRep(parent)
{
    setObjectName(QStringLiteral("KDX5172_R01"));
    // Letter height less two 10 mm margins is 279.4 - 20 = 259.4 mm, so this band nearly fills the
    // page. The lowest row ends at 251.4 + 5.6 = 257.0 mm, which leaves little room to add
    // anything below it.
    SummaryBand1 = AddBand(rbSummary, kBandWidth, 257.7);
    SummaryBand1->setObjectName(QStringLiteral("SummaryBand1"));
    build(SummaryBand1, kMainForm);
    // A plain pointer to a child of the band, valid as long as the band. The lookup matches type
    // as well as name, so it gives null if the row stops being a memo.
    QRMemo1 = Element<TQRMemo>(QStringLiteral("QRMemo1"));
    // The address is read as the note prints, so a changed setting shows in the next printing.
    Label(QStringLiteral("QRLabel43"))->OnPrint = [](TQRLabel *, QString &value) { value = value.arg(AgencyWebSite()); };
}

namespace {
// Kept in one function so that the three attachments have the same title band. The title ends at
// 4.2 + 5.3 = 9.5 mm, inside the 10.6 mm height.
TQRBand *attachmentHeader(TQuickRep *report)
{
    TQRBand *band = report->AddBand(rbPageHeader, kBandWidth, 10.6);
    band->setObjectName(QStringLiteral("PageHeaderBand1"));
    build(band, kAttachmentHeader);
    return band;
}
} // namespace

TKDX5172_R02::TKDX5172_R02(QObject *parent) : TQuickRep(parent)
{
    setObjectName(QStringLiteral("KDX5172_R02"));
    PageHeaderBand1 = attachmentHeader(this);
    // Together with the title band this makes 10.6 + 243.7 = 254.3 mm, within the 259.4 mm a
    // Letter page leaves between its margins. Raising either height has to respect that sum.
    SummaryBand1 = AddBand(rbSummary, kBandWidth, 243.7);
    SummaryBand1->setObjectName(QStringLiteral("SummaryBand1"));
    build(SummaryBand1, kSamplerAttachment);
    // Asks the summary band alone, so an element of the same name in the title band could not be
    // picked up instead. The text goes into this label before printing, and as a continued label
    // it takes further pages when the names do not fit on one.
    QRLabel4 = SummaryBand1->Element<TQRLabel>(QStringLiteral("QRLabel4"));
}

TKDX5172_R03::TKDX5172_R03(QObject *parent) : TQuickRep(parent)
{
    setObjectName(QStringLiteral("KDX5172_R03"));
    PageHeaderBand1 = attachmentHeader(this);
    SummaryBand1 = AddBand(rbSummary, kBandWidth, 243.7);
    SummaryBand1->setObjectName(QStringLiteral("SummaryBand1"));
    build(SummaryBand1, kOtherAttachment);
    // The label starts empty because its row is a slot; the words in the table never reach the
    // page.
    QRLabel3 = SummaryBand1->Element<TQRLabel>(QStringLiteral("QRLabel3"));
}

// Built like the other attachments, but its text column is 186.5 mm wide while the box on the main
// form is 190.8 mm. The same text may therefore wrap at different places here, so line breaks
// worked out for the box do not carry over.
TKDX5172_R04::TKDX5172_R04(QObject *parent) : TQuickRep(parent)
{
    setObjectName(QStringLiteral("KDX5172_R04"));
    PageHeaderBand1 = attachmentHeader(this);
    SummaryBand1 = AddBand(rbSummary, kBandWidth, 243.7);
    SummaryBand1->setObjectName(QStringLiteral("SummaryBand1"));
    build(SummaryBand1, kTestItemAttachment);
    // The attachment for the other requirements uses the same element name. The two do not clash,
    // since each lookup stays within its own report's band.
    QRLabel3 = SummaryBand1->Element<TQRLabel>(QStringLiteral("QRLabel3"));
}
