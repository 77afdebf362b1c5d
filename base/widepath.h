#ifndef LUMETTA_BASE_WIDEPATH_H
#define LUMETTA_BASE_WIDEPATH_H

// File paths across the RAW engine's wide-string interface. Qt's own wide
// conversions turn a lone surrogate into U+FFFD, and a lone surrogate is how a
// name that is not valid UTF-8 keeps its bytes in a QString (filenamecodec.h):
// these keep it, so such a file reaches LibRaw under its own name. A pair of
// surrogates becomes one wide character and back, as in Qt's conversions.
// Header-only so the plug-ins may use it without linking anything.

#include <QString>

#include <string>

namespace lumetta
{

inline std::wstring wideFromPath(const QString &path)
{
    std::wstring wide;
    wide.reserve(size_t(path.size()));
    for (int i = 0; i < path.size(); ++i) {
        const ushort u = path.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < path.size() && path.at(i + 1).isLowSurrogate()) {
            wide += wchar_t(QChar::surrogateToUcs4(u, path.at(i + 1).unicode()));
            ++i;
        } else {
            wide += wchar_t(u);
        }
    }
    return wide;
}

inline QString pathFromWide(const wchar_t *wide)
{
    QString path;
    for (; wide && *wide; ++wide) {
        const auto code = uint32_t(*wide);
        if (code > 0xFFFF && code <= 0x10FFFF) {
            path += QChar(QChar::highSurrogate(code));
            path += QChar(QChar::lowSurrogate(code));
        } else if (code <= 0xFFFF) {
            path += QChar(ushort(code));
        } else {
            path += QChar(QChar::ReplacementCharacter);
        }
    }
    return path;
}

} // namespace lumetta

#endif
