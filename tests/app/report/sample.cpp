/*
 * Builds the application records the printing tests start from. MaximalApplication takes the
 * typical record and overwrites the long texts and lists, so a field it leaves alone, such as the
 * telephone numbers or the payer, changes with TypicalApplication. LongTestItems stands alone and
 * supplies lists for the test-item box. Each call returns a fresh value that a test may alter.
 */
#include "sample.h"

TApplyRecord TypicalApplication()
{
    TApplyRecord a;
    a.APPLNAME_ID = QStringLiteral("12345678");
    a.APPLNAME_CHI = QStringLiteral("瓦恩電機股份有限公司");
    a.APPLNAME_ENG = QStringLiteral("Varn Electric Co., Ltd.");
    a.ADDR_CHI = QStringLiteral("台北市中山區民生東路三段100號");
    a.ADDR_ENG = QStringLiteral("No. 100, Sec. 3, Minsheng E. Rd.");
    a.APPL_TEL = QStringLiteral("02-25012345");
    a.APPL_FAX = QStringLiteral("02-25012346");
    a.APPL_EMAIL = QStringLiteral("qa@varn.com.tw");
    a.CONTACT = QStringLiteral("王小明");
    a.CONTACT_TEL = QStringLiteral("0912-345678");
    a.COPY_DELIVER_WAY = QStringLiteral("2");
    a.COPY_CHI = QStringLiteral("2");
    a.COPY_ENG = QStringLiteral("1");
    a.PAY_COMPANY_ID = QStringLiteral("87654321");
    a.PAY_COMPANY = QStringLiteral("瓦恩電機股份有限公司");
    a.CNAME = QStringLiteral("無熔絲斷路器");
    a.ENAME = QStringLiteral("Molded case circuit breaker");
    a.TYPE = QStringLiteral("3P 100A");
    a.MODEL = QStringLiteral("NF-100");
    a.PRO_COUNT = QStringLiteral("1");
    a.SAM_COUNT = QStringLiteral("3");
    // Two short lines, 17 + 12 bytes and 2 for the break, stay under the 120 that call for an
    // attachment.
    a.OTHER_CHI = {QStringLiteral("請依CNS 14816試驗"), QStringLiteral("報告請附照片")};
    a.TestItems = {{QStringLiteral("A01"), QStringLiteral("耐電壓試驗")}, {QString(), QStringLiteral("溫升試驗")}};
    a.SAM_NAME_CHI = {QStringLiteral("李大同"), QStringLiteral("陳美玲")};
    a.SAMP_SIGN = ynYes;
    return a;
}

TApplyRecord MaximalApplication()
{
    TApplyRecord a = TypicalApplication();
    const QString chi40 = QString(40, QChar(0x8a66));   // 試 x 40 = 80 bytes
    a.APPLNAME_CHI = chi40;
    a.APPLNAME_ENG = QString(80, QLatin1Char('N'));
    a.ADDR_CHI = QString(35, QChar(0x5740));           // 址 x 35 = 70 bytes
    // 105 letters, past the 82 at which this slot drops to 7 points.
    a.ADDR_ENG = QStringLiteral("No. 100, Section 3, Minsheng East Road, Zhongshan District, Taipei City 104, Taiwan R.O.C. Building A 12F");
    a.APPL_EMAIL = QStringLiteral("quality@varn.com.tw");
    a.CNAME = QString(60, QChar(0x54c1));               // 品 x 60 = 120 bytes
    a.ENAME = QStringLiteral("Molded case circuit breaker for industrial and residential distribution boards, type tested");
    a.TYPE = QString(100, QChar(0x898f));               // 規 x 100 = 200 bytes
    a.MODEL = QStringLiteral("NF-100-CS/NF-125-SW/NF-160-HW/NF-250-SW/NF-400-HW/NF-630");
    a.OTHER_CHI.clear();
    // With the English line below these are 26 lines, each followed by an empty one: 52 of the 53
    // the attachment slot holds, so they stay on one page.
    for (int i = 0; i < 25; ++i)
        a.OTHER_CHI << QStringLiteral("第%1項要求：").arg(i + 1, 2, 10, QLatin1Char('0')) + QString(30, QChar(0x8981));
    a.OTHER_ENG = {QStringLiteral("Please test according to IEC 60947-2 and attach photographs of every sample.")};
    a.SAM_NAME_CHI.clear();
    for (int i = 0; i < 12; ++i)
        a.SAM_NAME_CHI << QStringLiteral("取樣人員%1號").arg(i + 1);
    a.SAM_NAME_ENG = {QStringLiteral("John Smith"), QStringLiteral("Mary Chen")};
    a.TestItems.clear();
    for (int i = 0; i < 20; ++i)
        a.TestItems << TTestItem{QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("耐電壓試驗(CNS 14816)")};
    return a;
}

QList<TTestItem> LongTestItems(int count)
{
    QList<TTestItem> items;
    // Codes count from A000001, which the tests search for. A line is 8 bytes of code and hyphen,
    // 6 + 74 of name and 2 of comma, 90 in all; from item 100 the name's number takes a third
    // digit.
    for (int i = 1; i <= count; ++i)
        items << TTestItem{QStringLiteral("A%1").arg(i, 6, 10, QLatin1Char('0')),
                           QStringLiteral("項目%1").arg(i, 2, 10, QLatin1Char('0')) + QString(37, QChar(0x8a66))};
    return items;
}
