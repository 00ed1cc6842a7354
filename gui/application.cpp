#include "application.h"

#include "dialogs.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QThreadPool>
#include <QTranslator>

namespace {

// The few texts of Qt's file dialogs that Qt's own Traditional Chinese catalog leaves in English.
class TQtTextsFallback : public QTranslator
{
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        static const struct {
            const char *Context, *Source, *Chinese;
        } kTexts[] = {
            {"QAbstractFileIconProvider", "Folder", "資料夾"},
            {"QAbstractFileIconProvider", "File", "檔案"},
            {"QAbstractFileIconProvider", "%1 File", "%1 檔案"},
            {"QAbstractFileIconProvider", "Drive", "磁碟機"},
            {"QAbstractFileIconProvider", "Unknown", "不明"},
        };
        if (!context || !sourceText)
            return {};
        for (const auto &t : kTexts)
            if (qstrcmp(context, t.Context) == 0 && qstrcmp(sourceText, t.Source) == 0)
                return QString::fromUtf8(t.Chinese);
        return {};
    }
};

} // namespace

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    SetErrorDisplay([](QObject *, const std::exception &e) { ShowException(e); });
    // Qt's own dialogs (file dialogs, print preview, print dialog, message box buttons) speak Traditional
    // Chinese as the rest of the screen does, whatever the machine's language; the file types they name come
    // from the default locale.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan));
    // The painter hands long runs of blended spans (the page controls' frames) to the global thread pool; a
    // window of this size gains nothing from that, while starting a thread for each core delays the first
    // paint by milliseconds, more on a busy machine. One helper thread does; the program runs nothing else
    // on the pool.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    installTranslator(new TQtTextsFallback(this));   // asked last: the catalog below comes first
    auto *qt = new QTranslator(this);
    if (qt->load(QStringLiteral("qt_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qt);
    else
        delete qt;
}

TApplication::~TApplication()
{
    SetErrorDisplay(nullptr);
}

TApplication *TApplication::Instance()
{
    return qobject_cast<TApplication *>(QCoreApplication::instance());
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort &) {
        ++FNetCatches;
    } catch (const std::exception &e) {
        ++FNetCatches;
        HandleError(receiver, e);
    }
    return false;
}

void TApplication::ShowException(const std::exception &e)
{
    QApplication::beep();
    Dialogs().Message(QApplication::activeWindow(), TMsgDlgType::mtError, ExceptionMessage(e), mbOK);
}
