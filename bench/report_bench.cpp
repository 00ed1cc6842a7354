// Printing a maximal application (main form and both attachments) to PDF, against three empty pages
// written with the same printer settings in the same run.
#include <app/report/applyprint.h>
#include <frame/fonts.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>
#include <functional>

namespace {
TApplyRecord maximalApplication()
{
    TApplyRecord a;
    a.APPLNAME_ID = QStringLiteral("12345678");
    a.APPLNAME_CHI = QString(40, QChar(0x8a66));
    a.APPLNAME_ENG = QString(80, QLatin1Char('N'));
    a.ADDR_CHI = QString(35, QChar(0x5740));
    a.ADDR_ENG = QStringLiteral("No. 100, Section 3, Minsheng East Road, Zhongshan District, Taipei City 104, Taiwan R.O.C. Building A 12F");
    a.APPL_TEL = a.APPL_FAX = a.CONTACT_TEL = QStringLiteral("02-2501234567890123");
    a.APPL_EMAIL = QStringLiteral("quality@varn.com.tw");
    a.CONTACT = QString(60, QChar(0x738b));
    a.COPY_DELIVER_WAY = QStringLiteral("1");
    a.COPY_CHI = a.COPY_ENG = QStringLiteral("9");
    a.PAY_COMPANY_ID = QStringLiteral("1234567890");
    a.PAY_COMPANY = QString(100, QChar(0x516c));
    a.CNAME = QString(60, QChar(0x54c1));
    a.ENAME = QString(120, QLatin1Char('e'));
    a.TYPE = QString(100, QChar(0x898f));
    a.MODEL = QString(200, QLatin1Char('M'));
    a.PRO_COUNT = a.SAM_COUNT = QStringLiteral("999");
    // Just under a page of each attachment: 26 stored lines print as 52.
    for (int i = 0; i < 25; ++i)
        a.OTHER_CHI << QString(39, QChar(0x8981));
    a.OTHER_ENG << QString(78, QLatin1Char('x'));
    for (int i = 0; i < 12; ++i)
        a.SAM_NAME_CHI << QString(40, QChar(0x540d));
    a.SAM_NAME_ENG << QStringLiteral("John Smith") << QStringLiteral("Mary Chen");
    for (int i = 0; i < 40; ++i)
        a.TestItems << TTestItem{QStringLiteral("T%1").arg(i), QString(20, QChar(0x9a57))};
    a.SAMP_SIGN = ynYes;
    return a;
}

double best(int rounds, const std::function<void()> &fn)
{
    double fastest = 1e300;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        fn();
        fastest = std::min(fastest, t.nsecsElapsed() / 1e6);
    }
    return fastest;
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    InstallFontSubstitutions();

    TApplyPrinter printer;
    const TApplyRecord application = maximalApplication();
    int pages = 0;
    qint64 bytes = 0;
    const auto printApplication = [&] {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        printer.FillSlots(application);
        pages = printer.QRCompositeReport1->SaveToPdf(out);
        bytes = out.size();
    };
    const auto emptyPages = [&] {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QPdfWriter writer(&out);
        writer.setPageLayout(printer.QRCompositeReport1->PageLayout());
        writer.setResolution(1200);
        QPainter painter(&writer);
        for (int page = 0; page < 3; ++page)
            if (page > 0)
                writer.newPage();
    };
    printApplication();   // warm the font caches for both
    emptyPages();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const double baseline = best(rounds, emptyPages);
    const double printed = best(rounds, printApplication);
    std::printf("report_bench: maximal application, %d pages, %lld bytes of PDF\n", pages, static_cast<long long>(bytes));
    std::printf("  three empty pages   %8.2f ms\n", baseline);
    std::printf("  printed application %8.2f ms\n", printed);
    std::printf("  ratio %.1f\n", baseline > 0 ? printed / baseline : 0.0);
    return pages == 3 ? 0 : 1;
}
