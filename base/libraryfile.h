#ifndef LUMETTA_BASE_LIBRARYFILE_H
#define LUMETTA_BASE_LIBRARYFILE_H

// Checks a shared library's file before the dynamic loader maps it. The loader
// trusts the file's ELF headers: a copy cut short (a half-finished copy or
// download, a full disk) has segments that reach past the end of the file, and
// touching their pages kills the process with SIGBUS inside dlopen, before any
// window could say why. A library that fails the check is not loaded at all.
// Header-only so the plug-ins may use it without linking anything.

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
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

} // namespace lumetta::library

#endif
