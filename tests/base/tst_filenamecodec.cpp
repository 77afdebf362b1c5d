// File names that are not valid UTF-8 keep their bytes through QString.
#include "base/filenamecodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The first two tests call decode() and encode() directly. The last two call install() first,
// because they go through QFile::encodeName(). Nothing here undoes install(), so whatever runs
// afterwards in this process keeps the installed codec.
class TestFileNameCodec : public QObject
{
    Q_OBJECT

  private slots:
    void namesKeepTheirBytes_data();
    void namesKeepTheirBytes();
    void textCutAnywhereDecodesAsWhole();
    void installedCodecOpensAndListsSuchFiles();
    void droppedFileUrlKeepsItsBytes();
};

void TestFileNameCodec::namesKeepTheirBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("ascii") << QByteArray("photo.jpg") << true;
    QTest::newRow("accented") << QByteArray("caf\xc3\xa9.jpg") << true;
    QTest::newRow("four-byte") << QByteArray("\xf0\x9f\x93\xb7.jpg") << true;
    QTest::newRow("latin-1") << QByteArray("caf\xe9.jpg") << false;
    QTest::newRow("ff fe") << QByteArray("\xff\xfe.jpg") << false;
    QTest::newRow("lone continuation") << QByteArray("a\x80z") << false;
    QTest::newRow("cut sequence") << QByteArray("a\xe2\x82") << false;
    // 0xC0 0xAF spreads the bits of '/' (0x2F) over two bytes where one is enough, which UTF-8
    // forbids.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf.jpg") << false;
    // These three bytes carry 0xDC80, a lone low surrogate, which UTF-8 may not encode.
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xb2\x80") << false;
    // The bits give 0x110000, one past the last code point.
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
}

void TestFileNameCodec::namesKeepTheirBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    const QString text = FileNameCodec::decode(bytes.constData(), bytes.size());
    QCOMPARE(FileNameCodec::encode(text.constData(), text.size()), bytes);
    // fromUtf8() puts U+FFFD in place of bad bytes, and the byte cannot be recovered from that.
    // For such names decode() must therefore give a different text.
    if (utf8)
        QCOMPARE(text, QString::fromUtf8(bytes));
    else
        QVERIFY(text != QString::fromUtf8(bytes));
}

void TestFileNameCodec::textCutAnywhereDecodesAsWhole()
{
    // Streams decode in chunks: a sequence cut by a chunk's end is completed
    // by the next one, and a pair of surrogates cut in encoding likewise.
    const QByteArray bytes("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x93\xb7z\xff");
    const QString whole = FileNameCodec::decode(bytes.constData(), bytes.size());
    // Both ends are included, so one piece may be empty. With cut at 4 the first piece ends in
    // 0xE2, and the state has to carry that byte into the second call.
    for (int cut = 0; cut <= bytes.size(); ++cut) {
        QTextCodec::ConverterState state;
        QString joined = FileNameCodec::decode(bytes.constData(), cut, &state);
        joined += FileNameCodec::decode(bytes.constData() + cut, bytes.size() - cut, &state);
        QCOMPARE(joined, whole);
    }
    // The camera, U+1F4F7, takes two QChars, at 3 and 4, so cut 4 separates the pair.
    for (int cut = 0; cut <= whole.size(); ++cut) {
        QTextCodec::ConverterState state;
        QByteArray joined = FileNameCodec::encode(whole.constData(), cut, &state);
        joined += FileNameCodec::encode(whole.constData() + cut, whole.size() - cut, &state);
        QCOMPARE(joined, bytes);
    }
}

void TestFileNameCodec::installedCodecOpensAndListsSuchFiles()
{
    FileNameCodec::install();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray bytes = QFile::encodeName(dir.path()) + "/caf\xe9 \xff.txt";
    // fopen() takes the raw bytes, so the file gets its name without passing through QString.
    FILE *f = fopen(bytes.constData(), "w");
    QVERIFY(f);
    fputs("kept", f);
    fclose(f);
    const QString name = QFile::decodeName(bytes);
    QCOMPARE(QFile::encodeName(name), bytes);
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("kept"));
    const QStringList listed = QDir(dir.path()).entryList(QDir::Files);
    QCOMPARE(listed.size(), 1);
    QCOMPARE(dir.filePath(listed.first()), name);
}

void TestFileNameCodec::droppedFileUrlKeepsItsBytes()
{
    FileNameCodec::install();
    // %E9 stands for the single byte 0xE9, which is not UTF-8 before a space.
    QCOMPARE(QFile::encodeName(FileNameCodec::localFile(QUrl(QStringLiteral("file:///tmp/caf%E9%20x.jpg")))),
             QByteArray("/tmp/caf\xe9 x.jpg"));
    QCOMPARE(FileNameCodec::localFile(QUrl(QStringLiteral("file:///tmp/caf%C3%A9.jpg"))),
             QString::fromUtf8("/tmp/caf\xc3\xa9.jpg"));
    QVERIFY(FileNameCodec::localFile(QUrl(QStringLiteral("https://example.org/a.jpg"))).isEmpty());
}

QTEST_GUILESS_MAIN(TestFileNameCodec)
#include "tst_filenamecodec.moc"
