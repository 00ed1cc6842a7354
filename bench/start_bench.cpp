// Start of the entry program to its window first painted, against a bare window of the same size showing one
// line of Chinese in the same face (so both sides pay the font database and one Chinese face).
// A second baseline draws the texts of the window's first page (recorded once from the window: each in its face,
// size, colour and place) plainly onto a window of the same size: what the toolkit itself spends on the text
// of that page, whatever draws it.
// Each side is a fresh process of this same program (the same libraries to load), started in turn, the order
// changed every round; the child ends at once after its first paint, so ending costs nothing.
// Printed: the medians of the whole process (start to exit after the first paint) and of the time inside the
// process (main to the first paint done), each as a ratio.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise (under an X server: QT_QPA_PLATFORM=xcb).
// `bench_start_bench --grab DIR` instead writes a picture of the window on each of its pages, and of each code
// box's open list, into DIR, so two builds can be compared pixel for pixel.
#include "median.h"

#include <app/entry/fmbase1.h>
#include <app/report/applyprint.h>
#include <frame/ime.h>
#include <frame/launcher.h>
#include <gui/application.h>
#include <gui/fonts.h>

#include <controls/codebox.h>
#include <controls/pagecontrol.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr char kSideVar[] = "KDX_START_BENCH_SIDE";
constexpr char kTextsVar[] = "KDX_START_BENCH_TEXTS";
constexpr int kWidth = 792;
constexpr int kHeight = 566;

// Reports the time once the first paint of the window is over (the zero timer runs after the whole
// paint pass, children and flush included) and ends the process on the spot.
class TFirstPaint : public QObject
{
public:
    TFirstPaint(QWidget *window, const QElapsedTimer &clock) : FWindow(window), FClock(clock) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A window wholly covered by its children gets no paint event itself: any widget of it counts.
        if (!FSeen && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == FWindow) {
            FSeen = true;
            QTimer::singleShot(0, [this] {
                std::printf("%lld\n", static_cast<long long>(FClock.nsecsElapsed()));
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    QWidget *FWindow;
    const QElapsedTimer &FClock;
    bool FSeen = false;
};

// Shows the window and runs the event loop until the probe ends the process after the first paint.
int showUntilPainted(QWidget *window, const QElapsedTimer &clock)
{
    TFirstPaint probe(window, clock);
    qApp->installEventFilter(&probe);
    window->show();
    return QApplication::exec();
}

// The program's own start, as its main does it, up to its window made; Run takes it from there.
int runProgram(int argc, char **argv, const std::function<int(TfmBase1 *window)> &Run)
{
    LoadDefaultIme();
    RegisterLauncherMessages();
    TApplication app(argc, argv);
    InstallFontSubstitutions();
    std::unique_ptr<TfmBase1> window = TfmBase::CreateMainForm<TfmBase1>();
    if (!window)
        return 1;
    TApplyPrinter reports;
    window->SetApplyPrinter(&reports);
    return Run(window.get());
}

// The program's start up to the first paint.
int runWindow(int argc, char **argv, const QElapsedTimer &clock)
{
    return runProgram(argc, argv, [&](TfmBase1 *window) {
        return showUntilPainted(window, clock);
    });
}

// The window on every combination of its two page controls' pages, each as DIR/page-<outer>-<inner>.png.
int grabPages(TfmBase1 *window, const QString &dir)
{
    window->show();
    // The pages after the first are built once the first paint is through.
    while (!window->PagesBuilt())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    QDir().mkpath(dir);
    int written = 0;
    for (int outer = 0; outer < window->HPageControl1->count(); ++outer) {
        window->HPageControl1->setCurrentIndex(outer);
        for (int inner = 0; inner < window->HPageControl2->count(); ++inner) {
            window->HPageControl2->setCurrentIndex(inner);
            QCoreApplication::processEvents();
            const QString file = QStringLiteral("%1/page-%2-%3.png").arg(dir).arg(outer).arg(inner);
            if (!window->grab().toImage().save(file))
                return 1;
            ++written;
        }
    }
    // The lists of the code boxes, open over the first page.
    window->HPageControl1->setCurrentIndex(0);
    int box = 0;
    for (THCodeBox *b : window->findChildren<THCodeBox *>()) {
        b->ComboBox()->showPopup();
        QCoreApplication::processEvents();
        const QString file = QStringLiteral("%1/list-%2.png").arg(dir).arg(++box);
        const bool saved = b->ComboBox()->view()->window()->grab().toImage().save(file);
        b->ComboBox()->hidePopup();
        if (!saved)
            return 1;
        ++written;
    }
    std::printf("start_bench: %d pictures in %s\n", written, qPrintable(dir));
    return 0;
}

int runGrab(int argc, char **argv, const QString &dir)
{
    return runProgram(argc, argv, [&](TfmBase1 *window) { return grabPages(window, dir); });
}

// A plain window of the entry window's size with one Chinese line in the entry window's own face.
int runBare(int argc, char **argv, const QElapsedTimer &clock)
{
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    QWidget window;
    window.resize(kWidth, kHeight);
    QFont face(QStringLiteral("System"));
    face.setPixelSize(16);
    window.setFont(face);
    auto *line = new QLabel(QStringLiteral("商品檢驗業務申請書"), &window);
    line->move(8, 8);
    return showUntilPainted(&window, clock);
}

// A text the window's first paint draws: its font, its baseline's start in window pixels, its colour.
struct TText {
    QFont Font;
    QPointF Origin;
    QString Text;
    QColor Color;
};

// A paint engine that keeps the texts painted through it and nothing else.
class TTextRecorder : public QPaintEngine
{
public:
    TTextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            FTransform = state.transform();
        if (state.state() & QPaintEngine::DirtyPen)
            FColor = state.pen().color();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        Texts.push_back({item.font(), FTransform.map(p), item.text(), FColor});
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<TText> Texts;

private:
    QTransform FTransform;
    QColor FColor;
};

// A device of the window's size and resolution that paints through a TTextRecorder.
class TTextDevice : public QPaintDevice
{
public:
    explicit TTextDevice(const QWidget *window) : FWindow(window) {}
    QPaintEngine *paintEngine() const override { return &FEngine; }
    const std::vector<TText> &Texts() const { return FEngine.Texts; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return FWindow->width();
        case PdmHeight: return FWindow->height();
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        case PdmDevicePixelRatio: return 1;
        case PdmDpiX: return FWindow->logicalDpiX();
        case PdmDpiY: return FWindow->logicalDpiY();
        case PdmPhysicalDpiX: return FWindow->physicalDpiX();
        case PdmPhysicalDpiY: return FWindow->physicalDpiY();
        case PdmWidthMM: return FWindow->widthMM();
        case PdmHeightMM: return FWindow->heightMM();
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        }
        return 0;
    }

private:
    const QWidget *FWindow;
    mutable TTextRecorder FEngine;
};

// The texts of the window's first page, as the user first sees it, written to a file.
int runRecord(int argc, char **argv, const QString &file)
{
    return runProgram(argc, argv, [&](TfmBase1 *window) {
        window->show();
        // Laid out and painted once, as the user first sees it.
        while (!window->PagesBuilt())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        TTextDevice device(window);
        window->render(&device);
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        QDataStream stream(&out);
        stream << qint32(device.Texts().size());
        for (const TText &t : device.Texts())
            stream << t.Font << t.Origin << t.Text << t.Color;
        return stream.status() == QDataStream::Ok && out.flush() ? 0 : 1;
    });
}

// A plain window of the entry window's size that draws the recorded texts plainly.
class TTexts : public QWidget
{
public:
    explicit TTexts(std::vector<TText> texts) : FTexts(std::move(texts)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (const TText &t : FTexts) {
            painter.setFont(t.Font);
            painter.setPen(t.Color);
            painter.drawText(t.Origin, t.Text);
        }
    }

private:
    std::vector<TText> FTexts;
};

int runTexts(int argc, char **argv, const QElapsedTimer &clock)
{
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    QFile in(qEnvironmentVariable(kTextsVar));
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    QDataStream stream(&in);
    qint32 n = 0;
    stream >> n;
    std::vector<TText> texts(std::max(0, n));
    for (TText &t : texts)
        stream >> t.Font >> t.Origin >> t.Text >> t.Color;
    if (stream.status() != QDataStream::Ok)
        return 1;
    TTexts window(std::move(texts));
    window.resize(kWidth, kHeight);
    return showUntilPainted(&window, clock);
}

struct TRun {
    double Whole = 0;    // ms, start of the process to its exit
    double Inside = 0;   // ms, main to the first paint done
};

QProcessEnvironment childEnvironment(const char *side, const QString &texts)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kSideVar), QString::fromLatin1(side));
    env.insert(QString::fromLatin1(kTextsVar), texts);
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

bool runChild(const QString &program, const char *side, TRun &run, const QString &texts)
{
    QProcess child;
    child.setProcessEnvironment(childEnvironment(side, texts));
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer wall;
    wall.start();
    child.start(program, {});
    if (!child.waitForFinished(60000)) {
        std::fprintf(stderr, "start_bench: the %s side did not paint within a minute\n", side);
        child.kill();
        child.waitForFinished();
        return false;
    }
    run.Whole = wall.nsecsElapsed() / 1e6;
    bool ok = false;
    run.Inside = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toLongLong(&ok) / 1e6;
    if (!ok || child.exitCode() != 0) {
        std::fprintf(stderr, "start_bench: the %s side failed: %s\n", side, child.readAllStandardError().constData());
        return false;
    }
    return true;
}

bool recordTexts(const QString &program, const QString &texts)
{
    QProcess child;
    child.setProcessEnvironment(childEnvironment("record", texts));
    child.start(program, {});
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "start_bench: the texts of the window's first page could not be recorded: %s\n",
                     child.readAllStandardError().constData());
        return false;
    }
    return true;
}

int runParent(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
    const QString program = QString::fromLocal8Bit(argv[0]);
    const QByteArray platform = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? QByteArray("offscreen")
                                                                               : qgetenv("QT_QPA_PLATFORM");
    QTemporaryDir dir;
    const QString texts = dir.filePath(QStringLiteral("first-page-texts"));
    if (!dir.isValid() || !recordTexts(program, texts))
        return 1;
    const char *sides[] = {"window", "bare", "texts"};
    // One unmeasured round first: the font cache and the libraries come into memory.
    TRun run;
    for (const char *side : sides)
        if (!runChild(program, side, run, texts))
            return 1;
    std::vector<double> whole[3], inside[3], ratioWhole[2], ratioInside[2];
    for (int i = 0; i < rounds; ++i) {
        TRun r[3];
        // Each side takes each place in the order in turn.
        for (int k = 0; k < 3; ++k) {
            const int side = (i + k) % 3;
            if (!runChild(program, sides[side], r[side], texts))
                return 1;
        }
        for (int side = 0; side < 3; ++side) {
            whole[side].push_back(r[side].Whole);
            inside[side].push_back(r[side].Inside);
        }
        for (int base = 1; base < 3; ++base) {
            ratioWhole[base - 1].push_back(r[0].Whole / r[base].Whole);
            ratioInside[base - 1].push_back(r[0].Inside / r[base].Inside);
        }
    }
    std::printf("start_bench: start to the entry window first painted, platform %s, %d rounds interleaved, medians;\n"
                "each side a fresh process; baselines on a plain %dx%d window: one line of Chinese in the same face\n"
                "(bare), and the texts of the window's first page drawn plainly in their faces and places (texts)\n",
                platform.constData(), rounds, kWidth, kHeight);
    std::printf("  whole process: window %7.2f ms, bare %7.2f ms, ratio %.2f; texts %7.2f ms, ratio %.2f\n",
                Median(whole[0]), Median(whole[1]), Median(ratioWhole[0]), Median(whole[2]), Median(ratioWhole[1]));
    std::printf("  main to paint: window %7.2f ms, bare %7.2f ms, ratio %.2f; texts %7.2f ms, ratio %.2f\n",
                Median(inside[0]), Median(inside[1]), Median(ratioInside[0]), Median(inside[2]),
                Median(ratioInside[1]));
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    if (argc > 2 && qstrcmp(argv[1], "--grab") == 0)
        return runGrab(argc, argv, QString::fromLocal8Bit(argv[2]));
    const QByteArray side = qgetenv(kSideVar);
    if (side == "window")
        return runWindow(argc, argv, clock);
    if (side == "bare")
        return runBare(argc, argv, clock);
    if (side == "texts")
        return runTexts(argc, argv, clock);
    if (side == "record")
        return runRecord(argc, argv, qEnvironmentVariable(kTextsVar));
    return runParent(argc, argv);
}
