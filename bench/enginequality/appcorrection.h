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
    // How red-eye correction is set: as the preset has it, or with the EYES
    // group switched on and red-eye on or off (to count what red-eye alone does).
    enum class RedEye { AsPreset, On, Off };

    // The photo written to a file, saved corrected as PNG and read back (null
    // on failure). tint switches tint removal on.
    QImage correct(const QImage &photo, bool tint, RedEye redEye = RedEye::AsPreset);

  private:
    QTemporaryDir m_folder;
    QTemporaryDir m_looks;
    std::unique_ptr<QVEKPlatform> m_platform;
};

} // namespace lumetta::bench

#endif
