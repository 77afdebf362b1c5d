#ifndef LUMETTA_BASE_LIBRARYFILE_H
#define LUMETTA_BASE_LIBRARYFILE_H

// Checks a shared library's file before the dynamic loader maps it: its
// headers, and its bytes against the digests the build wrote beside it. The loader
// trusts the file's ELF headers: a copy cut short (a half-finished copy or
// download, a full disk) has segments that reach past the end of the file, and
// touching their pages kills the process with SIGBUS inside dlopen, before any
// window could say why. A library that fails the check is not loaded at all.
// Header-only so the plug-ins may use it without linking anything.

#include "base/sha256.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

namespace lumetta::library
{

#if UINTPTR_MAX > 0xffffffffu
using ElfHeader = Elf64_Ehdr;
using ElfSegment = Elf64_Phdr;
constexpr unsigned char kElfClass = ELFCLASS64;
#else
using ElfHeader = Elf32_Ehdr;
using ElfSegment = Elf32_Phdr;
constexpr unsigned char kElfClass = ELFCLASS32;
#endif

// The file a library path without prefix and suffix names, tried as the Qt
// and C loaders try it: the path itself, then with ".so", then with "lib"
// before the file name, then both. Empty when none of them is a file.
inline std::string libraryFileFor(const std::string &path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string candidates[] = {path, path + ".so", folder + "lib" + name,
                                      folder + "lib" + name + ".so"};
    for (const std::string &candidate : candidates) {
        struct stat status;
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            return candidate;
    }
    return {};
}

namespace detail
{

inline bool readAt(int fd, void *out, size_t size, uint64_t offset)
{
    auto *bytes = static_cast<char *>(out);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// offset + size within fileSize, without overflowing.
inline bool inside(uint64_t offset, uint64_t size, uint64_t fileSize)
{
    return offset <= fileSize && size <= fileSize - offset;
}

inline bool refuse(std::string *reason, const std::string &text)
{
    if (reason)
        *reason = text;
    return false;
}

} // namespace detail

// True when the file at path is a whole shared library this process can map:
// an ELF header of this machine's class, byte order and kind, and program
// headers, segments and section headers all inside the file. Otherwise false,
// with a short reason (no capital, no full stop).
inline bool isWholeSharedLibrary(const std::string &path, std::string *reason = nullptr)
{
    using detail::inside;
    using detail::refuse;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return refuse(reason, std::string("it cannot be opened: ") + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return refuse(reason, "it is not a file");
    const uint64_t size = static_cast<uint64_t>(status.st_size);

    ElfHeader header;
    if (size < sizeof header || !detail::readAt(fd, &header, sizeof header, 0))
        return refuse(reason, "it is cut short (" + std::to_string(size) + " bytes)");
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return refuse(reason, "it is not a shared library");
    const uint16_t one = 1;
    const bool littleEndian = *reinterpret_cast<const unsigned char *>(&one) == 1;
    if (header.e_ident[EI_CLASS] != kElfClass ||
        header.e_ident[EI_DATA] != (littleEndian ? ELFDATA2LSB : ELFDATA2MSB) || header.e_type != ET_DYN)
        return refuse(reason, "it is not a shared library for this computer");
    if (header.e_phentsize != sizeof(ElfSegment) || header.e_phnum == 0 ||
        !inside(header.e_phoff, uint64_t(header.e_phnum) * sizeof(ElfSegment), size))
        return refuse(reason, "its program headers are damaged or cut off");
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfSegment segment;
        if (!detail::readAt(fd, &segment, sizeof segment, header.e_phoff + uint64_t(i) * sizeof segment))
            return refuse(reason, "its program headers cannot be read");
        if (segment.p_type == PT_NULL)
            continue;
        if (!inside(segment.p_offset, segment.p_filesz, size))
            return refuse(reason, "it is cut short: a segment reaches byte " +
                                      std::to_string(uint64_t(segment.p_offset) + segment.p_filesz) +
                                      " of a file of " + std::to_string(size) + " bytes");
    }
    // The section headers come last in the file: a copy cut anywhere loses
    // them, even one whose segments happen to end before the cut.
    if (header.e_shoff != 0 && !inside(header.e_shoff, uint64_t(header.e_shnum) * header.e_shentsize, size))
        return refuse(reason, "it is cut short (" + std::to_string(size) + " bytes)");
    return true;
}

// The file in each folder of plug-in libraries in which the build records
// every library's SHA-256, one "<digest>  <file name>" line each (the form
// sha256sum writes).
constexpr const char kDigestFileName[] = "libraries.sha256";

namespace detail
{

inline bool digestOfFile(int fd, std::string *hex)
{
    Sha256 sha;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        sha.add(chunk, static_cast<size_t>(got));
    }
    *hex = sha.hex();
    return true;
}

// The digest recorded for `name` in `digestFile`. False when the file cannot
// be read; `listed` false when it names no such library.
inline bool recordedDigest(const std::string &digestFile, const std::string &name, std::string *digest,
                           bool *listed)
{
    std::ifstream in(digestFile);
    if (!in)
        return false;
    *listed = false;
    std::string line;
    while (std::getline(in, line)) {
        const size_t gap = line.find("  ");
        if (gap == 64 && line.compare(gap + 2, std::string::npos, name) == 0) {
            *digest = line.substr(0, 64);
            *listed = true;
            break;
        }
    }
    return true;
}

// The verdict on one file as it stood (device, inode, size, change time): a
// library is hashed once per process however often it is loaded.
struct DigestVerdict {
    dev_t device;
    ino_t inode;
    off_t size;
    int64_t changed;
    bool matches;
    std::string reason;
};

inline std::mutex &digestVerdictsMutex()
{
    static std::mutex m;
    return m;
}

inline std::map<std::string, DigestVerdict> &digestVerdicts() // guarded by digestVerdictsMutex()
{
    static std::map<std::string, DigestVerdict> verdicts;
    return verdicts;
}

} // namespace detail

// True when the file's bytes are those the build recorded for it in the
// digest file beside it. A library the build wrote whole can still be damaged
// inside (a copy whose second half is zeros, flipped bits): the loader would
// relocate or run garbage and the process would die. A folder without a
// digest file was not filled by the build (a test's copy, a stand-in) and is
// left to the header check; in a folder with one, a library it does not list
// is refused. Otherwise false, with a short reason (no capital, no full stop).
inline bool matchesRecordedDigest(const std::string &path, std::string *reason = nullptr)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string digestFile = folder + kDigestFileName;
    if (::access(digestFile.c_str(), F_OK) != 0)
        return true;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return detail::refuse(reason, std::string("it cannot be opened: ") + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return detail::refuse(reason, "it cannot be read");
    const int64_t changed = int64_t(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
    {
        std::lock_guard<std::mutex> lock(detail::digestVerdictsMutex());
        const auto it = detail::digestVerdicts().find(path);
        if (it != detail::digestVerdicts().end() && it->second.device == status.st_dev &&
            it->second.inode == status.st_ino && it->second.size == status.st_size &&
            it->second.changed == changed)
            return it->second.matches || detail::refuse(reason, it->second.reason);
    }
    std::string recorded, actual, why;
    bool listed = false;
    if (!detail::recordedDigest(digestFile, name, &recorded, &listed))
        why = "the list of the libraries' digests beside it cannot be read";
    else if (!listed)
        why = "it is not among the libraries the installation lists";
    else if (!detail::digestOfFile(fd, &actual))
        why = "it cannot be read";
    else if (actual != recorded)
        why = "its contents differ from those recorded when it was installed";
    {
        std::lock_guard<std::mutex> lock(detail::digestVerdictsMutex());
        detail::digestVerdicts()[path] =
            detail::DigestVerdict{status.st_dev, status.st_ino, status.st_size, changed, why.empty(), why};
    }
    return why.empty() || detail::refuse(reason, why);
}

// What every loader asks before it hands a plug-in library to the dynamic
// loader: whole (isWholeSharedLibrary) and with the bytes the build recorded
// (matchesRecordedDigest).
inline bool isIntactLibrary(const std::string &path, std::string *reason = nullptr)
{
    return isWholeSharedLibrary(path, reason) && matchesRecordedDigest(path, reason);
}

} // namespace lumetta::library

#endif
