#pragma once

#include "app/instanceblock.h"
#include "app/instancestream.h"

#include <QHash>
#include <QObject>

class QLocalServer;
class QLocalSocket;
class QSharedMemory;
class SingleApplication;

// The private part of SingleApplication: the shared block, the server of the
// primary, the client socket of a secondary, and one stream per connection.
class SingleApplicationPrivate : public QObject
{
    Q_OBJECT

  public:
    SingleApplicationPrivate(SingleApplication *q, int options);
    ~SingleApplicationPrivate() override;

    // Creates or attaches the block; false when neither works.
    bool openBlock();
    // Decides primary or secondary; false when this start must end with code 0
    // (secondaries not allowed).
    bool detect(bool allowSecondary, int timeout);

    bool connectToPrimary(int timeout, char connectionType);
    bool sendMessage(const QByteArray &message, int timeout);
    bool handOver(const QByteArray &message, int timeout);

    SingleApplication *q;
    QSharedMemory *memory = nullptr;
    QLocalSocket *socket = nullptr;
    QLocalServer *server = nullptr;
    quint32 instanceNumber = 0;
    QString name;
    QString serverPath; // the socket file in the user's runtime folder
    int options;
    // In a secondary: the process the block named as primary when this one
    // last looked; -1 when none.
    qint64 primaryPid = -1;

  private slots:
    void slotConnectionEstablished();

  private:
    void slotDataAvailable(QLocalSocket *connection);
    void slotClientConnectionClosed(QLocalSocket *connection);
    void slotHandshakeTimeout(QLocalSocket *connection);
    void dropConnection(QLocalSocket *connection);
    void slotReplyAvailable();
    void acknowledge(QLocalSocket *connection);
    bool waitForAcknowledgement(int acknowledgedBefore, int timeout);
    bool takeOver(bool evenFromALivePrimary);

    InstanceBlock lockedRead() const;
    void lockedWrite(const InstanceBlock &block);
    void waitForConsistentBlock();
    bool primaryGone(qint64 pid, int timeout) const;
    void becomePrimary(InstanceBlock block);

    QHash<QLocalSocket *, InstanceStream> m_connections;
    InstanceStream m_replies = InstanceStream::messagesOnly();
    // In a secondary: the acknowledgements the primary has sent so far.
    int m_acknowledgements = 0;
};
