/*
 * Adds up how each photo fared under the correction and prints the sums against fixed targets.
 * addCase files damaged photos under a row name and addGood files photos that needed no
 * correction; both only add, so one object holds one set of photos. print reads these sums without
 * changing them and ends in printTargets, which looks rows up by literal names. A caller must
 * therefore use exactly those names, since an unknown one reads as an empty row.
 */
#include "bench/enginequality/qualitytally.h"

#include <algorithm>
#include <cstdio>

namespace lumetta::bench
{

namespace
{

// worst starts at 0, so a negative change would leave it there. A change of exactly 1.5 is not
// counted as over.
void addTo(QualityTally::Good &g, double change)
{
    ++g.photos;
    g.sum += change;
    g.worst = std::max(g.worst, change);
    g.overOneAndHalf += change > 1.5 ? 1 : 0;
}

const char *verdict(bool met)
{
    return met ? "met" : "NOT met";
}

// Gives " (a, b)" with its leading space for two names and an empty string for none, so it can
// follow a number directly in a format string.
std::string listed(const std::vector<std::string> &names)
{
    std::string out;
    for (const std::string &n : names)
        out += (out.empty() ? " (" : ", ") + n;
    return out.empty() ? out : out + ")";
}

} // namespace

void QualityTally::addCase(const std::string &row, const std::string &photo, double before, double after,
                           double margin)
{
    // This test has to come before m_rows[row], which creates the entry; afterwards the name would
    // always be found and m_order would stay empty.
    if (!m_rows.count(row))
        m_order.push_back(row);
    Row &r = m_rows[row];
    ++r.photos;
    // Exactly half counts: a difference going from 10 to 5 is halved, 10 to 5.1 is not.
    r.halved += after <= 0.5 * before ? 1 : 0;
    // The margin is absolute, not a share. With before 3 and margin 1, after 4 still passes and
    // 4.1 is worse.
    if (after > before + margin) {
        ++r.worse;
        r.worsePhotos.push_back(photo);
    }
    r.before += before;
    r.after += after;
    // From 8 to 6 gives 25, from 8 to 10 gives -25, so least can go below zero. A photo without
    // damage counts as 0 rather than dividing by zero.
    const double removed = before > 0 ? 100.0 * (1.0 - after / before) : 0.0;
    // On a tie the photo added first keeps its place.
    if (removed < r.least) {
        r.least = removed;
        r.leastPhoto = photo;
    }
}

void QualityTally::addGood(const std::string &kind, const std::string &photo, double change, double tinted)
{
    addTo(m_good[kind], change);
    addTo(m_allGood, change);
    addTo(m_tinted, tinted);
    m_changes.emplace_back(change, photo);
}

const QualityTally::Row &QualityTally::row(const std::string &name) const
{
    // Callers get a reference, so the empty row must outlive the call. Its least of 1e9 also keeps
    // it from winning the comparison in combined.
    static const Row none;
    const auto it = m_rows.find(name);
    return it == m_rows.end() ? none : it->second;
}

// Differences are summed before the share is taken, so heavily damaged photos weigh more. Rows of
// 10 to 5 and 30 to 27 give 20% removed, not the 30% that averaging 50% and 10% would.
QualityTally::Row QualityTally::combined(const std::vector<std::string> &names) const
{
    Row sum;
    for (const std::string &name : names) {
        const Row &other = row(name);
        sum.photos += other.photos;
        sum.halved += other.halved;
        sum.worse += other.worse;
        sum.before += other.before;
        sum.after += other.after;
        sum.worsePhotos.insert(sum.worsePhotos.end(), other.worsePhotos.begin(), other.worsePhotos.end());
        if (other.least < sum.least) {
            sum.least = other.least;
            sum.leastPhoto = other.leastPhoto;
        }
    }
    return sum;
}

void QualityTally::print(const std::string &title) const
{
    std::printf("\n=== %s ===\n", title.c_str());
    std::printf("%-32s %6s %8s %7s %6s  %s\n", "damage", "photos", "removed", "halved", "worse",
                "least removed");
    for (const std::string &name : m_order) {
        const Row &r = m_rows.at(name);
        std::printf("%-32s %6d %7.0f%% %7d %6d  %.0f%% %s\n", name.c_str(), r.photos, r.removed(), r.halved,
                    r.worse, r.least, r.leastPhoto.c_str());
    }
    std::printf("\n%-32s %6s %8s %7s %6s\n", "good photos by kind", "photos", "mean", "worst", ">1.5");
    for (const auto &[kind, g] : m_good)
        std::printf("%-32s %6d %8.2f %7.2f %6d\n", kind.c_str(), g.photos, g.mean(), g.worst,
                    g.overOneAndHalf);
    std::printf("%-32s %6d %8.2f %7.2f %6d\n", "all", m_allGood.photos, m_allGood.mean(), m_allGood.worst,
                m_allGood.overOneAndHalf);
    // Sorted as a copy, because print is const and m_changes keeps the order of adding.
    std::vector<std::pair<double, std::string>> largest = m_changes;
    std::sort(largest.begin(), largest.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    // The minimum keeps resize from padding a shorter list with empty entries.
    largest.resize(std::min<size_t>(largest.size(), 10));
    std::printf("largest changes of good photos:");
    for (const auto &[change, photo] : largest)
        std::printf(" %s %.2f", photo.c_str(), change);
    std::printf("\n");
    printTargets();
}

void QualityTally::printTargets() const
{
    const Good &good = m_allGood;
    // Without good photos no target is printed, not even those for the damage rows.
    if (good.photos == 0)
        return;
    const Row &ex = row("1.5 EV darker");
    const Row contrast = combined({"contrast halved, RGB", "contrast halved, L* only"});
    const Row on = combined({"a*b* cast, tint on", "white balance, tint on"});
    const Row off = combined({"a*b* cast, tint off", "white balance, tint off"});
    std::printf("%d photos\n", good.photos);
    std::printf("good photos: mean %.2f, worst %.2f, %d over 1.5 (targets: mean < 1, every one < 4): %s\n",
                good.mean(), good.worst, good.overOneAndHalf, verdict(good.worst < 4.0 && good.mean() < 1.0));
    std::printf("good photos, tint on: mean %.2f, worst %.2f (aim: mean < 2, every one < 4)\n",
                m_tinted.mean(), m_tinted.worst);
    std::printf("1.5 EV darker: half removed on %d of %d, least %.0f%% %s (target every one): %s\n",
                ex.halved, ex.photos, ex.least, ex.leastPhoto.c_str(), verdict(ex.halved == ex.photos));
    // Verdicts use the unrounded figures: 54.6 prints as 55% but is not met.
    std::printf("contrast halved: %.0f%% removed, %d worse by more than 1%s (target 55%%, none): %s\n",
                contrast.removed(), contrast.worse, listed(contrast.worsePhotos).c_str(),
                verdict(contrast.removed() >= 55.0 && contrast.worse == 0));
    std::printf("casts and white balance, tint off: %d of %d worse by more than 1%s (target none): %s\n",
                off.worse, off.photos, listed(off.worsePhotos).c_str(), verdict(off.worse == 0));
    std::printf("casts and white balance, tint on: %.0f%% removed, %d of %d worse by more than 1%s "
                "(target 35%%, none): %s\n",
                on.removed(), on.worse, on.photos, listed(on.worsePhotos).c_str(),
                verdict(on.removed() >= 35.0 && on.worse == 0));
}

} // namespace lumetta::bench
