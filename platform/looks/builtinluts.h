#pragma once

// Identifiers of the built-in LUTs the apply asks the LUT library for.
namespace BuiltinLuts
{

constexpr const char *kNeutralDensity = "9797fcf45953921075dfb2d373c1e8fd";
constexpr const char *kOutputVibrancy = "a6a3452137ae3e0e5bb2bbf6baacce92";

// Finishing colour tables, [colour][0: value below 1, 1: value of 1 or more], in
// the order saturation, temperature, tint, vibrancy.
constexpr const char *kFinishing[4][2] = {
    {"ce27d4546def1065c939f91a3f50f939", "c9349a16c36319d67d3e379f87b1bd75"},
    {"8e3a0b3100c52d0fd831ecc197cc1d31", "a41b6ff52b78417c80598886fb483013"},
    {"dfc07639510386f5efe7d0820184f2ab", "aad5d9869cf2ad59c079e375cc4f8231"},
    {"ef0f6b5a6499e293fd67902dff4ccbd0", "184b5ad4e50a0ef7fcbe7b0de53a1905"},
};

} // namespace BuiltinLuts
