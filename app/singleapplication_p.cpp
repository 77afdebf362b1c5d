#include "app/singleapplication_p.h"

#include "app/instancename.h"
#include "app/instancewire.h"
#include "app/singleapplication.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QSharedMemory>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>

namespace
{

Q_LOGGING_CATEGORY(lcInstance, "lumetta.instance")

// A block whose checksum stays wrong this long was left half-written by a
// process that died while writing it.
constexpr int kAbandonedBlockMs = 5000;
// The hand-shake is read without blocking the event loop, so an honest but slow
// secondary (a loaded machine) gets a generous window.
constexpr int kHandshakeTimeoutMs = 1000;
// A hand-over whose primary gave no word is tried again with a primary that
// took over meanwhile; the last round takes over whatever the block says, so
// a message is never dropped.
constexpr int kHandOverRounds = 3;

QString socketPathFor(const QString &name)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        qCWarning(lcInstance) << "No runtime folder for the instance server; using the temporary folder";
        return name; // QLocalServer puts a bare name into the temporary folder
    }
    return QDir(runtime).filePath(name);
}

} // namespace

SingleApplicationPrivate::SingleApplicationPrivate(SingleApplication *q, int options) : q(q), options(options)
{
    name = instanceName(InstanceIdentity::current(), options);
    serverPath = socketPathFor(name);
}

SingleApplicationPrivate::~SingleApplicationPrivate()
{
    for (QLocalSocket *connection : m_connections.keys()) {
        connection->disconnect(this);
        delete connection;
    }
    m_connections.clear();
    delete socket;
    if (memory && memory->isAttached() && memory->lock()) {
        if (server) {
            server->close();
            delete server;
            server = nullptr;
            // Clear the block only when it still names us: a start that found this
            // process unresponsive may have taken over meanwhile.
            InstanceBlock block = InstanceBlock::read(memory->constData());
            if (block.primaryPid == QCoreApplication::applicationPid()) {
                block.primary = false;
                block.primaryPid = -1;
                block.write(memory->data());
            }
        }
        memory->unlock();
    }
    delete server;
    delete memory; // detaches; the block goes when its last process lets go
}

bool SingleApplicationPrivate::openBlock()
{
    memory = new QSharedMemory(name);
    if (memory->create(InstanceBlock::kSize)) {
        lockedWrite(InstanceBlock());
        return true;
    }
    if (memory->attach())
        return true;
    qCCritical(lcInstance) << "Cannot create or attach the single-instance block:" << memory->errorString();
    return false;
}

InstanceBlock SingleApplicationPrivate::lockedRead() const
{
    return InstanceBlock::read(memory->constData());
}

void SingleApplicationPrivate::lockedWrite(const InstanceBlock &block)
{
    memory->lock();
    block.write(memory->data());
    memory->unlock();
}

// Called with the lock held; returns with it held.
void SingleApplicationPrivate::waitForConsistentBlock()
{
    QElapsedTimer timer;
    timer.start();
    while (!InstanceBlock::consistent(memory->constData())) {
        if (timer.elapsed() > kAbandonedBlockMs) {
            InstanceBlock().write(memory->data());
            break;
        }
        memory->unlock();
        QThread::msleep(10);
        memory->lock();
    }
}

// A primary recorded in the block is gone when its process no longer exists, or
// when nothing listens on its server (the pid now belongs to another program).
bool SingleApplicationPrivate::primaryGone(qint64 pid, int timeout) const
{
    if (pid <= 0)
        return true;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    QLocalSocket probe;
    probe.connectToServer(serverPath);
    const bool answers = probe.waitForConnected(timeout);
    probe.abort();
    return !answers;
}

bool SingleApplicationPrivate::detect(bool allowSecondary, int timeout)
{
    memory->lock();
    waitForConsistentBlock();
    InstanceBlock block = lockedRead();

    if (block.primary && primaryGone(block.primaryPid, timeout)) {
        qCWarning(lcInstance) << "The recorded primary instance (process" << block.primaryPid
                              << ") is gone; this start takes its place";
        block.primary = false;
    }

    if (!block.primary) {
        becomePrimary(block);
        memory->unlock();
        return true;
    }
    if (!allowSecondary) {
        memory->unlock();
        connectToPrimary(timeout, InstanceWire::NewInstance);
        return false;
    }
    block.secondaryCount += 1;
    instanceNumber = block.secondaryCount;
    primaryPid = block.primaryPid;
    block.write(memory->data());
    if (options & SingleApplication::SecondaryNotification)
        connectToPrimary(timeout, InstanceWire::SecondaryInstance);
    memory->unlock();
    return true;
}

void SingleApplicationPrivate::becomePrimary(InstanceBlock block)
{
    QLocalServer::removeServer(serverPath);
    server = new QLocalServer();
    server->setSocketOptions((options & SingleApplication::User) ? QLocalServer::UserAccessOption
                                                                 : QLocalServer::WorldAccessOption);
    if (!server->listen(serverPath))
        qCWarning(lcInstance) << "The primary instance cannot listen on" << serverPath << ":"
                              << server->errorString();
    connect(server, &QLocalServer::newConnection, this, &SingleApplicationPrivate::slotConnectionEstablished);
    block.primary = true;
    block.primaryPid = QCoreApplication::applicationPid();
    block.write(memory->data());
    instanceNumber = 0;
}

bool SingleApplicationPrivate::connectToPrimary(int timeout, char connectionType)
{
    if (!socket) {
        socket = new QLocalSocket();
        connect(socket, &QLocalSocket::readyRead, this, &SingleApplicationPrivate::slotReplyAvailable);
    }
    if (socket->state() == QLocalSocket::ConnectedState)
        return true;
    if (socket->state() == QLocalSocket::UnconnectedState || socket->state() == QLocalSocket::ClosingState) {
        socket->abort();
        socket->connectToServer(serverPath);
    }
    if (socket->state() == QLocalSocket::ConnectingState)
        socket->waitForConnected(timeout);
    if (socket->state() != QLocalSocket::ConnectedState)
        return false;
    socket->write(InstanceWire::handshake(name.toLatin1(), connectionType, instanceNumber));
    socket->flush();
    socket->waitForBytesWritten(timeout);
    return true;
}

bool SingleApplicationPrivate::sendMessage(const QByteArray &message, int timeout)
{
    if (server)
        return false;
    if (!connectToPrimary(timeout, InstanceWire::Reconnect)) {
        qCWarning(lcInstance) << "The primary instance cannot be reached; message not sent";
        return false;
    }
    const QByteArray framed = InstanceWire::frame(message);
    if (socket->write(framed) != framed.size())
        return false;
    socket->flush();
    const QDeadlineTimer deadline(timeout);
    while (socket->bytesToWrite() > 0 && !deadline.hasExpired() &&
           socket->waitForBytesWritten(int(deadline.remainingTime()))) {
    }
    return socket->state() == QLocalSocket::ConnectedState;
}

void SingleApplicationPrivate::slotConnectionEstablished()
{
    while (QLocalSocket *connection = server->nextPendingConnection()) {
        m_connections.insert(connection, InstanceStream::withHandshake(name.toLatin1()));
        connect(connection, &QLocalSocket::readyRead, this,
                [this, connection] { slotDataAvailable(connection); });
        connect(connection, &QLocalSocket::disconnected, this,
                [this, connection] { slotClientConnectionClosed(connection); });
        QTimer::singleShot(kHandshakeTimeoutMs, connection,
                           [this, connection] { slotHandshakeTimeout(connection); });
        if (connection->bytesAvailable() > 0)
            slotDataAvailable(connection);
    }
}

void SingleApplicationPrivate::slotDataAvailable(QLocalSocket *connection)
{
    auto it = m_connections.find(connection);
    if (it == m_connections.end())
        return;
    const bool wasOpen = it->state() == InstanceStream::State::Open;
    it->append(connection->readAll());

    if (it->state() == InstanceStream::State::Rejected) {
        qCWarning(lcInstance) << "Instance connection dropped:" << it->error();
        dropConnection(connection);
        return;
    }
    if (it->state() != InstanceStream::State::Open)
        return;
    const quint32 id = it->instanceNumber();
    const QPointer<QLocalSocket> guarded(connection);
    if (!wasOpen && (it->connectionType() == InstanceWire::NewInstance ||
                     (it->connectionType() == InstanceWire::SecondaryInstance &&
                      (options & SingleApplication::SecondaryNotification))))
        emit q->instanceStarted();
    // Receivers may run the event loop; look the stream up again after each one.
    while ((it = m_connections.find(connection)) != m_connections.end() && it->hasMessage()) {
        emit q->receivedMessage(id, it->takeMessage(), connection);
        // Queued behind what the receivers queued for the message, so the word
        // goes out once the message has reached them, not merely this socket.
        if (guarded)
            QMetaObject::invokeMethod(
                connection, [this, connection] { acknowledge(connection); }, Qt::QueuedConnection);
    }
}

void SingleApplicationPrivate::acknowledge(QLocalSocket *connection)
{
    if (!m_connections.contains(connection) || connection->state() != QLocalSocket::ConnectedState)
        return;
    connection->write(InstanceWire::frame(InstanceWire::acknowledgement()));
    connection->flush();
}

void SingleApplicationPrivate::slotClientConnectionClosed(QLocalSocket *connection)
{
    if (!m_connections.contains(connection))
        return;
    if (connection->bytesAvailable() > 0)
        slotDataAvailable(connection);
    auto it = m_connections.find(connection);
    if (it == m_connections.end())
        return;
    if (it->hasPartialData())
        qCWarning(lcInstance)
            << "Instance connection closed in the middle of a message; the message is dropped";
    m_connections.erase(it);
    connection->deleteLater();
}

void SingleApplicationPrivate::slotHandshakeTimeout(QLocalSocket *connection)
{
    auto it = m_connections.find(connection);
    if (it == m_connections.end() || it->state() != InstanceStream::State::AwaitingHandshake)
        return;
    if (connection->bytesAvailable() > 0)
        slotDataAvailable(connection);
    it = m_connections.find(connection);
    if (it != m_connections.end() && it->state() == InstanceStream::State::AwaitingHandshake) {
        qCDebug(lcInstance) << "Instance connection without hand-shake closed";
        dropConnection(connection);
    }
}

void SingleApplicationPrivate::dropConnection(QLocalSocket *connection)
{
    m_connections.remove(connection);
    connection->disconnect(this);
    connection->abort();
    connection->deleteLater();
}

void SingleApplicationPrivate::slotReplyAvailable()
{
    m_replies.append(socket->readAll());
    if (m_replies.state() == InstanceStream::State::Rejected) {
        qCWarning(lcInstance) << "Reply from the primary dropped:" << m_replies.error();
        m_replies = InstanceStream::messagesOnly();
        socket->abort();
        return;
    }
    while (m_replies.hasMessage()) {
        const QByteArray reply = m_replies.takeMessage();
        if (reply == InstanceWire::acknowledgement())
            ++m_acknowledgements;
        else
            emit q->receivedMessage(0, reply, socket);
    }
}

bool SingleApplicationPrivate::handOver(const QByteArray &message, int timeout)
{
    if (server)
        return false;
    for (int round = 1; round <= kHandOverRounds; ++round) {
        const int acknowledgedBefore = m_acknowledgements;
        QElapsedTimer clock;
        clock.start();
        if (sendMessage(message, timeout) &&
            waitForAcknowledgement(acknowledgedBefore, int(qMax<qint64>(0, timeout - clock.elapsed()))))
            return true;
        qCWarning(lcInstance) << "The primary instance (process" << primaryPid
                              << ") did not take the message within" << timeout << "ms";
        if (takeOver(round == kHandOverRounds)) {
            qCWarning(lcInstance) << "This start is the primary instance now and does the work itself";
            return false;
        }
    }
    return false;
}

bool SingleApplicationPrivate::waitForAcknowledgement(int acknowledgedBefore, int timeout)
{
    const QDeadlineTimer deadline(timeout);
    // A primary that ends or drops the connection ends the wait at once.
    while (m_acknowledgements == acknowledgedBefore && socket &&
           socket->state() == QLocalSocket::ConnectedState && !deadline.hasExpired())
        socket->waitForReadyRead(int(deadline.remainingTime()));
    return m_acknowledgements > acknowledgedBefore;
}

// Becomes the primary unless another process has meanwhile become one that
// answers (then false, and the next hand-over goes to it). A primary that is
// alive but silent is replaced too once evenFromALivePrimary is set, and always
// when it is the one that just failed to answer: its socket file is taken over,
// so later starts reach this process.
bool SingleApplicationPrivate::takeOver(bool evenFromALivePrimary)
{
    delete socket;
    socket = nullptr;
    m_replies = InstanceStream::messagesOnly();
    memory->lock();
    waitForConsistentBlock();
    const InstanceBlock block = lockedRead();
    if (!evenFromALivePrimary && block.primary && block.primaryPid != primaryPid &&
        !primaryGone(block.primaryPid, kHandshakeTimeoutMs)) {
        primaryPid = block.primaryPid;
        memory->unlock();
        return false;
    }
    becomePrimary(block);
    primaryPid = -1;
    memory->unlock();
    return true;
}
