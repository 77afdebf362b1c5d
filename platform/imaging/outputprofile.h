#pragma once

#include "platform/imaging/saveimageoptions.h"

#include <QByteArray>
#include <QString>

// Which colour space a save writes its pixels in and which profile it embeds.
// The pixels of a correction are sRGB; they are converted into `conversion`
// (none when it is empty) and `embedded` describes exactly what was written.
struct OutputProfile {
    QByteArray conversion; // destination profile of the colour conversion; empty: the pixels stay sRGB
    QByteArray embedded;   // profile to embed; empty: none
    QString spaceName;     // for messages: "sRGB", "ProPhoto RGB", "Adobe RGB" or "the source's colour space"

    // True when the written pixels are sRGB (no conversion was asked for).
    bool isSrgb() const { return conversion.isEmpty(); }

    // Codes 0..2 write sRGB (no profile, except that a source carrying an sRGB
    // profile keeps it), ProPhoto RGB or Adobe RGB with their profile. Codes 3..5
    // write back into the source's own profile when it can be converted into,
    // otherwise they act as 0..2. Empty or unusable working-space bytes
    // (`proPhoto`, `adobe`, read from the plug-in folder) are replaced by the
    // generated profiles.
    static OutputProfile choose(int colourSpaceCode, const QByteArray &sourceIcc, const QByteArray &proPhoto,
                                const QByteArray &adobe);

    // True when a conversion from sRGB into the profile can be built.
    static bool usableAsDestination(const QByteArray &icc);
};
