// Next through the bar's whole click pipeline (ClickButton with its events and refreshes, on a shown bar over a
// client dataset with a bound edit) against the dataset's own Next over the same records, at two table sizes
// so that a per-click cost growing with the records shows.
#include "median.h"

#include <common/clientcore.h>

#include <controls/dbcontrols.h>
#include <navigator/navigator.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct TBench {
    explicit TBench(int records)
    {
        provider.SetFields(SimpleFields());
        provider.Reserve(records);
        for (int i = 1; i <= records; ++i)
            provider.AppendRow({qint64(i), QStringLiteral("訂單%1").arg(i), qint64(i)});
        core.SetProvider(&provider);
        core.SQL().Add(QStringLiteral("SELECT * FROM ORDERS"));
        nav = new THCoreNavigator(&form);
        nav->setFixedWidth(900);
        edit = new TDBEdit(&form);
        edit->move(10, 80);
        edit->SetDataField(QStringLiteral("NAME"));
        edit->SetDataSource(core.DataSource());
        nav->OnDone = [this](QObject *, TButtonID) { ++Dones; };
        nav->BeforeActive = [](QObject *, TButtonID, bool &) {};
        nav->AfterActive = [](QObject *, TButtonID) {};
        nav->SetCore(&core);
        core.Open();
        form.show();
    }
    // Microseconds for steps moves from the first record: through the pipeline, or the dataset's own Next with
    // the bar and the edit listening, or (bare) the same records in a dataset nothing listens to.
    double Pass(int steps, bool pipeline, bool bare = false)
    {
        if (bare && !Bare.Active()) {
            Bare.SetProvider(&provider);
            Bare.Open();
        }
        TDataSet *ds = bare ? static_cast<TDataSet *>(&Bare) : core.Query();
        ds->First();
        nav->UpdateNavigation();
        nav->UpdateEditing();
        QElapsedTimer t;
        t.start();
        if (pipeline)
            for (int i = 0; i < steps; ++i)
                nav->ClickButton(tbbNext);
        else
            for (int i = 0; i < steps; ++i)
                ds->Next();
        const double us = double(t.nsecsElapsed()) / 1000.0;
        if (ds->RecNo() != steps + 1)
            std::abort();
        return us;
    }

    TMemoryProvider provider;
    TClientCore core{QStringLiteral("Orders")};
    QWidget form;
    THCoreNavigator *nav = nullptr;
    TDBEdit *edit = nullptr;
    int Dones = 0;
    TClientDataSet Bare;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = 31;
    double perClick[2] = {};
    int index = 0;
    for (int records : {1000, 10000}) {
        TBench b(records);
        const int steps = records - 1;
        std::vector<double> pipeline, dataset, bare;
        b.Pass(steps, true);   // warm up: the edit's text layout, the allocator
        b.Pass(steps, false);
        for (int r = 0; r < rounds; ++r) {   // interleaved, so all see the same machine
            pipeline.push_back(b.Pass(steps, true));
            dataset.push_back(b.Pass(steps, false));
            bare.push_back(b.Pass(steps, false, true));
        }
        const double p = Median(pipeline), d = Median(dataset), n = Median(bare);
        perClick[index++] = p / steps;
        std::printf("Next over %5d records: pipeline %8.0f us (%.2f us a click), dataset Next %8.0f us "
                    "(%.2f us a move): ratio %.2fx (goal < 5x)\n",
                    records, p, p / steps, d, d / steps, p / d);
        std::printf("    the same moves with nothing listening: %.3f us a move (the pipeline %.0fx that)\n", n / steps,
                    p / n);
    }
    std::printf("per-click cost at 10000 against 1000 records: %.2fx (flat is 1x)\n", perClick[1] / perClick[0]);
    return 0;
}
