#pragma once
// What the facade-level face tests share: a plug-in folder of links to the
// built plug-ins, a facade over it with a photo open, and the preview a
// processing run leaves.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

#include "model/document/vekdetector.h"
#include "model/params/qvekparams.h"
#include "platform/facade/qvekplatform.h"
#include "platform/facade/vekplatformwin.h"

// Links every plug-in of the build (but its support files) into `folder`,
// which it makes; false when the folder or a link cannot be made.
inline bool linkPlugins(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    for (const QFileInfo &entry : QDir(QStringLiteral(LUMETTA_PLUGIN_DIR))
                                      .entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        if (entry.fileName() != QLatin1String("supportfiles") &&
            !QFile::link(entry.absoluteFilePath(), QDir(folder).filePath(entry.fileName())))
            return false;
    return true;
}

// A facade over the plug-ins in `plugins` (its temporary and looks folders in
// `dir`) with `photo` open at the 1200-pixel preview, its faces made by the
// engine `create` gives (the built-in one when null); null when the facade is
// not valid or the photo does not open.
inline std::unique_ptr<QVEKPlatform> openFacade(const QString &plugins, const QTemporaryDir &dir,
                                                const QString &photo, FaceEngineCreator create = nullptr)
{
    auto facade = std::make_unique<QVEKPlatform>("Lumetta", plugins, dir.filePath(QStringLiteral("temp")),
                                                 dir.filePath(QStringLiteral("looks")), 0);
    if (!facade->isValid())
        return nullptr;
    if (create)
        dynamic_cast<VEKPlatformWin *>(facade->platform())->setFaceEngineCreator(create);
    if (facade->openImage(photo, 1200, nullptr, nullptr, nullptr, {}) != 0)
        return nullptr;
    return facade;
}

// The preview after processing with `params`, as RGB; a null image when the
// run fails.
inline QImage processed(QVEKPlatform &facade, const QVEKParams &params)
{
    QVEKParams p = params;
    VEKDetector detector;
    QImage out;
    if (facade.process(&p, &detector, false) == 0)
        facade.image(out, false, false);
    return out.convertToFormat(QImage::Format_RGB888);
}
