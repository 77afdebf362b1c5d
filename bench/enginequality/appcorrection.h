#ifndef LUMETTA_BENCH_ENGINEQUALITY_APPCORRECTION_H
#define LUMETTA_BENCH_ENGINEQUALITY_APPCORRECTION_H

// The correction a photographer gets: the photo saved through the platform's
// facade with the default preset (every setting at its default), read back.

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QVEKPlatform;

namespace lumetta::bench
{

class AppCorrection
{
  public:
    AppCorrection();
    ~AppCorrection();

    bool isValid() const;
    // The photo written to a file, saved corrected as PNG and read back (null
    // on failure). tint switches tint removal on; redEye off leaves red-eye
    // correction out.
    QImage correct(const QImage &photo, bool tint, bool redEye = true);

  private:
    QTemporaryDir m_folder;
    QTemporaryDir m_looks;
    std::unique_ptr<QVEKPlatform> m_platform;
};

} // namespace lumetta::bench

#endif
