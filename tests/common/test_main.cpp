// The one main of every test executable: offscreen, our application object, readable QString failures.
#include <gui/application.h>

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    TApplication app(argc, argv);
    const int rc = RUN_ALL_TESTS();
    // Every error must end in a guard where the toolkit called our code; the application's net is not one.
    if (app.NetCatches() > 0) {
        std::fprintf(stderr, "%d error(s) passed through the toolkit to the application's last net\n",
                     app.NetCatches());
        return 1;
    }
    return rc;
}
