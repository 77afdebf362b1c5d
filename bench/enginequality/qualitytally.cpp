#include "bench/enginequality/qualitytally.h"

#include <algorithm>
#include <cstdio>

namespace lumetta::bench
{

namespace
{

void addTo(QualityTally::Good &g, double change)
{
    ++g.photos;
    g.sum += change;
    g.worst = std::max(g.worst, change);
    g.overOneAndHalf += change > 1.5 ? 1 : 0;
}

} // namespace

void QualityTally::addCase(const std::string &row, double before, double after, double margin)
{
    if (!m_rows.count(row))
        m_order.push_back(row);
    Row &r = m_rows[row];
    ++r.photos;
    r.halved += after <= 0.5 * before ? 1 : 0;
    r.worse += after > before + margin ? 1 : 0;
    r.before += before;
    r.after += after;
}

void QualityTally::addGood(const std::string &kind, double change)
{
    addTo(m_good[kind], change);
    addTo(m_allGood, change);
}

const QualityTally::Row &QualityTally::row(const std::string &name) const
{
    static const Row none;
    const auto it = m_rows.find(name);
    return it == m_rows.end() ? none : it->second;
}

QualityTally::Row QualityTally::combined(const std::string &first, const std::string &second) const
{
    Row sum = row(first);
    const Row &other = row(second);
    sum.photos += other.photos;
    sum.halved += other.halved;
    sum.worse += other.worse;
    sum.before += other.before;
    sum.after += other.after;
    return sum;
}

void QualityTally::print() const
{
    std::printf("\n%-32s %6s %8s %7s %6s\n", "damage", "photos", "removed", "halved", "worse");
    for (const std::string &name : m_order) {
        const Row &r = m_rows.at(name);
        std::printf("%-32s %6d %7.0f%% %7d %6d\n", name.c_str(), r.photos, r.removed(), r.halved, r.worse);
    }
    std::printf("\n%-32s %6s %8s %7s %6s\n", "good photos by kind", "photos", "mean", "worst", ">1.5");
    for (const auto &[kind, g] : m_good)
        std::printf("%-32s %6d %8.2f %7.2f %6d\n", kind.c_str(), g.photos, g.mean(), g.worst,
                    g.overOneAndHalf);
    std::printf("%-32s %6d %8.2f %7.2f %6d\n", "all", m_allGood.photos, m_allGood.mean(), m_allGood.worst,
                m_allGood.overOneAndHalf);
}

} // namespace lumetta::bench
