#pragma once

#include "model/params/vekparams.h"

#include <QString>

class QXmlStreamWriter;

// How one value of a preset's correction elements is written as text.
enum class PresetValueCode {
    Bool,    // "true" / "false"; reads true only for "true" in any case
    Int,     // decimal integer
    X100,    // a float times 100 as an integer ("50" for 0.5)
    Real,    // a float as the shortest text that reads back to the same float
    PlusOne, // an integer plus 1
    Colour,  // unsigned 32-bit ARGB in decimal
    Id,      // a LUT identifier as 32 hexadecimal digits
};

// "true" or "false": the switch form of every preset element writer.
QString boolText(bool value);

// Writes a name or description as element text. A carriage return goes as a
// character reference: written as it is, the next reading would take it for a
// line end and give a line feed, so the text would change on every save.
void writePresetText(QXmlStreamWriter &writer, const QString &text);

// Collects where a decoded value came from, so that a clamped value is logged
// with its element.
class PresetValueReport
{
  public:
    explicit PresetValueReport(QString element) : m_element(std::move(element)) {}
    void clamped(const QByteArray &name, const QString &text, const QString &result) const;

  private:
    QString m_element;
};

// Field access through the field table.
template <typename T> T &presetFieldRef(VEKParams &block, const VekFieldInfo &field)
{
    return *reinterpret_cast<T *>(reinterpret_cast<char *>(&block) + field.offset);
}
template <typename T> const T &presetFieldRef(const VEKParams &block, const VekFieldInfo &field)
{
    return *reinterpret_cast<const T *>(reinterpret_cast<const char *>(&block) + field.offset);
}
bool presetFieldBool(const VEKParams &block, const VekFieldInfo &field);

QString encodePresetValue(const VEKParams &block, const VekFieldInfo &field, PresetValueCode code);
QString encodePresetReal(float value);

bool decodePresetBool(const QString &text);
bool isPresetInteger(const QString &text);

// Decodes text into the field. Text that does not decode gives the fallback of
// its code; a value outside the field's range (or not finite) is clamped and
// reported.
void decodePresetValue(VEKParams &block, const VekFieldInfo &field, PresetValueCode code, const QString &text,
                       const PresetValueReport &report);

// A whole-number field the older form writes as its hundredth ("0.8" for 80):
// the text as a number times 100, rounded, then as Int. Text that is no number
// gives 0.
void decodePresetPercent(VEKParams &block, const VekFieldInfo &field, const QString &text,
                         const PresetValueReport &report);

// Mask values: a finite float within +-1000; a known mask type, else none.
float decodeMaskFloat(const QString &text, const QByteArray &name, const PresetValueReport &report);
int decodeMaskType(const QString &text, const PresetValueReport &report);
