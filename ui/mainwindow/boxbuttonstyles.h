#pragma once

// The styles of the answer buttons in the main window's message boxes. The
// quiet answer (No, OK) is teal, dark enough for its white text to read at
// better than 4.5:1; the confirming answer is grey with white text.
namespace BoxButtonStyles
{

constexpr char kQuietAnswer[] =
    "  QPushButton:hover {border-color: rgba(255,255,255,255);} QPushButton{border-color: "
    "rgba(56,112,128,255); background-color: rgba(56,112,128,255); color: "
    "rgba(255,255,255,255);}";
constexpr char kConfirmingAnswer[] =
    " QPushButton:hover {border-color: rgba(255,255,255,255);} QPushButton{border-color: "
    "rgba(61,61,61,255);   background-color: rgba(61,61,61,255);   color: "
    "rgba(255,255,255,255);}";

} // namespace BoxButtonStyles
