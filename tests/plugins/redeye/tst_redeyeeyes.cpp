// The red-eye kernels on eyes that are not red: an automatic pass over a face
// must leave its skin, its whites and irises of every other colour as they are,
// and correct a red pupil without darkening what lies around it. The eye's
// red around each candidate pupil is what ordering the rest of the opening
// puts three quarters of the way up.

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "plugins/redeye/eyepupil.h"
#include "plugins/redeye/pupilcorrector.h"
#include "plugins/redeye/pupilfinder.h"
#include "tests/plugins/redeye/redeyecalls.h"
#include "tests/plugins/testimage.h"

using lumetta::test::kernelView;
using lumetta::test::redLead;
using lumetta::test::TestImage;

namespace
{

struct Rgb {
    float r, g, b;
};

constexpr Rgb kSkin{222 / 255.0f, 171 / 255.0f, 140 / 255.0f};
constexpr Rgb kWhite{235 / 255.0f, 232 / 255.0f, 228 / 255.0f};
constexpr Rgb kDarkPupil{22 / 255.0f, 16 / 255.0f, 16 / 255.0f};
constexpr Rgb kRedPupil{200 / 255.0f, 40 / 255.0f, 45 / 255.0f};
constexpr int kEyeX[2] = {70, 130}, kEyeY = 60, kIris = 10, kPupil = 4;

// 30 x 26 of an eye of a face in a group photo, enlarged as a close-up of
// the eyes and given a flash pupil twice as red as its green and blue: the
// pupil at (15, 13.3), radius 6.9, over a warm brown iris the flash lit
// lighter below the pupil than beside it.
// clang-format off
const unsigned char kPupilOverALitIris[26][30][3] = {
    {{197, 154, 129}, {197, 155, 130}, {197, 155, 129}, {197, 154, 128}, {197, 154, 128}, {200, 155, 130}, {202, 157, 132}, {204, 158, 133}, {206, 158, 134}, {208, 158, 134}, {210, 159, 136}, {212, 160, 138}, {214, 162, 140}, {220, 168, 146}, {227, 175, 153}, {232, 180, 160}, {234, 183, 164}, {236, 186, 168}, {238, 188, 170}, {238, 189, 172}, {238, 190, 174}, {239, 192, 175}, {239, 193, 176}, {239, 194, 177}, {237, 193, 176}, {235, 192, 174}, {233, 190, 172}, {230, 188, 170}, {228, 186, 167}, {227, 186, 166}},
    {{196, 154, 128}, {196, 154, 128}, {194, 151, 125}, {192, 148, 122}, {191, 147, 120}, {192, 147, 120}, {194, 147, 121}, {195, 147, 121}, {196, 146, 121}, {196, 145, 121}, {198, 145, 122}, {199, 145, 123}, {201, 146, 125}, {209, 154, 133}, {217, 162, 142}, {224, 170, 150}, {228, 174, 154}, {231, 178, 159}, {233, 181, 163}, {234, 183, 167}, {235, 186, 171}, {237, 189, 173}, {239, 191, 175}, {240, 193, 177}, {239, 193, 176}, {237, 192, 175}, {234, 191, 174}, {231, 188, 171}, {228, 186, 168}, {227, 185, 166}},
    {{170, 130, 104}, {167, 127, 101}, {167, 126, 99}, {167, 125, 98}, {167, 125, 97}, {169, 125, 98}, {171, 126, 99}, {171, 125, 99}, {170, 123, 97}, {170, 120, 95}, {170, 119, 95}, {170, 118, 95}, {170, 117, 95}, {179, 125, 104}, {188, 134, 114}, {196, 142, 123}, {202, 149, 130}, {209, 156, 138}, {213, 161, 144}, {215, 165, 148}, {218, 168, 152}, {223, 174, 157}, {228, 180, 164}, {234, 187, 170}, {234, 188, 171}, {235, 189, 172}, {235, 190, 173}, {232, 188, 170}, {229, 185, 167}, {229, 186, 166}},
    {{145, 106, 78}, {138, 100, 72}, {139, 100, 72}, {140, 101, 73}, {142, 102, 74}, {145, 103, 75}, {148, 104, 77}, {148, 103, 76}, {145, 99, 73}, {142, 95, 69}, {141, 92, 68}, {140, 90, 67}, {139, 88, 66}, {148, 97, 75}, {158, 107, 85}, {167, 116, 95}, {177, 125, 105}, {187, 135, 116}, {193, 142, 123}, {197, 146, 128}, {201, 151, 133}, {209, 159, 142}, {218, 169, 152}, {228, 179, 162}, {231, 183, 165}, {233, 187, 169}, {235, 189, 171}, {232, 187, 168}, {230, 185, 165}, {230, 186, 165}},
    {{125, 89, 59}, {118, 83, 53}, {120, 84, 54}, {123, 86, 56}, {125, 88, 58}, {127, 88, 59}, {129, 89, 61}, {129, 87, 59}, {125, 82, 55}, {121, 77, 51}, {119, 74, 49}, {118, 72, 48}, {118, 71, 48}, {125, 77, 55}, {132, 84, 62}, {140, 91, 70}, {149, 100, 80}, {159, 109, 90}, {167, 117, 98}, {173, 123, 105}, {179, 129, 111}, {189, 140, 122}, {201, 152, 134}, {212, 164, 146}, {217, 170, 151}, {223, 175, 157}, {226, 180, 160}, {226, 180, 159}, {226, 180, 158}, {228, 182, 160}},
    {{114, 80, 50}, {111, 78, 47}, {113, 79, 49}, {115, 81, 51}, {117, 83, 53}, {117, 83, 53}, {118, 83, 53}, {116, 80, 51}, {111, 74, 46}, {107, 69, 42}, {107, 68, 42}, {109, 69, 44}, {111, 69, 46}, {111, 69, 46}, {112, 69, 46}, {114, 70, 48}, {119, 74, 53}, {125, 79, 58}, {133, 86, 65}, {143, 95, 75}, {152, 105, 84}, {164, 116, 96}, {175, 127, 107}, {187, 139, 119}, {194, 146, 125}, {201, 153, 131}, {207, 159, 137}, {211, 163, 140}, {216, 168, 144}, {221, 173, 149}},
    {{104, 72, 39}, {104, 73, 39}, {105, 75, 42}, {107, 77, 45}, {108, 78, 46}, {107, 77, 46}, {106, 76, 46}, {103, 73, 43}, {98, 67, 38}, {93, 61, 33}, {95, 62, 35}, {99, 65, 39}, {102, 68, 43}, {97, 62, 37}, {91, 55, 30}, {87, 49, 26}, {88, 49, 26}, {90, 49, 26}, {98, 55, 33}, {112, 67, 45}, {126, 80, 58}, {138, 91, 69}, {149, 103, 80}, {161, 114, 91}, {170, 122, 98}, {178, 129, 105}, {187, 137, 113}, {196, 146, 121}, {206, 156, 129}, {214, 164, 137}},
    {{110, 81, 47}, {109, 81, 46}, {110, 82, 48}, {111, 83, 51}, {113, 85, 53}, {113, 86, 54}, {114, 87, 56}, {114, 85, 55}, {112, 80, 52}, {110, 76, 49}, {107, 73, 47}, {103, 72, 46}, {99, 70, 44}, {91, 60, 35}, {83, 50, 25}, {77, 42, 18}, {77, 41, 17}, {77, 40, 16}, {84, 45, 21}, {96, 56, 32}, {109, 66, 42}, {119, 75, 51}, {128, 84, 59}, {138, 93, 67}, {145, 98, 72}, {152, 104, 77}, {160, 111, 84}, {171, 121, 94}, {183, 132, 104}, {193, 141, 114}},
    {{124, 96, 61}, {120, 93, 57}, {120, 94, 59}, {120, 95, 61}, {121, 97, 64}, {125, 101, 69}, {129, 106, 74}, {133, 107, 77}, {137, 104, 77}, {141, 101, 77}, {130, 93, 69}, {115, 84, 58}, {99, 74, 46}, {90, 63, 36}, {80, 51, 25}, {73, 42, 17}, {73, 42, 16}, {74, 41, 15}, {79, 44, 18}, {88, 51, 25}, {97, 58, 32}, {103, 63, 37}, {109, 68, 41}, {115, 73, 45}, {118, 74, 46}, {122, 75, 47}, {128, 80, 52}, {140, 91, 62}, {152, 102, 73}, {163, 112, 83}},
    {{139, 112, 76}, {131, 105, 68}, {130, 105, 69}, {130, 106, 71}, {131, 108, 74}, {138, 117, 83}, {146, 125, 92}, {154, 129, 98}, {163, 127, 102}, {171, 126, 106}, {153, 112, 91}, {126, 95, 70}, {99, 77, 48}, {88, 65, 37}, {77, 52, 26}, {69, 42, 17}, {70, 42, 16}, {72, 42, 15}, {75, 43, 16}, {80, 47, 19}, {84, 50, 22}, {88, 51, 22}, {90, 51, 22}, {93, 51, 21}, {93, 49, 19}, {93, 47, 17}, {97, 49, 19}, {110, 61, 30}, {123, 73, 42}, {135, 83, 53}},
    {{147, 119, 82}, {140, 113, 75}, {134, 108, 72}, {129, 104, 69}, {126, 102, 68}, {131, 107, 74}, {137, 113, 80}, {147, 116, 87}, {161, 116, 93}, {176, 116, 100}, {171, 119, 103}, {160, 124, 105}, {149, 128, 107}, {140, 106, 87}, {130, 84, 66}, {122, 68, 50}, {121, 66, 47}, {119, 64, 45}, {117, 63, 43}, {113, 63, 41}, {109, 63, 39}, {105, 62, 35}, {101, 61, 31}, {97, 59, 27}, {94, 54, 21}, {90, 48, 16}, {90, 46, 14}, {98, 52, 20}, {105, 58, 27}, {114, 65, 35}},
    {{155, 125, 89}, {149, 121, 83}, {138, 111, 74}, {127, 101, 65}, {119, 94, 59}, {123, 96, 63}, {126, 98, 67}, {138, 100, 74}, {158, 102, 83}, {179, 103, 92}, {189, 125, 115}, {195, 153, 142}, {201, 180, 169}, {194, 149, 138}, {186, 118, 107}, {179, 95, 84}, {175, 91, 80}, {170, 88, 76}, {161, 84, 71}, {148, 80, 64}, {135, 76, 58}, {124, 73, 50}, {114, 71, 42}, {103, 68, 34}, {96, 59, 25}, {89, 51, 16}, {85, 44, 10}, {86, 44, 11}, {88, 44, 12}, {94, 48, 17}},
    {{162, 131, 95}, {158, 128, 90}, {143, 114, 78}, {128, 101, 65}, {117, 90, 56}, {117, 88, 56}, {117, 86, 56}, {129, 87, 62}, {155, 90, 74}, {180, 93, 86}, {201, 126, 121}, {221, 169, 165}, {240, 212, 208}, {235, 177, 173}, {229, 142, 137}, {224, 115, 110}, {217, 111, 106}, {210, 107, 101}, {196, 101, 93}, {176, 94, 83}, {157, 87, 73}, {140, 83, 62}, {124, 80, 52}, {109, 76, 41}, {100, 65, 30}, {90, 54, 18}, {82, 45, 9}, {79, 39, 6}, {75, 34, 2}, {79, 36, 5}},
    {{168, 135, 100}, {166, 134, 97}, {153, 123, 86}, {140, 111, 75}, {128, 100, 65}, {119, 89, 56}, {109, 79, 47}, {118, 76, 50}, {146, 83, 65}, {174, 89, 81}, {195, 112, 107}, {212, 141, 136}, {229, 170, 165}, {227, 150, 145}, {225, 129, 124}, {222, 113, 108}, {216, 109, 104}, {210, 106, 100}, {198, 101, 94}, {179, 94, 85}, {160, 88, 75}, {144, 86, 67}, {128, 85, 58}, {113, 84, 49}, {105, 74, 39}, {97, 64, 29}, {90, 55, 21}, {85, 48, 15}, {80, 41, 9}, {84, 44, 13}},
    {{174, 140, 104}, {174, 140, 103}, {163, 131, 94}, {152, 122, 85}, {139, 110, 74}, {121, 91, 56}, {102, 71, 39}, {107, 66, 38}, {138, 76, 57}, {168, 86, 76}, {187, 99, 92}, {203, 113, 107}, {219, 127, 122}, {220, 122, 117}, {221, 116, 111}, {220, 111, 106}, {216, 108, 103}, {211, 106, 100}, {199, 101, 94}, {181, 96, 86}, {163, 90, 77}, {148, 90, 70}, {133, 91, 64}, {118, 92, 57}, {111, 83, 49}, {104, 75, 40}, {97, 66, 32}, {91, 57, 24}, {84, 48, 16}, {89, 52, 20}},
    {{176, 140, 106}, {176, 140, 105}, {167, 133, 97}, {158, 126, 90}, {147, 116, 80}, {127, 95, 61}, {107, 75, 41}, {109, 69, 40}, {135, 77, 56}, {161, 85, 73}, {179, 92, 83}, {194, 98, 91}, {209, 104, 99}, {211, 105, 100}, {214, 106, 101}, {215, 107, 102}, {211, 105, 100}, {207, 103, 98}, {196, 100, 94}, {179, 96, 86}, {162, 92, 79}, {148, 94, 74}, {135, 97, 69}, {122, 99, 64}, {116, 91, 57}, {111, 84, 50}, {105, 76, 43}, {98, 68, 36}, {92, 60, 29}, {98, 64, 33}},
    {{174, 137, 104}, {174, 137, 102}, {166, 131, 96}, {159, 125, 89}, {151, 118, 82}, {137, 104, 69}, {124, 91, 57}, {125, 85, 55}, {139, 87, 63}, {154, 89, 71}, {169, 92, 79}, {184, 96, 87}, {200, 100, 95}, {202, 101, 96}, {205, 102, 97}, {206, 103, 98}, {202, 102, 96}, {197, 100, 94}, {186, 99, 91}, {170, 98, 86}, {155, 98, 81}, {144, 100, 77}, {135, 102, 74}, {126, 104, 70}, {122, 98, 65}, {117, 91, 59}, {112, 85, 54}, {109, 80, 50}, {106, 76, 46}, {113, 81, 53}},
    {{171, 134, 102}, {171, 133, 99}, {166, 128, 94}, {160, 124, 88}, {155, 119, 83}, {148, 114, 77}, {142, 108, 72}, {140, 103, 69}, {143, 97, 69}, {146, 92, 69}, {159, 92, 75}, {175, 94, 83}, {191, 96, 91}, {194, 97, 92}, {197, 98, 93}, {198, 99, 94}, {193, 98, 92}, {187, 96, 90}, {177, 97, 87}, {163, 99, 84}, {149, 102, 81}, {141, 104, 80}, {136, 106, 79}, {130, 108, 77}, {126, 103, 73}, {122, 98, 69}, {119, 94, 66}, {119, 93, 65}, {119, 91, 64}, {128, 99, 72}},
    {{169, 131, 101}, {169, 131, 99}, {166, 128, 95}, {163, 126, 92}, {160, 124, 89}, {155, 120, 84}, {151, 116, 80}, {148, 110, 76}, {146, 104, 73}, {145, 97, 70}, {154, 97, 75}, {167, 99, 82}, {181, 101, 89}, {182, 101, 89}, {184, 101, 90}, {185, 101, 90}, {181, 101, 90}, {177, 102, 90}, {170, 104, 89}, {159, 107, 87}, {148, 110, 86}, {142, 111, 84}, {137, 111, 82}, {132, 110, 80}, {129, 107, 78}, {127, 103, 75}, {126, 101, 74}, {129, 103, 77}, {132, 106, 79}, {142, 114, 88}},
    {{166, 129, 100}, {168, 130, 100}, {167, 130, 98}, {166, 129, 97}, {165, 128, 95}, {160, 124, 90}, {156, 120, 86}, {152, 116, 81}, {149, 109, 76}, {145, 103, 72}, {151, 103, 75}, {160, 106, 81}, {170, 108, 87}, {170, 107, 87}, {170, 105, 87}, {169, 104, 87}, {168, 107, 89}, {167, 110, 91}, {163, 113, 91}, {156, 115, 91}, {150, 118, 91}, {144, 116, 88}, {139, 113, 85}, {133, 110, 82}, {132, 109, 82}, {131, 107, 81}, {132, 107, 83}, {139, 113, 89}, {146, 119, 96}, {158, 128, 105}},
    {{164, 127, 100}, {167, 130, 101}, {169, 131, 102}, {170, 132, 102}, {170, 132, 100}, {166, 128, 96}, {161, 124, 91}, {156, 120, 86}, {151, 115, 80}, {146, 110, 74}, {148, 110, 76}, {153, 113, 81}, {158, 115, 86}, {157, 112, 85}, {155, 109, 84}, {154, 108, 84}, {155, 113, 88}, {157, 118, 92}, {156, 121, 94}, {154, 123, 95}, {151, 125, 95}, {146, 121, 92}, {140, 116, 88}, {135, 111, 85}, {135, 111, 86}, {135, 111, 87}, {139, 114, 91}, {150, 124, 101}, {161, 133, 111}, {173, 144, 122}},
    {{176, 141, 116}, {177, 141, 115}, {176, 140, 112}, {175, 139, 109}, {173, 136, 106}, {166, 130, 99}, {159, 124, 92}, {154, 118, 86}, {150, 114, 81}, {146, 110, 76}, {147, 110, 77}, {150, 111, 80}, {153, 112, 82}, {152, 110, 82}, {151, 108, 81}, {150, 107, 81}, {150, 111, 84}, {151, 114, 87}, {151, 116, 89}, {149, 118, 90}, {148, 119, 91}, {143, 115, 88}, {138, 110, 84}, {134, 106, 81}, {139, 111, 87}, {145, 117, 93}, {152, 124, 101}, {164, 134, 112}, {176, 145, 124}, {186, 154, 133}},
    {{189, 156, 132}, {187, 154, 128}, {183, 150, 123}, {180, 146, 118}, {175, 140, 112}, {166, 131, 102}, {157, 122, 93}, {151, 116, 86}, {148, 113, 82}, {145, 109, 78}, {145, 109, 78}, {146, 109, 78}, {147, 109, 78}, {147, 108, 78}, {146, 107, 78}, {146, 106, 78}, {146, 107, 80}, {146, 109, 82}, {145, 110, 83}, {145, 111, 85}, {145, 112, 86}, {141, 109, 84}, {137, 104, 80}, {133, 100, 77}, {144, 111, 89}, {154, 122, 100}, {165, 133, 112}, {178, 145, 124}, {191, 157, 136}, {200, 164, 144}},
    {{200, 168, 145}, {197, 165, 141}, {192, 159, 135}, {187, 154, 128}, {181, 147, 121}, {170, 136, 110}, {160, 126, 98}, {154, 119, 91}, {152, 116, 88}, {150, 113, 84}, {149, 112, 82}, {148, 111, 81}, {146, 110, 80}, {146, 109, 80}, {146, 108, 80}, {145, 108, 80}, {145, 108, 80}, {144, 108, 80}, {143, 108, 81}, {143, 108, 82}, {143, 108, 83}, {140, 106, 81}, {137, 102, 79}, {135, 99, 77}, {149, 113, 93}, {164, 128, 108}, {177, 141, 122}, {190, 153, 134}, {203, 165, 146}, {210, 170, 152}},
    {{205, 174, 154}, {205, 174, 153}, {201, 169, 147}, {197, 165, 142}, {193, 160, 136}, {185, 152, 127}, {177, 144, 119}, {171, 137, 112}, {168, 133, 107}, {165, 129, 103}, {163, 126, 100}, {161, 124, 97}, {158, 122, 94}, {158, 121, 94}, {158, 120, 93}, {157, 118, 92}, {155, 116, 91}, {153, 114, 89}, {151, 113, 88}, {149, 111, 86}, {147, 109, 85}, {147, 108, 85}, {147, 108, 86}, {147, 108, 87}, {161, 122, 101}, {175, 135, 116}, {188, 147, 128}, {197, 156, 138}, {207, 166, 147}, {212, 169, 151}},
    {{210, 179, 162}, {212, 182, 163}, {210, 179, 160}, {207, 176, 156}, {204, 172, 151}, {199, 167, 145}, {193, 161, 140}, {189, 156, 134}, {185, 150, 127}, {181, 145, 121}, {177, 141, 117}, {174, 137, 113}, {171, 133, 109}, {171, 132, 108}, {170, 131, 107}, {169, 129, 106}, {166, 125, 102}, {163, 122, 99}, {159, 118, 95}, {155, 114, 91}, {150, 109, 87}, {152, 111, 89}, {156, 114, 93}, {160, 117, 97}, {173, 130, 110}, {186, 143, 123}, {198, 154, 135}, {205, 160, 142}, {212, 167, 149}, {213, 167, 149}},
};
// 11 x 9 of a small eye of a group photo given an orange flash pupil (2.5
// and 3 times redder than its green and blue), as the search found it: its
// disc at (5, 4), radius 2. The catchlight, blurred over the pixels up and
// left of the middle, lifts the orange toward white without reaching it.
const unsigned char kSmallOrangePupils[2][9][11][3] = {
    {
    {{185, 119, 84}, {177, 113, 78}, {175, 112, 79}, {179, 118, 89}, {162, 105, 78}, {148, 92, 69}, {148, 96, 74}, {156, 104, 82}, {167, 115, 93}, {181, 129, 105}, {183, 131, 109}},
    {{191, 128, 84}, {189, 127, 86}, {188, 130, 93}, {159, 106, 75}, {92, 44, 21}, {46, 1, 0}, {42, 0, 0}, {62, 25, 9}, {63, 27, 11}, {87, 52, 33}, {102, 65, 46}},
    {{176, 116, 66}, {189, 132, 87}, {209, 157, 118}, {87, 58, 52}, {98, 46, 28}, {137, 59, 24}, {112, 51, 26}, {79, 55, 55}, {120, 106, 104}, {28, 9, 2}, {40, 20, 11}},
    {{186, 124, 75}, {222, 163, 119}, {101, 69, 61}, {89, 43, 29}, {240, 203, 182}, {244, 177, 141}, {224, 90, 19}, {116, 52, 26}, {62, 35, 35}, {204, 202, 202}, {60, 49, 47}},
    {{232, 165, 122}, {252, 189, 148}, {75, 47, 44}, {112, 50, 26}, {237, 152, 106}, {250, 137, 78}, {238, 95, 21}, {147, 63, 23}, {62, 35, 35}, {187, 182, 182}, {207, 206, 207}},
    {{230, 158, 120}, {240, 172, 135}, {103, 68, 59}, {85, 42, 30}, {199, 81, 20}, {232, 93, 20}, {219, 88, 19}, {109, 50, 27}, {63, 36, 36}, {209, 208, 208}, {215, 215, 215}},
    {{215, 140, 108}, {213, 140, 107}, {211, 142, 109}, {214, 153, 124}, {113, 70, 56}, {125, 68, 45}, {99, 46, 28}, {62, 35, 35}, {135, 122, 121}, {215, 215, 215}, {192, 175, 177}},
    {{222, 145, 115}, {215, 139, 107}, {208, 133, 101}, {211, 142, 111}, {203, 139, 111}, {190, 132, 110}, {173, 117, 100}, {149, 97, 86}, {154, 103, 99}, {175, 121, 121}, {169, 120, 123}},
    {{214, 137, 107}, {212, 133, 102}, {210, 131, 98}, {207, 131, 97}, {204, 131, 98}, {205, 138, 109}, {198, 134, 109}, {180, 119, 101}, {176, 116, 105}, {177, 118, 112}, {163, 110, 106}},
    },
    {
    {{185, 119, 84}, {177, 113, 78}, {175, 112, 79}, {179, 118, 89}, {162, 105, 78}, {148, 92, 69}, {148, 96, 74}, {156, 104, 82}, {167, 115, 93}, {181, 129, 105}, {183, 131, 109}},
    {{191, 128, 84}, {189, 127, 86}, {188, 130, 93}, {159, 106, 75}, {92, 44, 21}, {46, 1, 0}, {42, 0, 0}, {62, 25, 9}, {63, 27, 11}, {87, 52, 33}, {102, 65, 46}},
    {{176, 116, 66}, {189, 132, 87}, {209, 157, 118}, {87, 58, 52}, {99, 42, 26}, {138, 52, 21}, {113, 46, 24}, {79, 55, 55}, {120, 106, 104}, {28, 9, 2}, {40, 20, 11}},
    {{186, 124, 75}, {222, 163, 119}, {101, 69, 61}, {90, 40, 28}, {240, 199, 181}, {244, 170, 138}, {225, 75, 13}, {117, 47, 24}, {62, 35, 35}, {204, 202, 202}, {60, 49, 47}},
    {{232, 165, 122}, {252, 189, 148}, {75, 47, 44}, {112, 46, 24}, {238, 143, 103}, {251, 125, 73}, {240, 80, 14}, {148, 54, 20}, {62, 35, 35}, {187, 182, 182}, {207, 206, 207}},
    {{230, 158, 120}, {240, 172, 135}, {103, 68, 59}, {85, 39, 29}, {201, 68, 15}, {234, 78, 14}, {221, 74, 13}, {110, 45, 25}, {63, 36, 36}, {209, 208, 208}, {215, 215, 215}},
    {{215, 140, 108}, {213, 140, 107}, {211, 142, 109}, {214, 153, 124}, {114, 68, 55}, {125, 63, 43}, {99, 42, 26}, {62, 35, 35}, {135, 122, 121}, {215, 215, 215}, {192, 175, 177}},
    {{222, 145, 115}, {215, 139, 107}, {208, 133, 101}, {211, 142, 111}, {203, 139, 111}, {190, 132, 110}, {173, 117, 100}, {149, 97, 86}, {154, 103, 99}, {175, 121, 121}, {169, 120, 123}},
    {{214, 137, 107}, {212, 133, 102}, {210, 131, 98}, {207, 131, 97}, {204, 131, 98}, {205, 138, 109}, {198, 134, 109}, {180, 119, 101}, {176, 116, 105}, {177, 118, 112}, {163, 110, 106}},
    },
};
// clang-format on

Rgb mix(const Rgb &a, const Rgb &b, float t)
{
    return {a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b)};
}

// Skin with two eyes 60 pixels apart: whites, an iris and a pupil of
// `pupilRadius` whose colour `pupilAt` gives by the distance from its middle
// (0 there, 1 at its rim). With `soft` the pupil fades into the iris over a
// pixel and a half, as a lens draws it, and holds a catchlight.
template <typename PupilAt>
TestImage face(const Rgb &iris, float pupilRadius, PupilAt pupilAt, bool soft = false)
{
    TestImage img(200, 120);
    img.fill([&](int x, int y, float &r, float &g, float &b) {
        Rgb c = kSkin;
        for (int ex : kEyeX) {
            const float dx = float(x - ex), dy = float(y - kEyeY);
            if ((dx / 22) * (dx / 22) + (dy / 11) * (dy / 11) <= 1)
                c = kWhite;
            const float d = std::hypot(dx, dy);
            if (d <= kIris)
                c = iris;
            const float fade = soft ? 1.5f : 0.0f;
            if (d <= pupilRadius + fade) {
                const float inside = soft ? std::clamp((pupilRadius + fade - d) / (2 * fade), 0.0f, 1.0f) : 1;
                c = mix(c, pupilAt(std::min(d / pupilRadius, 1.0f)), inside);
            }
            if (soft && std::hypot(dx + 2, dy + 2) <= 1.3f)
                c = {245 / 255.0f, 240 / 255.0f, 235 / 255.0f};
        }
        r = c.r;
        g = c.g;
        b = c.b;
    });
    return img;
}

// Skin with two eyes: whites, an iris of the given colour and a pupil of one colour.
TestImage face(const Rgb &iris, const Rgb &pupil)
{
    return face(iris, float(kPupil), [&](float) { return pupil; });
}

// A test image whose pixel at x, y has the colour `colourAt` gives for its
// middle.
template <typename ColourAt> TestImage drawn(int width, int height, ColourAt colourAt)
{
    TestImage img(width, height);
    img.fill([&](int x, int y, float &r, float &g, float &b) {
        const Rgb c = colourAt(x + 0.5f, y + 0.5f);
        r = c.r;
        g = c.g;
        b = c.b;
    });
    return img;
}

// Every pupil the finder reports, corrected.
void correctFound(TestImage &img)
{
    const lumetta::px::PixelView v = kernelView(img);
    for (const lumetta::redeye::Pupil &p : lumetta::redeye::findPupils(v, {}))
        lumetta::redeye::correctPupil(v, p.centreX, p.centreY, p.radius);
}

// The first pixel `where` holds that the correction changed, empty if none.
template <typename Where>
QString firstChangeWhere(const TestImage &before, const TestImage &after, Where where)
{
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (where(x, y) && after.get(x, y, c) != before.get(x, y, c))
                    return lumetta::test::pixelChange(before, after, x, y) + " changed";
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Rgb)
Q_DECLARE_METATYPE(std::vector<float>)

class TestRedEyeEyes : public QObject
{
    Q_OBJECT

  private slots:
    void irisesOfOtherColoursAreLeftAlone_data()
    {
        QTest::addColumn<float>("r");
        QTest::addColumn<float>("g");
        QTest::addColumn<float>("b");
        QTest::newRow("brown") << 130.0f << 75.0f << 45.0f;
        QTest::newRow("light brown") << 150.0f << 95.0f << 55.0f;
        QTest::newRow("amber") << 170.0f << 110.0f << 40.0f;
        QTest::newRow("hazel") << 140.0f << 110.0f << 60.0f;
        QTest::newRow("blue") << 70.0f << 110.0f << 160.0f;
        // Ruddy skin or a pink inner corner seen through glasses: not a pupil.
        QTest::newRow("ruddy") << 136.0f << 84.0f << 68.0f;
    }

    void irisesOfOtherColoursAreLeftAlone()
    {
        QFETCH(float, r);
        QFETCH(float, g);
        QFETCH(float, b);
        TestImage img = face({r / 255, g / 255, b / 255}, kDarkPupil);
        const std::vector<std::uint8_t> before = img.bytes;
        correctFound(img);
        QVERIFY2(img.bytes == before, "a face without red eyes was changed");
        // Even a region placed on such an eye by hand changes nothing of it.
        lumetta::redeye::correctPupil(kernelView(img), float(kEyeX[0]), float(kEyeY), float(kIris));
        QVERIFY2(img.bytes == before, "a brown iris or the skin around it was darkened");
    }

    // Pupils as a camera draws them: brighter in the middle than at the rim,
    // fading into the iris, with a catchlight. Only red ones change, and
    // nothing beyond a red pupil's soft edge does.
    void pupilsAreCorrectedOnlyWhenRed_data()
    {
        QTest::addColumn<Rgb>("middle");
        QTest::addColumn<Rgb>("rim");
        QTest::addColumn<Rgb>("iris");
        QTest::addColumn<bool>("red");
        const Rgb dark{70, 52, 40}, warmBrown{140, 68, 43};
        // A warm brown eye lit by a flash in a group photo, and a darker rust brown.
        QTest::newRow("warm brown") << warmBrown << Rgb{174, 128, 106} << dark << false;
        QTest::newRow("rust brown") << Rgb{121, 49, 19} << Rgb{148, 74, 51} << dark << false;
        // A dull red shadow at an eye's corner, and ruddy pink skin in the eye.
        QTest::newRow("dull red") << Rgb{130, 59, 53} << Rgb{162, 90, 86} << dark << false;
        QTest::newRow("ruddy pink") << Rgb{168, 92, 68} << Rgb{185, 116, 115} << dark << false;
        QTest::newRow("flash red") << Rgb{215, 45, 40} << Rgb{120, 28, 30} << dark << true;
        QTest::newRow("flash red, warm brown iris")
            << Rgb{215, 45, 40} << Rgb{120, 28, 30} << warmBrown << true;
        QTest::newRow("dark red") << Rgb{140, 30, 30} << Rgb{90, 20, 25} << dark << true;
        QTest::newRow("orange red") << Rgb{230, 110, 25} << Rgb{190, 80, 20} << dark << true;
        QTest::newRow("pink") << Rgb{240, 130, 140} << Rgb{200, 80, 85} << dark << true;
        // Flash red through a dark pupil as a compressed photo keeps it: a
        // crimson, darker at the rim (sampled from a real red-eye photo).
        QTest::newRow("crimson") << Rgb{125, 32, 61} << Rgb{88, 12, 36} << dark << true;
        QTest::newRow("crimson, grey-blue iris")
            << Rgb{125, 32, 61} << Rgb{88, 12, 36} << Rgb{118, 126, 132} << true;
        // A shadow of that hue at an eye's corner is neither as red nor as dark in green.
        QTest::newRow("dusky rose") << Rgb{120, 62, 76} << Rgb{140, 80, 92} << dark << false;
    }

    void pupilsAreCorrectedOnlyWhenRed()
    {
        QFETCH(Rgb, middle);
        QFETCH(Rgb, rim);
        QFETCH(Rgb, iris);
        QFETCH(bool, red);
        const float radius = 6;
        const auto pupilAt = [&](float t) {
            const Rgb c = mix(middle, rim, t);
            return Rgb{c.r / 255, c.g / 255, c.b / 255};
        };
        TestImage img = face({iris.r / 255, iris.g / 255, iris.b / 255}, radius, pupilAt, true);
        const TestImage before = img;
        correctFound(img);
        if (!red) {
            QVERIFY2(img.bytes == before.bytes, "a pupil that is not red was changed");
            // Nor does a region placed on it by hand change it.
            lumetta::redeye::correctPupil(kernelView(img), float(kEyeX[0]), float(kEyeY), radius);
            QVERIFY2(img.bytes == before.bytes, "a region on a pupil that is not red changed it");
            return;
        }
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                float d = 1e9f;
                for (int ex : kEyeX)
                    d = std::min(d, std::hypot(float(x - ex), float(y - kEyeY)));
                const QString at = QStringLiteral("%1,%2").arg(x).arg(y);
                if (d <= radius) {
                    // The pupil is without red, and the inner half of its soft
                    // edge (more pupil than iris) shows no red ring: it keeps
                    // no more red than the iris itself has, or than a dark iris
                    // blended with the corrected grey (a dark iris alone has a
                    // lead of 18).
                    const float lead = redLead(img, x, y);
                    const float edge = std::max(45.0f, iris.r - std::max(iris.g, iris.b));
                    QVERIFY2(lead < (d <= radius - 1 ? 20 : edge),
                             qPrintable(at + QStringLiteral(" keeps a red lead of %1").arg(lead)));
                } else if (d > radius + 2.5f) {
                    // The iris beyond the pupil's edge, the whites and the skin keep every value.
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
                }
            }
    }

    void aRedPupilIsCorrectedAndItsSurroundingsAreNot()
    {
        TestImage img = face({130 / 255.0f, 75 / 255.0f, 45 / 255.0f}, kRedPupil);
        const TestImage before = img;
        correctFound(img);
        for (int ex : kEyeX) {
            // The pupil: dark and without colour.
            const float r = img.get(ex, kEyeY, 0), g = img.get(ex, kEyeY, 1), b = img.get(ex, kEyeY, 2);
            QVERIFY2(r < 0.3f && std::fabs(r - g) < 0.04f && std::fabs(r - b) < 0.04f,
                     qPrintable(QStringLiteral("pupil at %1: %2 %3 %4").arg(ex).arg(r).arg(g).arg(b)));
            // The brown iris ring and the skin and whites beyond it keep every value.
            for (int dx : {-kIris + 2, kIris - 2, -kIris - 4, kIris + 6, -30, 30})
                for (int c = 0; c < 3; ++c)
                    QCOMPARE(img.get(ex + dx, kEyeY, c), before.get(ex + dx, kEyeY, c));
        }
    }

    // A disc found larger than its pupil (as the search of a whole photo may
    // give a pupil dilated to most of a reddish iris) takes in that iris's
    // duller red; a ruddy lower lid just past the iris, redder than that
    // mix but far below the pupil's own red, keeps its colour.
    void aRuddyLidPastATooLargeDiscKeepsItsColour_data()
    {
        QTest::addColumn<Rgb>("pupil");
        QTest::addColumn<Rgb>("iris");
        QTest::addColumn<Rgb>("lid");
        auto rgb = [](float r, float g, float b) { return Rgb{r / 255, g / 255, b / 255}; };
        QTest::newRow("red pupil, reddish-brown iris")
            << rgb(200, 70, 70) << rgb(130, 85, 82) << rgb(160, 108, 104);
        QTest::newRow("deeper red pupil, darker iris")
            << rgb(215, 55, 60) << rgb(115, 72, 70) << rgb(165, 112, 108);
    }

    void aRuddyLidPastATooLargeDiscKeepsItsColour()
    {
        QFETCH(Rgb, pupil);
        QFETCH(Rgb, iris);
        QFETCH(Rgb, lid);
        constexpr float cx = 40.5f, cy = 30.5f, pupilRadius = 7, irisRadius = 10, lidRadius = 13;
        TestImage img(80, 60);
        img.fill([&](int x, int y, float &r, float &g, float &b) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            Rgb c = kSkin;
            if (d <= pupilRadius)
                c = pupil;
            else if (d <= irisRadius)
                c = iris;
            else if (d <= lidRadius && y + 0.5f > cy)
                c = lid;
            r = c.r;
            g = c.g;
            b = c.b;
        });
        const TestImage before = img;
        lumetta::redeye::correctPupilInEye(kernelView(img), cx, cy, irisRadius, 20.0f);
        QVERIFY2(redLead(img, 40, 30) < redLead(before, 40, 30), "the pupil keeps its red");
        // The disc and the first pixels past it, where a pupil's soft rim
        // would run on, aside: the lid beyond them is no rim.
        const QString changed = firstChangeWhere(before, img, [&](int x, int y) {
            return std::hypot(x + 0.5f - cx, y + 0.5f - cy) > irisRadius + 2;
        });
        QVERIFY2(changed.isEmpty(), qPrintable(changed));
    }

    // A small pupil of a photo at its own size, raised under the upper lid:
    // the lid's margin touches the disc's rim, lighter skin above it. The
    // margin is a warm brown whose green stands well above its blue, which
    // no blend of the pupil's red with the iris or the white gives, so it
    // and the skin keep their colour.
    void aLidTouchingASmallPupilKeepsItsColour_data()
    {
        QTest::addColumn<Rgb>("pupil");
        QTest::addColumn<Rgb>("iris");
        QTest::addColumn<Rgb>("lid");
        auto rgb = [](float r, float g, float b) { return Rgb{r / 255, g / 255, b / 255}; };
        QTest::newRow("red pupil, brown lid") << rgb(190, 60, 62) << rgb(70, 52, 48) << rgb(119, 92, 75);
        QTest::newRow("pink pupil, light lid") << rgb(200, 95, 100) << rgb(75, 58, 55) << rgb(149, 116, 101);
        QTest::newRow("red pupil, dark lid") << rgb(170, 45, 45) << rgb(60, 45, 42) << rgb(94, 60, 48);
    }

    void aLidTouchingASmallPupilKeepsItsColour()
    {
        QFETCH(Rgb, pupil);
        QFETCH(Rgb, iris);
        QFETCH(Rgb, lid);
        constexpr float cx = 20.5f, cy = 15.5f, pupilRadius = 2, irisRadius = 4.5f;
        TestImage img(40, 30);
        img.fill([&](int x, int y, float &r, float &g, float &b) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            Rgb c = kWhite;
            if (y + 0.5f < cy - 2.5f)
                c = kSkin;
            else if (y + 0.5f < cy - 1.5f)
                c = lid;
            else if (d <= pupilRadius)
                c = pupil;
            else if (d <= irisRadius)
                c = iris;
            r = c.r;
            g = c.g;
            b = c.b;
        });
        const TestImage before = img;
        lumetta::redeye::correctPupilInEye(kernelView(img), cx, cy, pupilRadius, 20.0f);
        QVERIFY2(redLead(img, 20, 15) < redLead(before, 20, 15), "the pupil keeps its red");
        const QString changed =
            firstChangeWhere(before, img, [&](int, int y) { return y + 0.5f < cy - 1.5f; });
        QVERIFY2(changed.isEmpty(), qPrintable(changed));
    }

    // A pupil raised under the upper lid, its disc found reaching down to
    // the ruddy margin of the lower lid below the iris (colours read off a
    // portrait). The margin is as red as the disc's mean, but it is a
    // lighter, duller red, the lid's colour more than any blend of the
    // pupil with the iris: it keeps its red, and the pupil turns dark.
    void aLowerLidInsideTheDiscKeepsItsRed_data()
    {
        QTest::addColumn<Rgb>("pupil");
        QTest::addColumn<Rgb>("iris");
        QTest::addColumn<Rgb>("lid");
        QTest::addColumn<Rgb>("skin");
        auto rgb = [](float r, float g, float b) { return Rgb{r / 255, g / 255, b / 255}; };
        QTest::newRow("red pupil, pink margin")
            << rgb(210, 105, 100) << rgb(55, 29, 23) << rgb(172, 107, 103) << rgb(185, 124, 117);
    }

    void aLowerLidInsideTheDiscKeepsItsRed()
    {
        QFETCH(Rgb, pupil);
        QFETCH(Rgb, iris);
        QFETCH(Rgb, lid);
        QFETCH(Rgb, skin);
        constexpr float cx = 20.5f, cy = 15.5f, radius = 4;
        TestImage img = drawn(40, 30, [&](float px, float py) {
            if (py > cy + 5.5f)
                return skin;
            if (py > cy + 3.0f)
                return lid;
            if (std::hypot(px - cx, py - cy + 1) <= 3)
                return pupil;
            return std::hypot(px - cx, py - cy) <= 7 ? iris : kWhite;
        });
        const TestImage before = img;
        lumetta::redeye::correctPupilInEye(kernelView(img), cx, cy, radius, 28.0f);
        QVERIFY2(redLead(img, 20, 14) < 0.5f * redLead(before, 20, 14), "the pupil keeps its red");
        // The lid's last row, against the lighter skin, may pass for a faint
        // blend of the pupil and lose that share; none of it turns grey.
        for (int y = 19; y < 21; ++y)
            for (int x = 10; x < 31; ++x)
                QVERIFY2(redLead(img, x, y) >= 0.5f * redLead(before, x, y),
                         qPrintable(lumetta::test::pixelChange(before, img, x, y) + " lost its red"));
    }

    // A pupil found a pixel short of its edge (the disc the search of a
    // close-up of the eyes sets: (14, 14), radius 5): its soft rim left out
    // below blends its red with the iris there, which the flash lit lighter
    // than the darker iris round the rest of the pupil, so the rim is too
    // light for a blend with that darker iris. Blended with the iris on its
    // own side it is the pupil's rim, and loses its red with the pupil.
    void aRimOverALighterLitIrisLosesItsRed()
    {
        TestImage img(30, 26);
        img.fill([&](int x, int y, float &r, float &g, float &b) {
            r = kPupilOverALitIris[y][x][0] / 255.0f;
            g = kPupilOverALitIris[y][x][1] / 255.0f;
            b = kPupilOverALitIris[y][x][2] / 255.0f;
        });
        const TestImage before = img;
        lumetta::redeye::correctPupilInEye(kernelView(img), 14, 14, 5, 12.0f);
        // The rim straight below the pupil's middle, 5.7 from it, a blend
        // of its red with the lit iris (lead 61 to 65 against the iris's 30).
        for (int x = 12; x <= 16; ++x)
            QVERIFY2(redLead(img, x, 19) < 0.5f * redLead(before, x, 19),
                     qPrintable(lumetta::test::pixelChange(before, img, x, 19) + " keeps its red"));
    }

    // The glow of a catchlight on a pupil of a few pixels, with the pupil's
    // flash-lit middle beside it, spans a 2 x 2 block: more than a quarter
    // of so small a disc, yet no lid or skin. It turns dark with the pupil
    // instead of staying a pale orange spot; the lid and skin round the eye
    // keep their colour.
    void aSmallPupilsBlurredCatchlightLosesItsOrange_data()
    {
        QTest::addColumn<int>("look");
        QTest::newRow("orange 2.5x") << 0;
        QTest::newRow("orange 3x") << 1;
    }

    void aSmallPupilsBlurredCatchlightLosesItsOrange()
    {
        QFETCH(int, look);
        TestImage img(11, 9);
        img.fill([&](int x, int y, float &r, float &g, float &b) {
            const unsigned char *c = kSmallOrangePupils[look][y][x];
            r = c[0] / 255.0f;
            g = c[1] / 255.0f;
            b = c[2] / 255.0f;
        });
        const TestImage before = img;
        lumetta::redeye::correctPupilInEye(kernelView(img), 5, 4, 2, 13.0f);
        QVERIFY2(redLead(img, 5, 3) < 0.5f * redLead(before, 5, 3),
                 qPrintable(lumetta::test::pixelChange(before, img, 5, 3) + " keeps its orange"));
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 11; ++x)
                if (std::hypot(x - 5.0f, y - 4.0f) > 3.5f)
                    QVERIFY2(img.get(x, y, 0) == before.get(x, y, 0) &&
                                 img.get(x, y, 1) == before.get(x, y, 1) &&
                                 img.get(x, y, 2) == before.get(x, y, 2),
                             qPrintable(lumetta::test::pixelChange(before, img, x, y) + " changed"));
    }

    // A pale pink pupil (colours from a portrait enlarged four times) rests
    // on a lower lid whose margin leads further in red than the pupil does,
    // inside a disc the search laid a little large and low. Taken with that
    // lid and its own dim rim, the disc's mean red is duller than either and
    // the margin passes for the pupil's red: it kept turning grey in ragged
    // specks along the pupil's lower edge. The margin goes on as red into
    // the lid past the disc, the pupil's red ends at its rim.
    void aPinkPupilOnARedderLidLeavesTheLidItsColour_data()
    {
        QTest::addColumn<Rgb>("pupil");
        QTest::addColumn<Rgb>("margin");
        QTest::addColumn<Rgb>("lid");
        auto rgb = [](float r, float g, float b) { return Rgb{r / 255, g / 255, b / 255}; };
        QTest::newRow("pink pupil, pink margin")
            << rgb(210, 156, 160) << rgb(185, 122, 117) << rgb(192, 115, 107);
        QTest::newRow("pink pupil, ruddier margin")
            << rgb(206, 153, 157) << rgb(199, 134, 128) << rgb(192, 115, 107);
        QTest::newRow("pink pupil, duller margin")
            << rgb(206, 153, 157) << rgb(188, 125, 120) << rgb(190, 113, 105);
        QTest::newRow("pink pupil, margin as red as the pupil")
            << rgb(210, 156, 160) << rgb(176, 125, 121) << rgb(192, 115, 107);
    }

    void aPinkPupilOnARedderLidLeavesTheLidItsColour()
    {
        QFETCH(Rgb, pupil);
        QFETCH(Rgb, margin);
        QFETCH(Rgb, lid);
        const Rgb iris{51 / 255.0f, 30 / 255.0f, 27 / 255.0f},
            white{145 / 255.0f, 122 / 255.0f, 130 / 255.0f};
        // The disc at pixel (20, 15), its radius 5; the pupil half a pixel
        // higher, its radius 3.5, the lid's margin from 3 pixels below the
        // disc's middle.
        constexpr float cx = 20.5f, cy = 15.5f;
        TestImage img = drawn(40, 30, [&](float px, float py) {
            if (py > cy + 4.5f)
                return lid;
            if (py > cy + 2.5f)
                return margin;
            if (std::hypot(px - cx, py - cy + 0.5f) <= 3.5f)
                return pupil;
            return std::hypot(px - cx, py - cy) <= 6.5f ? iris : white;
        });
        const TestImage before = img;
        lumetta::redeye::correctPupilInEye(kernelView(img), 20, 15, 5, 13.0f);
        QVERIFY2(redLead(img, 20, 14) < 0.5f * redLead(before, 20, 14), "the pupil keeps its red");
        for (int y = 18; y < 22; ++y)
            for (int x = 12; x < 29; ++x)
                QVERIFY2(redLead(img, x, y) >= 0.5f * redLead(before, x, y),
                         qPrintable(lumetta::test::pixelChange(before, img, x, y) + " lost its red"));
    }

    // Reds of an opening, many repeated (a flat white, a flat iris), and the
    // ones a candidate's disc takes out of them.
    void theRedAroundACandidateIsThatOfTheRestOfItsOpening_data()
    {
        QTest::addColumn<std::vector<float>>("all");
        QTest::addColumn<std::vector<float>>("taken");
        QTest::newRow("nothing taken")
            << std::vector<float>{0, 0, 0, 5, 7, 9, 30, 30, 41} << std::vector<float>{};
        QTest::newRow("repeats taken below the quarter")
            << std::vector<float>{0, 0, 0, 0, 3, 8, 8, 8, 20, 25} << std::vector<float>{0, 0, 3};
        QTest::newRow("repeats taken at the quarter")
            << std::vector<float>{0, 2, 8, 8, 8, 8, 8, 9, 12, 12} << std::vector<float>{8, 8, 8};
        QTest::newRow("the top taken")
            << std::vector<float>{1, 1, 2, 6, 6, 7, 40, 45} << std::vector<float>{40, 45};
        QTest::newRow("all but one taken") << std::vector<float>{1, 2, 3} << std::vector<float>{1, 3};
        QTest::newRow("everything taken") << std::vector<float>{4, 4} << std::vector<float>{4, 4};
        // A large opening: whole levels, so most values repeat, and a disc
        // taken out of it at random, as often as not.
        std::mt19937 random(76);
        for (int round = 0; round < 12; ++round) {
            std::vector<float> all, taken;
            const int count = 50 + 90 * round;
            for (int i = 0; i < count; ++i) {
                all.push_back(float(random() % 45));
                if (random() % (round % 3 + 2) == 0)
                    taken.push_back(all.back());
            }
            std::sort(all.begin(), all.end());
            std::sort(taken.begin(), taken.end());
            QTest::newRow(qPrintable(QStringLiteral("random %1").arg(round))) << all << taken;
        }
    }

    void theRedAroundACandidateIsThatOfTheRestOfItsOpening()
    {
        QFETCH(std::vector<float>, all);
        QFETCH(std::vector<float>, taken);
        std::vector<float> rest;
        std::set_difference(all.begin(), all.end(), taken.begin(), taken.end(), std::back_inserter(rest));
        QCOMPARE(rest.size(), all.size() - taken.size());
        const float expected = rest.empty() ? 0.0f : rest[3 * rest.size() / 4];
        QCOMPARE(lumetta::redeye::quantileWithout(all, taken, 3, 4), expected);
    }
};

QTEST_APPLESS_MAIN(TestRedEyeEyes)
#include "tst_redeyeeyes.moc"
