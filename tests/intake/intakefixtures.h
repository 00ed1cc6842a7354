#pragma once
// Shared by the intake tests: the servers, applications to receive, and a clean intake on either database.

#include <remote/servers.h>

#include <app/record/applyfile.h>
#include <intake/intakestore.h>

#include <QString>

inline QString u8(const char *utf8) { return QString::fromUtf8(utf8); }

// An application with every kind of value: text with blanks kept, line lists with an empty last line, both
// answers, and test items.
inline TApplyRecord SampleApplication(const QString &applicant, int items = 3)
{
    TApplyRecord a;
    a.APPLNAME_ID = QStringLiteral("12345678");
    a.APPLNAME_CHI = applicant;
    a.APPLNAME_ENG = QStringLiteral(" Taiwan Testing ");
    a.ADDR_CHI = u8("台北市中正區忠孝東路一段1號");
    a.APPL_TEL = QStringLiteral("02-23456789");
    a.COPY_DELIVER_WAY = QStringLiteral("2");
    a.PAY_COMPANY_ID = QStringLiteral("87654321");
    a.PAY_COMPANY = u8("許功電子有限公司");
    a.CNAME = u8("交換式電源供應器");
    a.OTHER_CHI = {u8("第一行"), QString(), u8("第三行"), QString()};
    a.OTHER_ENG = {QString()};
    a.SAM_NAME_CHI = {u8("王小明")};
    a.SAMP_SIGN = ynYes;
    a.SAMP_REFUND = ynNo;
    a.SAMP_DATE = QStringLiteral("1150301");
    a.SAMP_TIME = QStringLiteral("A");
    for (int i = 0; i < items; ++i)
        a.TestItems.append({QStringLiteral("A%1").arg(i), u8("測試項目%1").arg(i)});
    return a;
}

// Drops the intake's tables and numbering of the PostgreSQL test database.
inline void DropIntakeTables(TServerSession &s, const TBackend &b)
{
    if (std::string(b.Name) == "PostgreSQL") {
        b.Exec(s, "DROP TABLE IF EXISTS kdx_intake_item");
        b.Exec(s, "DROP TABLE IF EXISTS kdx_intake");
        b.Exec(s, "DROP SEQUENCE IF EXISTS kdx_intake_no_seq");
    }
}
