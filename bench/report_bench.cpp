// Printing a maximal application to PDF against a plain drawing of the same pages: the same strings in the
// same faces, sizes and places, and the same lines and boxes, drawn with QPainter into QPdfWriter.
// Every round prints a different application (no layout of an earlier round can be reused); the two sides
// alternate which goes first, and the medians of all rounds are compared.
#include "median.h"

#include <app/report/applyprint.h>
#include <app/report/printfont.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QTextItem>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {
constexpr int kDpi = 1200;   // the engine's PDF resolution

// --- the applications ---

// Chinese characters the Kai face has; each round starts at another place in the list.
const QString &pool()
{
    static const QString chars = QStringLiteral(
        "試驗耐電壓溫升絕緣阻抗衝擊振動落下鹽霧高低濕熱循環燃燒性能安全標準檢測報告規格型號產品名稱申請公司地址"
        "電話傳真聯絡取樣簽章付款統一編號要求附件照片方法依據國家機械類無熔絲斷路器防火門商品登錄內銷型式認可");
    return chars;
}
QString chinese(int round, int salt, int count)
{
    const QString &p = pool();
    QString s;
    s.reserve(count);
    for (int i = 0; i < count; ++i)
        s += p.at((round * 7 + salt * 13 + i * 5) % p.size());
    return s;
}
// count bytes of ASCII text in words, different for every round.
QString ascii(int round, int salt, int bytes)
{
    QString s = QStringLiteral("R%1-%2 ").arg(round).arg(salt);
    static const char *const words[] = {"Molded", "case", "circuit", "breaker", "test", "according", "to", "IEC",
                                        "60947-2", "sample", "photograph", "every", "rated", "current"};
    for (int i = round + salt; s.size() < bytes; ++i)
        s += QLatin1String(words[i % std::size(words)]) + QLatin1Char(' ');
    return s.left(bytes);
}

// Every field at its longest; items test items of 87 bytes (a 7-byte code and an 80-byte name).
TApplyRecord maximalApplication(int round, int items)
{
    TApplyRecord a;
    a.APPLNAME_ID = QStringLiteral("%1").arg(10000000 + round, 8, 10, QLatin1Char('0')).right(8);
    a.APPLNAME_CHI = chinese(round, 1, 40);
    a.APPLNAME_ENG = ascii(round, 2, 80);
    a.ADDR_CHI = chinese(round, 3, 35);
    a.ADDR_ENG = ascii(round, 4, 120);
    a.APPL_TEL = a.APPL_FAX = a.CONTACT_TEL = QStringLiteral("02-2501%1").arg(round, 13, 10, QLatin1Char('0'));
    a.APPL_EMAIL = QStringLiteral("q%1@varn.com.tw").arg(round % 10000, 4, 10, QLatin1Char('0'));
    a.CONTACT = chinese(round, 5, 60);
    a.COPY_DELIVER_WAY = round % 2 ? QStringLiteral("1") : QStringLiteral("2");
    a.COPY_CHI = a.COPY_ENG = QString::number(round % 10);
    a.PAY_COMPANY_ID = QStringLiteral("%1").arg(round, 10, 10, QLatin1Char('0'));
    a.PAY_COMPANY = chinese(round, 6, 100);
    a.CNAME = chinese(round, 7, 60);
    a.ENAME = ascii(round, 8, 120);
    a.TYPE = chinese(round, 9, 100);
    a.MODEL = ascii(round, 10, 200);
    a.PRO_COUNT = a.SAM_COUNT = QString::number(100 + round % 900);
    // 2000 bytes of other requirements in 78-byte lines, 1000 of samplers in 80-byte lines.
    for (int i = 0; i < 24; ++i)
        a.OTHER_CHI << chinese(round, 20 + i, 39);
    a.OTHER_ENG << ascii(round, 11, 78);
    for (int i = 0; i < 10; ++i)
        a.SAM_NAME_CHI << chinese(round, 50 + i, 40);
    a.SAM_NAME_ENG << ascii(round, 12, 80) << ascii(round, 13, 80);
    for (int i = 0; i < items; ++i)
        a.TestItems << TTestItem{QStringLiteral("T%1").arg(i + round, 6, 10, QLatin1Char('0')).left(7),
                                 chinese(round, 100 + i, 30) + ascii(round, i, 20)};
    a.SAMP_SIGN = round % 3 ? ynYes : ynNo;
    return a;
}

// --- the plain drawing: what the engine drew, recorded once, then drawn again call by call ---

struct TDrawn {
    enum TKind { Text, Line, Rect } Kind;
    QFont Font;
    QPen Pen;
    QPointF At;
    QString Str;
    QLineF LineF;
    QRectF RectF;
    double End = 0;   // text: where the next run of the same call would start
};
using TPage = std::vector<TDrawn>;

// Records the calls of a painter on pages of the PDF's size and resolution.
class TRecordingEngine : public QPaintEngine
{
public:
    std::vector<TPage> Pages{1};
    QPen Pen;
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & DirtyPen)
            Pen = state.pen();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawLines(const QLineF *lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            Pages.back().push_back({TDrawn::Line, {}, Pen, {}, {}, lines[i], {}});
    }
    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            Pages.back().push_back({TDrawn::Rect, {}, Pen, {}, {}, {}, rects[i]});
    }
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        // The painter hands over one run per script; runs of one call follow each other exactly.
        TPage &page = Pages.back();
        if (!page.empty() && page.back().Kind == TDrawn::Text && page.back().At.y() == p.y()
            && page.back().End == p.x() && page.back().Font == item.font()) {
            page.back().Str += item.text();
            page.back().End += item.width();
            return;
        }
        page.push_back({TDrawn::Text, item.font(), Pen, p, item.text(), {}, {}, p.x() + item.width()});
    }
};

class TRecordingDevice : public QPagedPaintDevice
{
public:
    TRecordingDevice() : QPagedPaintDevice(nullptr) {}
    TRecordingEngine Engine;
    QPaintEngine *paintEngine() const override { return const_cast<TRecordingEngine *>(&Engine); }
    bool newPage() override
    {
        Engine.Pages.emplace_back();
        return true;
    }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        const QRect r = TQuickRep::DefaultPageLayout().paintRectPixels(kDpi);
        switch (m) {
        case PdmWidth: return r.width();
        case PdmHeight: return r.height();
        case PdmWidthMM: return int(r.width() * 25.4 / kDpi);
        case PdmHeightMM: return int(r.height() * 25.4 / kDpi);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return kDpi;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }
};

std::vector<TPage> record(TApplyPrinter &printer, const TApplyRecord &a)
{
    printer.FillSlots(a);
    TRecordingDevice device;
    PrintDocument(*printer.QRCompositeReport1, device);
    return std::move(device.Engine.Pages);
}

qint64 plainPdf(const std::vector<TPage> &pages, const QString &title, QByteArray *keep = nullptr)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&out);
        writer.setPageLayout(TQuickRep::DefaultPageLayout());
        writer.setResolution(kDpi);
        writer.setTitle(title);
        writer.setCreator(title);
        QPainter p(&writer);
        p.setBrush(Qt::NoBrush);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            for (const TDrawn &d : pages[i]) {
                p.setPen(d.Pen);
                switch (d.Kind) {
                case TDrawn::Text:
                    p.setFont(d.Font);
                    p.drawText(d.At, d.Str);
                    break;
                case TDrawn::Line: p.drawLine(d.LineF); break;
                case TDrawn::Rect: p.drawRect(d.RectF); break;
                }
            }
        }
    }
    if (keep)
        *keep = out.data();
    return out.size();
}

qint64 enginePdf(TApplyPrinter &printer, const TApplyRecord &a, int *pages, QByteArray *keep = nullptr)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    printer.FillSlots(a);
    *pages = printer.QRCompositeReport1->SaveToPdf(out);
    if (keep)
        *keep = out.data();
    return out.size();
}

double elapsedMs(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

struct TFigure {
    int Items, Pages;
    qint64 EngineBytes, PlainBytes;
    double Engine, Plain;
};

TFigure measure(int items, int rounds)
{
    TApplyPrinter printer;    // the program's reports, made once and kept
    TApplyPrinter recorder;   // only to learn what the plain side draws
    const QString title = printer.QRCompositeReport1->Title();
    std::vector<TApplyRecord> applications;
    std::vector<std::vector<TPage>> drawings;
    for (int r = 0; r <= rounds; ++r) {
        applications.push_back(maximalApplication(items * 1000 + r, items));
        drawings.push_back(record(recorder, applications.back()));
    }
    TFigure f{items, 0, 0, 0, 0, 0};
    // Round 0 warms the font caches of both sides; KDX_BENCH_PDF names a folder to keep its two files in.
    QByteArray engineOut, plainOut;
    f.EngineBytes = enginePdf(printer, applications[0], &f.Pages, &engineOut);
    f.PlainBytes = plainPdf(drawings[0], title, &plainOut);
    if (const QString dir = qEnvironmentVariable("KDX_BENCH_PDF"); !dir.isEmpty())
        for (const auto &[name, buffer] : {std::pair{"engine", &engineOut}, std::pair{"plain", &plainOut}}) {
            QFile file(QStringLiteral("%1/%2-%3.pdf").arg(dir, QLatin1String(name)).arg(items));
            if (file.open(QIODevice::WriteOnly))
                file.write(*buffer);
        }
    std::vector<double> engine, plain;
    for (int r = 1; r <= rounds; ++r) {
        const auto runEngine = [&] {
            QElapsedTimer t;
            t.start();
            enginePdf(printer, applications[r], &f.Pages);
            engine.push_back(elapsedMs(t));
        };
        const auto runPlain = [&] {
            QElapsedTimer t;
            t.start();
            plainPdf(drawings[r], title);
            plain.push_back(elapsedMs(t));
        };
        if (r % 2) {
            runEngine();
            runPlain();
        } else {
            runPlain();
            runEngine();
        }
    }
    f.Engine = Median(engine);
    f.Plain = Median(plain);
    if (int(drawings[rounds].size()) != f.Pages)
        std::fprintf(stderr, "report_bench: the plain side drew %d pages, the engine %d\n",
                     int(drawings[rounds].size()), f.Pages);
    return f;
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    InstallPrintFont();
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;

    std::printf("report_bench: a maximal application to PDF, a different one each round, %d rounds interleaved,\n"
                "medians; baseline: the same strings, lines and boxes drawn plainly into QPdfWriter\n",
                rounds);
    bool ok = true;
    for (int items : {40, 200}) {
        const TFigure f = measure(items, rounds);
        std::printf("  %3d test items, %d pages: engine %7.2f ms (%lld bytes), plain %7.2f ms (%lld bytes), ratio %.2f\n",
                    f.Items, f.Pages, f.Engine, static_cast<long long>(f.EngineBytes), f.Plain,
                    static_cast<long long>(f.PlainBytes), f.Plain > 0 ? f.Engine / f.Plain : 0.0);
        ok = ok && f.Pages >= 3;
    }
    return ok ? 0 : 1;
}
