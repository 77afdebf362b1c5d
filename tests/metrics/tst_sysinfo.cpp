/*
 * Checks how the machine is described for the metrics. The first tests feed fixed input to
 * SysInfo's static helpers, which turn os-release text, machine names and screen rectangles into
 * the reported values, so they give the same result on any computer. The later tests call
 * collect() and compare its fields with what Qt and /proc/meminfo say about the machine at hand.
 * They need a running QGuiApplication and a German system locale, both of which main() sets up
 * before the tests run.
 */
#include "metrics/sysinfo.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QtTest>

using Strings = std::map<std::string, std::string>;
// Lets the map be used as a column of test data. The alias is needed because the comma in
// std::map<std::string, std::string> would split the macro's argument in two.
Q_DECLARE_METATYPE(Strings)

class SysInfoTest : public QObject
{
    Q_OBJECT

  private slots:
    void osReleaseIsReadLikeTheShellWould()
    {
        // Seven lines go in and four values come out: the comment, the line with an empty key and
        // the line without an equals sign are dropped. Quotes of either kind are stripped, \"
        // becomes a plain quote, and the carriage return after 12 does not end up in the value.
        const Strings values = SysInfo::parseOsRelease("# comment line\n"
                                                       "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                                                       "NAME='Debian GNU/Linux'\n"
                                                       "VERSION_ID=12\r\n"
                                                       "HOME_URL=\"https://example.invalid/say \\\"hi\\\"\"\n"
                                                       "=no key\n"
                                                       "no equals sign\n");
        QCOMPARE(values.at("PRETTY_NAME"), std::string("Debian GNU/Linux 12 (bookworm)"));
        QCOMPARE(values.at("NAME"), std::string("Debian GNU/Linux"));
        QCOMPARE(values.at("VERSION_ID"), std::string("12"));
        QCOMPARE(values.at("HOME_URL"), std::string("https://example.invalid/say \"hi\""));
        QCOMPARE(values.size(), std::size_t(4));
    }

    void osNameAndVersion_data()
    {
        QTest::addColumn<Strings>("osRelease");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        // PRETTY_NAME wins over NAME when both are present.
        QTest::newRow("full") << Strings{{"PRETTY_NAME", "Debian GNU/Linux 12 (bookworm)"},
                                         {"NAME", "Debian"},
                                         {"VERSION_ID", "12"}}
                              << "Debian GNU/Linux 12 (bookworm)"
                              << "12 SP: 0.0 Build: 6.1.0-18-amd64";
        // Without PRETTY_NAME the name falls back to NAME, and without VERSION_ID the version
        // becomes 0.0.
        QTest::newRow("name only") << Strings{{"NAME", "Arch Linux"}} << "Arch Linux"
                                   << "0.0 SP: 0.0 Build: 6.1.0-18-amd64";
        QTest::newRow("no os-release") << Strings{} << "Linux"
                                       << "0.0 SP: 0.0 Build: 6.1.0-18-amd64";
        // The lone byte \xe9 is not valid UTF-8 and must come out as the replacement character
        // U+FFFD, whose bytes are ef bf bd.
        QTest::newRow("broken UTF-8")
            << Strings{{"PRETTY_NAME", "Caf\xe9 OS"}, {"VERSION_ID", "1.2"}}
            << QString::fromUtf8("Caf\xef\xbf\xbd OS") << "1.2 SP: 0.0 Build: 6.1.0-18-amd64";
    }

    void osNameAndVersion()
    {
        QFETCH(Strings, osRelease);
        QFETCH(QString, name);
        QFETCH(QString, version);
        QCOMPARE(QString::fromStdString(SysInfo::osNameFrom(osRelease, "Linux")), name);
        QCOMPARE(QString::fromStdString(SysInfo::osVersionFrom(osRelease, "6.1.0-18-amd64")), version);
    }

    void osBits_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<uint>("bits");
        QTest::newRow("x86_64") << "x86_64" << 64u;
        QTest::newRow("aarch64") << "aarch64" << 64u;
        QTest::newRow("ia64") << "ia64" << 64u;
        // A 64-bit machine without "64" in its name, so searching for those digits would not be
        // enough.
        QTest::newRow("s390x") << "s390x" << 64u;
        QTest::newRow("i686") << "i686" << 32u;
        QTest::newRow("armv7l") << "armv7l" << 32u;
    }

    void osBits()
    {
        QFETCH(QString, machine);
        QFETCH(uint, bits);
        QCOMPARE(uint(SysInfo::osBitsFrom(machine.toStdString())), bits);
    }

    void displaysReportTheirFarEdges()
    {
        const std::vector<DisplayGeometry> one = SysInfo::displaysFrom({QRect(0, 0, 1920, 1080)});
        QCOMPARE(int(one.size()), 1);
        QCOMPARE(one[0].width, 1920u);
        QCOMPARE(one[0].height, 1080u);

        const std::vector<DisplayGeometry> two =
            SysInfo::displaysFrom({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)});
        QCOMPARE(int(two.size()), 2);
        // The reported size is the offset plus the extent: 1920 + 1920 = 3840 across, and 0 + 1080
        // = 1080 down. QRect::right() would not do, since it gives 3839.
        QCOMPARE(two[1].width, 3840u);
        QCOMPARE(two[1].height, 1080u);
    }

    void collectDescribesThisMachine()
    {
        SysInfo info;
        info.collect();
        QCOMPARE(int(info.cpuCount), QThread::idealThreadCount());

        QFile meminfo(QStringLiteral("/proc/meminfo"));
        QVERIFY(meminfo.open(QIODevice::ReadOnly));
        const QRegularExpression memTotal(QStringLiteral("MemTotal:\\s+(\\d+) kB"));
        // The kB figure counts units of 1024 bytes, so shifting right by 10 gives MiB: 16384000
        // becomes 16000. If the pattern does not match, the number is 0 and the next check fails.
        const qulonglong kib =
            memTotal.match(QString::fromLatin1(meminfo.readAll())).captured(1).toULongLong();
        QVERIFY(kib > 0);
        // Signed values are needed here, as an unsigned difference would wrap round when ramTotal
        // is the smaller one. One MiB of rounding is allowed.
        QVERIFY2(qAbs(qlonglong(info.ramTotal) - qlonglong(kib >> 10)) <= 1,
                 qPrintable(QString::number(info.ramTotal)));

        QVERIFY(!info.osName.empty());
        QVERIFY(QString::fromStdString(info.osVersion).contains(QStringLiteral(" SP: 0.0 Build: ")));
        QCOMPARE(info.osBits, sizeof(void *) == 8 ? 64u : 32u);
        // collect() leaves the processor's name, vendor and bit width unset.
        QVERIFY(info.cpuName.empty() && info.cpuVendor.empty());
        QCOMPARE(info.cpuBits, 0u);

        const QString ts = QString::number(info.ts);
        // Nineteen digits rule out a present-day time in seconds, which has ten, or in
        // milliseconds, which has thirteen.
        QCOMPARE(ts.size(), 19);
        QVERIFY(ts.endsWith(QStringLiteral("00")));
    }

    void collectingTwiceKeepsOneEntryPerScreen()
    {
        const QList<QScreen *> screens = QGuiApplication::screens();
        QVERIFY(!screens.isEmpty());
        SysInfo info;
        info.collect();
        // The second call must replace the list of displays; appending to it would double the
        // count.
        info.collect();
        QCOMPARE(int(info.displays.size()), screens.size());
        const QRect first = screens.first()->geometry();
        QCOMPARE(int(info.displays[0].width), first.x() + first.width());
        QCOMPARE(int(info.displays[0].height), first.y() + first.height());
    }

    void localeNamesComeFromTheUsersLocale()
    {
        // main() starts the application under a German locale; the
        // application's own default locale must not take its place.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        SysInfo info;
        info.collect();
        // Names are expected in the locale's own language, so "Germany" or "German" would fail as
        // much as the French names.
        QCOMPARE(QString::fromStdString(info.localeCountry), QStringLiteral("Deutschland"));
        QCOMPARE(QString::fromStdString(info.localeLanguage), QStringLiteral("Deutsch"));
    }
};

int main(int argc, char *argv[])
{
    // Has to come before the application object, so that Qt sees the German locale from the start.
    // LC_ALL overrides LANG and the other LC_ variables. This order is why main() is written out
    // here instead of using QTEST_MAIN.
    qputenv("LC_ALL", "de_DE.UTF-8");
    QGuiApplication app(argc, argv);
    SysInfoTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_sysinfo.moc"
