#pragma once
// Applications and file helpers shared by the exchange-file and kdxtool tests.

#include <app/record/applyrecord.h>
#include <frame/big5.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QString>

#include <ostream>

// Readable failures: the fields that hold something, one per line.
inline void PrintTo(const TApplyRecord &a, std::ostream *os)
{
    *os << '{';
    for (const auto &f : ApplyFields()) {
        QString v;
        if (const QString *t = a.Text(f.Key))
            v = '"' + *t + '"';
        else if (const QStringList *l = a.Lines(f.Key))
            v = '[' + l->join(QStringLiteral("|")) + ']';
        else if (const TYesNoAnswer *y = a.Answer(f.Key))
            v = QString::number(int(*y));
        *os << "\n  " << f.Key.toStdString() << '=' << v.toUtf8().constData();
    }
    for (const auto &item : a.TestItems)
        *os << "\n  item " << item.R_ID.toUtf8().constData() << '/' << item.R_NAME.toUtf8().constData();
    *os << "\n}";
}

namespace fixtures {

inline QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// The application of data/full.KDX; blanks around the values the writer trims do not reach the file.
inline TApplyRecord fullApplication()
{
    TApplyRecord a;
    a.APPLNAME_ID = u("12345678");
    a.APPLNAME_CHI = u("台灣測試股份有限公司");
    a.APPLNAME_ENG = u("Taiwan Testing Co., Ltd.");
    a.ADDR_CHI = u("台北市中正區忠孝東路一段1號");
    a.ADDR_ENG = u("No. 1, Sec. 1, Zhongxiao E. Rd., Taipei");
    a.APPL_TEL = u("02-23456789");
    a.APPL_FAX = u("02-23456780");
    a.APPL_EMAIL = u("qa@example.com.tw");
    a.CONTACT = u("王小明");
    a.CONTACT_TEL = u("0912-345678");
    a.COPY_DELIVER_WAY = u("2");
    a.COPY_CHI = u("1");
    a.COPY_ENG = u("2");
    a.PAY_COMPANY_ID = u("87654321");
    a.PAY_COMPANY = u("許功電子有限公司");
    a.CCC_CODE = u(" 8504.40.90.00");
    a.CNAME = u("  交換式電源供應器 ");
    a.ENAME = u("Switching Power Supply\t");
    a.TYPE = u("輸入100-240V，輸出12V 5A");
    a.MODEL = u("功許-60W");
    a.OTHER_CHI = {u("請依CNS 14336-1測試。"), u("報告請寄至公司。")};
    a.OTHER_ENG = {u("Please test to IEC 60950-1.")};
    a.PRO_COUNT = u("1");
    a.SAM_COUNT = u("3 ");
    a.TEST_KIND = u("1");
    a.MCN_TYPE = u("05");
    a.MCN_APPLNO = u("R12345");
    a.TestItems = {{u("A001"), u("輸入試驗(CNS 14336-1)")}, {u(""), u(" 溫升試驗")}, {u("B7 "), u("耐電壓試驗")}};
    a.SAM_NAME_CHI = {u("陳大華")};
    a.SAMP_ADDR = u("新竹市科學園區");
    a.SAMP_SIGN = ynYes;
    a.SAMP_REFUND = ynYes;
    a.SAMP_DATE = u(" 1150312");
    a.SAMP_TIME = u("A");
    return a;
}

// What reading data/full.KDX gives: the same with the outer blanks gone.
inline TApplyRecord fullApplicationRead()
{
    TApplyRecord a = fullApplication();
    for (const auto &f : ApplyFields())
        if (QString *t = a.Text(f.Key))
            *t = t->trimmed();
    for (auto &item : a.TestItems)
        item = {item.R_ID.trimmed(), item.R_NAME.trimmed()};
    return a;
}

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// An INI text given as UTF-8 with "\n" line ends, stored as the Big5 file would be.
inline QByteArray kdx(const char *utf8)
{
    QByteArray b = Big5::encode(QString::fromUtf8(utf8));
    return b.replace("\n", "\r\n");
}

inline QString dataFile(const char *name) { return QStringLiteral(KDX_TEST_DATA "/") + QLatin1String(name); }

} // namespace fixtures
