#pragma once
// One application for commissioned testing: its fields, code lists, defaults and the rules between them.
// Field members carry the exchange file's key names; every length counts Big5 bytes.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// A three-state yes/no answer; the window shows 是 first and 否 second.
enum TYesNoAnswer : int { ynUnanswered = 0, ynYes = 1, ynNo = 2 };

// One entry of the test-item list.
struct TTestItem {
    QString R_ID;     // test-item code, 7 bytes
    QString R_NAME;   // test-item name with its test method, 80 bytes, required

    friend bool operator==(const TTestItem &, const TTestItem &) = default;
};

// The four groups, named after the exchange file's sections.
enum TApplyGroup : int { agApply, agProduct, agReport, agSample };
QString GroupSection(TApplyGroup group);   // "APPLY_DATA", "PRODUCT_DATA", "REPORT_DATA", "SAMPLE_DATA"

enum TApplyFieldKind : int {
    fkText,     // single-line text
    fkDigits,   // digit text: only 0-9 can be typed, held as text, may be empty
    fkCode,     // code of a code box
    fkLines,    // line list
    fkAnswer,   // TYesNoAnswer
    fkDate,     // digits typed through the mask "!999/99/00;0;_"
};

enum TFieldRequired : int {
    frNo,
    frYes,        // must be filled before saving
    frEnglish,    // required while COPY_ENG is 1 or more
    frAnswer,     // must be answered
    frSampling,   // sampling date and time: required depending on SAMP_SIGN
};

// A code of a code list and the item shown for it (TCodeItem is the code table's classification).
struct TCodeListItem {
    QString Code;
    QString Item;
};
using TCodeList = QList<TCodeListItem>;

const TCodeList &DeliverWayCodes();   // COPY_DELIVER_WAY: 自領 1, 郵寄 2
const TCodeList &TestKindCodes();     // TEST_KIND: 速件 1, 普通件 2, 特殊件 3
const TCodeList &McnTypeCodes();      // MCN_TYPE: 01 to 06
const TCodeList &SampTimeCodes();     // SAMP_TIME: 上午 A, 下午 P
// The item shown for a code; empty when the code matches no item (a loaded code is kept anyway).
QString CodeItemText(const TCodeList &list, const QString &code);

class TApplyRecord
{
public:
    TApplyRecord() { Clear(); }

    // Applicant group (APPLY_DATA)
    QString APPLNAME_ID;        // 統一編號, 8
    QString APPLNAME_CHI;       // 申請人中文名稱, 80, required
    QString APPLNAME_ENG;       // 申請人英文名稱, 80, required while COPY_ENG >= 1
    QString ADDR_CHI;           // 申請人中文地址, 70, required
    QString ADDR_ENG;           // 申請人英文地址, 120, required while COPY_ENG >= 1
    QString APPL_TEL;           // 申請人電話, 20, required
    QString APPL_FAX;           // 傳真, 20
    QString APPL_EMAIL;         // EMAIL, 20
    QString CONTACT;            // 聯絡人, 120
    QString CONTACT_TEL;        // 聯絡人電話, 20
    QString COPY_DELIVER_WAY;   // 領件方式, code 1 or 2, required
    QString COPY_CHI;           // 中文副本數, digits
    QString COPY_ENG;           // 英文副本數, digits
    QString PAY_COMPANY_ID;     // 付款公司統一編號, 10, required
    QString PAY_COMPANY;        // 付款公司名稱, 200, required

    // Product group (PRODUCT_DATA)
    QString CCC_CODE;           // 14
    QString CNAME;              // 產品中文名稱, 120, required
    QString ENAME;              // 產品英文名稱, 120
    QString TYPE;               // 規格, 200
    QString MODEL;              // 型號, 200
    QStringList OTHER_CHI;      // 其他要求(中文), 2000 in all, 78 a line
    QStringList OTHER_ENG;      // 其他要求(英文), 2000 in all, 78 a line
    QString PRO_COUNT;          // 產品件數, digits, required
    QString SAM_COUNT;          // 樣品數, digits
    QString TEST_KIND;          // 件別, code 1 to 3, required
    QString MCN_TYPE;           // 型式試驗名稱, code 01 to 06
    QString MCN_APPLNO;         // 型式認可證號, 14

    // Test-item group (REPORT_DATA); COUNT is its length
    QList<TTestItem> TestItems;

    // Sampling group (SAMPLE_DATA)
    QStringList SAM_NAME_CHI;   // 取樣者中文名稱, 1000 in all, 80 a line
    QStringList SAM_NAME_ENG;   // 取樣者英文名稱, 1000 in all, 80 a line
    QString SAMP_ADDR;          // 取樣地點, 70
    TYesNoAnswer SAMP_SIGN = ynUnanswered;     // 樣品上是否有取樣者簽章
    TYesNoAnswer SAMP_REFUND = ynUnanswered;   // 退還殘餘樣品
    QString SAMP_DATE;          // 預定取樣日期: the mask's digits, trimmed
    QString SAMP_TIME;          // 預定取樣時間, code A or P

    // Empties every field and the test-item list, unanswers both answers, then sets
    // TEST_KIND = "2" (普通件) and PRO_COUNT = "1".
    void Clear();

    // True when the trimmed COPY_ENG is a whole number of 1 or more (empty or unreadable counts as 0):
    // then APPLNAME_ENG and ADDR_ENG are required.
    bool EnglishRequired() const { return EnglishRequiredFor(COPY_ENG); }
    static bool EnglishRequiredFor(const QString &copyEng);

    // Payer defaults, run when the user leaves APPLNAME_ID / APPLNAME_CHI: an empty payer field takes the
    // applicant's value; nothing is copied from an empty source or onto text. True when something was copied.
    bool DefaultPayCompanyId() { return CopyPayerDefault(APPLNAME_ID, PAY_COMPANY_ID); }
    bool DefaultPayCompany() { return CopyPayerDefault(APPLNAME_CHI, PAY_COMPANY); }
    static bool CopyPayerDefault(const QString &source, QString &target);

    // Field access by key (case-insensitive); nullptr when the key is not a field of that kind.
    QString *Text(QStringView key);                 // text, digit, code and date fields
    const QString *Text(QStringView key) const;
    QStringList *Lines(QStringView key);            // line lists
    const QStringList *Lines(QStringView key) const;
    TYesNoAnswer *Answer(QStringView key);          // SAMP_SIGN, SAMP_REFUND
    const TYesNoAnswer *Answer(QStringView key) const;

    friend bool operator==(const TApplyRecord &, const TApplyRecord &) = default;
};

// Lines of a multi-line text: one empty last line is not counted (a text ending in a line break
// has as many lines as line breaks). Accepts CR LF, LF and CR.
QStringList TextToLines(const QString &text);
QString LinesToText(const QStringList &lines);   // joined with CR LF, no final line break

// One field of the application: what the window shows and checks, and how the exchange file stores it.
// This table is the only list of the fields: the record's member access, the file's keys and their order,
// and the window's labels, limits and required marking all follow it.
struct TFieldInfo {
    QString Key;            // member and file key (a stem for line lists and test items)
    TApplyGroup Group;      // also the file section; fields are written in table order within it
    TApplyFieldKind Kind;
    int MaxBytes;           // 0: no limit; for a line list the total (each line break counting 2)
    int LineBytes;          // line lists only: bytes a line
    QString Label;          // caption on the entry window
    QString Control;        // the window's control
    TFieldRequired Required;
    QString Hint;           // also the message when missing; may be empty
    const TCodeList *Codes; // code fields only

    // The exchange file: whether the writer trims the value; the key of a list's count; the letter
    // an answer stores for 是 (the other letter stands for 否).
    bool Trim = false;
    QString CountKey;
    char YesLetter = 0;

    // Exactly one of these holds the field: in the record, or in one test item.
    QString TApplyRecord::*TextMember = nullptr;
    QStringList TApplyRecord::*LinesMember = nullptr;
    TYesNoAnswer TApplyRecord::*AnswerMember = nullptr;
    QString TTestItem::*ItemMember = nullptr;
};

// The fields of the applicant, product and sampling groups in their order (the test-item list is apart).
const QList<TFieldInfo> &ApplyFields();
// R_ID and R_NAME, in the order the file stores them; their CountKey is the list's "COUNT".
const QList<TFieldInfo> &TestItemFields();
// Field by key (case-insensitive), nullptr when there is none.
const TFieldInfo *FindField(QStringView key);
// The field a window control shows, nullptr when there is none.
const TFieldInfo *FindControlField(QStringView control);

// What the exchange file and the window count as blanks at the ends of a value: control characters and
// the space. A full-width space (U+3000) is text and stays.
inline QStringView TrimBlanks(QStringView text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text.at(from).unicode() <= ' ')
        ++from;
    while (to > from && text.at(to - 1).unicode() <= ' ')
        --to;
    return text.sliced(from, to - from);
}
QString TrimBlanks(const QString &text);
inline QString TrimBlanks(QString &&text)   // hands the text on when there is nothing to trim
{
    const QStringView t = TrimBlanks(QStringView(text));
    return t.size() == text.size() ? std::move(text) : t.toString();
}

