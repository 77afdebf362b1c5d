// The mask blur: each pass the rounded mean of the window with the ends
// repeated, computed without a division, and the same down columns taken
// strip by strip as along one column at a time.

#include "base/boxblur.h"

#include <QtTest>

#include <algorithm>
#include <vector>

using namespace lumetta::px;

namespace
{

// The blur by its definition: every window summed anew and divided.
std::vector<int> directBlur(std::vector<int> a, int radius, int passes)
{
    const int n = int(a.size()), span = 2 * radius + 1;
    for (int pass = 0; pass < passes; ++pass) {
        std::vector<int> b(a.size());
        for (int i = 0; i < n; ++i) {
            int sum = 0;
            for (int k = i - radius; k <= i + radius; ++k)
                sum += a[size_t(std::clamp(k, 0, n - 1))];
            b[size_t(i)] = (sum + span / 2) / span;
        }
        a = b;
    }
    return a;
}

uint8_t sampleAt(int x, int y)
{
    // Hard edges and flat runs, as a painted mask has, with some noise.
    const uint32_t v = uint32_t(x * 73856093u) ^ uint32_t(y * 19349663u);
    return ((x / 7 + y / 5) & 1) ? 255 : (v >> 7) % 3 == 0 ? uint8_t(v & 255) : 0;
}

} // namespace

class TestBoxBlur : public QObject
{
    Q_OBJECT

  private slots:
    void divisionIsExact();
    void linesAndColumnsFollowTheDefinition_data();
    void linesAndColumnsFollowTheDefinition();
};

void TestBoxBlur::divisionIsExact()
{
    // Every sum a line of 8-bit samples can reach, for the small spans and some large ones.
    std::vector<int> spans;
    for (int span = 1; span <= 401; span += 2)
        spans.push_back(span);
    for (int span : {1001, 4097, 20001, 65535})
        spans.push_back(span);
    for (int span : spans) {
        const SpanDivider divide(span);
        for (int sum = 0; sum <= 255 * span; ++sum)
            if (divide(sum) != (sum + span / 2) / span)
                QFAIL(qPrintable(QStringLiteral("span %1, sum %2").arg(span).arg(sum)));
    }
}

void TestBoxBlur::linesAndColumnsFollowTheDefinition_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("passes");
    QTest::newRow("one sample") << 1 << 1 << 1 << 3;
    QTest::newRow("a strip and a bit") << 37 << 40 << 3 << 3;
    QTest::newRow("two passes") << 64 << 17 << 8 << 2;
    QTest::newRow("radius past the ends") << 5 << 9 << 20 << 3;
    QTest::newRow("a face mask's feather") << 70 << 300 << 61 << 3;
}

void TestBoxBlur::linesAndColumnsFollowTheDefinition()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, radius);
    QFETCH(int, passes);
    // A block with a wider stride than its columns: the bytes past them stay as they were.
    const int stride = columns + 3;
    std::vector<uint8_t> block(size_t(stride) * size_t(rows));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < stride; ++x)
            block[size_t(y) * size_t(stride) + size_t(x)] = sampleAt(x, y);
    std::vector<uint8_t> lines = block, strips = block;
    std::vector<int> scratch(2 * size_t(rows) * kBlurStrip + 2 * size_t(columns));
    for (int x = 0; x < columns; ++x)
        boxBlurLine(lines.data() + x, rows, stride, radius, passes, scratch.data());
    boxBlurColumns(strips.data(), columns, rows, stride, radius, passes, scratch.data());
    QVERIFY(lines == strips);
    for (int x = 0; x < stride; ++x) {
        std::vector<int> column(static_cast<size_t>(rows));
        for (int y = 0; y < rows; ++y)
            column[size_t(y)] = block[size_t(y) * size_t(stride) + size_t(x)];
        const std::vector<int> expected = x < columns ? directBlur(column, radius, passes) : column;
        for (int y = 0; y < rows; ++y)
            QCOMPARE(int(strips[size_t(y) * size_t(stride) + size_t(x)]), expected[size_t(y)]);
    }
    // Along a row, the same definition.
    std::vector<uint8_t> row(block.begin(), block.begin() + columns);
    std::vector<int> asInts(row.begin(), row.end());
    boxBlurLine(row.data(), columns, 1, radius, passes, scratch.data());
    const std::vector<int> expected = directBlur(asInts, radius, passes);
    for (int x = 0; x < columns; ++x)
        QCOMPARE(int(row[size_t(x)]), expected[size_t(x)]);
}

QTEST_GUILESS_MAIN(TestBoxBlur)
#include "tst_boxblur.moc"
