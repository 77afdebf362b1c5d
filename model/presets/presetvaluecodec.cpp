/*
 * Converts single preset fields between their place in a VEKParams block and text. The caller
 * names the field by its VekFieldInfo entry and the text form by a PresetValueCode; presetFieldRef
 * then reads or writes at the entry's offset with the type that code implies, so code and field
 * type must agree. Decoding returns no error: number text that does not parse becomes 0 silently,
 * while a number that had to be clamped is logged through PresetValueReport.
 */
#include "model/presets/presetvaluecodec.h"

#include "model/params/veklayermask.h"

#include <QDebug>
#include <QXmlStreamWriter>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{

// The range of a field from the field table; fields without one only have to
// be representable.
bool rangeOf(const VekFieldInfo &field, double &lo, double &hi)
{
    // lo and hi stay untouched here, so they count only after a true result.
    if (!field.range.ranged)
        return false;
    lo = field.range.lo;
    hi = field.range.hi;
    return true;
}

// A decimal integer of any size; false when the text is no integer.
bool parseInteger(const QString &text, qint64 &value, bool &huge)
{
    bool ok = false;
    huge = false;
    value = text.toLongLong(&ok);
    if (ok)
        return true;
    // Digits beyond 64 bits: an integer all the same, only too big.
    const QString t = text.trimmed();
    int start = (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) ? 1 : 0;
    if (t.size() <= start)
        return false;
    for (int i = start; i < t.size(); ++i) {
        if (!t.at(i).isDigit())
            return false;
    }
    // Saturated so that the later clamp lands on the right end: "-99999999999999999999" becomes
    // the lowest qint64 and from there the field's lower limit.
    huge = true;
    value = t.startsWith(QLatin1Char('-')) ? std::numeric_limits<qint64>::min()
                                           : std::numeric_limits<qint64>::max();
    return true;
}

float parseFloat(const QString &text, bool &ok)
{
    return static_cast<float>(text.toDouble(&ok));
}

} // namespace

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

void writePresetText(QXmlStreamWriter &writer, const QString &text)
{
    // Writes the pieces between carriage returns; the last call writes what follows the final one,
    // or the whole text when there is none.
    int start = 0;
    for (int cr = text.indexOf(QLatin1Char('\r')); cr >= 0; cr = text.indexOf(QLatin1Char('\r'), start)) {
        writer.writeCharacters(text.mid(start, cr - start));
        writer.writeEntityReference(QStringLiteral("#13"));
        start = cr + 1;
    }
    writer.writeCharacters(text.mid(start));
}

void PresetValueReport::clamped(const QByteArray &name, const QString &text, const QString &result) const
{
    // The four-argument arg fills all places in one pass, so a "%1" inside the file's text is not
    // taken for a place marker.
    qWarning().noquote() << QStringLiteral("Preset::read : %1/%2: value \"%3\" is out of range, using %4")
                                .arg(m_element, QString::fromLatin1(name), text.left(64), result);
}

bool presetFieldBool(const VEKParams &block, const VekFieldInfo &field)
{
    // An Int field can serve as a switch too, on for any value but 0.
    switch (field.type) {
    case VekFieldType::Bool:
        return presetFieldRef<bool>(block, field);
    case VekFieldType::Int:
        return presetFieldRef<int>(block, field) != 0;
    default:
        return false;
    }
}

QString encodePresetReal(float value)
{
    // Six significant digits when they are enough to give the same float back
    // (0.5 stays "0.5"); more only where six would change the value on reading.
    QString text;
    // Nine digits are enough to tell any two floats apart, so a finite value always ends with a
    // text that reads back equal. NaN equals nothing and runs through to nine digits.
    for (int precision = 6; precision <= 9; ++precision) {
        text = QString::number(static_cast<double>(value), 'g', precision);
        bool ok = false;
        if (parseFloat(text, ok) == value && ok)
            break;
    }
    return text;
}

QString encodePresetValue(const VEKParams &block, const VekFieldInfo &field, PresetValueCode code)
{
    switch (code) {
    case PresetValueCode::Bool:
        return boolText(presetFieldRef<bool>(block, field));
    case PresetValueCode::Int:
        return QString::number(presetFieldRef<int>(block, field));
    case PresetValueCode::PlusOne:
        // Widened first: the largest int plus 1 would overflow, but comes out here as 2147483648.
        return QString::number(static_cast<qint64>(presetFieldRef<int>(block, field)) + 1);
    case PresetValueCode::X100: {
        // Rounded, not truncated: 0.29 is stored as 0.28999999 and must come back as 0.29.
        const double scaled = static_cast<double>(presetFieldRef<float>(block, field) * 100.0f);
        // A double outside the int range must not be cast, so it is bounded first; infinity and
        // NaN become 0.
        const double bounded = std::isfinite(scaled)
                                   ? qBound<double>(std::numeric_limits<int>::min(), std::round(scaled),
                                                    std::numeric_limits<int>::max())
                                   : 0.0;
        return QString::number(static_cast<int>(bounded));
    }
    case PresetValueCode::Real:
        return encodePresetReal(presetFieldRef<float>(block, field));
    case PresetValueCode::Colour:
        return QString::number(presetFieldRef<VekArgb>(block, field));
    case PresetValueCode::Id:
        return QString::fromLatin1(guidToHex(presetFieldRef<LutId>(block, field)));
    }
    return QString();
}

bool decodePresetBool(const QString &text)
{
    return text.toLower() == QLatin1String("true");
}

bool isPresetInteger(const QString &text)
{
    qint64 value = 0;
    bool huge = false;
    return parseInteger(text, value, huge);
}

void decodePresetValue(VEKParams &block, const VekFieldInfo &field, PresetValueCode code, const QString &text,
                       const PresetValueReport &report)
{
    double lo = 0;
    double hi = 0;
    const bool ranged = rangeOf(field, lo, hi);
    const QByteArray name(field.name);

    switch (code) {
    case PresetValueCode::Bool:
        presetFieldRef<bool>(block, field) = decodePresetBool(text);
        return;
    case PresetValueCode::Int:
    case PresetValueCode::PlusOne: {
        qint64 value = 0;
        bool huge = false;
        if (!parseInteger(text, value, huge)) {
            presetFieldRef<int>(block, field) = 0;
            return;
        }
        // Undoes the plus one before clamping, as the limits belong to the stored value: with a
        // range of 0 to 10, "12" becomes 11 and then 10. The lowest qint64 is left alone because
        // subtracting from it would overflow.
        if (code == PresetValueCode::PlusOne && value > std::numeric_limits<qint64>::min())
            value -= 1;
        qint64 result =
            qBound<qint64>(std::numeric_limits<int>::min(), value, std::numeric_limits<int>::max());
        if (ranged)
            result = qBound<qint64>(static_cast<qint64>(lo), result, static_cast<qint64>(hi));
        // Compared after the minus one, so that shift is not itself reported as a clamp.
        if (huge || result != value)
            report.clamped(name, text, QString::number(result));
        presetFieldRef<int>(block, field) = static_cast<int>(result);
        return;
    }
    case PresetValueCode::X100:
    case PresetValueCode::Real: {
        bool ok = false;
        double value = text.toDouble(&ok);
        if (!ok) {
            presetFieldRef<float>(block, field) = 0.0f;
            return;
        }
        float result = 0.0f;
        bool changed = !std::isfinite(value);
        if (!changed) {
            const double max = std::numeric_limits<float>::max();
            const double bounded = qBound(-max, value, max);
            // Compared as doubles, so digits lost in the cast to float are not reported.
            changed = bounded != value;
            result = static_cast<float>(bounded);
            // Written as whole hundredths, so read onto that grid: a value
            // between two steps would be saved as the nearer one and read back
            // different, moving on every save.
            if (code == PresetValueCode::X100)
                result = static_cast<float>(std::round(bounded)) / 100.0f;
            // The range is in stored units, so it applies after the division: "150" as X100 is
            // 1.5, which an upper limit of 1 turns into 1. The limits are cast to float so that a
            // value lying on one does not look changed.
            if (ranged) {
                const float inRange = qBound(static_cast<float>(lo), result, static_cast<float>(hi));
                changed = changed || inRange != result;
                result = inRange;
            }
        }
        if (changed)
            report.clamped(name, text, QString::number(static_cast<double>(result)));
        presetFieldRef<float>(block, field) = result;
        return;
    }
    case PresetValueCode::Colour: {
        bool ok = false;
        const uint value = text.toUInt(&ok);
        presetFieldRef<VekArgb>(block, field) = ok ? value : 0u;
        return;
    }
    case PresetValueCode::Id:
        presetFieldRef<LutId>(block, field) = guidFromHex(text.toLatin1());
        return;
    }
}

void decodePresetPercent(VEKParams &block, const VekFieldInfo &field, const QString &text,
                         const PresetValueReport &report)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Far beyond any int, so that the Int decoding clamps and reports it.
    constexpr double kLimit = 1e15;
    // NaN is sorted out first because qBound cannot order it. "0.29" gives 28.999999999999996,
    // which llround makes 29. A clamp is reported with this product, not with the file's text.
    const double percent = ok && !std::isnan(value) ? qBound(-kLimit, value * 100.0, kLimit) : 0.0;
    decodePresetValue(block, field, PresetValueCode::Int,
                      QString::number(static_cast<qint64>(std::llround(percent))), report);
}

float decodeMaskFloat(const QString &text, const QByteArray &name, const PresetValueReport &report)
{
    constexpr double kLimit = 1000.0; // far beyond any shape the panels draw
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return 0.0f;
    // NaN and infinity become 0 and, since that differs from the value read, are reported too.
    const double bounded = std::isfinite(value) ? qBound(-kLimit, value, kLimit) : 0.0;
    if (bounded != value) {
        report.clamped(name, text, QString::number(bounded));
        return static_cast<float>(bounded);
    }
    return static_cast<float>(value);
}

int decodeMaskType(const QString &text, const PresetValueReport &report)
{
    bool ok = false;
    const int type = text.toInt(&ok);
    if (!ok)
        return MASK_NONE;
    // Any number from MASK_NONE to MASK_ROUNDRECT passes, so the test relies on these two being
    // the ends of the type numbers.
    if (type < MASK_NONE || type > MASK_ROUNDRECT) {
        report.clamped("mask.type", text, QString::number(MASK_NONE));
        return MASK_NONE;
    }
    return type;
}
