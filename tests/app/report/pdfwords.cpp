/*
 * Turns a finished PDF into data that tests can measure, by running the pdftotext and pdftoppm
 * programs. ReadPdfText converts the word boxes to millimetres and collects them in a TPdfText,
 * whose Find and PageText then scan the words in the order pdftotext wrote them. RenderPdf works
 * apart from these and leaves PNG files on disk.
 */
#include "pdfwords.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {
constexpr double kMmPerPoint = 25.4 / 72.0;

QString unescape(QString s)
{
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // The ampersand comes last: done first, it would turn "&amp;lt;" into "&lt;" and then wrongly
    // into "<".
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}
} // namespace

QList<TPdfWord> TPdfText::Find(const QString &prefix, int page) const
{
    QList<TPdfWord> out;
    for (const TPdfWord &w : Words)
        if ((page < 0 || w.Page == page) && w.Text.startsWith(prefix))
            out << w;
    return out;
}

QString TPdfText::PageText(int page) const
{
    QString text;
    for (const TPdfWord &w : Words)
        if (w.Page == page)
            text += w.Text;
    return text;
}

TPdfText ReadPdfText(const QString &pdfFile)
{
    TPdfText result;
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdfFile, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        // Records a failure without stopping the test, so the caller goes on with no words and
        // Pages at 0.
        ADD_FAILURE() << "pdftotext failed on " << pdfFile.toStdString();
        return result;
    }
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page [^>]*>|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    // Words carry no page number of their own; they belong to the last page tag before them.
    // Starting at -1 makes the first page 0, and pages without words still count.
    int page = -1;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        const double x0 = m.captured(1).toDouble() * kMmPerPoint, y0 = m.captured(2).toDouble() * kMmPerPoint;
        const double x1 = m.captured(3).toDouble() * kMmPerPoint, y1 = m.captured(4).toDouble() * kMmPerPoint;
        result.Words.append({page, unescape(m.captured(5)), QRectF(QPointF(x0, y0), QPointF(x1, y1))});
    }
    result.Pages = page + 1;
    return result;
}

QStringList RenderPdf(const QString &pdfFile, const QString &prefix, int dpi)
{
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), pdfFile, prefix});
    p.waitForFinished(60000);
    const QFileInfo info(prefix);
    // These are bare file names without their directory, sorted by name.
    return QDir(info.absolutePath()).entryList({info.fileName() + QStringLiteral("-*.png")}, QDir::Files, QDir::Name);
}
