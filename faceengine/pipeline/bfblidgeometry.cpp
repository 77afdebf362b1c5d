/*
 * Measures an eye outline's axis, lid side and edges once, so measure() finds each pixel's
 * distance and side without dividing.
 */
#include "faceengine/pipeline/bfblidgeometry.h"

BFBLidGeometry::BFBLidGeometry(const BFBPoint *contour, int32_t count, const BFBLashLine &line) : m_line(line)
{
    m_n = std::clamp(count, 0, BFB_MOST_OUTLINE);
    for (int i = 0; i < m_n; ++i)
        m_x[i] = contour[i].x, m_y[i] = contour[i].y;
    if (m_n < 4)
        return;
    m_inner = m_n / 2;
    m_ax = m_x[m_inner] - m_x[0], m_ay = m_y[m_inner] - m_y[0];
    m_width = std::hypot(m_ax, m_ay);
    double lid = 0;
    for (int i = 1; i < m_inner; ++i)
        lid += (m_x[i] - m_x[0]) * m_ay - (m_y[i] - m_y[0]) * m_ax;
    // The sign makes the upper lid's side positive in upShare(), whichever way the eye is
    // mirrored.
    m_lidSide = lid < 0 ? -1 : 1;
    double depth = 0;
    for (int i = m_inner + 1; i < m_n; ++i)
        depth = std::max(depth, -m_lidSide * ((m_x[i] - m_x[0]) * m_ay - (m_y[i] - m_y[0]) * m_ax) / m_width);
    // On a 60-pixel-wide eye with a lower lid 8 deep, min(6, 4) gives 4 pixels.
    m_turn = std::max(kLeastTurn, std::min(kReachTurn * m_width, kTurnOfLowerLid * depth));
    for (int i = 0, j = m_n - 1; i < m_n; j = i++) {
        m_ex[i] = m_x[i] - m_x[j], m_ey[i] = m_y[i] - m_y[j];
        const double len = m_ex[i] * m_ex[i] + m_ey[i] * m_ey[i];
        m_invLength[i] = len > 0 ? 1 / len : 0;
        // A level edge's 0 is never read, as measure()'s crossing test fails first.
        m_slope[i] = m_ey[i] != 0 ? m_ex[i] / m_ey[i] : 0;
    }
}
