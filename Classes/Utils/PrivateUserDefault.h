#pragma once

#include <string>

// The game's saved values in the engine's store, every key prefixed with "cloudstepper_".
// Each setter flushes at once, so a change is on disk before it returns.
class PrivateUserDefault {
  public:
    static int getPlayCount();
    static void setPlayCount(int count);
    static void setLastViewDateMoreApps(int secondsSinceEpoch);

    static long long getNormalBestScore(int rank);
    static void setNormalBestScore(int rank, long long score);
    static long long getPremiumBestScore(int rank);
    static void setPremiumBestScore(int rank, long long score);

    static std::string getKeyName(const std::string& name);
    // format holds one integer placeholder, filled with n first.
    static std::string getKeyName(const char* format, int n);

    static int getValue(const std::string& key, int defaultValue);
    // Scores are kept as 32-bit integers: the low 32 bits are stored and read back
    // sign-extended.
    static long long getValue(const std::string& key, long long defaultValue);
    static void setValue(const std::string& key, int value);
    static void setValue(const std::string& key, long long value);
};
