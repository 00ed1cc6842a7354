#include "applyprint.h"

#include "printfont.h"

#include <frame/big5.h>

#include <optional>

namespace {
// Above this the main page keeps only the marker; the attachments have their own, lower limit.
constexpr int kMainOtherLimit = 160;
constexpr int kSamplerLimit = 120;
constexpr int kAttachmentLimit = 120;

struct TSizeStep {
    int FromLength;   // the size holds from this many bytes on
    int Points;
};
struct TSlotRule {
    TLongSlot Slot;
    const char *Name;
    TSizeStep Steps[4];   // ascending lengths; a step without points is unused
};
// QRLabel18 keeps 12 points up to 43 bytes and QRLabel19 up to 44: the forms differ, so do the rules.
const TSlotRule kSlotRules[] = {
    {lsApplicant, "QRLabel4", {{0, 12}, {32, 8}}},
    {lsApplNameEng, "QRLabel5", {{0, 12}, {49, 10}, {56, 8}}},
    {lsAddrEng, "QRLabel9", {{0, 12}, {32, 10}, {72, 8}, {82, 7}}},
    {lsEmail, "QRLabel55", {{0, 12}, {18, 10}}},
    {lsCName, "QRLabel18", {{0, 12}, {44, 10}, {67, 8}}},
    {lsEName, "QRLabel19", {{0, 12}, {45, 10}, {67, 8}}},
    {lsType, "QRLabel58", {{0, 12}, {33, 10}, {67, 8}}},
    {lsModel, "QRLabel59", {{0, 12}, {33, 10}}},
};

const TSlotRule &ruleOf(TLongSlot slot)
{
    for (const auto &r : kSlotRules)
        if (r.Slot == slot)
            return r;
    return kSlotRules[0];
}

struct TLineListInfo {
    int Lines;
    int Length;
    QString TrimmedEnglish;
};
TLineListInfo measure(const QStringList &chi, const QStringList &eng)
{
    return {int(chi.size() + eng.size()), LinesTextLength(chi) + LinesTextLength(eng),
            TrimBlanks(eng.join(QStringLiteral("\r\n")))};
}

// A text run by a table of direct slots: element name and the field it prints unchanged.
struct TDirectSlot {
    const char *Name;
    QString TApplyRecord::*Field;
};
const TDirectSlot kDirectSlots[] = {
    {"QRLabel5", &TApplyRecord::APPLNAME_ENG}, {"QRLabel8", &TApplyRecord::ADDR_CHI},
    {"QRLabel9", &TApplyRecord::ADDR_ENG},     {"QRLabel52", &TApplyRecord::CONTACT},
    {"QRLabel53", &TApplyRecord::APPL_TEL},    {"QRLabel54", &TApplyRecord::CONTACT_TEL},
    {"QRLabel55", &TApplyRecord::APPL_EMAIL},  {"QRLabel57", &TApplyRecord::APPL_FAX},
    {"QRLabel18", &TApplyRecord::CNAME},       {"QRLabel19", &TApplyRecord::ENAME},
    {"QRLabel58", &TApplyRecord::TYPE},        {"QRLabel59", &TApplyRecord::MODEL},
    {"QRLabel60", &TApplyRecord::PRO_COUNT},   {"QRLabel61", &TApplyRecord::SAM_COUNT},
    {"QRLabel62", &TApplyRecord::COPY_CHI},    {"QRLabel63", &TApplyRecord::COPY_ENG},
};

QString bracketed(const QString &number, const QString &name)
{
    return QLatin1Char('(') + number + QLatin1Char(')') + name;
}
} // namespace

QString AttachmentMarker() { return QStringLiteral("（如附件)"); }

int LinesTextLength(const QStringList &lines)
{
    int length = 0;
    for (const QString &line : lines)
        length += Big5::length(line);
    return lines.isEmpty() ? 0 : length + 2 * int(lines.size() - 1);
}

QStringList OtherRequirementsMemo(const QStringList &otherChi, const QStringList &otherEng)
{
    const TLineListInfo info = measure(otherChi, otherEng);
    if (info.TrimmedEnglish.isEmpty() && info.Lines <= 2)
        return {otherChi.value(0), otherChi.value(1)};
    if (info.Lines > 2 || info.Length >= kMainOtherLimit)
        return {AttachmentMarker()};
    // Two English lines and no Chinese one would otherwise lose the second line without an attachment.
    if (otherChi.isEmpty() && otherEng.size() == 2)
        return {otherEng.at(0), otherEng.at(1)};
    return {otherChi.value(0), otherEng.value(0)};
}

QPair<QString, QString> SamplerLines(const QStringList &samChi, const QStringList &samEng)
{
    const TLineListInfo info = measure(samChi, samEng);
    if (info.TrimmedEnglish.isEmpty() && info.Lines <= 2)
        return {samChi.value(0), samChi.value(1)};
    if (info.Lines > 2 || info.Length >= kSamplerLimit)
        return {AttachmentMarker(), QString()};
    if (samChi.isEmpty() && samEng.size() == 2)
        return {samEng.at(0), samEng.at(1)};
    return {samChi.value(0), samEng.value(0)};
}

QString TestItemsText(const QList<TTestItem> &items)
{
    QString text;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const TTestItem &item = items.at(i);
        if (!item.R_ID.isEmpty())
            text += item.R_ID + QLatin1Char('-');
        text += item.R_NAME;
        if (i + 1 < items.size())
            text += QStringLiteral("、");
    }
    return text;
}

TTestItemsPrint SplitTestItems(const QList<TTestItem> &items, const TQRLabel &box)
{
    const QString all = TestItemsText(items);
    if (!box.Layout(all).Overflows)
        return {all, QString(), false};

    // The box's own measure, kept over every trial so that each character is measured once.
    const TQRTextMeasure measure(box.Font);
    const int fitting = box.Layout(QString()).LinesPerPart;
    const QString marker = AttachmentMarker();
    // The box's text with the first k items: the marker behind them, or below them when it would break.
    const auto boxText = [&](qsizetype k) -> std::optional<QString> {
        const QString head = TestItemsText(items.mid(0, k));
        const QString sameLine = head + marker;
        const QStringList lines = measure.Wrap(sameLine, box.Width, fitting + 1);
        if (lines.size() <= fitting && lines.constLast().endsWith(marker))
            return sameLine;
        const QString ownLine = head.isEmpty() ? marker : head + QLatin1Char('\r') + marker;
        if (measure.Wrap(ownLine, box.Width, fitting + 1).size() <= fitting)
            return ownLine;
        return std::nullopt;
    };
    // Fewer items never take more lines: the most that fit are found by halving.
    qsizetype fits = 0, tooMany = items.size();
    while (tooMany - fits > 1) {
        const qsizetype k = (fits + tooMany) / 2;
        (boxText(k) ? fits : tooMany) = k;
    }
    QString text = boxText(fits).value_or(marker);
    // The box lays out its text itself: should it not take what was measured, it prints the marker alone.
    if (box.Layout(text).Overflows) {
        text = marker;
        fits = 0;
    }
    return {text, TestItemsText(items.mid(fits)), true};
}

QString AttachmentText(const QStringList &chi, const QStringList &eng)
{
    // LF CR LF CR: the printed slot ignores the line feeds, so each line is followed by an empty one.
    static const QString kEnd = QStringLiteral("\n\r\n\r");
    QString text;
    for (const QString &line : chi)
        text += line + kEnd;
    for (const QString &line : eng)
        text += line + kEnd;
    return text;
}

bool NeedsAttachment(const QStringList &chi, const QStringList &eng)
{
    const TLineListInfo info = measure(chi, eng);
    return info.Lines > 2 || info.Length >= kAttachmentLimit;
}

int SlotFontSize(TLongSlot slot, int big5Length)
{
    int points = 12;
    for (const TSizeStep &step : ruleOf(slot).Steps)
        if (step.Points && big5Length >= step.FromLength)
            points = step.Points;
    return points;
}

QString LongSlotName(TLongSlot slot) { return QString::fromLatin1(ruleOf(slot).Name); }

TApplyPrinter::TApplyPrinter(QObject *parent)
    : QObject(parent), KDX5172_R01(new TKDX5172_R01(this)), KDX5172_R03(new TKDX5172_R03(this)),
      KDX5172_R02(new TKDX5172_R02(this)), KDX5172_R04(new TKDX5172_R04(this)),
      QRCompositeReport1(new TQRCompositeReport(this))
{
    InstallPrintFont();
    QRCompositeReport1->setObjectName(QStringLiteral("QRCompositeReport1"));
    QRCompositeReport1->ReportTitle = QStringLiteral("受託物品試驗或其他技術服務申請書");
    QRCompositeReport1->OnAddReports = [this](TQRCompositeReport *sender) { QRCompositeReport1AddReports(sender); };

    for (const auto &rule : kSlotRules) {
        TQRLabel *label = KDX5172_R01->Label(QString::fromLatin1(rule.Name));
        const TLongSlot slot = rule.Slot;
        label->OnPrint = [slot](TQRLabel *sender, QString &value) {
            const QString measured = slot == lsAddrEng ? TrimBlanks(value) : value;
            sender->Font.setPointSize(SlotFontSize(slot, Big5::length(measured)));
        };
    }
}

void TApplyPrinter::FillSlots(const TApplyRecord &a)
{
    TKDX5172_R01 &r = *KDX5172_R01;
    // 1. The fields printed as they are.
    r.Label(QStringLiteral("QRLabel4"))->Caption = bracketed(a.APPLNAME_ID, a.APPLNAME_CHI);
    for (const TDirectSlot &s : kDirectSlots)
        r.Label(QString::fromLatin1(s.Name))->Caption = a.*(s.Field);
    // 2. Other requirements.
    r.QRMemo1->Lines.clear();
    r.QRMemo1->Lines = OtherRequirementsMemo(a.OTHER_CHI, a.OTHER_ENG);
    // 3. Test items, and what does not fit the box for their attachment.
    TQRLabel *testItems = r.Label(QStringLiteral("QRLabel68"));
    const TTestItemsPrint items = SplitTestItems(a.TestItems, *testItems);
    testItems->Caption = items.Box;
    KDX5172_R04->QRLabel3->Caption = items.Attachment;
    FTestItemsAttached = items.Attached;
    // 4. Samplers.
    const auto samplers = SamplerLines(a.SAM_NAME_CHI, a.SAM_NAME_ENG);
    r.Label(QStringLiteral("QRLabel70"))->Caption = samplers.first;
    r.Label(QStringLiteral("QRLabel71"))->Caption = samplers.second;
    // 5. Delivery marks.
    const bool inPerson = a.COPY_DELIVER_WAY == QLatin1String("1");
    r.Label(QStringLiteral("QRLabel64"))->Enabled = inPerson;
    r.Label(QStringLiteral("QRLabel65"))->Enabled = !inPerson;
    // 6. Payer.
    r.Label(QStringLiteral("QRLabel66"))->Caption = bracketed(a.PAY_COMPANY_ID, a.PAY_COMPANY);
    // 7. Signature marks.
    const bool signedSample = a.SAMP_SIGN == ynYes;
    r.Label(QStringLiteral("QRLabel67"))->Enabled = signedSample;
    r.Label(QStringLiteral("QRLabel69"))->Enabled = !signedSample;
    // 8, 9. The attachments' texts.
    KDX5172_R02->QRLabel4->Caption = AttachmentText(a.SAM_NAME_CHI, a.SAM_NAME_ENG);
    KDX5172_R03->QRLabel3->Caption = AttachmentText(a.OTHER_CHI, a.OTHER_ENG);

    FSamChi = a.SAM_NAME_CHI;
    FSamEng = a.SAM_NAME_ENG;
    FOtherChi = a.OTHER_CHI;
    FOtherEng = a.OTHER_ENG;
}

void TApplyPrinter::QRCompositeReport1AddReports(TQRCompositeReport *Sender)
{
    Sender->Reports.append(KDX5172_R01);
    if (NeedsAttachment(FSamChi, FSamEng))
        Sender->Reports.append(KDX5172_R02);
    if (NeedsAttachment(FOtherChi, FOtherEng))
        Sender->Reports.append(KDX5172_R03);
    if (FTestItemsAttached)
        Sender->Reports.append(KDX5172_R04);
}

int TApplyPrinter::SaveApplicationPdf(const TApplyRecord &application, const QString &fileName)
{
    FillSlots(application);
    return QRCompositeReport1->SaveToPdf(fileName);
}
