// The one main of every test executable: offscreen, our application object, readable QString failures.
#include <gui/application.h>

#include <gtest/gtest.h>

#include <QByteArray>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
