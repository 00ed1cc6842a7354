// kdx5172: the application entry program. Its command line is the launcher's eight positional parameters.
#include <frame/application.h>

#include <QLabel>

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    QLabel w(QStringLiteral("委託試驗申請書"));
    w.resize(800, 600);
    w.show();
    return app.exec();
}
