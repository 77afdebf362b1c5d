#pragma once

#include "model/document/documentplatform.h"
#include "model/document/faceplatform.h"
#include "model/document/vekface.h"
#include "platform/facade/ivekplatform.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

class QLibrary;
class QVEKParams;
struct SaveImageOptions;

// The Qt-facing wrapper of one platform object: converts Qt types into the
// platform's records, turns its image views into QImages (marked with the text
// "owned": "app" for a copy, "platform" for a view of the platform's buffer)
// and relays its progress as a signal. Results are the platform's (0 success,
// negative failure); -3 means there is no image.
class QVEKPlatform : public QObject, public DocumentPlatform, public FacePlatform
{
    Q_OBJECT

  public:
    enum Mode { LOWRES_ONLY = 2, LOWRES_PRECALC = 4 };

    QVEKPlatform(const char *applicationName, const QString &pluginFolder, const QString &tempFolder,
                 const QString &looksFolder, int modes, QObject *parent = nullptr);
    // The same with the environment's application name and folders.
    explicit QVEKPlatform(int modes, QObject *parent = nullptr);
    // Takes over a platform object made elsewhere (a clone).
    explicit QVEKPlatform(IVEKPlatform *platform, QObject *parent = nullptr);
    ~QVEKPlatform() override;

    // False when no platform object could be made (no plug-in library loaded).
    bool isValid() const { return m_platform != nullptr; }
    // The platform's reason for its last failure; empty when it gives none.
    QString lastError() const;
    IVEKPlatform *platform() const { return m_platform; }

    // A new facade without parent over a copy of this platform's photo.
    QVEKPlatform *clone(int modes);

    int openImage(const QString &path, int previewSize, float *factor, QLibrary *rawEngine, VEKRAWParams *raw,
                  const QList<VEK_FACE> &faces);
    int process(QVEKParams *params, VEKDetector *detector, bool fullSize);
    int processAsync(QVEKParams *params);
    int refreshAfterImage(bool fullSize);
    // Writes the corrected photo. A destination whose extension is none of
    // jpg, jpeg, tif, tiff and png is written as ".jpg"; that renamed file must
    // not exist already (no file is silently replaced under another name).
    int saveImage(const QString &source, const QString &destination, QVEKParams *params,
                  const SaveImageOptions *options, const VEKCropParams *crop, const QString &softwareName,
                  QLibrary *rawEngine, VEKRAWParams *raw, const QList<VEK_FACE> &faces,
                  QString *error = nullptr);
    // The destination saveImage writes for `destination`, with native separators.
    static QString saveDestination(const QString &destination);

    int image(QImage &out, bool uncorrected, bool fullSize) override;
    // Has the platform make its full-size display image now, on the calling
    // thread (a loader's, after the open), which it otherwise makes when the
    // image is first asked for; -1 when it cannot be made.
    int prepareFullSizeImage();
    QVEKPlatform *facade() override { return this; }
    FacePlatform *facePlatform() override { return this; }
    // The size of the uncorrected full-size image (the preview when the platform
    // keeps no full-size image); (0, 0) when it cannot be had.
    QSize previewSize();
    // The size of the uncorrected preview image; (0, 0) when it cannot be had.
    QSize fullSize();
    bool hasImage();
    int maskOverlays(QImage &first, QImage &second, int firstLayer, int secondLayer, QSize imageSize,
                     QVEKParams *params);
    int loadThumbnail(QImage &out, const QString &path, QSize size);
    // Four tables of 256 values (red, green, blue, luminance) scaled for drawing,
    // over `rect` (preview pixels) or the whole preview.
    int histogram(double *bins, const QRect *rect, bool uncorrected);

    // The photo's faces and the engine's face rectangles, as the caller's own
    // copies (a face's landmark and analysis pointers are cleared).
    int getFaces(QList<VEK_FACE> *faces) override;
    int getEngineFaces(QList<FAEFaceRect> *faces);
    int addFace(VEK_FACE *face, int count) override;
    int updateFace(VEK_FACE *face) override;
    int redetectFaces() override;
    static void brisvelFaceGeometry(VEK_FACE *face);
    void faceGeometry(VEK_FACE *face) override { brisvelFaceGeometry(face); }
    int rawInfo(bool *found, QByteArray *lens, QByteArray *secondLens, int *width, int *height) override;
    static bool readRawLensInfo(const QString &path, QByteArray *lens, QByteArray *secondLens);

    // Handed to the platform: emits progress on the facade and never cancels.
    static uint8_t progressCallback(int current, int total, void *context);

    // The zero-filled face array the platform receives (id, roll and eyes of
    // each face), or empty for an empty list.
    static std::vector<VEK_FACE> facesToArray(const QList<VEK_FACE> &faces);

  signals:
    void progress(int current, int total);

  private:
    IVEKPlatform *m_platform = nullptr;
};
