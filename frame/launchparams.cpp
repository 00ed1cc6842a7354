/*
 * Reads yes-or-no settings out of the launch parameters by text tests, which an absent parameter
 * fails because it reads as empty text.
 */
#include "launchparams.h"

#include <QCoreApplication>

namespace {
std::optional<QStringList> g_launchArguments;
} // namespace

TLaunchParams::TLaunchParams(QStringList Arguments) : FArguments(std::move(Arguments)) {}

TLaunchParams TLaunchParams::FromCommandLine()
{
    return TLaunchParams(LaunchArguments());
}

bool TLaunchParams::TestMode() const
{
    return Param(1).contains(QStringLiteral("TEST")) || Param(3).contains(QStringLiteral("測試"));
}

bool TLaunchParams::TestSection() const
{
    return Param(7).startsWith(QLatin1Char('*'));
}

bool TLaunchParams::ReadOnly() const
{
    return Param(8).endsWith(QLatin1Char('R'));
}

bool TLaunchParams::RearmsIdleTimer() const
{
    const QString id = ProgramID();
    return id.contains(QStringLiteral("RP")) || id.contains(QStringLiteral("MC"));
}

QStringList LaunchArguments()
{
    // An override holding an empty list still counts as set; otherwise mid(1) drops the program
    // path, which puts parameter 1 at index 0.
    return g_launchArguments ? *g_launchArguments : QCoreApplication::arguments().mid(1);
}

void SetLaunchArguments(std::optional<QStringList> Arguments)
{
    g_launchArguments = std::move(Arguments);
}
