/*
 * Collects the bytes of one connection and cuts them into messages, however the reads split them.
 * append drives it: the hand-shake must pass before any message is parsed, and each parser returns
 * false to wait for more bytes or after rejecting. Messages wait in a queue for the owner.
 */
#include "app/instancestream.h"

#include "app/instancewire.h"

#include <QtEndian>

InstanceStream InstanceStream::withHandshake(const QByteArray &name)
{
    InstanceStream stream;
    stream.m_name = name;
    stream.m_state = State::AwaitingHandshake;
    return stream;
}

InstanceStream InstanceStream::messagesOnly()
{
    return InstanceStream();
}

void InstanceStream::append(const QByteArray &bytes)
{
    if (m_state == State::Rejected)
        return;
    m_buffer.append(bytes);
    if (m_state == State::AwaitingHandshake && !parseHandshake())
        return;
    while (m_state == State::Open && parseMessage()) {
    }
}

// False while the hand-shake is incomplete or when it was rejected.
bool InstanceStream::parseHandshake()
{
    const int nameSize = m_name.size();
    // Compares as much of the name as has arrived, so a wrong name is refused at its first
    // differing byte.
    if (!m_buffer.startsWith(m_name.left(m_buffer.size()))) {
        reject(QStringLiteral("hand-shake for another instance name"));
        return false;
    }
    if (m_buffer.size() < nameSize + 1)
        return false;
    const char type = m_buffer.at(nameSize);
    if (type != InstanceWire::NewInstance && type != InstanceWire::SecondaryInstance &&
        type != InstanceWire::Reconnect) {
        reject(QStringLiteral("unknown connection type %1").arg(int(uchar(type))));
        return false;
    }
    // The name, one type byte and four number bytes.
    const int headSize = nameSize + 5;
    if (m_buffer.size() < headSize)
        return false;
    const QByteArray expected = InstanceWire::checksumText(qChecksum(m_buffer.constData(), uint(headSize)));
    if (m_buffer.size() < headSize + expected.size())
        return false;
    if (m_buffer.mid(headSize, expected.size()) != expected) {
        reject(QStringLiteral("hand-shake checksum does not match"));
        return false;
    }
    m_type = type;
    m_instanceNumber = qFromLittleEndian<quint32>(m_buffer.constData() + nameSize + 1);
    // Bytes behind the hand-shake stay buffered for parseMessage.
    m_buffer.remove(0, headSize + expected.size());
    m_state = State::Open;
    return true;
}

bool InstanceStream::parseMessage()
{
    if (m_buffer.size() < 4)
        return false;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    if (length > InstanceWire::kMaxMessageBytes) {
        reject(QStringLiteral("message length %1 exceeds the limit").arg(length));
        return false;
    }
    // The size check above keeps this subtraction from going below zero.
    if (quint32(m_buffer.size() - 4) < length)
        return false;
    // With 12 bytes buffered and length 5, bytes 4 to 8 are queued, 9 are removed and 3 remain.
    m_messages.enqueue(m_buffer.mid(4, int(length)));
    m_buffer.remove(0, int(length) + 4);
    return true;
}

// Messages already queued stay available; only unparsed bytes go.
void InstanceStream::reject(const QString &why)
{
    m_state = State::Rejected;
    m_error = why;
    m_buffer.clear();
}
