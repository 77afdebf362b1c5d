#pragma once

#include <QString>

// Asks the RAW engine's checker program (zendleapi.h) whether LibRaw can
// identify a file, before the file is opened in this process: a file that
// makes LibRaw abort or hang ends the checker, and is refused here with a
// reason, instead of ending the application with every unsaved edit.
// Verdicts are remembered for files that have not changed since, so a photo
// reopened (the RAW editor's every step) is not checked again. Safe from any
// thread.
class RawProbe
{
  public:
    enum class Verdict {
        Known,      // LibRaw identified it: it may be opened
        Unknown,    // no RAW file LibRaw knows
        Damaged,    // it stopped the checker; the reason says how
        Unavailable // there is no whole checker to ask
    };

    // The checker program beside the RAW engine library file `library`.
    static QString checkerBeside(const QString &library);

    // The verdict on `file`, asked of `checker` (run once per unchanged file).
    // `reason` receives, for Damaged and Unavailable, why (no capital, no full
    // stop).
    static Verdict check(const QString &checker, const QString &file, QString *reason = nullptr);

    // Runs the checker without asking the memory of verdicts (for benchmarks).
    static Verdict run(const QString &checker, const QString &file, QString *reason = nullptr);
};
