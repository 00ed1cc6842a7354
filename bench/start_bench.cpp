// Start of the entry program to its window first painted, against a bare window of the same size showing one
// line of Chinese in the same face (so both sides pay the font database and one Chinese face).
// Each side is a fresh process of this same program (the same libraries to load), started in turn, the order
// swapped every round; the child ends at once after its first paint, so ending costs nothing.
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
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr char kSideVar[] = "KDX_START_BENCH_SIDE";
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
        TFirstPaint probe(window, clock);
        qApp->installEventFilter(&probe);
        window->show();
        return QApplication::exec();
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
    TFirstPaint probe(&window, clock);
    app.installEventFilter(&probe);
    window.show();
    return app.exec();
}

struct TRun {
    double Whole = 0;    // ms, start of the process to its exit
    double Inside = 0;   // ms, main to the first paint done
};

bool runChild(const QString &program, const char *side, TRun &run)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kSideVar), QString::fromLatin1(side));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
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

int runParent(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
    const QString program = QString::fromLocal8Bit(argv[0]);
    const QByteArray platform = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? QByteArray("offscreen")
                                                                               : qgetenv("QT_QPA_PLATFORM");
    // One unmeasured pair first: the font cache and the libraries come into memory.
    TRun run;
    if (!runChild(program, "window", run) || !runChild(program, "bare", run))
        return 1;
    std::vector<double> windowWhole, bareWhole, windowInside, bareInside, ratioWhole, ratioInside;
    for (int i = 0; i < rounds; ++i) {
        TRun w, b;
        const bool windowFirst = i % 2 == 0;
        if (windowFirst ? !runChild(program, "window", w) : !runChild(program, "bare", b))
            return 1;
        if (windowFirst ? !runChild(program, "bare", b) : !runChild(program, "window", w))
            return 1;
        windowWhole.push_back(w.Whole);
        bareWhole.push_back(b.Whole);
        windowInside.push_back(w.Inside);
        bareInside.push_back(b.Inside);
        ratioWhole.push_back(w.Whole / b.Whole);
        ratioInside.push_back(w.Inside / b.Inside);
    }
    std::printf("start_bench: start to the entry window first painted, platform %s, %d rounds interleaved, medians;\n"
                "baseline: a bare %dx%d window with one line of Chinese in the same face, each side a fresh process\n",
                platform.constData(), rounds, kWidth, kHeight);
    std::printf("  whole process: window %7.2f ms, baseline %7.2f ms, ratio %.2f\n", Median(windowWhole),
                Median(bareWhole), Median(ratioWhole));
    std::printf("  main to paint: window %7.2f ms, baseline %7.2f ms, ratio %.2f\n", Median(windowInside),
                Median(bareInside), Median(ratioInside));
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
    return runParent(argc, argv);
}
