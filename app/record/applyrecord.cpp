/*
 * Holds the tables that describe the application's fields and the record functions that work
 * through them. A row ties a file key, a window control, limits and messages to a pointer to the
 * member holding the value, so clearing the record and finding a field by key need no code of
 * their own per field. Tables and code lists are built on first use and then stay in place, which
 * lets other code keep references and pointers to their entries. Creating a record already builds
 * the field table, because the constructor calls Clear.
 */
#include "applyrecord.h"

#include <QRegularExpression>

namespace {

// Reads the bytes as UTF-8, so the Chinese literals passed in must be compiled as UTF-8.
QString s(const char *utf8) { return QString::fromUtf8(utf8); }

using R = TApplyRecord;

// The writer keeps the applicant's values as typed and trims the other groups' single values.
TFieldInfo text(TFieldInfo f, QString R::*member)
{
    // The member pointer is what marks the row as a single text; readers and writers test which
    // pointer is set, not Kind.
    f.TextMember = member;
    f.Trim = f.Group != agApply;
    return f;
}

// A line list is stored as its count under countKey, then one key per line; lines are never trimmed.
TFieldInfo lines(TFieldInfo f, QStringList R::*member, const char *countKey)
{
    f.LinesMember = member;
    // Given separately because it cannot be formed from the key: OTHER_CHI counts under
    // OTHER_CHI_COUNT, but SAM_NAME_CHI under SAMPLE_CHI_COUNT.
    f.CountKey = QLatin1String(countKey);
    return f;
}

// The letter for 是 is set per row because the two answers store it differently. It must be N or Y,
// as the file code derives the letter for 否 from it.
TFieldInfo answer(TFieldInfo f, TYesNoAnswer R::*member, char yesLetter)
{
    f.AnswerMember = member;
    f.YesLetter = yesLetter;
    return f;
}

// Both item rows get the same count key, since they describe one list. The file writer trims item
// values without looking at Trim, so changing the flag here would not change the file.
TFieldInfo item(TFieldInfo f, QString TTestItem::*member)
{
    f.ItemMember = member;
    f.Trim = true;
    f.CountKey = QStringLiteral("COUNT");
    return f;
}

} // namespace

// These names are part of the file format: the reader looks sections up by them, so files written
// under another name would no longer give their values. A value outside the enum gives an empty
// name.
QString GroupSection(TApplyGroup group)
{
    switch (group) {
    case agApply: return QStringLiteral("APPLY_DATA");
    case agProduct: return QStringLiteral("PRODUCT_DATA");
    case agReport: return QStringLiteral("REPORT_DATA");
    case agSample: return QStringLiteral("SAMPLE_DATA");
    }
    return {};
}

// The field table stores the address of this list, so it has to remain one static object; a list
// returned by value would leave that pointer dangling. The same holds for the three lists below.
const TCodeList &DeliverWayCodes()
{
    static const TCodeList list{{"1", s("自領")}, {"2", s("郵寄")}};
    return list;
}

// Clear presets TEST_KIND to "2", so that code has to stay in this list for a new application to
// show an item.
const TCodeList &TestKindCodes()
{
    static const TCodeList list{{"1", s("速件")}, {"2", s("普通件")}, {"3", s("特殊件")}};
    return list;
}

// The codes are text with a leading zero and are compared as text: "01" finds its item, "1" does
// not.
const TCodeList &McnTypeCodes()
{
    static const TCodeList list{{"01", s("機械類產品")},         {"02", s("無熔絲斷路器")},
                                {"03", s("CNS3765 / 66")},       {"04", s("防火門")},
                                {"05", s("商品驗證登錄型式試驗")}, {"06", s("內銷登記型式試驗")}};
    return list;
}

const TCodeList &SampTimeCodes()
{
    static const TCodeList list{{"A", s("上午")}, {"P", s("下午")}};
    return list;
}

// Compares the code exactly, without trimming, and takes the first match. With DeliverWayCodes(),
// "2" gives 郵寄 and "3" gives an empty text.
QString CodeItemText(const TCodeList &list, const QString &code)
{
    for (const auto &c : list)
        if (c.Code == code)
            return c.Item;
    return {};
}

// The first ten values of a row are set by position, in the order of the members of TFieldInfo up
// to Codes; the helper around the row then sets the member pointer and the file details. For
// OTHER_CHI, 2000 is the limit for the whole text and 78 the limit for a line. Moving a row within
// its group changes the order in the file and which fields a stopped load has already read.
const QList<TFieldInfo> &ApplyFields()
{
    // Built once: the file reader and writer ask for the table several times a file.
    static const QString otherHint = s("一行最多可輸入78個英數字，若不足使用時，可按下「Enter」鍵換行。");
    static const QList<TFieldInfo> fields{
        text({"APPLNAME_ID", agApply, fkText, 8, 0, s("統一編號"), "HEdit1", frNo, s("請輸入委託者統一編號!"), nullptr}, &R::APPLNAME_ID),
        text({"APPLNAME_CHI", agApply, fkText, 80, 0, s("申請人中文名稱"), "HEdit2", frYes, s("請輸入委託者中文名稱!"), nullptr}, &R::APPLNAME_CHI),
        text({"APPLNAME_ENG", agApply, fkText, 80, 0, s("申請人英文名稱"), "HEdit3", frEnglish, s("請輸入委託者英文名稱!"), nullptr}, &R::APPLNAME_ENG),
        text({"ADDR_CHI", agApply, fkText, 70, 0, s("申請人中文地址"), "HEdit4", frYes, s("請輸入委託者中文地址!"), nullptr}, &R::ADDR_CHI),
        text({"ADDR_ENG", agApply, fkText, 120, 0, s("申請人英文地址"), "HEdit5", frEnglish, s("請輸入委託者英文地址!"), nullptr}, &R::ADDR_ENG),
        text({"APPL_TEL", agApply, fkText, 20, 0, s("申請人電話"), "HEdit6", frYes, s("請輸入委託者電話!"), nullptr}, &R::APPL_TEL),
        text({"APPL_FAX", agApply, fkText, 20, 0, s("傳真"), "HEdit7", frNo, {}, nullptr}, &R::APPL_FAX),
        text({"APPL_EMAIL", agApply, fkText, 20, 0, s("EMAIL"), "HEdit8", frNo, {}, nullptr}, &R::APPL_EMAIL),
        text({"CONTACT", agApply, fkText, 120, 0, s("聯絡人"), "HEdit22", frNo, {}, nullptr}, &R::CONTACT),
        text({"CONTACT_TEL", agApply, fkText, 20, 0, s("聯絡人電話"), "HEdit23", frNo, {}, nullptr}, &R::CONTACT_TEL),
        text({"COPY_DELIVER_WAY", agApply, fkCode, 1, 0, s("領件方式"), "HCodeBox1", frYes, s("請輸入領件方式!"), &DeliverWayCodes()}, &R::COPY_DELIVER_WAY),
        text({"COPY_CHI", agApply, fkDigits, 0, 0, s("中文副本數"), "HEdit9", frNo, {}, nullptr}, &R::COPY_CHI),
        text({"COPY_ENG", agApply, fkDigits, 0, 0, s("英文副本數"), "HEdit10", frNo, {}, nullptr}, &R::COPY_ENG),
        text({"PAY_COMPANY_ID", agApply, fkText, 10, 0, s("付款公司統一編號"), "HEdit11", frYes, s("請輸入付款公司統一編號!"), nullptr}, &R::PAY_COMPANY_ID),
        text({"PAY_COMPANY", agApply, fkText, 200, 0, s("付款公司名稱"), "HEdit12", frYes, s("請輸入付款公司名稱!"), nullptr}, &R::PAY_COMPANY),

        text({"CCC_CODE", agProduct, fkText, 14, 0, s("CCC_CODE"), "HEdit24", frNo, {}, nullptr}, &R::CCC_CODE),
        text({"CNAME", agProduct, fkText, 120, 0, s("產品中文名稱"), "HEdit13", frYes, s("請輸入委託者產品中文名稱!"), nullptr}, &R::CNAME),
        text({"ENAME", agProduct, fkText, 120, 0, s("產品英文名稱"), "HEdit14", frNo, {}, nullptr}, &R::ENAME),
        text({"TYPE", agProduct, fkText, 200, 0, s("規格"), "HEdit15", frNo, {}, nullptr}, &R::TYPE),
        text({"MODEL", agProduct, fkText, 200, 0, s("型號"), "HEdit16", frNo, {}, nullptr}, &R::MODEL),
        lines({"OTHER_CHI", agProduct, fkLines, 2000, 78, s("其他要求(中文)"), "Memo1", frNo, otherHint, nullptr}, &R::OTHER_CHI, "OTHER_CHI_COUNT"),
        lines({"OTHER_ENG", agProduct, fkLines, 2000, 78, s("其他要求(英文)"), "Memo2", frNo, otherHint, nullptr}, &R::OTHER_ENG, "OTHER_ENG_COUNT"),
        text({"PRO_COUNT", agProduct, fkDigits, 0, 0, s("產品件數"), "HEdit17", frYes, s("請輸入產品件數!"), nullptr}, &R::PRO_COUNT),
        text({"SAM_COUNT", agProduct, fkDigits, 0, 0, s("樣品數"), "HEdit18", frNo, s("請輸入樣品件數!"), nullptr}, &R::SAM_COUNT),
        text({"TEST_KIND", agProduct, fkCode, 1, 0, s("件別"), "HCodeBox2", frYes, {}, &TestKindCodes()}, &R::TEST_KIND),
        text({"MCN_TYPE", agProduct, fkCode, 0, 0, s("型式試驗名稱"), "HCodeBox4", frNo, {}, &McnTypeCodes()}, &R::MCN_TYPE),
        text({"MCN_APPLNO", agProduct, fkText, 14, 0, s("型式認可證號"), "HEdit25", frNo, {}, nullptr}, &R::MCN_APPLNO),

        lines({"SAM_NAME_CHI", agSample, fkLines, 1000, 80, s("取樣者中文名稱"), "Memo3", frNo, {}, nullptr}, &R::SAM_NAME_CHI, "SAMPLE_CHI_COUNT"),
        lines({"SAM_NAME_ENG", agSample, fkLines, 1000, 80, s("取樣者英文名稱"), "Memo4", frNo, {}, nullptr}, &R::SAM_NAME_ENG, "SAMPLE_ENG_COUNT"),
        text({"SAMP_ADDR", agSample, fkText, 70, 0, s("取樣地點"), "HEdit21", frNo, {}, nullptr}, &R::SAMP_ADDR),
        answer({"SAMP_SIGN", agSample, fkAnswer, 0, 0, s("樣品上是否有取樣者簽章"), "HRadioGroup1", frAnswer, s("請選擇「樣品是否有取樣者簽章」欄位!"), nullptr}, &R::SAMP_SIGN, 'N'),
        answer({"SAMP_REFUND", agSample, fkAnswer, 0, 0, s("退還殘餘樣品"), "HRadioGroup2", frAnswer, s("請選擇「退還殘餘樣品」!"), nullptr}, &R::SAMP_REFUND, 'Y'),
        text({"SAMP_DATE", agSample, fkDate, 7, 0, s("預定取樣日期"), "HMaskEdit1", frSampling, s("請輸入預定取樣日期!"), nullptr}, &R::SAMP_DATE),
        text({"SAMP_TIME", agSample, fkCode, 0, 0, s("預定取樣時間"), "HCodeBox3", frSampling, s("請輸入預定取樣時間"), &SampTimeCodes()}, &R::SAMP_TIME),
    };
    return fields;
}

// The file code addresses these rows by position, 0 for the code and 1 for the name, and its loops
// run over exactly two. A third row added here would be found by FindField but neither saved nor
// loaded.
const QList<TFieldInfo> &TestItemFields()
{
    static const QList<TFieldInfo> fields{
        item({"R_ID", agReport, fkText, 7, 0, s("檢驗項目代碼"), "HEdit19", frNo, {}, nullptr}, &TTestItem::R_ID),
        item({"R_NAME", agReport, fkText, 80, 0, s("檢驗項目名稱"), "HEdit20", frYes, s("檢驗項目名稱為必須輸入!"), nullptr},
             &TTestItem::R_NAME),
    };
    return fields;
}

// Searches the record's fields first, then the test items'. The returned pointer leads into a
// static table and stays valid. A row of the second table has no TextMember, so check the member
// pointer before using it on a record.
const TFieldInfo *FindField(QStringView key)
{
    for (const auto *list : {&ApplyFields(), &TestItemFields()})
        for (const auto &f : *list)
            if (key.compare(f.Key, Qt::CaseInsensitive) == 0)
                return &f;
    return nullptr;
}

// Control names are compared with their case, unlike the keys in FindField.
const TFieldInfo *FindControlField(QStringView control)
{
    for (const auto *list : {&ApplyFields(), &TestItemFields()})
        for (const auto &f : *list)
            if (control == f.Control)
                return &f;
    return nullptr;
}

QString TrimBlanks(const QString &text)
{
    // The view overload does the trimming. Equal length means nothing was cut, and the text is
    // returned as it is, sharing its data; " A " goes from 3 characters to 1 and becomes a new
    // string.
    const QStringView t = TrimBlanks(QStringView(text));
    return t.size() == text.size() ? text : t.toString();
}

void TApplyRecord::Clear()
{
    // Reaches the members through the table, so a member without a row would keep its old value.
    // The test items have no row in this table and are cleared separately.
    for (const TFieldInfo &f : ApplyFields()) {
        if (f.TextMember)
            (this->*f.TextMember).clear();
        else if (f.LinesMember)
            (this->*f.LinesMember).clear();
        else if (f.AnswerMember)
            this->*f.AnswerMember = ynUnanswered;
    }
    TestItems.clear();
    // The two defaults have to follow the loop, which empties these fields as well.
    TEST_KIND = QStringLiteral("2");
    PRO_COUNT = QStringLiteral("1");
}

bool TApplyRecord::EnglishRequiredFor(const QString &copyEng)
{
    bool ok = false;
    const int n = TrimBlanks(copyEng).toInt(&ok, 10);   // out of 32-bit range fails, counting as 0
    // " 2 " gives true; "0", "-1", an empty text and "abc" give false.
    return ok && n >= 1;
}

bool TApplyRecord::CopyPayerDefault(const QString &source, QString &target)
{
    // Both tests are for an empty text without trimming, so a target holding a single space counts
    // as filled and is kept.
    if (source.isEmpty() || !target.isEmpty())
        return false;
    target = source;
    return true;
}

// Only the record's own fields: FindField also knows the test items' keys.
QString *TApplyRecord::Text(QStringView key)
{
    // The row found may be a line list, an answer or a test item, and for these TextMember is
    // null. Text("cname") therefore gives the address of CNAME, while Text("R_ID") and
    // Text("OTHER_CHI") give nullptr.
    const TFieldInfo *f = FindField(key);
    return f && f->TextMember ? &(this->*f->TextMember) : nullptr;
}

const QString *TApplyRecord::Text(QStringView key) const
{
    // The cast lets both overloads share one lookup. The other overload merely works out an
    // address and writes nothing, and the result is const again on return; Lines and Answer do the
    // same.
    return const_cast<TApplyRecord *>(this)->Text(key);
}

QStringList *TApplyRecord::Lines(QStringView key)
{
    // Gives nullptr for a key of another kind, so Lines("CNAME") does not reach the text field.
    const TFieldInfo *f = FindField(key);
    return f && f->LinesMember ? &(this->*f->LinesMember) : nullptr;
}

const QStringList *TApplyRecord::Lines(QStringView key) const
{
    return const_cast<TApplyRecord *>(this)->Lines(key);
}

TYesNoAnswer *TApplyRecord::Answer(QStringView key)
{
    // The pointer leads into this record and must not be used after the record is gone.
    const TFieldInfo *f = FindField(key);
    return f && f->AnswerMember ? &(this->*f->AnswerMember) : nullptr;
}

const TYesNoAnswer *TApplyRecord::Answer(QStringView key) const
{
    return const_cast<TApplyRecord *>(this)->Answer(key);
}

QStringList TextToLines(const QString &text)
{
    // CR LF stands first among the choices so that the pair counts as one break; with the single
    // characters first it would split twice and add an empty line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    // Splitting an empty text would give one empty line, so it is answered here with no lines at
    // all.
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(breaks);
    // Drops one empty last line at most: "a", CR LF, "b", CR LF splits into three parts and gives
    // two lines. A lone line break splits into two empty parts and gives one empty line.
    if (lines.size() > 1 && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QString LinesToText(const QStringList &lines)
{
    // With no break after the last line, TextToLines gives the same lines back, except that an
    // empty last line is not counted again: "a" and "" join to "a" with a CR LF, which reads back
    // as one line.
    return lines.join(QStringLiteral("\r\n"));
}
