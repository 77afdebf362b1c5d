/*
 * Decides by file extension who tries a file first, and converts wide text to UTF-8.
 */
#include "platform/facade/platformtext.h"

namespace PlatformText
{

bool isRawCandidate(const QString &path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // The dot stays in the extension: "a.JPG" becomes ".jpg" and is found, while a path of just
    // "jpg" is not.
    const QString extension = (dot < 0 ? path : path.mid(dot)).toLower();
    static const char *const images[] = {".jpg", ".jpeg", ".tif", ".tiff", ".bmp", ".png", ".gif"};
    for (const char *known : images)
        if (extension == QLatin1String(known))
            return false;
    return true;
}

std::string wideToUtf8(const std::wstring &wide)
{
    const QString text = QString::fromStdWString(wide);
    // Input that already holds U+FFFD gives the empty result too.
    if (text.contains(QChar::ReplacementCharacter))
        return {};
    return text.toStdString();
}

} // namespace PlatformText
