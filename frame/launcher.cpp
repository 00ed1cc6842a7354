#include "launcher.h"

#include "big5.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString kCreateError = QStringLiteral("Shared Memory Create File Mapping Error.");
const QString kMapError = QStringLiteral("File Mapping Map View Error");
const QString kUnmapError = QStringLiteral("TFilemapping Unmapviewoffile error");
const QString kCloseError = QStringLiteral("TFileMapping close handle error");

constexpr int kClassNameBytes = 63;   // the class-name field holds 64 bytes with its terminating zero

// Names come from the command line: only characters that cannot reach outside the link folder.
QString socketName(const QString &className)
{
    QString name;
    for (QChar c : className)
        name += (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-')) ? c : QLatin1Char('_');
    return name.isEmpty() ? QStringLiteral("_") : name;
}

} // namespace

// ---- Link folder ------------------------------------------------------------------------------------------

QString LinkFolder()
{
    // Each user's launcher and programs meet in the user's own runtime folder, never another user's.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    const QString folder = QDir(runtime).absoluteFilePath(QStringLiteral("kdx"));
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // Only a folder of the user's own, kept private: anything else there is not ours to use.
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return {};
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return {};
    return folder + QLatin1Char('/');
}

QString SharedMemoryPath(const QString &Name)
{
    const QString folder = LinkFolder();
    // The suffix keeps a block apart from every endpoint's socket.
    return folder.isEmpty() ? QString() : folder + socketName(Name) + QStringLiteral(".shm");
}

QString WindowClassNameOf(const QString &Identifier)
{
    return Big5::leftBytes(Identifier, kClassNameBytes);
}

// ---- Shared block ------------------------------------------------------------------------------------------

namespace {

bool sameFile(const QByteArray &path, int fd)
{
    struct stat byPath {}, byFd {};
    return ::stat(path.constData(), &byPath) == 0 && ::fstat(fd, &byFd) == 0 && byPath.st_dev == byFd.st_dev &&
           byPath.st_ino == byFd.st_ino;
}

int lockFile(int fd, int operation)
{
    int rc;
    do
        rc = ::flock(fd, operation);
    while (rc != 0 && errno == EINTR);
    return rc;
}

} // namespace

// The block is a file in the link folder mapped by every holder. Each holder keeps a shared lock on it; the maker
// holds it exclusively until the block has its size, and the last holder to let go removes the file, so a block
// begins zero-filled as a fresh mapping does.
TSharedMemory::TSharedMemory(const QString &Name, int Size) : FSize(Size), FName(Name)
{
    if (Size <= 0)
        throw ESharedMemoryError(kCreateError);
    const QString pathName = SharedMemoryPath(Name);
    if (pathName.isEmpty())
        throw ESharedMemoryError(kCreateError);
    FPath = QFile::encodeName(pathName);
    for (int attempt = 0; attempt < 40; ++attempt) {
        bool made = true;
        int fd = ::open(FPath.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            made = false;
            fd = ::open(FPath.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT)
                continue;   // its last holder removed it in between
        }
        if (fd < 0)
            throw ESharedMemoryError(kCreateError);
        // The maker's lock is taken before anyone else can know the file; others wait here until it has its size.
        if (lockFile(fd, made ? LOCK_EX : LOCK_SH) != 0) {
            ::close(fd);
            throw ESharedMemoryError(kCreateError);
        }
        if (!made && !sameFile(FPath, fd)) {
            ::close(fd);
            continue;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            throw ESharedMemoryError(kCreateError);
        }
        // A maker that died before sizing its block left it empty: it is fresh for whoever holds it alone.
        bool sized = st.st_size >= Size;
        if (!sized && (made || (st.st_size == 0 && lockFile(fd, LOCK_EX | LOCK_NB) == 0)))
            sized = ::ftruncate(fd, Size) == 0;
        // A block someone made smaller than ours would let our writes run past its end.
        void *memory = sized ? ::mmap(nullptr, size_t(Size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
        if (memory == MAP_FAILED) {
            if (made)
                ::unlink(FPath.constData());
            ::close(fd);
            throw ESharedMemoryError(kMapError);
        }
        lockFile(fd, LOCK_SH);
        // Turning the lock into a shared one lets go of it for a moment, in which a leaving holder may remove the
        // file: then start again.
        if (!sameFile(FPath, fd)) {
            ::munmap(memory, size_t(Size));
            ::close(fd);
            continue;
        }
        FHandle = fd;
        FMemory = memory;
        return;
    }
    throw ESharedMemoryError(kCreateError);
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
    if (FHandle < 0)
        return;
    void *memory = FMemory;
    const int fd = FHandle;
    FMemory = nullptr;
    FHandle = -1;
    const bool unmapped = ::munmap(memory, size_t(FSize)) == 0;
    // The last holder removes the block; a holder still there keeps its shared lock, so this one cannot.
    if (lockFile(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(FPath, fd))
        ::unlink(FPath.constData());
    const bool closed = ::close(fd) == 0;
    if (!unmapped)
        throw ESharedMemoryError(kUnmapError);
    if (!closed)
        throw ESharedMemoryError(kCloseError);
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

// The socket of an endpoint in the link folder; empty when the user has no link folder. A name too long for a
// socket address (a class name of Chinese characters takes 94 bytes in the file system) goes by its digest, whose
// dot no readable name holds.
QString socketPath(const QString &className)
{
    const QString folder = LinkFolder();
    if (folder.isEmpty())
        return {};
    const QString name = socketName(className);
    if (QFile::encodeName(folder + name).size() < qsizetype(sizeof(sockaddr_un::sun_path)))
        return folder + name;
    return folder + QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex()) +
           QStringLiteral(".sock");
}

// True when the path is free or holds only a socket nobody listens on, which is then removed. Anything else of
// that name in the folder is not ours to delete.
bool leftSocket(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return true;
    if (!S_ISSOCK(st.st_mode))
        return false;
    return QLocalServer::removeServer(path);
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
        const QString path = socketPath(className);
        if (path.isEmpty())
            return false;
        Socket = std::make_unique<QLocalSocket>();
        Socket->connectToServer(path);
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
    const QString path = socketPath(ClassName);
    if (path.isEmpty())
        return false;
    // A live owner keeps its name; one left behind by a program that died is taken over. Listening with access
    // options would silently replace any socket of that name, so the owner is asked first.
    {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(kProbeMs))
            return false;
    }
    if (!leftSocket(path))
        return false;
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const bool ok = server->listen(path);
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
