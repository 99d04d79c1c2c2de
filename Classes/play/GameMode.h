/*
 * Selects which of two best-score tables a game reads and writes.
 */
#pragma once

enum GameMode : int { GameModeNormal = 0, GameModePremium = 1 };
