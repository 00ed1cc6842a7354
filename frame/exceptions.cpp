/*
 * Names and words an exception for the log or screen, and routes it through two replaceable
 * process-wide sinks. HandleError drops an EAbort, then calls the installed handler or falls back
 * to ShowErrorDisplay, which calls the display sink or writes to the debug output. Whatever a sink
 * throws is swallowed there.
 */
#include "exceptions.h"

#include <QObject>
#include <QtDebug>

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

void Abort()
{
    throw EAbort(QStringLiteral("Operation aborted"));
}

QString ExceptionClassName(const std::exception &e)
{
    if (auto *own = dynamic_cast<const Exception *>(&e))
        return QString::fromLatin1(own->ClassName());
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so std::free must release it; when it
    // fails, the raw typeid name is returned.
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                  std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : typeid(e).name());
}

QString ExceptionMessage(const std::exception &e)
{
    if (auto *own = dynamic_cast<const Exception *>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

namespace {

TErrorSink &errorDisplay()
{
    // Built on first use, so a sink can be installed even during static initialisation.
    static TErrorSink display;
    return display;
}

TErrorSink &errorHandler()
{
    static TErrorSink handler;
    return handler;
}

} // namespace

void SetErrorDisplay(TErrorSink Display)
{
    errorDisplay() = std::move(Display);
}

void SetErrorHandler(TErrorSink Handler)
{
    errorHandler() = std::move(Handler);
}

bool HasErrorHandler()
{
    return bool(errorHandler());
}

void ShowErrorDisplay(QObject *Sender, const std::exception &E) noexcept
{
    try {
        // The sink is copied inside the try because copying a std::function can throw.
        if (const TErrorSink display = errorDisplay())
            display(Sender, E);
        else
            qWarning().noquote() << ExceptionMessage(E);
    } catch (...) {
    }
}

void HandleError(QObject *Sender, const std::exception &E) noexcept
{
    if (dynamic_cast<const EAbort *>(&E))
        return;
    try {
        // A copy: the handler may install another one while it runs.
        if (const TErrorSink handler = errorHandler())
            handler(Sender, E);
        else
            ShowErrorDisplay(Sender, E);
    } catch (...) {
    }
}
