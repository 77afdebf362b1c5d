#pragma once

#include "model/params/vekrawparams.h"
#include "platform/facade/platformimage.h"
#include "platform/photoio/exifvalue.h"
#include "plugins/rawengine/zendleapi.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

class QLibrary;

// One open RAW file in the RAW engine library. Every library function is
// looked up by name when it is needed; a missing one is skipped and its step
// counts as not done. Used by one thread at a time; the library handle is
// shared read-only.
class VEKRawEngine
{
  public:
    enum DevelopKind { Thumbnail = 0, Preview = 1, Final = 2 };

    explicit VEKRawEngine(QLibrary *library = nullptr);
    ~VEKRawEngine();
    VEKRawEngine(const VEKRawEngine &) = delete;
    VEKRawEngine &operator=(const VEKRawEngine &) = delete;

    // Loads the library (with the default search folders) and initialises it;
    // null when either fails. Progress lines go to standard output.
    static QLibrary *loadLibrary(const QByteArray &utf8Path, const std::wstring &supportFolder,
                                 const std::wstring &engineFolder, void *progressContext);
    // Terminates and frees the library; nothing for null.
    static void unloadLibrary(QLibrary *library);

    void init(QLibrary *library);
    // Opens the file. It is first identified by the library's checker program
    // (rawprobe.h): a file that stops the checker is never opened here, and
    // refusal() says why.
    bool initWithFile(const std::wstring &path);
    // Why the last initWithFile refused a damaged file; empty when it did not
    // (the file may then still be no RAW file, or simply not open).
    const QString &refusal() const { return m_refusal; }
    bool isOpen() const { return m_file != 0; }

    // Develops into `image` (R, G, B, 8 or 16 bits by params.outputDepth, stride
    // width x 3 x bytes per sample) whose pixels live in `storage`. The caller's
    // tint and temperature receive the developed white balance (not in mode 129).
    // A file without lens information develops too.
    bool develop(int kind, int thumbnailSize, PlatformImage &image, std::vector<uint8_t> &storage,
                 VEKRAWParams &params);

    int exifCount();
    bool exifItem(int index, ExifValue &out);
    // ISO and orientation from the integer items; the flash is always reported
    // as not fired. Outputs stay unchanged when absent.
    bool isoAndOrientation(int *iso, bool *flashFired, int *orientation);
    // "make model" from the first two lens texts.
    bool lensText(QByteArray &out) const;
    bool lensTexts(QByteArray &lens, QByteArray &third) const;
    bool hasLensInfo() const { return m_hasLens; }

    int imageWidth();
    int imageHeight();
    int finalWidth();
    int finalHeight();

    // A preview develop asked at full size is made at half size when that still
    // covers `longSide` pixels (the size it is shown at); 0 keeps it full size.
    void setPreviewLongSide(int longSide) { m_previewLongSide = longSide; }
    // Lets the library keep the unpacked file after close, for the next develop
    // of the same photo (the RAW editor's next step); off by default, so a
    // closed photo leaves nothing behind.
    void keepFileOnClose(bool keep) { m_keepFile = keep; }

    void close();

  private:
    template <typename Fn> Fn resolve(const char *name) const;
    bool mayOpenInProcess(const QString &file);
    void readExifItems();
    void applySettings(const VEKRAWParams &merged);
    bool prepare(int kind, int thumbnailSize, bool previewFirstTry);

    QLibrary *m_library = nullptr;
    ZendleFile m_file = 0;
    bool m_hasLens = false;
    std::string m_lens[3];
    std::vector<ZendleExifItem> m_items;
    bool m_itemsRead = false;
    int m_exifCount = 0;
    std::wstring m_path;
    QString m_refusal;
    int m_previewLongSide = 0;
    bool m_keepFile = false;
};
