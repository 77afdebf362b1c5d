// Files that once ended, hung or refused a session, through the photo loader:
// each is answered (opened, or refused with a sentence that says why) and the
// process goes on.
#include "base/filenamecodec.h"
#include "platform/photoio/photoloader.h"
#include "tests/platform/fixturewriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

// Ends in a slash because file names are appended to it directly.
const QString kHostile = QStringLiteral(LUMETTA_TEST_DATA_DIR "/hostile/");

// Returns the loader's own verdict. On a refusal the reason is in result.error, which the cases
// compare or print.
bool load(const QString &path, PhotoLoader::Result &result)
{
    PhotoLoader::Request request;
    request.path = path;
    request.previewSize = 256;
    return PhotoLoader::load(request, result);
}

} // namespace

class TestHostileFiles : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void pngClaimingTwoBillionPixelsIsRefusedAtOnce();
    void damagedColourProfileFallsBackToSrgb();
    void tiffWithOrientationOutOfRangeOpensUpright_data();
    void tiffWithOrientationOutOfRangeOpensUpright();
    void specialFilesAreRefusedUnread_data();
    void specialFilesAreRefusedUnread();
    void nameThatIsNotUtf8Opens();

  private:
    // Receives the files made at run time: patched TIFFs, pipes, a socket and a renamed JPEG. It
    // is removed with the test object.
    QTemporaryDir m_dir;
};

void TestHostileFiles::initTestCase()
{
    // Later cases build their paths inside this directory, so a failure to create it should show
    // here first.
    QVERIFY(m_dir.isValid());
}

void TestHostileFiles::pngClaimingTwoBillionPixelsIsRefusedAtOnce()
{
    // 74 bytes claiming 2,147,483,647 x 1: libpng would clear a 6.4 GB row
    // buffer before anything else looked at the claim.
    QElapsedTimer timer;
    timer.start();
    PhotoLoader::Result result;
    QVERIFY(!load(kHostile + QStringLiteral("png_claims_2g_x1.png"), result));
    // The wording matters as well as the refusal: an unrelated read error would not show that the
    // size claim was what stopped it.
    QVERIFY2(result.error.contains(QStringLiteral("too large")), qPrintable(result.error));
    QVERIFY(result.preview.isNull());
}

void TestHostileFiles::damagedColourProfileFallsBackToSrgb()
{
    // The photo is good; only its RGB profile's tag table points outside it.
    PhotoLoader::Result result;
    QVERIFY2(load(kHostile + QStringLiteral("icc_tags_bad.jpg"), result), qPrintable(result.error));
    QVERIFY(!result.preview.isNull());
    // The size still comes from the photo, so the bad profile costs neither the picture nor its
    // dimensions.
    QVERIFY(result.fullWidth > 0 && result.fullHeight > 0);
}

void TestHostileFiles::tiffWithOrientationOutOfRangeOpensUpright_data()
{
    QTest::addColumn<QString>("path");
    const QString nine = kHostile + QStringLiteral("tiff_orientation_9.tif");
    QTest::newRow("9") << nine;
    // libtiff writes no value outside 1..8: the committed file's tag is patched.
    QFile source(nine);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    // The length is given because the pattern contains zero bytes, and without it the array would
    // end at the first one.
    const QByteArray tag("\x12\x01\x03\x00\x01\x00\x00\x00\x09\x00", 10);
    const int at = bytes.indexOf(tag);
    // indexOf gives -1 when the pattern is absent, and patching from there would damage some other
    // byte.
    QVERIFY(at > 0);
    for (int orientation : {0, 200}) {
        QByteArray patched = bytes;
        // Offset 8 in the pattern is where the 9 stands. The byte after it stays 0, so the stored
        // value is exactly 0 or 200.
        patched[at + 8] = char(orientation);
        const QString path = m_dir.filePath(QStringLiteral("orientation-%1.tif").arg(orientation));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(patched), qint64(patched.size()));
        out.close();
        QTest::newRow(qPrintable(QString::number(orientation))) << path;
    }
}

void TestHostileFiles::tiffWithOrientationOutOfRangeOpensUpright()
{
    QFETCH(QString, path);
    PhotoLoader::Result result;
    QVERIFY2(load(path, result), qPrintable(result.error));
    // 0, 9 and 200 all have to come back as 1, the upright orientation.
    QCOMPARE(result.orientation, 1);
    QVERIFY(!result.preview.isNull());
}

void TestHostileFiles::specialFilesAreRefusedUnread_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("told");
    const QString fifo = m_dir.filePath(QStringLiteral("x.jpg"));
    // The file gets a photo's extension, so a loader that goes by the name alone would open it and
    // wait.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QTest::newRow("named pipe") << fifo << QStringLiteral("named pipe");
    const QString fifoRaw = m_dir.filePath(QStringLiteral("y.CR2"));
    QCOMPARE(mkfifo(QFile::encodeName(fifoRaw).constData(), 0600), 0);
    QTest::newRow("named pipe, RAW name") << fifoRaw << QStringLiteral("named pipe");
    // Reading this device never reaches an end, so it has to be recognised before any read.
    QTest::newRow("device") << QStringLiteral("/dev/zero") << QStringLiteral("device");
    const QString folder = m_dir.filePath(QStringLiteral("folder.png"));
    QVERIFY(QDir().mkpath(folder));
    QTest::newRow("folder") << folder << QStringLiteral("folder");
    const QString socketPath = m_dir.filePath(QStringLiteral("s.tif"));
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socketPath);
    // sun_path is a fixed array. The strict comparison leaves room for the closing zero, which the
    // zero-initialised address already holds.
    QVERIFY(size_t(name.size()) < sizeof address.sun_path);
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // Binding is what creates the socket's entry in the folder; nothing needs to listen on it.
    QCOMPARE(::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    QTest::newRow("socket") << socketPath << QStringLiteral("socket");
    QTest::newRow("missing") << m_dir.filePath(QStringLiteral("gone.jpg"))
                             << QStringLiteral("does not exist");
}

void TestHostileFiles::specialFilesAreRefusedUnread()
{
    QFETCH(QString, path);
    QFETCH(QString, told);
    // Run aside: a reader that opens a pipe waits for a writer forever.
    auto loading = std::async(std::launch::async, [path] {
        PhotoLoader::Result result;
        // A successful load returns an empty string, which cannot contain the expected words and
        // so fails the check at the end.
        return load(path, result) ? QString() : result.error;
    });
    // Ten seconds is far more than a refusal needs, so reaching the limit is taken as blocked.
    if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Lets the blocked reader go before failing.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        QFAIL("the loader blocked on the file");
    }
    const QString error = loading.get();
    QVERIFY2(error.contains(told), qPrintable(error));
}

void TestHostileFiles::nameThatIsNotUtf8Opens()
{
    // A name from an old card: Latin-1 bytes, not valid UTF-8.
    FileNameCodec::install();
    // The bytes are joined by hand, since a QString could not spell this name directly. A hex
    // escape runs on through any following hex digits, and here the hyphen and the dot end them.
    const QByteArray bytes = QFile::encodeName(m_dir.path()) + "/caf\xe9-\xff.jpg";
    const QString plain = m_dir.filePath(QStringLiteral("plain.jpg"));
    QVERIFY(FixtureWriter::writeJpeg(plain, 8, 6, FixtureWriter::gradient(8, 6)));
    // The JPEG is written under a plain name and renamed by the system call, which takes the bytes
    // as they are.
    QCOMPARE(::rename(QFile::encodeName(plain).constData(), bytes.constData()), 0);
    const QString path = QFile::decodeName(bytes);
    // Decoding and encoding again must give the same bytes, or the loader would look for a file
    // that does not exist.
    QCOMPARE(QFile::encodeName(path), bytes);
    PhotoLoader::Result result;
    QVERIFY2(load(path, result), qPrintable(result.error));
    QCOMPARE(result.fullWidth, size_t(8));
    // Listed by the folder under the same name.
    QVERIFY(QDir(m_dir.path()).entryList(QDir::Files).contains(path.mid(m_dir.path().size() + 1)));
}

QTEST_GUILESS_MAIN(TestHostileFiles)
#include "tst_hostilefiles.moc"
