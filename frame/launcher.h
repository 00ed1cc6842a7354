#pragma once
// The link between the programs of the family and their menu program (the launcher): the shared block that
// carries the server name, and the two registered messages, carried between processes over local sockets. Each
// side listens under its window class name: the launcher as "TVZQMenuDesktopForm", a program under the class name
// its base window takes from launch parameter 6. A launcher and the programs it starts run as one user: block and
// sockets are that user's own, in the user's runtime folder, so the users of one machine never meet.

#include "exceptions.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

KDX_DECLARE_EXCEPTION(ESharedMemoryError, Exception);

// The shared block of the family.
inline const QString kLauncherBlockName = QStringLiteral("Rondeo Execute Program Shared Mem");
constexpr int kLauncherBlockSize = 256;
// The launcher's window class name.
inline const QString kLauncherClassName = QStringLiteral("TVZQMenuDesktopForm");
// How long a send waits for the other side to take the message before it goes on as if nobody listened.
constexpr int kLinkTimeoutMs = 3000;

// The folder of the user's shared blocks and endpoints ("kdx" in the user's runtime folder, ending with "/"),
// made private to the user when missing; empty when the user has none usable.
QString LinkFolder();
// The file that holds the named block; empty without a link folder.
QString SharedMemoryPath(const QString &Name);

// The window class name a program takes from its identifier (launch parameter 6): at most 63 Big5 bytes, as the
// class-name field holds with its terminating zero, never half a character. Senders use the same cut.
QString WindowClassNameOf(const QString &Identifier);

// A named block of memory shared between the processes of one user: created, or opened when another process has
// it already.
class TSharedMemory
{
public:
    // Raises ESharedMemoryError when the block cannot be created or opened, or is smaller than Size.
    TSharedMemory(const QString &Name, int Size);
    // Releases the block; a failure to release is dropped here (Close reports it).
    ~TSharedMemory();
    TSharedMemory(const TSharedMemory &) = delete;
    TSharedMemory &operator=(const TSharedMemory &) = delete;

    // Releases the block now; raises ESharedMemoryError when that fails. Further calls do nothing.
    void Close();

    void *Memory() const { return FMemory; }
    int Size() const { return FSize; }
    QString Name() const { return FName; }

private:
    int FHandle = -1;
    QByteArray FPath;
    void *FMemory = nullptr;
    int FSize = 0;
    QString FName;
};

// The server name at the start of a block: Big5, zero-terminated, cut to fit (at most 255 bytes, never half a
// character).
void WriteServerName(TSharedMemory &Block, const QString &ServerName);
QString ReadServerName(const TSharedMemory &Block);

// ---- Messages ----------------------------------------------------------------------------------------------

// Numbers of the registered messages, 0 until RegisterLauncherMessages ran.
extern quint16 WM_SETAP;
extern quint16 WM_SETMENU;

// Registers "WM_SETAP" and "WM_SETMENU" once per run (later calls change nothing).
void RegisterLauncherMessages();
// The number of a message registered by name, the same for the same name during the run (from 0xC000 up).
quint16 RegisterLinkMessage(const QString &Name);
// The name a number was registered under; empty for any other number.
QString LinkMessageName(quint16 Msg);

// Commands of WM_SETAP (its wParam).
enum TSetAPCommand : int {
    sapTerminate = 0,   // end the application at once, without the close question
    sapMinimize = 1,
    sapRestore = 2,
    sapRestore2 = 3,
    sapRealign = 4,     // re-align the window's controls and repaint every data-bound control grid
};

// The parameters of WM_SETMENU.
constexpr int kSetMenuWParam = 2;
constexpr int kSetMenuLParam = 1;

// Listens under a window class name and hands every message it is sent to OnMessage, one at a time on the
// window thread; the sender waits until OnMessage has returned.
class TLinkEndpoint : public QObject
{
    Q_OBJECT
public:
    explicit TLinkEndpoint(QObject *parent = nullptr);
    ~TLinkEndpoint() override;

    // Starts listening; false when another live endpoint already has the name (in this process or another).
    // Characters that cannot stand in a socket name are replaced.
    bool Listen(const QString &ClassName);
    void Close();
    bool IsListening() const;
    QString ClassName() const { return FClassName; }

    // The message handler; its result goes back to the sender. Errors it raises go to the application's error
    // display, and the sender gets 0.
    std::function<qintptr(TLinkEndpoint *Sender, quint16 Msg, qintptr WParam, qintptr LParam)> OnMessage;

    // Delivers one message as if it had come over the link (used for senders in this process).
    qintptr Dispatch(quint16 Msg, qintptr WParam, qintptr LParam);

private:
    void acceptConnections();
    void readRequests(QLocalSocket *socket);

    QLocalServer *FServer = nullptr;
    QString FClassName;
};

// True when an endpoint listens under ClassName (the "find window by class name" of the link).
bool LinkEndpointExists(const QString &ClassName);

// Sends Msg to the endpoint listening under ClassName and waits until it has been handled, at most TimeoutMs.
// False when nobody listens, the message is not registered, or the other side did not answer in time; Result
// gets the handler's result when there is one.
bool SendLinkMessage(const QString &ClassName, quint16 Msg, qintptr WParam, qintptr LParam, qintptr *Result = nullptr,
                     int TimeoutMs = kLinkTimeoutMs);

// Tells the launcher which application server the program is about to use: when the launcher listens, writes
// the name into the shared block and sends it WM_SETMENU, holding the block until the launcher has taken the
// message (or TimeoutMs passed). Without a launcher nothing is written or sent and the result is false. Raises
// ESharedMemoryError when the block cannot be opened.
bool NotifyLauncherServer(const QString &ServerName, int TimeoutMs = kLinkTimeoutMs);
