#ifndef LUMETTA_BENCH_ENGINEQUALITY_QUALITYTALLY_H
#define LUMETTA_BENCH_ENGINEQUALITY_QUALITYTALLY_H

// The bench's sums for one set of photos: per damage row, how many photos had
// half the damage removed and which were made worse, the damage removed over
// all of them and the photo it was removed least from; per kind of photo, how
// much the correction changes a photo that needed none, and the photos it
// changes most.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lumetta::bench
{

class QualityTally
{
  public:
    struct Row {
        int photos = 0, halved = 0, worse = 0;
        double before = 0, after = 0; // summed mean differences to the original
        double least = 1e9;           // the smallest share of the damage removed from one photo, %
        std::string leastPhoto;
        std::vector<std::string> worsePhotos;
        // The damage removed over all photos (share of the summed difference).
        double removed() const { return before > 0 ? 100.0 * (1.0 - after / before) : 0.0; }
    };
    struct Good {
        int photos = 0, overOneAndHalf = 0;
        double sum = 0, worst = 0;
        double mean() const { return photos > 0 ? sum / photos : 0.0; }
    };

    // One damaged photo corrected: margin is how much larger the difference
    // may grow before the photo counts as made worse.
    void addCase(const std::string &row, const std::string &photo, double before, double after,
                 double margin);
    // How much the correction changed a good photo of this kind, with tint
    // removal off and on.
    void addGood(const std::string &kind, const std::string &photo, double change, double tinted);

    const Row &row(const std::string &name) const;
    // Rows summed.
    Row combined(const std::vector<std::string> &names) const;
    const Good &good() const { return m_allGood; }

    // The table per damage row and per kind of photo, the good photos changed
    // most, then each target with its figures; title names the set.
    void print(const std::string &title) const;

  private:
    void printTargets() const;

    std::vector<std::string> m_order; // rows in the order first added
    std::map<std::string, Row> m_rows;
    std::map<std::string, Good> m_good;
    Good m_allGood;
    Good m_tinted;
    std::vector<std::pair<double, std::string>> m_changes; // good photos: change, name
};

} // namespace lumetta::bench

#endif
