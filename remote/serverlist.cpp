#include "serverlist.h"

#include <frame/big5.h>

#include <QFile>
#include <QHash>
#include <QStandardPaths>

QString FindServerConfig()
{
    return QStandardPaths::locate(QStandardPaths::GenericConfigLocation, kServerConfigName);
}

QStringList ReadServerSection(const QString &FileName, const QString &Section)
{
    QStringList list;
    if (FileName.isEmpty())
        return list;
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return list;
    // A Windows profile file: Big5 text, CR LF or LF, the first value of a key counts.
    const QString text = Big5::decode(f.readAll());
    QHash<QString, QString> values;
    bool inSection = false;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            inSection = close > 0 && line.mid(1, close - 1).trimmed().compare(Section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toString().toLower();
        if (!values.contains(key))
            values.insert(key, line.mid(eq + 1).trimmed().toString());
    }
    for (int i = 1; i <= kServerKeyCount; ++i) {
        const QString v = values.value(QStringLiteral("apserver%1").arg(i));
        if (!v.isEmpty())
            list << v;
    }
    return list;
}

bool IsTestMode(const QStringList &Params)
{
    return Params.value(0).contains(QLatin1String("TEST")) || Params.value(2).contains(QStringLiteral("測試"));
}

QStringList BuildServerList(const QStringList &Params, const QString &TestServerAddress, const QString &FileName)
{
    if (IsTestMode(Params))
        return QStringList{TestServerAddress} + ReadServerSection(FileName, kTestServerSection);
    if (Params.value(6).startsWith(QLatin1Char('*')))
        return ReadServerSection(FileName, kTestServerSection);
    return ReadServerSection(FileName, kServerSection);
}
