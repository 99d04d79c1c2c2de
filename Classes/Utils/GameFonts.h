#pragma once

// The TrueType font of every label in the game.
inline constexpr const char* gameLabelFont = "fonts/Tanpel_Basic.ttf";
