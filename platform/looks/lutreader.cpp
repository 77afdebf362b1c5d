#include "platform/looks/lutreader.h"

#include "platform/looks/lut3d.h"

#include <QFile>

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// Long enough for any table we accept; keeps a stray multi-gigabyte file from
// being read into memory.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

struct Failure {
    int code;
    QString message;
};

// The file as lines with their numbers, read once. Line ends of any platform.
class LineSource
{
  public:
    bool open(const QByteArray &path, QString *message)
    {
        QFile file(QString::fromUtf8(path));
        if (!file.open(QIODevice::ReadOnly)) {
            *message = QStringLiteral("cannot open the file: %1").arg(file.errorString());
            return false;
        }
        if (file.size() > kMaxFileBytes) {
            *message = QStringLiteral("the file is too large for a LUT");
            return false;
        }
        m_data = file.readAll();
        m_data.replace("\r\n", "\n");
        m_data.replace('\r', '\n');
        return true;
    }

    // The next line (without its end), or false at the end of the file.
    bool next(QByteArray *line)
    {
        if (m_pos >= m_data.size())
            return false;
        int end = m_data.indexOf('\n', m_pos);
        if (end < 0)
            end = m_data.size();
        *line = m_data.mid(m_pos, end - m_pos);
        m_pos = end + 1;
        ++m_number;
        return true;
    }

    // The next line that is neither blank nor a comment.
    bool nextSignificant(QByteArray *line)
    {
        while (next(line)) {
            const QByteArray t = line->trimmed();
            if (!t.isEmpty() && t[0] != '#')
                return true;
        }
        return false;
    }

    int lineNumber() const { return m_number; }

  private:
    QByteArray m_data;
    int m_pos = 0;
    int m_number = 0;
};

// Reads up to `count` numbers separated by white space from the start of the
// text, in the C locale whatever the process locale is. Returns how many it read.
int scanFloats(const QByteArray &text, float *out, int count)
{
    const char *p = text.constData();
    const char *end = p + text.size();
    int n = 0;
    while (n < count) {
        while (p < end && (*p == ' ' || (*p >= 9 && *p <= 13)))
            ++p;
        if (p < end && *p == '+')
            ++p;
        const auto result = std::from_chars(p, end, out[n]);
        if (result.ec != std::errc() || !std::isfinite(out[n]))
            break;
        p = result.ptr;
        ++n;
    }
    return n;
}

bool scanInt(const QByteArray &text, long *value)
{
    bool ok = false;
    const QByteArray t = text.trimmed();
    const int space = t.indexOf(' ');
    const QByteArray word = space < 0 ? t : t.left(space);
    *value = word.toLong(&ok, 0);
    return ok;
}

bool sizeSupported(long n)
{
    return n >= Lut3D::kMinSize && n <= Lut3D::kMaxSize;
}

Failure unsupportedSize(long n)
{
    return {LutReader::kUnsupported,
            QStringLiteral("a table of %1 points per axis is not supported (%2 to %3)")
                .arg(n)
                .arg(Lut3D::kMinSize)
                .arg(Lut3D::kMaxSize)};
}

Failure malformed(const LineSource &src, const char *what)
{
    return {LutReader::kInvalidData,
            QStringLiteral("line %1: %2").arg(src.lineNumber()).arg(QString::fromLatin1(what))};
}

Failure endsEarly()
{
    return {LutReader::kInvalidData, QStringLiteral("the file ends before the table is complete")};
}

// Lines of a .cube file without their comment; the standard allows "#" comments
// on a line of their own and, in practice, after the values.
QByteArray withoutComment(const QByteArray &line)
{
    const int hash = line.indexOf('#');
    return (hash < 0 ? line : line.left(hash)).trimmed();
}

// A table written for an input domain other than 0..1 is resampled once onto the
// unit cube, so every apply and composition can treat all tables alike.
void rebakeDomain(Lut3D &lut, const float lo[3], const float hi[3])
{
    Lut3D original = lut;
    const int n = lut.size;
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b) {
                const int idx[3] = {r, g, b};
                float p[3];
                for (int k = 0; k < 3; ++k) {
                    const float x = float(idx[k]) / float(n - 1);
                    p[k] = std::min(std::max((x - lo[k]) / (hi[k] - lo[k]), 0.0f), 1.0f);
                }
                sampleLut3D(original, p, LutInterpolation::Trilinear, lut.entry(r, g, b));
            }
}

Failure readCube(LineSource &src, Lut3D &lut)
{
    float lo[3] = {0, 0, 0};
    float hi[3] = {1, 1, 1};
    long n = 0;
    size_t filled = 0;
    QByteArray raw;
    while (src.next(&raw)) {
        const QByteArray line = withoutComment(raw);
        if (line.isEmpty())
            continue;
        const char c = line[0];
        const bool keyword = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (keyword) {
            if (filled > 0)
                return malformed(src, "a keyword after the first table entry");
            if (line.startsWith("LUT_3D_SIZE")) {
                if (!scanInt(line.mid(11), &n))
                    return malformed(src, "LUT_3D_SIZE without a number");
                if (!sizeSupported(n))
                    return unsupportedSize(n);
                lut.resize(int(n));
            } else if (line.startsWith("LUT_1D_SIZE")) {
                return {LutReader::kUnsupported, QStringLiteral("1D tables are not supported")};
            } else if (line.startsWith("DOMAIN_MIN") || line.startsWith("DOMAIN_MAX")) {
                float v[3];
                if (scanFloats(line.mid(10), v, 3) != 3)
                    return malformed(src, "a domain line needs three numbers");
                std::memcpy(line.startsWith("DOMAIN_MIN") ? lo : hi, v, sizeof v);
            } else if (line.startsWith("LUT_3D_INPUT_RANGE")) {
                float v[2];
                if (scanFloats(line.mid(18), v, 2) != 2)
                    return malformed(src, "an input range line needs two numbers");
                lo[0] = lo[1] = lo[2] = v[0];
                hi[0] = hi[1] = hi[2] = v[1];
            }
            // TITLE and other keywords name or describe the table; they do not change it.
            continue;
        }
        if (n == 0)
            return malformed(src, "a table entry before LUT_3D_SIZE");
        const size_t total = size_t(n) * n * n;
        if (filled >= total)
            return malformed(src, "more entries than LUT_3D_SIZE announces");
        float v[3];
        if (scanFloats(line, v, 3) != 3)
            return malformed(src, "a table entry needs three numbers");
        // Red changes fastest in a .cube file.
        const int r = int(filled % n);
        const int g = int((filled / n) % n);
        const int b = int(filled / (size_t(n) * n));
        std::memcpy(lut.entry(r, g, b), v, sizeof v);
        ++filled;
    }
    if (n == 0)
        return {LutReader::kInvalidData, QStringLiteral("no LUT_3D_SIZE line")};
    if (filled < size_t(n) * n * n)
        return endsEarly();
    for (int k = 0; k < 3; ++k)
        if (!(hi[k] > lo[k]))
            return {LutReader::kInvalidData, QStringLiteral("the domain maximum must exceed the minimum")};
    if (lo[0] != 0 || lo[1] != 0 || lo[2] != 0 || hi[0] != 1 || hi[1] != 1 || hi[2] != 1)
        rebakeDomain(lut, lo, hi);
    return {LutReader::kOk, QString()};
}

// Reads n^3 entries of a format with blue changing fastest, each scaled.
Failure readBlueFastest(LineSource &src, Lut3D &lut, const QByteArray *first, float scale,
                        const int columns[3], bool skipComments)
{
    const int n = lut.size;
    const size_t total = size_t(n) * n * n;
    QByteArray line;
    for (size_t i = 0; i < total; ++i) {
        if (i == 0 && first) {
            line = *first;
        } else if (!(skipComments ? src.nextSignificant(&line) : src.next(&line))) {
            return endsEarly();
        }
        float v[3];
        if (scanFloats(line, v, 3) != 3)
            return malformed(src, "a table entry needs three numbers");
        float *e = lut.entry(int(i / (size_t(n) * n)), int((i / n) % n), int(i % n));
        for (int k = 0; k < 3; ++k)
            e[k] = v[columns[k]] * scale;
    }
    return {LutReader::kOk, QString()};
}

const int kPlainColumns[3] = {0, 1, 2};

Failure readDat(LineSource &src, Lut3D &lut)
{
    QByteArray line;
    if (!src.nextSignificant(&line))
        return endsEarly();
    long n = 33; // the format's size when no size line is given
    bool sizeLine = false;
    if (line.trimmed().startsWith("3DLUTSIZE")) {
        if (!scanInt(line.trimmed().mid(9), &n))
            return malformed(src, "3DLUTSIZE without a number");
        sizeLine = true;
    }
    if (!sizeSupported(n))
        return unsupportedSize(n);
    lut.resize(int(n));
    return readBlueFastest(src, lut, sizeLine ? nullptr : &line, 1.0f, kPlainColumns, true);
}

// .3dl: a first line of input levels, whose count is the size, then size^3
// integer triplets. The output depth follows the "Mesh" header when there is one,
// else 12 bits unless a value needs 16.
Failure read3dl(LineSource &src, Lut3D &lut)
{
    QByteArray line;
    int outputBits = 0;
    for (;;) {
        if (!src.nextSignificant(&line))
            return endsEarly();
        const QByteArray t = line.trimmed();
        if (t.startsWith("3DMESH"))
            continue;
        if (t.startsWith("Mesh")) {
            float v[2];
            // Only a depth the format knows is taken; anything else (1e30 too)
            // leaves the depth to be judged from the values.
            if (scanFloats(t.mid(4), v, 2) == 2 && v[1] >= 8.0f && v[1] <= 16.0f)
                outputBits = int(v[1]);
            continue;
        }
        break;
    }
    const QList<QByteArray> levels = line.simplified().split(' ');
    const long n = levels.size();
    if (!sizeSupported(n))
        return unsupportedSize(n);
    lut.resize(int(n));
    Failure f = readBlueFastest(src, lut, nullptr, 1.0f, kPlainColumns, true);
    if (f.code != LutReader::kOk)
        return f;
    float top = 0;
    for (float v : lut.grid)
        top = std::max(top, v);
    if (outputBits < 8 || outputBits > 16)
        outputBits = top > 4095.0f ? 16 : 12;
    const float scale = 1.0f / float((1 << outputBits) - 1);
    for (float &v : lut.grid)
        v *= scale;
    return f;
}

Failure readM3d(LineSource &src, Lut3D &lut)
{
    long in = 0;
    long out = 0;
    int columns[3] = {0, 1, 2};
    QByteArray line;
    bool header = true;
    while (header) {
        if (!src.next(&line))
            return endsEarly();
        const QByteArray t = line.trimmed();
        if (t.startsWith("values")) {
            const QList<QByteArray> words = t.mid(6).simplified().split(' ');
            for (int k = 0; k < 3 && k < words.size(); ++k) {
                const char c = words[k].isEmpty() ? 0 : words[k][0];
                if (c == 'r')
                    columns[k] = 0;
                else if (c == 'g')
                    columns[k] = 1;
                else if (c == 'b')
                    columns[k] = 2;
            }
            header = false;
        } else if (t.startsWith("out")) {
            scanInt(t.mid(3), &out);
        } else if (t.startsWith("in")) {
            scanInt(t.mid(2), &in);
        }
    }
    const long maxIn = long(Lut3D::kMaxSize) * Lut3D::kMaxSize * Lut3D::kMaxSize;
    if (in < 2 || in > maxIn || out < 2 || out > 4096)
        return {LutReader::kInvalidData,
                QStringLiteral("the in and out counts of the header are missing or out of range")};
    int n = 1;
    while (long(n) * n * n < in)
        ++n;
    lut.resize(n);
    return readBlueFastest(src, lut, nullptr, 1.0f / float(out - 1), columns, false);
}

} // namespace

int LutReader::readLutFile(Lut3D &lut, const QString &extension, QString *error)
{
    Failure f{kOk, QString()};
    LineSource src;
    if (extension != QLatin1String("cube") && extension != QLatin1String("dat") &&
        extension != QLatin1String("3dl") && extension != QLatin1String("m3d")) {
        f = {kUnsupported, QStringLiteral("\".%1\" is not a LUT format").arg(extension)};
    } else if (!src.open(lut.path, &f.message)) {
        f.code = kInvalidData;
    } else if (extension == QLatin1String("cube")) {
        f = readCube(src, lut);
    } else if (extension == QLatin1String("dat")) {
        f = readDat(src, lut);
    } else if (extension == QLatin1String("3dl")) {
        f = read3dl(src, lut);
    } else {
        f = readM3d(src, lut);
    }
    if (f.code == kOk && lut.isEmpty())
        f = {kInvalidData, QStringLiteral("the file holds no table")};
    if (error)
        *error = f.message;
    return f.code;
}
