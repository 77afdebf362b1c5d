// SHA-256 as the plug-in digests need it: the standard's test vectors, fed
// whole and in uneven pieces, by the processor's extensions and by the
// portable code alike.
#include "base/sha256.h"

#include <QCryptographicHash>
#include <QtTest>

#include <random>

using lumetta::library::Sha256;

// Each input is hashed twice, with the extensions flag on and off, against one expected digest.
// The first test uses fixed digests, the second compares with QCryptographicHash.
class TestSha256 : public QObject
{
    Q_OBJECT

  private slots:
    void knownDigests_data();
    void knownDigests();
    void anyLengthInAnyPiecesMatchesQt();
};

void TestSha256::knownDigests_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("digest");
    QTest::newRow("empty") << QByteArray()
                           << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    QTest::newRow("abc") << QByteArray("abc")
                         << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the padding's marker byte and 8-byte length no longer fit in the 64-byte block (56
    // + 1 + 8 = 65), so a second one is needed.
    QTest::newRow("448 bits") << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                              << QByteArray(
                                     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // 1000000 is exactly 15625 blocks of 64, so the padding fills a block of its own.
    QTest::newRow("a million a") << QByteArray(1000000, 'a')
                                 << QByteArray(
                                        "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

void TestSha256::knownDigests()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, digest);
    for (bool extensions : {true, false}) {
        Sha256 sha(extensions);
        sha.add(input.constData(), size_t(input.size()));
        QCOMPARE(QByteArray::fromStdString(sha.hex()), digest);
    }
}

void TestSha256::anyLengthInAnyPiecesMatchesQt()
{
    // A fixed seed gives the same bytes and pieces on each run, so a failure can be repeated.
    std::mt19937 random(79);
    QByteArray bytes(5000, '\0');
    for (char &b : bytes)
        b = char(random());
    // 55 is the longest input padded within one block; the others up to 129 lie around block
    // edges.
    for (int length : {1, 55, 56, 63, 64, 65, 127, 128, 129, 1000, 4097, 5000}) {
        const QByteArray input = bytes.left(length);
        const QByteArray expected = QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex();
        for (bool extensions : {true, false}) {
            Sha256 sha(extensions);
            for (int at = 0; at < length;) {
                // From 1 to 150 bytes, cut to what is left, so a piece may end inside a block or
                // span several. It is never 0, so the loop ends.
                const int piece = std::min<int>(length - at, 1 + int(random() % 150));
                sha.add(input.constData() + at, size_t(piece));
                at += piece;
            }
            QCOMPARE(QByteArray::fromStdString(sha.hex()), expected);
        }
    }
}

QTEST_GUILESS_MAIN(TestSha256)
#include "tst_sha256.moc"
