#pragma once

#include <QRect>
#include <QVector>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One display as the metrics report it: the far right and bottom edges of
// its rectangle on the virtual desktop (so a display to the right of another
// reports the sum of both widths), as the format has always carried them.
struct DisplayGeometry {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// What the usage metrics say about this machine. Collecting reads system
// facts only, writes nothing and fails soft: a fact that cannot be read keeps
// its earlier value. Every field has a value, so none is written unset.
struct SysInfo {
    std::uint32_t cpuCount = 0;
    std::string cpuName;        // not collected
    std::string cpuVendor;      // not collected
    std::uint32_t cpuBits = 0;  // not collected
    std::uint64_t ramTotal = 0; // MiB
    std::string osName;
    std::string osVersion;
    std::uint32_t osBits = 0;
    std::string localeCountry;
    std::string localeLanguage;
    std::vector<DisplayGeometry> displays;
    std::uint64_t ts = 0; // nanoseconds since 1970, time of collection

    // Fills every collected field from this machine, replacing earlier values.
    void collect();

    // The operating system's name: os-release's PRETTY_NAME, else its NAME,
    // else the kernel's name.
    static std::string osNameFrom(const std::map<std::string, std::string> &osRelease,
                                  const std::string &kernelName);
    // "<version> SP: 0.0 Build: <kernel release>": the distribution's
    // VERSION_ID (or "0.0") and the running kernel; Linux has no service packs.
    static std::string osVersionFrom(const std::map<std::string, std::string> &osRelease,
                                     const std::string &kernelRelease);
    // 64 on a 64-bit machine architecture (uname's machine), else 32.
    static std::uint32_t osBitsFrom(const std::string &machine);
    // The far edges of each screen rectangle, in the order given.
    static std::vector<DisplayGeometry> displaysFrom(const QVector<QRect> &screens);
    // KEY=value lines of an os-release file, quotes and escapes removed.
    static std::map<std::string, std::string> parseOsRelease(const std::string &text);
};
