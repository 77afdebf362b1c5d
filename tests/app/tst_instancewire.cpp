/*
 * Feeds hand-built byte sequences to the single-instance protocol and checks both the exact bytes
 * written and how reading copes with damaged ones. Four layers are exercised in memory, with no
 * socket, shared block or second process: the state block, the handshake and frames, the stream
 * that reassembles them, and the path-list messages carried inside. Stream tests append bytes in
 * chosen pieces, then look at the state and take messages out in arrival order. Each test builds
 * its own bytes and streams, so the tests can run in any order. A last test checks which identity
 * fields change the shared instance name.
 */
#include "app/instanceblock.h"
#include "app/instancemessage.h"
#include "app/instancename.h"
#include "app/instancestream.h"
#include "app/instancewire.h"

#include <QTest>
#include <QtEndian>

namespace
{

const QByteArray kName = "AbCdEfGhIjKlMnOpQrStUvWxYz0123456789+_ab12=";

// The tail is added after the handshake is complete, so the handshake's checksum cannot cover it.
// It stands for whatever the peer sends straight afterwards.
QByteArray withHandshake(const QByteArray &tail, char type = InstanceWire::Reconnect, quint32 number = 7)
{
    return InstanceWire::handshake(kName, type, number) + tail;
}

} // namespace

class TestInstanceWire : public QObject
{
    Q_OBJECT

  private slots:
    void blockLayout()
    {
        uchar bytes[InstanceBlock::kSize];
        // Prefilled with a non-zero pattern so that the zero checks below prove write() clears the
        // padding, rather than finding memory that happened to be zero.
        memset(bytes, 0xAA, sizeof bytes);
        InstanceBlock block;
        block.primary = true;
        block.secondaryCount = 3;
        // Eight different bytes make the order visible: little-endian puts 0x08 at offset 8 and
        // 0x01 at offset 15.
        block.primaryPid = 0x0102030405060708;
        block.write(bytes);
        QCOMPARE(int(bytes[0]), 1);
        QCOMPARE(int(bytes[1]) + bytes[2] + bytes[3], 0);
        QCOMPARE(qFromLittleEndian<quint32>(bytes + 4), 3u);
        QCOMPARE(int(bytes[8]), 0x08);
        QCOMPARE(int(bytes[15]), 0x01);
        // The checksum covers bytes 0 to 15 only and is stored right behind them, so it never
        // includes itself or the padding.
        QCOMPARE(qFromLittleEndian<quint16>(bytes + 16), qChecksum(reinterpret_cast<char *>(bytes), 16));
        for (int i = 18; i < 24; ++i)
            QCOMPARE(int(bytes[i]), 0);
        QVERIFY(InstanceBlock::consistent(bytes));

        const InstanceBlock back = InstanceBlock::read(bytes);
        QCOMPARE(back.primary, true);
        QCOMPARE(back.secondaryCount, 3u);
        QCOMPARE(back.primaryPid, qint64(0x0102030405060708));

        // The count goes from 3 to 2 while the stored checksum still belongs to 3, and that
        // mismatch is what consistent() has to notice.
        bytes[4] ^= 1; // a write that did not finish
        QVERIFY(!InstanceBlock::consistent(bytes));
    }

    void freshBlockHasNoPrimary()
    {
        uchar bytes[InstanceBlock::kSize];
        InstanceBlock().write(bytes);
        const InstanceBlock block = InstanceBlock::read(bytes);
        QVERIFY(!block.primary);
        // A block without a primary carries pid -1, not 0.
        QCOMPARE(block.primaryPid, qint64(-1));
        QCOMPARE(block.secondaryCount, 0u);
    }

    // Each byte of the checksum becomes one character, high byte first, and a zero high byte is
    // left out. Values below 10 become '0' to '9'; larger ones get 87 added, so 10 gives 'a'. For
    // 0x1234, 18 + 87 = 105 is 'i' and 52 + 87 = 139 is 0x8b, which means the text is not limited
    // to ASCII.
    void checksumTextDigits_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("zero") << 0 << QByteArray("0");
        QTest::newRow("9") << 9 << QByteArray("9");
        QTest::newRow("10") << 10 << QByteArray("a");
        QTest::newRow("0x0a05") << 0x0a05 << QByteArray("a5");
        QTest::newRow("0x1234") << 0x1234 << QByteArray("i\x8b");
        QTest::newRow("0xffff") << 0xffff << QByteArray("VV"); // (255 + 87) mod 256 = 86
    }
    void checksumTextDigits()
    {
        QFETCH(int, value);
        QFETCH(QByteArray, text);
        QCOMPARE(InstanceWire::checksumText(quint16(value)), text);
    }

    void handshakeAcceptedInAnyChunks_data()
    {
        QTest::addColumn<int>("chunk");
        // Larger than the whole input, so mid() returns everything in a single append.
        QTest::newRow("whole") << 100000;
        QTest::newRow("byte by byte") << 1;
        QTest::newRow("7 bytes") << 7;
    }
    void handshakeAcceptedInAnyChunks()
    {
        QFETCH(int, chunk);
        // Both frames follow the handshake directly. With the large chunk they arrive in the same
        // append, so bytes behind the handshake must be kept and parsed as messages.
        const QByteArray bytes = withHandshake(InstanceWire::frame("one") + InstanceWire::frame("two"),
                                               InstanceWire::SecondaryInstance, 42);
        InstanceStream stream = InstanceStream::withHandshake(kName);
        for (int i = 0; i < bytes.size(); i += chunk)
            stream.append(bytes.mid(i, chunk));
        QCOMPARE(stream.state(), InstanceStream::State::Open);
        QCOMPARE(stream.connectionType(), char(InstanceWire::SecondaryInstance));
        QCOMPARE(stream.instanceNumber(), 42u);
        QVERIFY(stream.hasMessage());
        QCOMPARE(stream.takeMessage(), QByteArray("one"));
        QCOMPARE(stream.takeMessage(), QByteArray("two"));
        QVERIFY(!stream.hasMessage());
        QVERIFY(!stream.hasPartialData());
    }

    void badHandshakeRejected_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray otherName = withHandshake({});
        otherName[3] = 'z';
        // handshake() computes the checksum for 'X' itself, so this row must fail on the type. The
        // other rows change bytes afterwards and leave the checksum as it was.
        QByteArray badType = InstanceWire::handshake(kName, 'X', 1);
        QByteArray badChecksum = withHandshake({});
        badChecksum[badChecksum.size() - 1] = char(badChecksum.at(badChecksum.size() - 1) ^ 1);
        QTest::newRow("another name") << otherName;
        QTest::newRow("unknown type") << badType;
        QTest::newRow("wrong checksum") << badChecksum;
        QTest::newRow("number altered") << [] {
            QByteArray b = withHandshake({});
            b[kName.size() + 1] = char(b.at(kName.size() + 1) + 1);
            return b;
        }();
    }
    void badHandshakeRejected()
    {
        QFETCH(QByteArray, bytes);
        InstanceStream stream = InstanceStream::withHandshake(kName);
        // A valid frame follows the bad handshake, to show that a rejected stream does not deliver
        // it.
        stream.append(bytes + InstanceWire::frame("payload"));
        QCOMPARE(stream.state(), InstanceStream::State::Rejected);
        QVERIFY(!stream.hasMessage());
        QVERIFY(!stream.error().isEmpty());
    }

    void longMessageSplitAcrossReadsArrivesWhole()
    {
        QStringList paths;
        for (int i = 0; i < 1000; ++i)
            paths << QStringLiteral("/home/user/Pictures/Été 2026/holiday photo number %1.jpg").arg(i);
        const QByteArray message = InstanceMessage::encodePaths(paths);
        const QByteArray bytes = InstanceWire::frame(message) + InstanceWire::frame("tail");

        InstanceStream stream = InstanceStream::messagesOnly();
        int offset = 0;
        int reads = 0;
        // Reads grow as 1, 4, 13, 40 and so on, so the first one cuts the length prefix and later
        // ones cut the body.
        for (int chunk = 1; offset < bytes.size(); chunk = chunk * 3 + 1, ++reads) {
            stream.append(bytes.mid(offset, chunk));
            offset += chunk;
            // The last 8 bytes are the "tail" frame, a 4-byte length plus 4 characters. Below that
            // offset the long message is still incomplete.
            if (offset < bytes.size() - 8)
                QVERIFY(!stream.hasMessage()); // nothing half-delivered
        }
        QVERIFY(reads > 5);
        QCOMPARE(stream.takeMessage(), message);
        QCOMPARE(stream.takeMessage(), QByteArray("tail"));
        QStringList decoded;
        QVERIFY(InstanceMessage::decodePaths(message, &decoded));
        QCOMPARE(decoded, paths);
    }

    void truncatedMessageStaysPartial()
    {
        InstanceStream stream = InstanceStream::messagesOnly();
        // Ten bytes hold the 4-byte length and 6 of the 16 payload bytes. An incomplete frame is
        // no error, so the stream stays open.
        stream.append(InstanceWire::frame("complete message").left(10));
        QVERIFY(!stream.hasMessage());
        QVERIFY(stream.hasPartialData());
        QCOMPARE(stream.state(), InstanceStream::State::Open);
    }

    void oversizedLengthRejected()
    {
        QByteArray bytes(4, 0);
        // One above the limit. Only four body bytes follow, so the rejection has to come from the
        // length itself, without waiting for the body.
        qToBigEndian<quint32>(InstanceWire::kMaxMessageBytes + 1, bytes.data());
        InstanceStream stream = InstanceStream::messagesOnly();
        stream.append(InstanceWire::frame("fine") + bytes + "xxxx");
        QCOMPARE(stream.state(), InstanceStream::State::Rejected);
        QCOMPARE(stream.takeMessage(), QByteArray("fine")); // what was whole before stays whole
        // Rejection is final: even a well-formed frame is ignored from here on.
        stream.append(InstanceWire::frame("after"));
        QVERIFY(!stream.hasMessage());
    }

    // The primary's word that it took a message travels back as one frame of
    // its own, cut wherever the reads fall, and never reads as a path list.
    void acknowledgementIsOneFrameOfItsOwn()
    {
        const QByteArray word = InstanceWire::frame(InstanceWire::acknowledgement());
        // The length counts the 5 payload bytes and not its own 4.
        QCOMPARE(word.left(4), QByteArray::fromHex("00000005"));
        InstanceStream replies = InstanceStream::messagesOnly();
        replies.append(word.left(3));
        QVERIFY(!replies.hasMessage());
        replies.append(word.mid(3) + InstanceWire::frame("later"));
        QCOMPARE(replies.takeMessage(), InstanceWire::acknowledgement());
        QCOMPARE(replies.takeMessage(), QByteArray("later"));
        QStringList paths;
        QVERIFY(!InstanceMessage::decodePaths(InstanceWire::acknowledgement(), &paths));
    }

    void pathMessageRoundTrip_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("none") << QStringList();
        QTest::newRow("one") << QStringList{"/tmp/a.jpg"};
        QTest::newRow("unicode and empty") << QStringList{"/tmp/日本/ü.tif", "", "C:/x y/z.png"};
    }
    void pathMessageRoundTrip()
    {
        QFETCH(QStringList, paths);
        const QByteArray bytes = InstanceMessage::encodePaths(paths);
        // The old entry shows that decoding replaces the list's contents instead of appending to
        // them.
        QStringList back{"stale"};
        QVERIFY(InstanceMessage::decodePaths(bytes, &back));
        QCOMPARE(back, paths);
    }

    void pathMessageLayout()
    {
        // count, then each string as its byte length and big-endian UTF-16
        const QByteArray bytes = InstanceMessage::encodePaths({"ab"});
        QCOMPARE(bytes, QByteArray::fromHex("00000001"
                                            "00000004"
                                            "00610062"));
    }

    void corruptPathMessageDecodesToNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Two 6-character paths take 4 + 2 * (4 + 12) = 36 bytes.
        const QByteArray good = InstanceMessage::encodePaths({"/a.jpg", "/b.jpg"});
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << good.left(good.size() - 3);
        // Both paths are readable here, but a message must be used up exactly, so leftover bytes
        // fail it.
        QTest::newRow("trailing bytes") << good + "zz";
        QTest::newRow("negative count") << QByteArray::fromHex("ffffffff");
        QTest::newRow("count beyond data") << QByteArray::fromHex("7fffffff00000000");
        // All three announced bytes are present, so this row fails on the odd length, as UTF-16
        // needs two bytes per unit, and not on missing data.
        QTest::newRow("odd string length") << QByteArray::fromHex("00000001"
                                                                  "00000003"
                                                                  "006100");
    }
    void corruptPathMessageDecodesToNothing()
    {
        QFETCH(QByteArray, bytes);
        // A failed decode must also empty the list, so a caller cannot pick up old or half-read
        // paths.
        QStringList paths{"stale"};
        QVERIFY(!InstanceMessage::decodePaths(bytes, &paths));
        QVERIFY(paths.isEmpty());
    }

    void instanceNameRules()
    {
        InstanceIdentity a;
        a.applicationName = "Lumetta Tessaro v3";
        a.organisationName = "Korvane";
        a.applicationVersion = "3.6.1.1299";
        a.executablePath = "/opt/Lumetta/bin/lumetta";
        a.userName = "anna";
        InstanceIdentity b = a;
        b.userName = "bert";

        const QString name = instanceName(a, InstancePerUser);
        QCOMPARE(name.size(), 44);
        // The name also serves as the socket's file name in the runtime folder, where a slash
        // would turn it into a path.
        QVERIFY(!name.contains('/'));
        QCOMPARE(instanceName(a, InstancePerUser), name); // stable
        QVERIFY(instanceName(b, InstancePerUser) != name);
        // Without the per-user flag the user name does not count, so anna and bert share one
        // instance.
        QCOMPARE(instanceName(a, 0), instanceName(b, 0));

        InstanceIdentity upper = a;
        // The executable path is compared without regard to case.
        upper.executablePath = a.executablePath.toUpper();
        QCOMPARE(instanceName(upper, InstancePerUser), name);

        InstanceIdentity other = a;
        other.applicationVersion = "3.7";
        QVERIFY(instanceName(other, InstancePerUser) != name);
        QCOMPARE(instanceName(other, InstancePerUser | InstanceIgnoreVersion),
                 instanceName(a, InstancePerUser | InstanceIgnoreVersion));
        // Version and path both differ from here on, so the names match only with both ignore
        // flags set.
        other.executablePath = "/elsewhere/lumetta";
        QCOMPARE(instanceName(other, InstancePerUser | InstanceIgnoreVersion | InstanceIgnorePath),
                 instanceName(a, InstancePerUser | InstanceIgnoreVersion | InstanceIgnorePath));
    }
};

QTEST_GUILESS_MAIN(TestInstanceWire)
#include "tst_instancewire.moc"
