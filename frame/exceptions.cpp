#include "exceptions.h"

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
