#include "base/filenamecodec.h"

#include <cstdint>

namespace
{

constexpr ushort kEscapeBase = 0xDC00; // U+DC80..U+DCFF stand for the bytes 0x80..0xFF

// The length of the valid UTF-8 sequence at `in` (of `available` bytes), its
// code point in `code`; 0 when the bytes there are no valid sequence, -1 when
// they could still become one with more bytes.
int sequenceAt(const uint8_t *in, int available, uint32_t *code)
{
    const uint8_t lead = in[0];
    int length = 0;
    uint32_t value = 0, minimum = 0;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if (i >= available)
            return -1;
        if ((in[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (in[i] & 0x3F);
    }
    // Overlong forms, encoded surrogates and values past U+10FFFF are not
    // UTF-8: their bytes are kept as bytes.
    if (value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return 0;
    *code = value;
    return length;
}

} // namespace

void FileNameCodec::install()
{
    if (QTextCodec::codecForLocale()->mibEnum() != 106) // UTF-8
        return;
    // Qt keeps every codec made for the life of the process.
    static FileNameCodec *codec = new FileNameCodec;
    QTextCodec::setCodecForLocale(codec);
}

QString FileNameCodec::localFile(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    // QUrl decodes a name as UTF-8 and would lose the bytes that are not;
    // decoded here from the encoded form, through the locale's codec.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const QString host = url.host();
    const QString path = QString::fromLocal8Bit(bytes);
    return host.isEmpty() || host == QLatin1String("localhost") ? path
                                                                : QStringLiteral("//%1%2").arg(host, path);
}

QByteArray FileNameCodec::name() const
{
    return QByteArrayLiteral("UTF-8 with bytes kept");
}

int FileNameCodec::mibEnum() const
{
    return -4100; // private: not a registered character set
}

QString FileNameCodec::decode(const char *bytes, int length, ConverterState *state)
{
    // A sequence cut by the end of an earlier chunk waits in the state.
    QByteArray joined;
    const auto *in = reinterpret_cast<const uint8_t *>(bytes);
    if (state && state->remainingChars > 0) {
        for (int i = 0; i < state->remainingChars; ++i)
            joined.append(char(state->state_data[i]));
        joined.append(bytes, length);
        state->remainingChars = 0;
        in = reinterpret_cast<const uint8_t *>(joined.constData());
        length = joined.size();
    }
    QString out;
    out.reserve(length);
    for (int at = 0; at < length;) {
        uint32_t code = 0;
        const int taken = sequenceAt(in + at, length - at, &code);
        if (taken < 0 && state && length - at <= 3) {
            state->remainingChars = length - at;
            for (int i = 0; i < state->remainingChars; ++i)
                state->state_data[i] = in[at + i];
            break;
        }
        if (taken <= 0) {
            out.append(QChar(ushort(kEscapeBase + in[at])));
            ++at;
            continue;
        }
        if (code >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(code)));
            out.append(QChar(QChar::lowSurrogate(code)));
        } else {
            out.append(QChar(ushort(code)));
        }
        at += taken;
    }
    return out;
}

QByteArray FileNameCodec::encode(const QChar *text, int length, ConverterState *state)
{
    QByteArray out;
    out.reserve(length * 3);
    auto put = [&out](uint32_t code) {
        if (code < 0x80) {
            out.append(char(code));
        } else if (code < 0x800) {
            out.append(char(0xC0 | (code >> 6)));
            out.append(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.append(char(0xE0 | (code >> 12)));
            out.append(char(0x80 | ((code >> 6) & 0x3F)));
            out.append(char(0x80 | (code & 0x3F)));
        } else {
            out.append(char(0xF0 | (code >> 18)));
            out.append(char(0x80 | ((code >> 12) & 0x3F)));
            out.append(char(0x80 | ((code >> 6) & 0x3F)));
            out.append(char(0x80 | (code & 0x3F)));
        }
    };
    int at = 0;
    // A high surrogate that ended the earlier chunk.
    if (state && state->remainingChars == 1) {
        state->remainingChars = 0;
        const ushort high = ushort(state->state_data[0]);
        if (length > 0 && text[0].isLowSurrogate()) {
            put(QChar::surrogateToUcs4(high, text[0].unicode()));
            at = 1;
        } else {
            out.append('?');
        }
    }
    for (; at < length; ++at) {
        const ushort u = text[at].unicode();
        if (QChar::isHighSurrogate(u)) {
            if (at + 1 < length && text[at + 1].isLowSurrogate()) {
                put(QChar::surrogateToUcs4(u, text[at + 1].unicode()));
                ++at;
            } else if (at + 1 == length && state) {
                state->remainingChars = 1;
                state->state_data[0] = u;
            } else {
                out.append('?');
            }
        } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
            out.append(char(u - kEscapeBase)); // a byte kept from the name
        } else if (QChar::isLowSurrogate(u)) {
            out.append('?');
        } else {
            put(u);
        }
    }
    return out;
}

QString FileNameCodec::convertToUnicode(const char *in, int length, ConverterState *state) const
{
    return decode(in, length, state);
}

QByteArray FileNameCodec::convertFromUnicode(const QChar *in, int length, ConverterState *state) const
{
    return encode(in, length, state);
}
