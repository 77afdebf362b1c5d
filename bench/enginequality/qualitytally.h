#ifndef LUMETTA_BENCH_ENGINEQUALITY_QUALITYTALLY_H
#define LUMETTA_BENCH_ENGINEQUALITY_QUALITYTALLY_H

// The bench's sums: per damage row, how many photos had half the damage
// removed and how many were made worse, and the damage removed over all of
// them; per kind of photo, how much the correction changes a photo that
// needed none.

#include <map>
#include <string>
#include <vector>

namespace lumetta::bench
{

class QualityTally
{
  public:
    struct Row {
        int photos = 0, halved = 0, worse = 0;
        double before = 0, after = 0; // summed mean differences to the original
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
    void addCase(const std::string &row, double before, double after, double margin);
    // How much the correction changed a good photo of this kind.
    void addGood(const std::string &kind, double change);

    const Row &row(const std::string &name) const;
    // Two rows summed.
    Row combined(const std::string &first, const std::string &second) const;
    const Good &good() const { return m_allGood; }

    // The table per damage row and per kind of photo.
    void print() const;

  private:
    std::vector<std::string> m_order; // rows in the order first added
    std::map<std::string, Row> m_rows;
    std::map<std::string, Good> m_good;
    Good m_allGood;
};

} // namespace lumetta::bench

#endif
