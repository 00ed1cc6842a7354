#include "applyrecord.h"

#include <QRegularExpression>

namespace {

template <typename T>
struct TMember {
    const char *Key;
    T TApplyRecord::*Ptr;
};

const TMember<QString> kTextMembers[] = {
    {"APPLNAME_ID", &TApplyRecord::APPLNAME_ID},
    {"APPLNAME_CHI", &TApplyRecord::APPLNAME_CHI},
    {"APPLNAME_ENG", &TApplyRecord::APPLNAME_ENG},
    {"ADDR_CHI", &TApplyRecord::ADDR_CHI},
    {"ADDR_ENG", &TApplyRecord::ADDR_ENG},
    {"APPL_TEL", &TApplyRecord::APPL_TEL},
    {"APPL_FAX", &TApplyRecord::APPL_FAX},
    {"APPL_EMAIL", &TApplyRecord::APPL_EMAIL},
    {"CONTACT", &TApplyRecord::CONTACT},
    {"CONTACT_TEL", &TApplyRecord::CONTACT_TEL},
    {"COPY_DELIVER_WAY", &TApplyRecord::COPY_DELIVER_WAY},
    {"COPY_CHI", &TApplyRecord::COPY_CHI},
    {"COPY_ENG", &TApplyRecord::COPY_ENG},
    {"PAY_COMPANY_ID", &TApplyRecord::PAY_COMPANY_ID},
    {"PAY_COMPANY", &TApplyRecord::PAY_COMPANY},
    {"CCC_CODE", &TApplyRecord::CCC_CODE},
    {"CNAME", &TApplyRecord::CNAME},
    {"ENAME", &TApplyRecord::ENAME},
    {"TYPE", &TApplyRecord::TYPE},
    {"MODEL", &TApplyRecord::MODEL},
    {"PRO_COUNT", &TApplyRecord::PRO_COUNT},
    {"SAM_COUNT", &TApplyRecord::SAM_COUNT},
    {"TEST_KIND", &TApplyRecord::TEST_KIND},
    {"MCN_TYPE", &TApplyRecord::MCN_TYPE},
    {"MCN_APPLNO", &TApplyRecord::MCN_APPLNO},
    {"SAMP_ADDR", &TApplyRecord::SAMP_ADDR},
    {"SAMP_DATE", &TApplyRecord::SAMP_DATE},
    {"SAMP_TIME", &TApplyRecord::SAMP_TIME},
};

const TMember<QStringList> kLineMembers[] = {
    {"OTHER_CHI", &TApplyRecord::OTHER_CHI},
    {"OTHER_ENG", &TApplyRecord::OTHER_ENG},
    {"SAM_NAME_CHI", &TApplyRecord::SAM_NAME_CHI},
    {"SAM_NAME_ENG", &TApplyRecord::SAM_NAME_ENG},
};

const TMember<TYesNoAnswer> kAnswerMembers[] = {
    {"SAMP_SIGN", &TApplyRecord::SAMP_SIGN},
    {"SAMP_REFUND", &TApplyRecord::SAMP_REFUND},
};

template <typename T, size_t N>
T TApplyRecord::*findMember(const TMember<T> (&table)[N], QStringView key)
{
    for (const auto &m : table)
        if (key.compare(QLatin1String(m.Key), Qt::CaseInsensitive) == 0)
            return m.Ptr;
    return nullptr;
}

QString s(const char *utf8) { return QString::fromUtf8(utf8); }

} // namespace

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

const TCodeList &DeliverWayCodes()
{
    static const TCodeList list{{"1", s("自領")}, {"2", s("郵寄")}};
    return list;
}

const TCodeList &TestKindCodes()
{
    static const TCodeList list{{"1", s("速件")}, {"2", s("普通件")}, {"3", s("特殊件")}};
    return list;
}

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

QString CodeItemText(const TCodeList &list, const QString &code)
{
    for (const auto &c : list)
        if (c.Code == code)
            return c.Item;
    return {};
}

const QList<TFieldInfo> &ApplyFields()
{
    const QString otherHint = s("一行最多可輸入78個英數字，若不足使用時，可按下「Enter」鍵換行。");
    static const QList<TFieldInfo> fields{
        {"APPLNAME_ID", agApply, fkText, 8, 0, s("統一編號"), "HEdit1", frNo, s("請輸入委託者統一編號!"), nullptr},
        {"APPLNAME_CHI", agApply, fkText, 80, 0, s("申請人中文名稱"), "HEdit2", frYes, s("請輸入委託者中文名稱!"), nullptr},
        {"APPLNAME_ENG", agApply, fkText, 80, 0, s("申請人英文名稱"), "HEdit3", frEnglish, s("請輸入委託者英文名稱!"), nullptr},
        {"ADDR_CHI", agApply, fkText, 70, 0, s("申請人中文地址"), "HEdit4", frYes, s("請輸入委託者中文地址!"), nullptr},
        {"ADDR_ENG", agApply, fkText, 120, 0, s("申請人英文地址"), "HEdit5", frEnglish, s("請輸入委託者英文地址!"), nullptr},
        {"APPL_TEL", agApply, fkText, 20, 0, s("申請人電話"), "HEdit6", frYes, s("請輸入委託者電話!"), nullptr},
        {"APPL_FAX", agApply, fkText, 20, 0, s("傳真"), "HEdit7", frNo, {}, nullptr},
        {"APPL_EMAIL", agApply, fkText, 20, 0, s("EMAIL"), "HEdit8", frNo, {}, nullptr},
        {"CONTACT", agApply, fkText, 120, 0, s("聯絡人"), "HEdit22", frNo, {}, nullptr},
        {"CONTACT_TEL", agApply, fkText, 20, 0, s("聯絡人電話"), "HEdit23", frNo, {}, nullptr},
        {"COPY_DELIVER_WAY", agApply, fkCode, 1, 0, s("領件方式"), "HCodeBox1", frYes, s("請輸入領件方式!"), &DeliverWayCodes()},
        {"COPY_CHI", agApply, fkDigits, 0, 0, s("中文副本數"), "HEdit9", frNo, {}, nullptr},
        {"COPY_ENG", agApply, fkDigits, 0, 0, s("英文副本數"), "HEdit10", frNo, {}, nullptr},
        {"PAY_COMPANY_ID", agApply, fkText, 10, 0, s("付款公司統一編號"), "HEdit11", frYes, s("請輸入付款公司統一編號!"), nullptr},
        {"PAY_COMPANY", agApply, fkText, 200, 0, s("付款公司名稱"), "HEdit12", frYes, s("請輸入付款公司名稱!"), nullptr},

        {"CCC_CODE", agProduct, fkText, 14, 0, s("CCC_CODE"), "HEdit24", frNo, {}, nullptr},
        {"CNAME", agProduct, fkText, 120, 0, s("產品中文名稱"), "HEdit13", frYes, s("請輸入委託者產品中文名稱!"), nullptr},
        {"ENAME", agProduct, fkText, 120, 0, s("產品英文名稱"), "HEdit14", frNo, {}, nullptr},
        {"TYPE", agProduct, fkText, 200, 0, s("規格"), "HEdit15", frNo, {}, nullptr},
        {"MODEL", agProduct, fkText, 200, 0, s("型號"), "HEdit16", frNo, {}, nullptr},
        {"OTHER_CHI", agProduct, fkLines, 2000, 78, s("其他要求(中文)"), "Memo1", frNo, otherHint, nullptr},
        {"OTHER_ENG", agProduct, fkLines, 2000, 78, s("其他要求(英文)"), "Memo2", frNo, otherHint, nullptr},
        {"PRO_COUNT", agProduct, fkDigits, 0, 0, s("產品件數"), "HEdit17", frYes, s("請輸入產品件數!"), nullptr},
        {"SAM_COUNT", agProduct, fkDigits, 0, 0, s("樣品數"), "HEdit18", frNo, s("請輸入樣品件數!"), nullptr},
        {"TEST_KIND", agProduct, fkCode, 1, 0, s("件別"), "HCodeBox2", frYes, {}, &TestKindCodes()},
        {"MCN_TYPE", agProduct, fkCode, 0, 0, s("型式試驗名稱"), "HCodeBox4", frNo, {}, &McnTypeCodes()},
        {"MCN_APPLNO", agProduct, fkText, 14, 0, s("型式認可證號"), "HEdit25", frNo, {}, nullptr},

        {"SAM_NAME_CHI", agSample, fkLines, 1000, 80, s("取樣者中文名稱"), "Memo3", frNo, {}, nullptr},
        {"SAM_NAME_ENG", agSample, fkLines, 1000, 80, s("取樣者英文名稱"), "Memo4", frNo, {}, nullptr},
        {"SAMP_ADDR", agSample, fkText, 70, 0, s("取樣地點"), "HEdit21", frNo, {}, nullptr},
        {"SAMP_SIGN", agSample, fkAnswer, 0, 0, s("樣品上是否有取樣者簽章"), "HRadioGroup1", frAnswer,
         s("請選擇「樣品是否有取樣者簽章」欄位!"), nullptr},
        {"SAMP_REFUND", agSample, fkAnswer, 0, 0, s("退還殘餘樣品"), "HRadioGroup2", frAnswer, s("請選擇「退還殘餘樣品」!"), nullptr},
        {"SAMP_DATE", agSample, fkDate, 7, 0, s("預定取樣日期"), "HMaskEdit1", frSampling, s("請輸入預定取樣日期!"), nullptr},
        {"SAMP_TIME", agSample, fkCode, 0, 0, s("預定取樣時間"), "HCodeBox3", frSampling, s("請輸入預定取樣時間"), &SampTimeCodes()},
    };
    return fields;
}

const QList<TFieldInfo> &TestItemFields()
{
    static const QList<TFieldInfo> fields{
        {"R_ID", agReport, fkText, 7, 0, s("檢驗項目代碼"), "HEdit19", frNo, {}, nullptr},
        {"R_NAME", agReport, fkText, 80, 0, s("檢驗項目名稱"), "HEdit20", frYes, s("檢驗項目名稱為必須輸入!"), nullptr},
    };
    return fields;
}

const TFieldInfo *FindField(QStringView key)
{
    for (const auto *list : {&ApplyFields(), &TestItemFields()})
        for (const auto &f : *list)
            if (key.compare(f.Key, Qt::CaseInsensitive) == 0)
                return &f;
    return nullptr;
}

void TApplyRecord::Clear()
{
    for (const auto &m : kTextMembers)
        (this->*m.Ptr).clear();
    for (const auto &m : kLineMembers)
        (this->*m.Ptr).clear();
    for (const auto &m : kAnswerMembers)
        this->*m.Ptr = ynUnanswered;
    TestItems.clear();
    TEST_KIND = QStringLiteral("2");
    PRO_COUNT = QStringLiteral("1");
}

bool TApplyRecord::EnglishRequiredFor(const QString &copyEng)
{
    bool ok = false;
    const int n = copyEng.trimmed().toInt(&ok, 10);   // out of 32-bit range fails, counting as 0
    return ok && n >= 1;
}

bool TApplyRecord::CopyPayerDefault(const QString &source, QString &target)
{
    if (source.isEmpty() || !target.isEmpty())
        return false;
    target = source;
    return true;
}

QString *TApplyRecord::Text(QStringView key)
{
    auto p = findMember(kTextMembers, key);
    return p ? &(this->*p) : nullptr;
}

const QString *TApplyRecord::Text(QStringView key) const
{
    return const_cast<TApplyRecord *>(this)->Text(key);
}

QStringList *TApplyRecord::Lines(QStringView key)
{
    auto p = findMember(kLineMembers, key);
    return p ? &(this->*p) : nullptr;
}

const QStringList *TApplyRecord::Lines(QStringView key) const
{
    return const_cast<TApplyRecord *>(this)->Lines(key);
}

TYesNoAnswer *TApplyRecord::Answer(QStringView key)
{
    auto p = findMember(kAnswerMembers, key);
    return p ? &(this->*p) : nullptr;
}

const TYesNoAnswer *TApplyRecord::Answer(QStringView key) const
{
    return const_cast<TApplyRecord *>(this)->Answer(key);
}

QStringList TextToLines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(breaks);
    if (lines.size() > 1 && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QString LinesToText(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n"));
}
