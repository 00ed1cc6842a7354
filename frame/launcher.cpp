#include "launcher.h"

#include "big5.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSharedMemory>
#include <QThread>

#include <cstring>

#ifdef Q_OS_UNIX
#include <QDir>
#include <QFile>
#include <sys/stat.h>
#endif

namespace {

const QString kCreateError = QStringLiteral("Shared Memory Create File Mapping Error.");
const QString kMapError = QStringLiteral("File Mapping Map View Error");
const QString kUnmapError = QStringLiteral("TFilemapping Unmapviewoffile error");

} // namespace

// ---- Shared block ------------------------------------------------------------------------------------------

TSharedMemory::TSharedMemory(const QString &Name, int Size) : FSize(Size), FName(Name)
{
    if (Size <= 0)
        throw ESharedMemoryError(kCreateError);
    FMapping = std::make_unique<QSharedMemory>(Name);
    // Other programs make and drop the block at any moment (the last to let go removes it), so a create or
    // attach can fail in between: try again for a little while before giving up.
    bool attached = false;
    for (int attempt = 0; !attached && attempt < 40; ++attempt) {
        attached = FMapping->create(Size);
        if (!attached && FMapping->error() == QSharedMemory::AlreadyExists)
            attached = FMapping->attach();
        if (!attached)
            QThread::msleep(1 + attempt % 5);
    }
    if (!attached) {
        FMapping.reset();
        throw ESharedMemoryError(kCreateError);
    }
    // A block someone made smaller than ours would let our writes run past its end.
    if (!FMapping->data() || FMapping->size() < Size) {
        FMapping->detach();
        FMapping.reset();
        throw ESharedMemoryError(kMapError);
    }
    FMemory = FMapping->data();
}

TSharedMemory::~TSharedMemory()
{
    try {
        Close();
    } catch (...) {
    }
}

void TSharedMemory::Close()
{
    if (!FMapping)
        return;
    FMemory = nullptr;
    auto mapping = std::move(FMapping);
    if (mapping->isAttached() && !mapping->detach())
        throw ESharedMemoryError(kUnmapError);
}

void WriteServerName(TSharedMemory &Block, const QString &ServerName)
{
    auto *memory = static_cast<char *>(Block.Memory());
    if (!memory || Block.Size() <= 0)
        return;
    const int room = qMin(Block.Size() - 1, kLauncherBlockSize - 1);
    const QByteArray bytes = Big5::encode(Big5::leftBytes(ServerName, room));
    const int n = qMin(int(bytes.size()), room);
    std::memcpy(memory, bytes.constData(), size_t(n));
    memory[n] = '\0';
}

QString ReadServerName(const TSharedMemory &Block)
{
    const auto *memory = static_cast<const char *>(Block.Memory());
    if (!memory || Block.Size() <= 0)
        return {};
    const void *zero = std::memchr(memory, '\0', size_t(Block.Size()));
    const int n = zero ? int(static_cast<const char *>(zero) - memory) : Block.Size();
    return Big5::decode(QByteArray(memory, n));
}

// ---- Message numbers ---------------------------------------------------------------------------------------

quint16 WM_SETAP = 0;
quint16 WM_SETMENU = 0;

namespace {

QStringList &registeredNames()
{
    static QStringList names;
    return names;
}

constexpr quint16 kFirstRegistered = 0xC000;

} // namespace

quint16 RegisterLinkMessage(const QString &Name)
{
    if (Name.isEmpty())
        return 0;
    QStringList &names = registeredNames();
    qsizetype index = names.indexOf(Name);
    if (index < 0) {
        if (names.size() >= 0x3FFF)
            return 0;
        names << Name;
        index = names.size() - 1;
    }
    return quint16(kFirstRegistered + index);
}

QString LinkMessageName(quint16 Msg)
{
    const QStringList &names = registeredNames();
    const int index = int(Msg) - kFirstRegistered;
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

void RegisterLauncherMessages()
{
    WM_SETAP = RegisterLinkMessage(QStringLiteral("WM_SETAP"));
    WM_SETMENU = RegisterLinkMessage(QStringLiteral("WM_SETMENU"));
}

// ---- Endpoints ---------------------------------------------------------------------------------------------

namespace {

// A request is "NAME WPARAM LPARAM\n", the answer "RESULT\n"; nothing longer is ever needed.
constexpr qint64 kMaxLine = 128;
constexpr int kProbeMs = 500;

// The class name comes from the command line: only characters that cannot reach outside the socket folder.
QString socketName(const QString &className)
{
    QString name;
    for (QChar c : className)
        name += (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-')) ? c : QLatin1Char('_');
    return name.isEmpty() ? QStringLiteral("_") : name;
}

// True when the name is free or holds only a socket nobody listens on, which is then removed. Anything else of
// that name in the folder is not ours to delete.
bool leftSocket(const QString &name)
{
#ifdef Q_OS_UNIX
    const QString path = QDir(QDir::tempPath()).absoluteFilePath(name);
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return true;
    if (!S_ISSOCK(st.st_mode))
        return false;
#endif
    return QLocalServer::removeServer(name);
}

QHash<QString, QPointer<TLinkEndpoint>> &localEndpoints()
{
    static QHash<QString, QPointer<TLinkEndpoint>> endpoints;
    return endpoints;
}

TLinkEndpoint *localEndpoint(const QString &className)
{
    const auto it = localEndpoints().constFind(socketName(className));
    return it == localEndpoints().constEnd() ? nullptr : it.value().data();
}

bool parseNumber(const QByteArray &text, qintptr &out)
{
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    out = qintptr(n);
    return ok;
}

// One open way to an endpoint: straight to it inside this process, otherwise a socket.
struct TLinkClient {
    QPointer<TLinkEndpoint> Local;
    std::unique_ptr<QLocalSocket> Socket;

    bool Connect(const QString &className, int timeoutMs)
    {
        if (auto *ep = localEndpoint(className)) {
            Local = ep;
            return true;
        }
        Socket = std::make_unique<QLocalSocket>();
        Socket->connectToServer(socketName(className));
        if (Socket->waitForConnected(qMax(timeoutMs, 0)))
            return true;
        Socket.reset();
        return false;
    }

    bool Send(quint16 msg, qintptr wParam, qintptr lParam, qintptr *result, int timeoutMs)
    {
        const QString name = LinkMessageName(msg);
        if (name.isEmpty())
            return false;
        if (Local) {
            const qintptr r = Local->Dispatch(msg, wParam, lParam);
            if (result)
                *result = r;
            return true;
        }
        if (!Socket)
            return false;
        const QDeadlineTimer deadline(qMax(timeoutMs, 0));
        Socket->write(name.toLatin1() + ' ' + QByteArray::number(qlonglong(wParam)) + ' ' +
                      QByteArray::number(qlonglong(lParam)) + '\n');
        Socket->flush();
        while (Socket->bytesToWrite() > 0)
            if (!Socket->waitForBytesWritten(int(deadline.remainingTime())))
                return false;
        // The other side answers when its handler has returned; a side that never answers is given up on.
        while (!Socket->canReadLine()) {
            if (Socket->bytesAvailable() > kMaxLine || deadline.hasExpired() ||
                !Socket->waitForReadyRead(int(deadline.remainingTime())))
                return false;
        }
        qintptr r = 0;
        if (!parseNumber(Socket->readLine(kMaxLine).trimmed(), r))
            return false;
        if (result)
            *result = r;
        return true;
    }
};

} // namespace

TLinkEndpoint::TLinkEndpoint(QObject *parent) : QObject(parent)
{
    RegisterLauncherMessages();
}

TLinkEndpoint::~TLinkEndpoint()
{
    Close();
}

bool TLinkEndpoint::Listen(const QString &ClassName)
{
    Close();
    const QString name = socketName(ClassName);
    if (TLinkEndpoint *other = localEndpoint(ClassName); other && other != this)
        return false;
    // A live owner keeps its name; one left behind by a program that died is taken over. Listening with access
    // options would silently replace any socket of that name, so the owner is asked first.
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(kProbeMs))
            return false;
    }
    if (!leftSocket(name))
        return false;
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const bool ok = server->listen(name);
    if (!ok) {
        delete server;
        return false;
    }
    FServer = server;
    FClassName = ClassName;
    localEndpoints().insert(name, this);
    connect(FServer, &QLocalServer::newConnection, this, [this] { Guarded(this, [this] { acceptConnections(); }); });
    return true;
}

void TLinkEndpoint::Close()
{
    if (!FServer)
        return;
    const QString name = socketName(FClassName);
    auto it = localEndpoints().find(name);
    if (it != localEndpoints().end() && (it.value() == this || it.value().isNull()))
        localEndpoints().erase(it);
    delete FServer;   // closes the server and its connections
    FServer = nullptr;
    FClassName.clear();
}

bool TLinkEndpoint::IsListening() const
{
    return FServer && FServer->isListening();
}

qintptr TLinkEndpoint::Dispatch(quint16 Msg, qintptr WParam, qintptr LParam)
{
    if (!OnMessage)
        return 0;
    const auto handler = OnMessage;   // the handler may destroy this endpoint
    qintptr result = 0;
    Guarded(this, [&] { result = handler(this, Msg, WParam, LParam); });
    return result;
}

void TLinkEndpoint::acceptConnections()
{
    while (FServer && FServer->hasPendingConnections()) {
        QLocalSocket *socket = FServer->nextPendingConnection();
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket] { Guarded(this, [&] { readRequests(socket); }); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            readRequests(socket);
    }
}

void TLinkEndpoint::readRequests(QLocalSocket *socket)
{
    // A handler that opens a dialog spins the event loop: the same socket must not be read again meanwhile.
    if (socket->property("kdxBusy").toBool())
        return;
    QPointer<QLocalSocket> guard(socket);
    QPointer<TLinkEndpoint> self(this);
    socket->setProperty("kdxBusy", true);
    while (guard && self && guard->canReadLine()) {
        const QList<QByteArray> parts = guard->readLine(kMaxLine + 1).trimmed().split(' ');
        qintptr wParam = 0, lParam = 0;
        if (parts.size() != 3 || !parseNumber(parts.at(1), wParam) || !parseNumber(parts.at(2), lParam)) {
            guard->abort();
            break;
        }
        // Names this program never registered are not its messages: answered with 0, not handled.
        const QString name = QString::fromLatin1(parts.at(0));
        const quint16 msg = registeredNames().contains(name) ? RegisterLinkMessage(name) : 0;
        const qintptr result = msg ? Dispatch(msg, wParam, lParam) : 0;
        if (!guard)
            return;
        guard->write(QByteArray::number(qlonglong(result)) + '\n');
        guard->flush();
    }
    if (!guard)
        return;
    if (!guard->canReadLine() && guard->bytesAvailable() > kMaxLine)
        guard->abort();
    guard->setProperty("kdxBusy", false);
}

bool LinkEndpointExists(const QString &ClassName)
{
    TLinkClient client;
    return client.Connect(ClassName, kProbeMs);
}

bool SendLinkMessage(const QString &ClassName, quint16 Msg, qintptr WParam, qintptr LParam, qintptr *Result,
                     int TimeoutMs)
{
    if (LinkMessageName(Msg).isEmpty())
        return false;
    TLinkClient client;
    const QDeadlineTimer deadline(qMax(TimeoutMs, 0));
    if (!client.Connect(ClassName, TimeoutMs))
        return false;
    return client.Send(Msg, WParam, LParam, Result, int(deadline.remainingTime()));
}

bool NotifyLauncherServer(const QString &ServerName, int TimeoutMs)
{
    RegisterLauncherMessages();
    TLinkClient client;
    const QDeadlineTimer deadline(qMax(TimeoutMs, 0));
    if (!client.Connect(kLauncherClassName, TimeoutMs))
        return false;
    TSharedMemory block(kLauncherBlockName, kLauncherBlockSize);
    WriteServerName(block, ServerName);
    return client.Send(WM_SETMENU, kSetMenuWParam, kSetMenuLParam, nullptr, int(deadline.remainingTime()));
}
