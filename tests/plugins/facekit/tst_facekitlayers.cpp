// The age and gender network's layer kinds on small tensors, against values
// worked out by hand and against a naive reference that pads the input
// explicitly and sums in double precision; and the weights reader on tiny
// manifests written by the test.

#include <QtTest>

#include <cmath>
#include <fstream>
#include <random>
#include <stdexcept>

#include "plugins/facekit/netlayers.h"
#include "plugins/facekit/netweights.h"

using facekit::Tensor;

namespace
{

// Checks each layer function in two ways: small cases with sums done by hand pin down padding,
// window position and weight order, and random tensors are compared with a slow, plain
// convolution. Inputs come from the small builders at the top, and most outputs go into a tensor
// that starts out large and full of junk, so a layer that fails to resize or overwrite it is
// caught. The weights reader is tested separately, on manifests and shards written to a temporary
// folder, for the values it returns and for the reason it gives when it refuses.
Tensor filled(int h, int w, int c, const std::vector<float> &values)
{
    Tensor t(h, w, c);
    // Replaces the storage whole, so the vector must hold h * w * c values, row by row with the
    // channels of one position side by side. The count is not checked here.
    t.values = values;
    return t;
}

Tensor randomTensor(int h, int w, int c, unsigned seed)
{
    // A fixed seed repeats the same values on every run. Tests give input, filters and bias
    // different seeds, because equal seeds would start with equal numbers.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1, 1);
    Tensor t(h, w, c);
    for (float &v : t.values)
        v = d(rng);
    return t;
}

std::vector<float> randomValues(size_t n, unsigned seed)
{
    return randomTensor(1, 1, int(n), seed).values;
}

// TensorFlow's "same" padding written out: the input copied into a zero
// frame (padding split with the odd pixel after), then every output the
// plain sum over its window. depthwise: one filter per channel.
Tensor naiveConvolution(const Tensor &in, const std::vector<float> &filters, int k, int outC,
                        const std::vector<float> &bias, int stride, bool depthwise)
{
    // The output size is the input divided by the stride, rounded up. For 5 pixels, kernel 3 and
    // stride 2 that is 3 outputs, which need (3 - 1) * 2 + 3 - 5 = 2 pixels of padding, one on
    // each side. For 6 pixels it is 1, and halving puts 0 before and 1 after.
    const int outH = (in.height + stride - 1) / stride, outW = (in.width + stride - 1) / stride;
    // The lower bound of 0 matters when the stride is larger than the kernel: a 1 x 1 kernel at
    // stride 2 on 6 pixels gives -1.
    const int padH = std::max((outH - 1) * stride + k - in.height, 0);
    const int padW = std::max((outW - 1) * stride + k - in.width, 0);
    const int ph = in.height + padH, pw = in.width + padW, c = in.channels;
    std::vector<double> padded(size_t(ph * pw * c), 0.0);
    // Shifting by half the padding here lets the sums below start each window at y * stride, x *
    // stride with no bounds checks.
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            for (int i = 0; i < c; ++i)
                padded[size_t(((y + padH / 2) * pw + x + padW / 2) * c + i)] = in.at(y, x)[i];
    Tensor out(outH, outW, outC);
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x)
            for (int o = 0; o < outC; ++o) {
                // An empty bias stands for none, as the depthwise test passes it.
                double sum = bias.empty() ? 0.0 : bias[size_t(o)];
                for (int ky = 0; ky < k; ++ky)
                    for (int kx = 0; kx < k; ++kx) {
                        const double *p = &padded[size_t(((y * stride + ky) * pw + x * stride + kx) * c)];
                        // Depthwise filters are ordered row, column, channel, and output o reads
                        // channel o alone, so outC must equal the input's channels. Otherwise the
                        // order is row, column, input channel, output channel, and every input
                        // channel adds to every output.
                        if (depthwise)
                            sum += p[o] * filters[size_t((ky * k + kx) * c + o)];
                        else
                            for (int i = 0; i < c; ++i)
                                sum += p[i] * filters[size_t(((ky * k + kx) * c + i) * outC + o)];
                    }
                out.at(y, x)[o] = float(sum);
            }
    return out;
}

// Shapes are compared first, so the loop never indexes past the expected values. The tolerance
// allows for layers that sum in float while the reference sums in double. A failure returns from
// this helper only, which is why the tests call it as their last step.
void compareTensors(const Tensor &actual, const Tensor &expected)
{
    QCOMPARE(actual.height, expected.height);
    QCOMPARE(actual.width, expected.width);
    QCOMPARE(actual.channels, expected.channels);
    for (size_t i = 0; i < actual.values.size(); ++i)
        if (std::fabs(actual.values[i] - expected.values[i]) > 1e-4f)
            QFAIL(qPrintable(QStringLiteral("value %1: %2, expected %3")
                                 .arg(i)
                                 .arg(double(actual.values[i]))
                                 .arg(double(expected.values[i]))));
}

// An output tensor that held a larger map before: the network reuses its
// maps' storage, so a layer must not lean on it being fresh.
Tensor dirty()
{
    // The 3240 values are more than any output in these tests needs, and 1e6 is so large that one
    // leftover value added to a result breaks the comparison.
    Tensor t(9, 9, 40);
    std::fill(t.values.begin(), t.values.end(), 1e6f);
    return t;
}

// 4 x 4, one channel: 1 .. 16 row by row.
Tensor ramp4x4()
{
    std::vector<float> v(16);
    for (int i = 0; i < 16; ++i)
        v[size_t(i)] = float(i + 1);
    return filled(4, 4, 1, v);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Has no fields: each test builds its own tensors or temporary folder, so the tests do not depend
// on their order.
class TestFaceKitLayers : public QObject
{
    Q_OBJECT

  private slots:
    void samePaddingPutsTheOddPixelAfter_data();
    void samePaddingPutsTheOddPixelAfter();
    void convolutionOfARampByHand_data();
    void convolutionOfARampByHand();
    void convolutionMatchesTheNaiveReference_data();
    void convolutionMatchesTheNaiveReference();
    void depthwiseStepByHand();
    void depthwiseMatchesTheNaiveReference_data();
    void depthwiseMatchesTheNaiveReference();
    void pointwiseMatchesTheNaiveReference_data();
    void pointwiseMatchesTheNaiveReference();
    void maxPoolIgnoresThePadding();
    void averagePoolTakesWholeWindowsOnly();
    void denseByHand();
    void softmaxByHand();
    void addRefusesAnotherShape();
    void weightsAreReadAndDequantised();
    void brokenWeightsAreRefusedWithTheReason_data();
    void brokenWeightsAreRefusedWithTheReason();
};

void TestFaceKitLayers::samePaddingPutsTheOddPixelAfter_data()
{
    QTest::addColumn<int>("in");
    QTest::addColumn<int>("kernel");
    QTest::addColumn<int>("stride");
    QTest::addColumn<int>("before");
    QTest::newRow("3x3 stride 1") << 4 << 3 << 1 << 1;
    // 112 pixels give 56 outputs, which need 55 * 2 + 3 - 112 = 1 pixel of padding. Half of that
    // rounds down to 0 before, so the single pixel goes after.
    QTest::newRow("3x3 stride 2, even input") << 112 << 3 << 2 << 0;
    QTest::newRow("3x3 stride 2, odd input") << 5 << 3 << 2 << 1;
    // The formula gives 27 * 2 + 1 - 56 = -1 here, and no padding may come of it.
    QTest::newRow("1x1 stride 2") << 56 << 1 << 2 << 0;
    QTest::newRow("3x3 stride 2 on 7") << 7 << 3 << 2 << 1;
}

void TestFaceKitLayers::samePaddingPutsTheOddPixelAfter()
{
    QFETCH(int, in);
    QFETCH(int, kernel);
    QFETCH(int, stride);
    QFETCH(int, before);
    QCOMPARE(facekit::samePaddingBefore(in, kernel, stride), before);
}

void TestFaceKitLayers::convolutionOfARampByHand_data()
{
    QTest::addColumn<int>("stride");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("x");
    QTest::addColumn<float>("expected");
    // A 3 x 3 box of ones plus bias 0.5 on the 1..16 ramp.
    QTest::newRow("stride 1, corner: 1+2+5+6") << 1 << 0 << 0 << 14.5f;
    QTest::newRow("stride 1, inside: 1+2+3+5+6+7+9+10+11") << 1 << 1 << 1 << 54.5f;
    // 54.5 turns up in three of these rows by coincidence: the full window at the top left and the
    // four values in the last corner both add up to 54.
    QTest::newRow("stride 1, last corner: 11+12+15+16") << 1 << 3 << 3 << 54.5f;
    QTest::newRow("stride 2, first: no padding before") << 2 << 0 << 0 << 54.5f;
    // The window covers columns 2 to 4, and column 4 is padding. Splitting the padding the other
    // way would start it at column 1 and give another sum.
    QTest::newRow("stride 2, right: 3+4+7+8+11+12") << 2 << 0 << 1 << 45.5f;
    QTest::newRow("stride 2, last: 11+12+15+16") << 2 << 1 << 1 << 54.5f;
}

void TestFaceKitLayers::convolutionOfARampByHand()
{
    QFETCH(int, stride);
    QFETCH(int, y);
    QFETCH(int, x);
    QFETCH(float, expected);
    const std::vector<float> ones(9, 1.0f), bias{0.5f};
    Tensor out = dirty();
    facekit::convolution(ramp4x4(), ones.data(), 3, 1, bias.data(), stride, out);
    // Both strides divide 4, so the plain division matches the rounded-up output size.
    QCOMPARE(out.height, 4 / stride);
    QCOMPARE(out.at(y, x)[0], expected);
}

void TestFaceKitLayers::convolutionMatchesTheNaiveReference_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("inC");
    QTest::addColumn<int>("outC");
    QTest::addColumn<int>("kernel");
    QTest::addColumn<int>("stride");
    QTest::newRow("3x3 on 4x4, 3 to 5 channels") << 4 << 3 << 5 << 3 << 1;
    // An even size at stride 2 pads after the input alone, while the 5 x 5 row below pads on both
    // sides.
    QTest::newRow("3x3 stride 2 on 6x6") << 6 << 3 << 4 << 3 << 2;
    QTest::newRow("3x3 stride 2 on 5x5") << 5 << 2 << 3 << 3 << 2;
    // At stride 2 the 1 x 1 kernel reads every other pixel and skips the rest, with no padding.
    QTest::newRow("1x1 stride 2 shortcut") << 6 << 4 << 8 << 1 << 2;
}

void TestFaceKitLayers::convolutionMatchesTheNaiveReference()
{
    QFETCH(int, size);
    QFETCH(int, inC);
    QFETCH(int, outC);
    QFETCH(int, kernel);
    QFETCH(int, stride);
    const Tensor in = randomTensor(size, size, inC, 1);
    const std::vector<float> filters = randomValues(size_t(kernel * kernel * inC * outC), 2);
    const std::vector<float> bias = randomValues(size_t(outC), 3);
    Tensor out = dirty();
    facekit::convolution(in, filters.data(), kernel, outC, bias.data(), stride, out);
    compareTensors(out, naiveConvolution(in, filters, kernel, outC, bias, stride, false));
}

void TestFaceKitLayers::depthwiseStepByHand()
{
    // Two channels: the ramp and ten times it; channel 0's filter picks the
    // right neighbour, channel 1's the pixel above.
    Tensor in(4, 4, 2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            in.at(y, x)[0] = float(y * 4 + x + 1);
            in.at(y, x)[1] = 10.0f * float(y * 4 + x + 1);
        }
    std::vector<float> filters(18, 0.0f);
    // Index 10 of 18: the channel is the fastest index, then the column, then the row. With a
    // single 1 per channel, each output is a copy of one input value, so a swapped row and column
    // or a mixed-up channel shows at once.
    filters[(1 * 3 + 2) * 2 + 0] = 1; // row 1, column 2, channel 0
    filters[(0 * 3 + 1) * 2 + 1] = 1; // row 0, column 1, channel 1
    Tensor out = dirty();
    facekit::depthwiseConvolution(in, filters.data(), 3, 1, out);
    // Position (1, 1) holds 6 in channel 0 and 60 in channel 1.
    QCOMPARE(out.at(1, 1)[0], 7.0f);  // right of 6
    QCOMPARE(out.at(1, 1)[1], 20.0f); // above 60
    QCOMPARE(out.at(1, 3)[0], 0.0f);  // right of the last column: padding
    QCOMPARE(out.at(0, 2)[1], 0.0f);  // above the first row: padding
}

void TestFaceKitLayers::depthwiseMatchesTheNaiveReference_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("stride");
    QTest::newRow("4x4, 3 channels") << 4 << 3 << 1;
    QTest::newRow("7x7, 8 channels") << 7 << 8 << 1;
    QTest::newRow("stride 2") << 6 << 4 << 2;
}

void TestFaceKitLayers::depthwiseMatchesTheNaiveReference()
{
    QFETCH(int, size);
    QFETCH(int, channels);
    QFETCH(int, stride);
    const Tensor in = randomTensor(size, size, channels, 4);
    const std::vector<float> filters = randomValues(size_t(9 * channels), 5);
    Tensor out = dirty();
    facekit::depthwiseConvolution(in, filters.data(), 3, stride, out);
    // The depthwise layer takes no bias, so the reference gets an empty one.
    compareTensors(out, naiveConvolution(in, filters, 3, channels, {}, stride, true));
}

void TestFaceKitLayers::pointwiseMatchesTheNaiveReference_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("inC");
    QTest::addColumn<int>("outC");
    // Blocks of four positions by sixteen outputs, with and without a tail.
    QTest::newRow("blocks only") << 2 << 2 << 5 << 32;
    // Nine positions make two blocks of four with one left over; the 2 x 2 row above fills one
    // block exactly, with 32 outputs as two groups of sixteen.
    QTest::newRow("blocks and a tail of positions") << 3 << 3 << 7 << 16;
    // Six positions leave two after the first block, and six outputs never fill a group of
    // sixteen.
    QTest::newRow("outputs not a multiple of sixteen") << 3 << 2 << 4 << 6;
    QTest::newRow("one position") << 1 << 1 << 3 << 16;
}

void TestFaceKitLayers::pointwiseMatchesTheNaiveReference()
{
    QFETCH(int, height);
    QFETCH(int, width);
    QFETCH(int, inC);
    QFETCH(int, outC);
    const Tensor in = randomTensor(height, width, inC, 6);
    const std::vector<float> weights = randomValues(size_t(inC * outC), 7);
    const std::vector<float> bias = randomValues(size_t(outC), 8);
    Tensor out = dirty();
    facekit::pointwiseConvolution(in, weights.data(), outC, bias.data(), out);
    // A pointwise layer is a 1 x 1 convolution at stride 1, so the general reference covers it
    // with kernel 1.
    compareTensors(out, naiveConvolution(in, weights, 1, outC, bias, 1, false));
}

void TestFaceKitLayers::maxPoolIgnoresThePadding()
{
    // All values negative: a padded zero must never win.
    Tensor in = ramp4x4();
    for (float &v : in.values)
        v = -v;
    Tensor out = dirty();
    facekit::maxPool(in, 3, 2, out);
    QCOMPARE(out.height, 2);
    QCOMPARE(out.width, 2);
    QCOMPARE(out.at(0, 0)[0], -1.0f);  // rows 0..2, columns 0..2
    // The greatest of -3, -4, -7, -8, -11 and -12. Counting the padding column as zeros would give
    // 0.
    QCOMPARE(out.at(0, 1)[0], -3.0f);  // columns 2..3 and padding
    QCOMPARE(out.at(1, 1)[0], -11.0f); // rows 2..3, columns 2..3
    // On a 5 x 5 input the window starts one pixel before the first.
    std::vector<float> v(25);
    for (int i = 0; i < 25; ++i)
        v[size_t(i)] = float(i);
    Tensor five = dirty();
    facekit::maxPool(filled(5, 5, 1, v), 3, 2, five);
    QCOMPARE(five.height, 3);
    QCOMPARE(five.at(0, 0)[0], 6.0f);  // rows 0..1, columns 0..1
    // The window is centred on row 2, column 4, and its largest value is 3 * 5 + 4 = 19.
    QCOMPARE(five.at(1, 2)[0], 19.0f); // rows 1..3, columns 3..4
}

void TestFaceKitLayers::averagePoolTakesWholeWindowsOnly()
{
    // 8 x 8 with a 7 x 7 window at stride 2: one window, the top-left 7 x 7.
    std::vector<float> v(64 * 2);
    for (int i = 0; i < 64; ++i) {
        // Equal to i itself, spelled as column plus 8 times row. Channel 1 stays at 1, so its mean
        // shows whether the channels are kept apart and the sum is divided by the full 49.
        v[size_t(2 * i)] = float(i % 8 + 8 * (i / 8));
        v[size_t(2 * i + 1)] = 1.0f;
    }
    Tensor out = dirty();
    facekit::averagePool(filled(8, 8, 2, v), 7, 2, out);
    QCOMPARE(out.height, 1);
    QCOMPARE(out.width, 1);
    // Mean of y * 8 + x over 0..6 each: 3 * 8 + 3.
    QCOMPARE(out.at(0, 0)[0], 27.0f);
    QCOMPARE(out.at(0, 0)[1], 1.0f);
    // The output now has to grow from the 1 x 1 map left by the call above. Windows start at 0 and
    // 2 and the second ends on pixel 8, the last one, so 9 pixels give two whole windows.
    facekit::averagePool(filled(9, 9, 1, std::vector<float>(81, 1.0f)), 7, 2, out);
    QCOMPARE(out.width, 2);
    QCOMPARE(out.at(1, 1)[0], 1.0f);
}

void TestFaceKitLayers::denseByHand()
{
    // weights [in][out]: in 3, out 2.
    const std::vector<float> weights{1, 2, 3, 4, 5, 6}, bias{0.5f, -1};
    // The inputs 1, 10 and 100 keep each weight's share visible in the result: output 0 takes
    // weights 1, 3 and 5 for 531 before the bias. Reading the weights as [out][in] would give 321
    // instead.
    const std::vector<float> out = facekit::dense({1, 10, 100}, weights.data(), 2, bias.data());
    QCOMPARE(out.size(), size_t(2));
    QCOMPARE(out[0], 1 + 30 + 500 + 0.5f);
    QCOMPARE(out[1], 2 + 40 + 600 - 1.0f);
}

void TestFaceKitLayers::softmaxByHand()
{
    // Large inputs: exp would overflow without taking the largest off first.
    const std::vector<float> p = facekit::softmax({100.0f, 100.0f + std::log(3.0f)});
    QVERIFY(std::fabs(p[0] - 0.25f) < 1e-5f);
    QVERIFY(std::fabs(p[1] - 0.75f) < 1e-5f);
}

void TestFaceKitLayers::addRefusesAnotherShape()
{
    Tensor a = ramp4x4();
    // Adds into its first argument, so the last value becomes 16 + 16.
    facekit::add(a, ramp4x4());
    QCOMPARE(a.at(3, 3)[0], 32.0f);
    // 2 x 2 x 4 holds 16 values, as many as 4 x 4 x 1, so comparing the counts would let it
    // through; the dimensions themselves have to match.
    QVERIFY_EXCEPTION_THROWN(facekit::add(a, Tensor(2, 2, 4)), std::invalid_argument);
}

void TestFaceKitLayers::weightsAreReadAndDequantised()
{
    QTemporaryDir dir;
    // Two groups; the first over two shards, with a uint8 tensor, a float32
    // one and a uint16 one; the second a float32 tensor of its own.
    QByteArray first;
    first.append(char(0)).append(char(10)).append(char(255)); // "q8": 3 x uint8
    const float f[2] = {1.5f, -2.25f};
    // These floats start at byte 3, off a four-byte boundary, so the reader cannot count on
    // aligned data.
    first.append(reinterpret_cast<const char *>(f), 8); // "f": 2 x float32
    QByteArray second;
    // Low byte first: 0x1234 is 4660, and times 0.001 that is 4.66. The first shard ends after 11
    // bytes, so this tensor is found only if the group's shards are read as one run of bytes.
    second.append(char(0x34)).append(char(0x12)); // "q16": 0x1234
    writeFile(dir.filePath("a.bin"), first);
    writeFile(dir.filePath("b.bin"), second);
    const float g = 7.0f;
    writeFile(dir.filePath("c.bin"), QByteArray(reinterpret_cast<const char *>(&g), 4));
    // Tensors carry no offsets: each starts where the one before it in its group ends, and the
    // second group begins afresh with its own shard.
    writeFile(dir.filePath("m.json"), R"([
      {"paths": ["a.bin", "b.bin"], "weights": [
        {"name": "q8", "shape": [3], "dtype": "float32", "quantization": {"dtype": "uint8", "scale": 0.5, "min": -1}},
        {"name": "f", "shape": [2, 1], "dtype": "float32"},
        {"name": "q16", "shape": [1], "dtype": "float32", "quantization": {"dtype": "uint16", "scale": 0.001, "min": 0}}]},
      {"paths": ["c.bin"], "weights": [{"name": "g", "shape": [1, 1, 1], "dtype": "float32"}]}])");
    const facekit::NetWeights w = facekit::NetWeights::read(dir.filePath("m.json").toStdString());
    QVERIFY(!w.find("missing"));
    const facekit::NetTensor *q8 = w.find("q8");
    QVERIFY(q8);
    // Value times scale plus min: 0 gives -1, 10 gives 5 - 1 = 4 and 255 gives 127.5 - 1 = 126.5.
    // These are exact in float, so they can be compared without a tolerance, unlike the q16 value
    // scaled by 0.001.
    QCOMPARE(q8->values, (std::vector<float>{-1.0f, 4.0f, 126.5f}));
    QCOMPARE(w.find("f")->shape, (std::vector<int>{2, 1}));
    QCOMPARE(w.find("f")->values, (std::vector<float>{1.5f, -2.25f}));
    QVERIFY(std::fabs(w.find("q16")->values[0] - 4.66f) < 1e-4f);
    QCOMPARE(w.find("g")->values, std::vector<float>{7.0f});
}

void TestFaceKitLayers::brokenWeightsAreRefusedWithTheReason_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QString>("reason");
    // Four floats need 16 bytes, while the test's w.bin holds 12.
    const QByteArray entry = R"({"name": "w", "shape": [4], "dtype": "float32"})";
    QTest::newRow("shard too short") << "[{\"paths\": [\"w.bin\"], \"weights\": [" + entry + "]}]"
                                     << QString("the weights end inside w");
    // With no tensors listed, the refusal has to come from the shard path itself. The expected
    // reason also tells it apart from a file that merely cannot be opened.
    QTest::newRow("shard outside the folder") << QByteArray(R"([{"paths": ["../w.bin"], "weights": []}])")
                                              << QString("names a shard outside its folder");
    QTest::newRow("shard missing") << QByteArray(R"([{"paths": ["none.bin"], "weights": []}])")
                                   << QString("cannot open");
    QTest::newRow("not json") << QByteArray("{ paths") << QString("is not a weights manifest");
    // Four 16-bit values would fit in the 12 bytes of w.bin, so the refusal is about the type and
    // not the length.
    QTest::newRow("unknown quantisation")
        << QByteArray(R"([{"paths": ["w.bin"], "weights": [{"name": "w", "shape": [4], "dtype": "float32",
                         "quantization": {"dtype": "float16", "scale": 1, "min": 0}}]}])")
        << QString("quantisation this reader does not know");
    // The shape must be blamed here, not the length of the file.
    QTest::newRow("negative shape")
        << QByteArray(
               R"([{"paths": ["w.bin"], "weights": [{"name": "w", "shape": [-4], "dtype": "float32"}]}])")
        << QString("bad shape");
}

void TestFaceKitLayers::brokenWeightsAreRefusedWithTheReason()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // Shard names are resolved against the manifest's folder, so both files go side by side.
    writeFile(dir.filePath("w.bin"), QByteArray(12, '\0')); // three floats
    writeFile(dir.filePath("m.json"), manifest);
    try {
        facekit::NetWeights::read(dir.filePath("m.json").toStdString());
        // Reached only when the read returns without throwing, which fails the row.
        QFAIL("accepted");
    } catch (const std::runtime_error &e) {
        // Matches part of the message, which leaves room for details such as the path, and prints
        // the whole message when the reason is absent.
        QVERIFY2(QString::fromUtf8(e.what()).contains(reason), e.what());
    }
}

QTEST_GUILESS_MAIN(TestFaceKitLayers)
#include "tst_facekitlayers.moc"
