#pragma once

#include "model/params/lutid.h"
#include "model/params/vekrange.h"

#include <QByteArray>
#include <QMetaType>

#include <cstddef>
#include <cstdint>

// A 32-bit ARGB colour, alpha in the top byte.
using VekArgb = std::uint32_t;

// The tool group whose switch gates a field.
enum class VekGroup : std::uint8_t {
    None,
    Tone,
    Color,
    Details,
    Face,
    Eyes,
    Skin,
    Makeup,
    Looks,
    Preprocess,
    QuickCorrect,
    Finishing
};

// How paramsEqual compares a field.
enum class VekCompare : std::uint8_t {
    Raw,         // the stored value, whatever its switch or group
    Gated,       // switch and group both on
    GatedOne,    // group on and the value exactly 1
    WhenAsso,    // only while a's automatic strength selection is on
    WhenNotAsso, // only while it is off
    WhenFoliage, // only while a's own foliage switch is on (its group plays no part)
    Ignored,     // carried, never compared
};

#include "model/params/vekparamsfields.h"

// The correction parameters of one layer: a plain 552-byte record, copied and
// compared by value. The platform converts it into the engine's own block; its
// memory layout is never handed to the engine. A default-constructed block is
// all zero; initDefaultParams gives the defaults.
struct VEKParams {
#define VEKPARAMS_DECLARE(name, type, def, group, compare, range, xml, engine, label) type name{};
    VEKPARAMS_FIELDS(VEKPARAMS_DECLARE)
#undef VEKPARAMS_DECLARE
};
Q_DECLARE_METATYPE(VEKParams)

static_assert(sizeof(VEKParams) == 552, "the parameter block is a 552-byte record");

// One row of the field table, for walks that work on any field at run time
// (preset XML, parameter text, usage payload).
enum class VekFieldType : std::uint8_t { Bool, Int, Float, Argb, Lut };

struct VekFieldInfo {
    const char *name;
    VekFieldType type;
    std::size_t offset;
    VekGroup group;
    VekCompare compare;
    VekRange range;
    const char *xmlName;    // nullptr: no preset XML element
    const char *engineName; // nullptr: no engine-side parameter
    const char *label;      // nullptr: no panel shows the field; else an English
                            // text translated in the context "VEKParams"
};

// The field table in record order.
const VekFieldInfo *vekParamsFields();
int vekParamsFieldCount();

// The row of a field by its member name ("strength"); nullptr for any other name.
const VekFieldInfo *vekParamsField(const char *name);
const VekFieldInfo *vekParamsField(const QByteArray &name);

// The upper end of a field's range by its member name; 100 for a field without
// a range and for any other name (a level's usual maximum).
float vekParamsMaximum(const char *name);

// The number a bool, int or float field holds (0 for any other type), and the
// same written back: an int field takes the value rounded to the nearest
// integer and kept within int, a float field the value as float, a bool field
// whether it is non-zero.
double vekFieldNumber(const VEKParams &params, const VekFieldInfo &field);
void setVekFieldNumber(VEKParams &params, const VekFieldInfo &field, double value);

// A stored value as a panel's control shows it: mapped from lo..hi onto
// shownLo..shownHi and rounded to the nearest integer, halves away from zero.
// Outside the range the mapping continues; the control clamps.
int vekShownValue(const VekFieldInfo &field, double stored);

// A control's value back in the field's own units (the inverse mapping,
// computed in double precision).
double vekStoredValue(const VekFieldInfo &field, int shown);

// Writes every default of the field table, then derives the ten tool-group
// switches from Tone to QuickCorrect (toolGroupActive), and clears bGroupFinishing.
void initDefaultParams(VEKParams &params);

// A block filled by initDefaultParams.
VEKParams defaultParams();

// Field-by-field comparison under the tool-group rule (see vekparams.cpp).
bool paramsEqual(const VEKParams &a, const VEKParams &b);
bool paramsDiffer(const VEKParams &a, const VEKParams &b);

// Turns all eleven group switches off and touches nothing else.
void clearTonePreprocessFinishingGroups(VEKParams &params);

// The switch of a tool group (VekGroup::None: always on).
bool groupSwitch(const VEKParams &params, VekGroup group);

// The derived on-state of a tool group, asked by its tool name ("Tone", "Color",
// "Details", "Face", "Eyes", "Skin", "Makeup", "Looks", "Preprocess",
// "QuickCorrect"; exact, with case): true when any field the group gates is on.
// The group switches themselves are not read. Any other name gives false.
bool toolGroupActive(const char *toolName, const VEKParams &params);
bool toolGroupActive(const QByteArray &toolName, const VEKParams &params);
