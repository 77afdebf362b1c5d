#pragma once

#include "model/params/lutid.h"

#include <QByteArray>
#include <QMetaType>

#include <cstddef>
#include <cstdint>

// A 32-bit ARGB colour, alpha in the top byte.
using VekArgb = std::uint32_t;

// Range maxima that the overall strength moves levels towards (and that the
// usage payload measures levels against). Levels without an entry go up to 100.
constexpr float kMaxStrength = 150.0f;
constexpr float kMaxTCC = 200.0f;
constexpr float kMaxTintScale = 1.5f;
constexpr float kMaxNoiseSensitivity = 6.0f;
constexpr float kMaxSkinToneScale = 1.0f;
constexpr float kMaxContrast = 1.0f;
constexpr float kMaxSharpenScale = 2.0f;
constexpr float kMaxBlackEnhance = 25.0f;
constexpr float kMaxLevel = 100.0f;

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

// How the overall strength moves a field. Forward: towards hi for a stronger
// correction and towards lo for a weaker one; Reversed: the other way round.
struct VekScale {
    enum Kind : std::uint8_t { None, Forward, Reversed };
    Kind kind = None;
    float lo = 0.0f;
    float hi = 0.0f;

    static constexpr VekScale none() { return {None, 0.0f, 0.0f}; }
    static constexpr VekScale upTo(float max) { return {Forward, 0.0f, max}; }
    static constexpr VekScale range(float lo, float hi) { return {Forward, lo, hi}; }
    static constexpr VekScale reversed(float lo, float hi) { return {Reversed, lo, hi}; }
};

#include "model/params/vekparamsfields.h"

// The correction parameters of one layer: a plain 552-byte record, copied and
// compared by value. The platform converts it into the engine's own block; its
// memory layout is never handed to the engine. A default-constructed block is
// all zero; initDefaultParams gives the defaults.
struct VEKParams {
#define VEKPARAMS_DECLARE(name, type, def, group, compare, scale, xml, engine) type name{};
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
    VekScale scale;
    const char *xmlName;    // nullptr: no preset XML element
    const char *engineName; // nullptr: no engine-side parameter
};

// The field table in record order.
const VekFieldInfo *vekParamsFields();
int vekParamsFieldCount();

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

// The upper end of an engine-side parameter's range by its name ("iStrength",
// "iTCC", ...); 100 for any name without an entry.
float defaultParamValue(const char *engineName);
float defaultParamValue(const QByteArray &engineName);
