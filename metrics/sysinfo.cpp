/*
 * Gathers facts about the machine for the usage metrics: processors, memory, operating system,
 * locale and screens. The collecting method queries the system and passes the raw text and
 * rectangles to static helpers, which work only on their arguments. Processor count, memory size
 * and locale names are assigned only when the system gives a usable value, while the display list
 * is rebuilt on each call.
 */
#include "metrics/sysinfo.h"

#include "metrics/metricsvalues.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace
{

std::string readWholeFile(const char *path, bool *ok)
{
    // A file that cannot be opened leaves the stream in a failed state, which is what ok reports.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    *ok = static_cast<bool>(in);
    return text.str();
}

std::map<std::string, std::string> systemOsRelease()
{
    // The first file that can be read wins, even if it yields no values; the second is a fallback
    // for a missing or unreadable first one.
    for (const char *path : {"/etc/os-release", "/usr/lib/os-release"}) {
        bool ok = false;
        const std::string text = readWholeFile(path, &ok);
        if (ok)
            return SysInfo::parseOsRelease(text);
    }
    return {};
}

std::string valueOf(const std::map<std::string, std::string> &values, const char *key)
{
    const auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

// The shell-like quoting of os-release: "..." with backslash escapes, '...'
// taken as it stands, or a bare word.
std::string unquote(const std::string &raw)
{
    // The length test keeps a lone quote character from counting as both the opening and the
    // closing one.
    if (raw.size() >= 2 && raw.front() == '\'' && raw.back() == '\'')
        return raw.substr(1, raw.size() - 2);
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
        std::string value;
        for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
            // The backslash is skipped and the next character taken as it is, so a\$b becomes a$b.
            // The bound keeps a backslash just before the closing quote from pulling that quote
            // into the value.
            if (raw[i] == '\\' && i + 2 < raw.size())
                ++i;
            value += raw[i];
        }
        return value;
    }
    return raw;
}

} // namespace

std::map<std::string, std::string> SysInfo::parseOsRelease(const std::string &text)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Lines ending in CR LF would otherwise carry the CR into the value and hide its closing
        // quote from unquote.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t eq = line.find('=');
        if (line.empty() || line.front() == '#' || eq == std::string::npos || eq == 0)
            continue;
        // The split is at the first equals sign, so A=b=c gives the value b=c. A repeated key
        // keeps its last value.
        values[line.substr(0, eq)] = unquote(line.substr(eq + 1));
    }
    return values;
}

std::string SysInfo::osNameFrom(const std::map<std::string, std::string> &osRelease,
                                const std::string &kernelName)
{
    // A key that is present but empty counts as missing, and the next one is tried.
    for (const char *key : {"PRETTY_NAME", "NAME"}) {
        const std::string name = valueOf(osRelease, key);
        if (!name.empty())
            return validUtf8(name);
    }
    return validUtf8(kernelName);
}

std::string SysInfo::osVersionFrom(const std::map<std::string, std::string> &osRelease,
                                   const std::string &kernelRelease)
{
    // VERSION_ID 12 with kernel 6.1.0 gives "12 SP: 0.0 Build: 6.1.0".
    std::string version = valueOf(osRelease, "VERSION_ID");
    if (version.empty())
        version = "0.0";
    return validUtf8(version + " SP: 0.0 Build: " + kernelRelease);
}

std::uint32_t SysInfo::osBitsFrom(const std::string &machine)
{
    // Names such as x86_64 and aarch64 match by their ending; s390x is 64-bit without it and is
    // listed by name. i686 gives 32.
    const bool wide =
        (machine.size() >= 2 && machine.compare(machine.size() - 2, 2, "64") == 0) || machine == "s390x";
    return wide ? 64u : 32u;
}

std::vector<DisplayGeometry> SysInfo::displaysFrom(const QVector<QRect> &screens)
{
    std::vector<DisplayGeometry> displays;
    for (const QRect &rect : screens) {
        // QRect's right() and bottom() are inclusive; the far edge is one past them.
        const int right = rect.x() + rect.width();
        const int bottom = rect.y() + rect.height();
        DisplayGeometry display;
        // A screen 1920 wide placed at x 1920 reports 3840. One lying wholly left of the origin
        // would have a negative edge, which must be raised to 0 before the unsigned cast.
        display.width = static_cast<std::uint32_t>(std::max(right, 0));
        display.height = static_cast<std::uint32_t>(std::max(bottom, 0));
        displays.push_back(display);
    }
    return displays;
}

void SysInfo::collect()
{
    ts = metricsTimestampNs();

    // sysconf returns -1 when it cannot tell, so only positive results are taken.
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    if (processors > 0)
        cpuCount = static_cast<std::uint32_t>(processors);
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // Both factors are widened first so the product cannot overflow a 32-bit long. The shift turns
    // bytes into MiB: 4194304 pages of 4096 bytes give 16384.
    if (pages > 0 && pageSize > 0)
        ramTotal = (static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)) >> 20;

    struct utsname system {
    };
    // The fields of system are read only after success; otherwise empty strings stand in for the
    // kernel's name and release, and osBits stays as it was.
    const bool haveUname = uname(&system) == 0;
    const std::map<std::string, std::string> osRelease = systemOsRelease();
    osName = osNameFrom(osRelease, haveUname ? system.sysname : "");
    osVersion = osVersionFrom(osRelease, haveUname ? system.release : "");
    if (haveUname)
        osBits = osBitsFrom(system.machine);

    const QLocale locale = QLocale::system();
    const QString country = locale.nativeCountryName();
    if (!country.isEmpty())
        localeCountry = country.toStdString();
    const QString language = locale.nativeLanguageName();
    if (!language.isEmpty())
        localeLanguage = language.toStdString();

    // Without a GUI application there are no screens to ask.
    QVector<QRect> screens;
    // The cast also gives null when no application object exists at all, and displays then ends up
    // empty.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QList<QScreen *> all = QGuiApplication::screens();
        for (const QScreen *screen : all)
            screens.append(screen->geometry());
    }
    displays = displaysFrom(screens);
}
