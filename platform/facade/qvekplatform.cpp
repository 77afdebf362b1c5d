/*
 * Puts a Qt face on one IVEKPlatform object: paths, images, rectangles and face lists are turned
 * into the plain types of that interface and back. The object is created, cloned or handed in, is
 * held in m_platform, may be null, and is destroyed with the facade. Correction parameters travel
 * in a temporary Bundle. Images come back either as copies or as views of platform memory, and the
 * text stored under kOwned tells which.
 */
#include "platform/facade/qvekplatform.h"

#include "base/environment.h"
#include "base/handover.h"
#include "base/rowbands.h"
#include "model/params/platformparams.h"
#include "model/params/qvekparams.h"
#include "platform/facade/platformimage.h"
#include "platform/faces/facegeometry.h"
#include "platform/faces/facelist.h"
#include "plugins/engine/vekengineapi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTransform>

#include <algorithm>
#include <cstring>

namespace
{

// Text key on the images handed out: "app" marks pixels the QImage holds itself, "platform" marks
// a view that is valid only while the platform keeps its buffer.
const char *kOwned = "owned";

// Copies nothing, so the pixels must outlive the QImage. The colour order is not looked at: a B,
// G, R view shows red and blue exchanged until the caller swaps them.
QImage wrapView(const PlatformImage &view)
{
    const QImage::Format format =
        view.hasAlpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGB888;
    return QImage(view.channels[0], view.width, view.height, view.stride, format);
}

// The colour-swapped copy of a B, G, R(, X) view (red and blue exchanged), as
// QImage::rgbSwapped makes it, but split over row bands: at full size it is
// made on the interface thread when a photo opens or a render ends.
QImage swappedCopy(const PlatformImage &view)
{
    const bool alpha = view.hasAlpha != 0;
    QImage copy(view.width, view.height,
                alpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGB888);
    if (copy.isNull())
        return copy;
    const int step = alpha ? 4 : 3;
    const size_t width = size_t(view.width);
    const uint8_t *rows = view.channels[0];
    const size_t stride = size_t(view.stride);
    // Fetched once before the bands start, because bits() may detach the image. Rows are addressed
    // through bytesPerLine(), as QImage pads them to four bytes.
    uchar *bits = copy.bits();
    const size_t bytesPerLine = size_t(copy.bytesPerLine());
    // The last argument is a row count worth about 262144 pixels, but at least 64: width 1000
    // gives 262, while width 6000 would give 43 and so passes 64.
    lumetta::px::forEachRowBand(
        size_t(view.height),
        [&](size_t first, size_t end) {
            for (size_t y = first; y < end; ++y) {
                const uint8_t *s = rows + y * stride;
                uint8_t *d = bits + y * bytesPerLine;
                for (size_t x = 0; x < width; ++x, s += step, d += step) {
                    d[0] = s[2];
                    d[1] = s[1];
                    d[2] = s[0];
                    if (alpha)
                        d[3] = s[3];
                }
            }
        },
        int(std::max<size_t>(64, (size_t(1) << 18) / std::max<size_t>(1, width))));
    return copy;
}

// A correction's parameters with the faces the platform should know.
struct Bundle {
    // params.faces points into the vector below, so the bundle must outlive the call it is made
    // for, and a copy of it would still point into the original.
    PlatformParams params;
    std::vector<VEK_FACE> faces;
    Bundle(QVEKParams *p, const QList<VEK_FACE> &list) : faces(QVEKPlatform::facesToArray(list))
    {
        if (p)
            p->toEngineBundle(params);
        // Set after toEngineBundle(), so the list given here decides; an empty one goes as null
        // and 0.
        params.faces = faces.empty() ? nullptr : faces.data();
        params.faceCount = int(faces.size());
    }
};

// The size is zeroed first, so callers that ignore the result read 0 x 0 on failure, which
// hasImage() turns into false.
int sizeOf(IVEKPlatform *platform, bool fullSize, QSize *size)
{
    PlatformImage view;
    *size = QSize(0, 0);
    if (!platform || platform->getImage(&view, true, fullSize) != 0 || !view.channels[0])
        return -1;
    *size = QSize(view.width, view.height);
    return 0;
}

} // namespace

QVEKPlatform::QVEKPlatform(const char *applicationName, const QString &pluginFolder,
                           const QString &tempFolder, const QString &looksFolder, int modes, QObject *parent)
    : QObject(parent)
{
    // The UTF-8 temporaries live until the call returns. The result may be null, which is why the
    // methods check m_platform before using it.
    m_platform = VEKPlatformCreate(applicationName, pluginFolder.toUtf8().constData(),
                                   tempFolder.toUtf8().constData(), looksFolder.toUtf8().constData(),
                                   (modes & LOWRES_ONLY) != 0, (modes & LOWRES_PRECALC) != 0);
}

QVEKPlatform::QVEKPlatform(int modes, QObject *parent)
    : QVEKPlatform(Environment::appNameUtf8() ? Environment::appNameUtf8() : "", Environment::pluginPath(),
                   Environment::tempFolder(), Environment::looksFolder(), modes, parent)
{
}

// Takes over `platform`: the destructor destroys it.
QVEKPlatform::QVEKPlatform(IVEKPlatform *platform, QObject *parent) : QObject(parent), m_platform(platform) {}

QVEKPlatform::~QVEKPlatform()
{
    // The last user may have been another thread that let go of this
    // platform through a deferred delete.
    RaceDetector::takeOver(this);
    // IVEKPlatform's destructor is protected, so the object goes through destroy() and not through
    // delete.
    if (m_platform)
        m_platform->destroy();
}

QString QVEKPlatform::lastError() const
{
    return m_platform ? m_platform->lastError() : QString();
}

QVEKPlatform *QVEKPlatform::clone(int modes)
{
    if (!m_platform)
        return nullptr;
    IVEKPlatform *copy =
        VEKPlatformClone(m_platform, 1200, (modes & LOWRES_ONLY) != 0, (modes & LOWRES_PRECALC) != 0);
    return copy ? new QVEKPlatform(copy) : nullptr;
}

int QVEKPlatform::openImage(const QString &path, int previewSize, float *factor, QLibrary *rawEngine,
                            VEKRAWParams *raw, const QList<VEK_FACE> &faces)
{
    if (!m_platform)
        return -1;
    // Opens with freshly made parameters, not with a correction of the caller; the faces are added
    // to them.
    QVEKParams fresh;
    Bundle bundle(&fresh, faces);
    const float one = 1.0f;
    return m_platform->openImage(QFile::encodeName(path).constData(), &bundle.params, previewSize,
                                 factor ? factor : &one, rawEngine, raw);
}

int QVEKPlatform::process(QVEKParams *params, VEKDetector *detector, bool fullSize)
{
    if (!m_platform)
        return -1;
    Bundle bundle(params, {});
    return m_platform->process(&bundle.params, detector, fullSize);
}

int QVEKPlatform::processAsync(QVEKParams *params)
{
    if (!m_platform)
        return -1;
    Bundle bundle(params, {});
    // The callback gets `this` as a bare pointer, so the facade must live as long as the platform
    // may still report progress.
    return m_platform->processAsync(&bundle.params, &QVEKPlatform::progressCallback, this);
}

int QVEKPlatform::refreshAfterImage(bool fullSize)
{
    return m_platform ? m_platform->refreshAfterImage(fullSize) : -1;
}

QString QVEKPlatform::saveDestination(const QString &destination)
{
    QString path = destination;
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    static const QStringList kept = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("tif"),
                                     QStringLiteral("tiff"), QStringLiteral("png")};
    if (!kept.contains(ext)) {
        // Goes from the dot to the end: "photo.nef" has 9 characters with the dot at 5, so 4 are
        // chopped and "photo.jpg" results. A name without a dot just gets ".jpg" appended, and
        // "scan.TIF" stays as it is.
        if (dot >= 0)
            path.chop(name.size() - dot);
        path += QStringLiteral(".jpg");
    }
    return QDir::toNativeSeparators(path);
}

int QVEKPlatform::saveImage(const QString &source, const QString &destination, QVEKParams *params,
                            const SaveImageOptions *options, const VEKCropParams *crop,
                            const QString &softwareName, QLibrary *rawEngine, VEKRAWParams *raw,
                            const QList<VEK_FACE> &faces, QString *error)
{
    // Asking for "a.nef" while "a.jpg" exists is refused below; asking for "a.jpg" itself goes on
    // to processFile().
    const QString target = saveDestination(destination);
    // The name was changed for the file type: never write over another file
    // that happens to carry the new name.
    if (QDir::cleanPath(target) != QDir::cleanPath(QDir::toNativeSeparators(destination)) &&
        QFileInfo::exists(target)) {
        if (error)
            *error = tr("\"%1\" is saved as \"%2\", which already exists; nothing was written.")
                         .arg(QDir::toNativeSeparators(destination), target);
        return -1;
    }
    if (!m_platform)
        return -1;
    Bundle bundle(params, faces);
    const int result = m_platform->processFile(
        QFile::encodeName(source).constData(), QFile::encodeName(target).constData(), &bundle.params, options,
        crop, softwareName.toUtf8().constData(), nullptr, nullptr, rawEngine, raw);
    // The caller shows the reason (a full disk, a folder it may not write to):
    // it must not stay behind in the platform object.
    if (result != 0 && error) {
        const QString reason = m_platform->lastError();
        *error = reason.isEmpty() ? tr("\"%1\" could not be saved.").arg(target) : reason;
    }
    return result;
}

int QVEKPlatform::image(QImage &out, bool uncorrected, bool fullSize)
{
    if (!m_platform)
        return -1;
    PlatformImage view;
    const int result = m_platform->getImage(&view, uncorrected, fullSize);
    if (result != 0)
        return result;
    // A B, G, R view is copied with its colours swapped and the copy belongs to the caller; any
    // other view is wrapped in place and depends on the platform's memory.
    if (view.bgr) {
        out = swappedCopy(view);
        out.setText(QLatin1String(kOwned), QStringLiteral("app"));
    } else {
        // `out` must hold the only reference when the text is set, or setting it
        // would copy the pixels.
        out = QImage();
        out = wrapView(view);
        out.setText(QLatin1String(kOwned), QStringLiteral("platform"));
    }
    return 0;
}

int QVEKPlatform::prepareFullSizeImage()
{
    // The view is dropped, as it owns no pixels; only the result counts.
    PlatformImage view;
    return m_platform ? m_platform->getImage(&view, true, true) : -1;
}

QSize QVEKPlatform::previewSize()
{
    QSize size;
    sizeOf(m_platform, true, &size);
    return size;
}

QSize QVEKPlatform::fullSize()
{
    QSize size;
    sizeOf(m_platform, false, &size);
    return size;
}

bool QVEKPlatform::hasImage()
{
    const QSize size = previewSize();
    return size.width() >= 1 && size.height() >= 1;
}

int QVEKPlatform::maskOverlays(QImage &first, QImage &second, int firstLayer, int secondLayer,
                               QSize imageSize, QVEKParams *params)
{
    if (!m_platform || imageSize.height() <= 0)
        return -1;
    PlatformImage a, b;
    Bundle bundle(params, {});
    // 6000 x 4000 gives 1.5. The height was checked above because it divides here.
    const float aspect = float(imageSize.width()) / float(imageSize.height());
    const int result =
        m_platform->maskOverlays(&a, &b, &bundle.params, firstLayer, secondLayer, aspect, 128, 1);
    if (result != 0)
        return result;
    // Both views are copied before their blocks are released below; without copy() the images
    // would point at released memory.
    first = QImage(a.channels[0], a.width, a.height, a.stride, QImage::Format_ARGB32_Premultiplied).copy();
    second = QImage(b.channels[0], b.width, b.height, b.stride, QImage::Format_ARGB32_Premultiplied).copy();
    first.setText(QLatin1String(kOwned), QStringLiteral("app"));
    second.setText(QLatin1String(kOwned), QStringLiteral("app"));
    m_platform->releaseImage(&a);
    m_platform->releaseImage(&b);
    return 0;
}

int QVEKPlatform::loadThumbnail(QImage &out, const QString &path, QSize size)
{
    if (!m_platform)
        return -1;
    // A quarter turn swaps the sides, and the orientation is known only after loading, so the
    // longer side is asked for.
    const int longest = std::max(size.width(), size.height());
    int o = 1;
    PlatformImage view;
    const int result = m_platform->loadThumbnail(QFile::encodeName(path).constData(), longest, &view, &o,
                                                 static_cast<QLibrary *>(Environment::rawEnginePath()));
    if (result != 0)
        return result;
    QImage image = wrapView(view);
    if (view.bgr)
        image = image.rgbSwapped();
    const qreal w = view.width, h = view.height;
    // The call made last acts on a point first: for 2, x becomes -x and then w - x. transformed()
    // moves the result into its own bounds, so the mirrorings and turns decide the picture, not
    // the shifts. A 300 x 200 block with orientation 6 becomes 200 x 300.
    QTransform t;
    switch (o) {
    case 2:
        t.translate(w, 0);
        t.scale(-1, 1);
        break;
    case 3:
        t.translate(w, 0);
        t.scale(-1, 1);
        t.translate(0, h);
        t.scale(1, -1);
        break;
    case 4:
        t.translate(0, h);
        t.scale(1, -1);
        break;
    case 5:
        t.rotate(90);
        t.translate(-h, 0);
        t.translate(h, 0);
        t.scale(-1, 1);
        break;
    case 6:
        t.rotate(90);
        t.translate(-h, 0);
        break;
    case 7:
        t.rotate(90);
        t.translate(-h, 0);
        t.translate(0, w);
        t.scale(1, -1);
        break;
    case 8:
        t.rotate(-90);
        t.translate(0, -w);
        break;
    default:
        break;
    }
    // transformed() copies, so the platform's block can go right after.
    out = image.transformed(t, Qt::FastTransformation)
              .scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation);
    out.setText(QLatin1String(kOwned), QStringLiteral("app"));
    m_platform->releaseImage(&view);
    return 0;
}

int QVEKPlatform::histogram(double *bins, const QRect *rect, bool uncorrected)
{
    // hasImage() is false without a platform object too, so m_platform is used unchecked below. -3
    // means no image, -1 no place for the bins.
    if (!hasImage())
        return -3;
    if (!bins)
        return -1;
    uint8_t bytes[1024];
    PlatformRect area;
    if (rect) {
        area.x = rect->x();
        area.y = rect->y();
        area.width = rect->width();
        area.height = rect->height();
    }
    const int result = m_platform->histogram(bytes, rect ? &area : nullptr, uncorrected, 0);
    // `bins` needs room for 1024 values and stays as it was on failure.
    if (result == 0)
        for (int i = 0; i < 1024; ++i)
            bins[i] = bytes[i];
    return result;
}

int QVEKPlatform::getFaces(QList<VEK_FACE> *faces)
{
    if (!hasImage())
        return -3;
    FaceList list;
    const int result = m_platform->getFaces(&list);
    // On failure the caller's list keeps its contents; with a null list the caller just gets the
    // result.
    if (result == 0 && faces) {
        faces->clear();
        for (int i = 0; i < list.count(); ++i) {
            VEK_FACE f = list.at(i);
            // The caller keeps its copies; the platform's blocks are its own.
            f.landmarks = nullptr;
            f.landmarkCount = 0;
            f.analysis = nullptr;
            faces->append(f);
        }
    }
    return result;
}

int QVEKPlatform::getEngineFaces(QList<FAEFaceRect> *faces)
{
    if (!hasImage())
        return -3;
    std::vector<FAEFaceRect> rects;
    const int result = m_platform->getEngineFaces(&rects);
    if (result == 0 && faces) {
        faces->clear();
        for (const FAEFaceRect &r : rects)
            faces->append(r);
    }
    return result;
}

int QVEKPlatform::addFace(VEK_FACE *face, int count)
{
    if (count != 1 || !face || !m_platform)
        return -1;
    FaceList list;
    uint32_t id = 1;
    if (m_platform->getFaces(&list) == 0) {
        // Ids 3 and 7 give 8, an empty list gives 2, and a failed getFaces() leaves 1.
        uint32_t top = 1;
        for (int i = 0; i < list.count(); ++i)
            top = std::max(top, list.at(i).id);
        id = top + 1;
    }
    // The caller's face is written to: first the id, then the geometry worked out from its eyes,
    // both before addFaces() reads it.
    face->id = id;
    brisvelFaceGeometry(face);
    return m_platform->addFaces(face, 1);
}

int QVEKPlatform::updateFace(VEK_FACE *face)
{
    return m_platform && face ? m_platform->updateFace(*face) : -1;
}

int QVEKPlatform::redetectFaces()
{
    return m_platform ? m_platform->redetectFaces() : -1;
}

void QVEKPlatform::brisvelFaceGeometry(VEK_FACE *face)
{
    if (face)
        FaceGeometry::fromEyes(*face);
}

int QVEKPlatform::rawInfo(bool *found, QByteArray *lens, QByteArray *secondLens, int *width, int *height)
{
    return m_platform ? m_platform->rawInfo(found, lens, secondLens, width, height) : -1;
}

// Uses no platform object. Environment::rawEnginePath() supplies a pointer that is cast to the
// library, not a path.
bool QVEKPlatform::readRawLensInfo(const QString &path, QByteArray *lens, QByteArray *secondLens)
{
    return VEKPlatformReadRawLensInfo(QFile::encodeName(path).constData(), lens, secondLens,
                                      static_cast<QLibrary *>(Environment::rawEnginePath()));
}

// Runs on whichever thread calls it, and the signal is emitted there. It returns 0 in every case,
// so an apply is never asked to stop through here.
uint8_t QVEKPlatform::progressCallback(int current, int total, void *context)
{
    if (auto *facade = static_cast<QVEKPlatform *>(context))
        emit facade->progress(current, total);
    return 0;
}

std::vector<VEK_FACE> QVEKPlatform::facesToArray(const QList<VEK_FACE> &faces)
{
    std::vector<VEK_FACE> array;
    array.reserve(size_t(faces.size()));
    for (const VEK_FACE &f : faces) {
        // Only the id, the angle and the eyes are carried over; the zero fill leaves the landmark
        // and analysis pointers null, so the array refers to no block of the caller.
        VEK_FACE copy;
        std::memset(&copy, 0, sizeof copy);
        copy.id = f.id;
        copy.angle = f.angle;
        copy.leftEye = f.leftEye;
        copy.rightEye = f.rightEye;
        array.push_back(copy);
    }
    return array;
}
