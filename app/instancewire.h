#pragma once

#include <QByteArray>

// The bytes instances exchange over the local server.
//
// A connection opens with a hand-shake: the instance name in Latin-1, one byte
// for the connection type, the sender's instance number (u32, little-endian),
// and a checksum text (the CRC-16 of those bytes as base-256 digits, see
// checksumText). Every message after it travels in a frame: its length as a
// big-endian u32, then the bytes, so a message split across reads, or several
// messages in one read, arrive exactly as they were sent.
//
// The primary answers each message it has taken with one frame holding
// acknowledgement(): a second start waits for it before it ends, so photos a
// primary that dies at that moment never read are not lost. A start that does
// not wait simply never reads the answer.
namespace InstanceWire
{

enum ConnectionType : char {
    NewInstance = 'N',       // a start that will end without sending
    SecondaryInstance = 'S', // a secondary announcing itself
    Reconnect = 'R',         // a secondary about to send a message
};

// Larger frames are taken for corruption: the connection is dropped.
constexpr quint32 kMaxMessageBytes = 64u * 1024u * 1024u;

// The value's base-256 digits, most significant first, no leading zero digit
// ("0" for zero); a digit d is written as d + 48 below 10, else d + 87 (mod 256).
QByteArray checksumText(quint16 value);

QByteArray handshake(const QByteArray &name, char type, quint32 instanceNumber);

QByteArray frame(const QByteArray &message);

// The payload of the primary's answer to a message it has taken.
QByteArray acknowledgement();

} // namespace InstanceWire
