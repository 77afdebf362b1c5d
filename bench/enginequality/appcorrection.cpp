/*
 * Runs a photo through the platform by way of two files in a temporary folder: the input is saved
 * as PNG, the platform writes the corrected file, and that is read back. The file names are fixed,
 * so calls on one object must follow one another. A failure at any step comes back as a null
 * image.
 */
#include "bench/enginequality/appcorrection.h"

#include "model/params/qvekparams.h"
#include "platform/facade/qvekplatform.h"
#include "platform/imaging/saveimageoptions.h"

#include <QFile>

#include <cstdio>

namespace lumetta::bench
{

// The folders are declared before m_platform in the class, so they exist when their paths are
// passed here.
AppCorrection::AppCorrection()
    : m_platform(std::make_unique<QVEKPlatform>("Lumetta", QStringLiteral(LUMETTA_PLUGIN_DIR),
                                                m_folder.path(), m_looks.path(), 0))
{
}

// Defaulted here because the header only forward-declares QVEKPlatform, and unique_ptr needs the
// full type to delete it.
AppCorrection::~AppCorrection() = default;

bool AppCorrection::isValid() const
{
    return m_folder.isValid() && m_platform && m_platform->isValid();
}

QImage AppCorrection::correct(const QImage &photo, bool tint, RedEye redEye)
{
    const QString source = m_folder.filePath(QStringLiteral("photo.png"));
    const QString destination = m_folder.filePath(QStringLiteral("corrected.png"));
    // An earlier call's result must not be read back as this one's.
    QFile::remove(destination);
    if (!photo.save(source))
        return {};
    QVEKParams params;
    for (int layer = 0; layer < params.layerCount(); ++layer) {
        // Tint removal is a switch of the COLOR group: the group goes on with it.
        // ... at full strength, as the shipped tint-removal preset sets it (its
        // default strength removes nothing).
        params.layerParams(layer).tintOn = tint;
        if (tint)
            params.layerParams(layer).tintScale = 1.0f;
        // Or-ed, so that a group already on stays on without tint.
        params.layerParams(layer).bGroupColor = params.layerParams(layer).bGroupColor || tint;
        if (redEye != RedEye::AsPreset) {
            params.layerParams(layer).bGroupEyes = true;
            params.layerParams(layer).redeye = redEye == RedEye::On ? 1 : 0;
        }
    }
    SaveImageOptions options;
    QString error;
    if (m_platform->saveImage(source, destination, &params, &options, nullptr,
                              QStringLiteral("Lumetta bench"), nullptr, nullptr, {}, &error) != 0) {
        std::fprintf(stderr, "the save failed: %s\n", qPrintable(error));
        return {};
    }
    return QImage(destination).convertToFormat(QImage::Format_RGB888);
}

} // namespace lumetta::bench
