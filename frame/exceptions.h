#pragma once
// The system's error types: a message in Traditional Chinese (or the platform's English) and a class name
// that the error log writes.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <utility>


class Exception : public std::exception
{
public:
    explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
    const QString &Message() const noexcept { return FMessage; }
    virtual const char *ClassName() const noexcept { return "Exception"; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// Declares an error class that keeps its own name for the log.
#define KDX_DECLARE_EXCEPTION(Name, Base)                                                                  \
    class Name : public Base                                                                               \
    {                                                                                                      \
    public:                                                                                                \
        using Base::Base;                                                                                  \
        const char *ClassName() const noexcept override { return #Name; }                                  \
    }

// The silent abort: ends a refused user action after its message; every handler lets it pass unshown.
KDX_DECLARE_EXCEPTION(EAbort, Exception);
KDX_DECLARE_EXCEPTION(EConvertError, Exception);
KDX_DECLARE_EXCEPTION(EInOutError, Exception);

// Raises the silent abort.
[[noreturn]] void Abort();

// Class name of any exception for the log: ours by ClassName(), others by their C++ type.
QString ExceptionClassName(const std::exception &e);
QString ExceptionMessage(const std::exception &e);

// ---- Where errors go ---------------------------------------------------------------------------------------
// An error that reaches the place where the toolkit called our code ends here, never in the toolkit.

using TErrorSink = std::function<void(QObject *Sender, const std::exception &E)>;

// The plain display of an error: the widget layer installs the error box; without one the message goes to the
// debug output. An empty sink restores that.
void SetErrorDisplay(TErrorSink Display);
// The application's error handler (the base window installs the logging one); empty leaves the display alone.
void SetErrorHandler(TErrorSink Handler);
bool HasErrorHandler();

// Hands E to the handler, or to the display when none is installed; the silent abort passes unshown. Errors
// raised on the way are dropped: this never throws.
void HandleError(QObject *Sender, const std::exception &E) noexcept;
// Shows E on the display alone (the handler's last step, after its log line). Never throws.
void ShowErrorDisplay(QObject *Sender, const std::exception &E) noexcept;

// Runs Fn where the toolkit called us (an event handler, a slot, a timer, a queued call, a socket callback) and
// returns normally whatever it throws: the silent abort silently, any other error through HandleError.
template<class F>
void Guarded(QObject *Sender, F &&Fn) noexcept
{
    try {
        std::forward<F>(Fn)();
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        HandleError(Sender, e);
    } catch (...) {
        HandleError(Sender, Exception(QStringLiteral("Unknown error")));
    }
}

// The same for a handler with a result (an event filter's answer): Fallback when Fn throws.
template<class R, class F>
R Guarded(QObject *Sender, R Fallback, F &&Fn) noexcept
{
    R result = Fallback;
    Guarded(Sender, [&] { result = std::forward<F>(Fn)(); });
    return result;
}

// Runs Fn once from the event loop, later, through the guard; nothing runs when Context is gone by then.
template<class F>
void PostGuarded(QObject *Context, F &&Fn)
{
    QMetaObject::invokeMethod(
        Context, [Context, fn = std::forward<F>(Fn)]() mutable { Guarded(Context, fn); }, Qt::QueuedConnection);
}
