#pragma once

#include <QByteArray>
#include <QQueue>
#include <QString>

// The receiving side of one instance connection: buffers whatever arrives, checks
// the hand-shake (when one is expected) and cuts the rest into whole messages
// (see InstanceWire). Once rejected, a stream takes nothing more; the owner closes
// the connection and logs error().
class InstanceStream
{
  public:
    enum class State { AwaitingHandshake, Open, Rejected };

    // The primary's side of a connection: the hand-shake for this name comes first.
    static InstanceStream withHandshake(const QByteArray &name);
    // A connection that carries messages only (a secondary reading replies).
    static InstanceStream messagesOnly();

    void append(const QByteArray &bytes);

    State state() const { return m_state; }
    char connectionType() const { return m_type; }
    quint32 instanceNumber() const { return m_instanceNumber; }
    QString error() const { return m_error; }

    bool hasMessage() const { return !m_messages.isEmpty(); }
    QByteArray takeMessage() { return m_messages.dequeue(); }

    // Bytes are buffered that do not make up a whole hand-shake or message yet.
    bool hasPartialData() const { return !m_buffer.isEmpty(); }

  private:
    InstanceStream() = default;
    bool parseHandshake();
    bool parseMessage();
    void reject(const QString &why);

    QByteArray m_name;
    QByteArray m_buffer;
    QQueue<QByteArray> m_messages;
    State m_state = State::Open;
    char m_type = 0;
    quint32 m_instanceNumber = 0;
    QString m_error;
};
