#pragma once
// The system's error types: a message in Traditional Chinese (or the platform's English) and a class name
// that the error log writes.

#include <QByteArray>
#include <QString>

#include <exception>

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
