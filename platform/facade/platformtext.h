#pragma once

#include <QString>

#include <string>

// Text helpers every platform entry uses.
namespace PlatformText
{

// True when the lower-cased text after the last "." (the whole path when it has
// none) is none of jpg, jpeg, tif, tiff, bmp, png, gif: the RAW engine gets the
// first try at such files.
bool isRawCandidate(const QString &path);

// Empty when the text is not valid UTF-16/32.
std::string wideToUtf8(const std::wstring &wide);

} // namespace PlatformText
