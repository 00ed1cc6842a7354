/*
 * Builds filled-in application records in memory for the window tests; applicant, product, kind
 * and item count come from the caller and all else is fixed, so records differ only where a test
 * looks.
 */
#pragma once
// Applications the intake window tests receive.

#include <app/record/applyrecord.h>

#include <QString>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

TApplyRecord Application(const QString &applicant, const QString &product, const QString &kind, int items)
{
    TApplyRecord a;
    a.APPLNAME_ID = QStringLiteral("12345678");
    a.APPLNAME_CHI = applicant;
    a.APPLNAME_ENG = QStringLiteral("Taiwan Testing Co., Ltd.");
    a.ADDR_CHI = u8("台北市中正區忠孝東路一段1號");
    a.APPL_TEL = QStringLiteral("02-23456789");
    a.CONTACT = u8("王小明");
    a.COPY_DELIVER_WAY = QStringLiteral("2");
    a.COPY_ENG = QStringLiteral("1");
    a.PAY_COMPANY_ID = QStringLiteral("87654321");
    a.PAY_COMPANY = u8("許功電子有限公司");
    a.CNAME = product;
    a.ENAME = QStringLiteral("Switching Power Supply");
    a.TEST_KIND = kind;
    // These two fields hold lists of lines, not single strings.
    a.OTHER_CHI = {u8("請依CNS 14336-1測試。"), u8("報告請寄至公司。")};
    a.SAM_NAME_CHI = {u8("陳大華")};
    a.SAMP_ADDR = u8("新竹市科學園區");
    a.SAMP_SIGN = ynYes;
    a.SAMP_REFUND = ynNo;
    a.SAMP_DATE = QStringLiteral("1150312");
    a.SAMP_TIME = QStringLiteral("A");
    // Items count from zero: 2 gives A0 and A1, and 0 leaves the list empty.
    for (int i = 0; i < items; ++i)
        a.TestItems.append({QStringLiteral("A%1").arg(i), u8("測試項目%1(CNS 14336-1)").arg(i)});
    return a;
}

} // namespace
