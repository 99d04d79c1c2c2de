/*
 * Builds prefixed keys for the play count, a view date and the ranked best scores, and passes
 * their values to the engine's integer store. The named getters and setters all go through the
 * getValue and setValue overloads, where the type of the value picks the plain int path or the one
 * that narrows scores to 32 bits.
 */
#include "Classes/Utils/PrivateUserDefault.h"

#include "engine/platform/UserDefault.h"

#include <climits>
#include <cstdint>
#include <cstdio>

namespace {

constexpr const char* keyPrefix = "cloudstepper";
constexpr const char* playCountName = "playCount";
constexpr const char* lastViewName = "LastViewDateMoreApps";
constexpr const char* normalBestFormat = "BestScore_Point_%d";
constexpr const char* premiumBestFormat = "BestScore_Premium_Point_%d";

// Keeps the low 32 bits and reads them as signed: 4294967301 becomes 5, and 2147483648 becomes
// -2147483648.
std::int32_t lowBits(long long value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFFFFFFLL));
}

void flushStore() {
    // A failed flush is logged by the store and the values stay in memory for the next one;
    // the game has nothing more to do about it.
    (void)engine::UserDefault::instance().flush();
}

} // namespace

int PrivateUserDefault::getPlayCount() {
    const int count = getValue(getKeyName(playCountName), 0);
    // Only a count that once wrapped past the largest int is negative: it stays saturated.
    return count < 0 ? INT_MAX : count;
}

void PrivateUserDefault::setPlayCount(int count) {
    setValue(getKeyName(playCountName), count);
}

void PrivateUserDefault::setLastViewDateMoreApps(int secondsSinceEpoch) {
    setValue(getKeyName(lastViewName), secondsSinceEpoch);
}

long long PrivateUserDefault::getNormalBestScore(int rank) {
    // The LL suffix matters: a plain 0 would pick the int overload.
    return getValue(getKeyName(normalBestFormat, rank), 0LL);
}

void PrivateUserDefault::setNormalBestScore(int rank, long long score) {
    setValue(getKeyName(normalBestFormat, rank), score);
}

long long PrivateUserDefault::getPremiumBestScore(int rank) {
    return getValue(getKeyName(premiumBestFormat, rank), 0LL);
}

void PrivateUserDefault::setPremiumBestScore(int rank, long long score) {
    setValue(getKeyName(premiumBestFormat, rank), score);
}

std::string PrivateUserDefault::getKeyName(const std::string& name) {
    return std::string(keyPrefix) + "_" + name;
}

// Rank 1 with the normal format gives "cloudstepper_BestScore_Point_1". The filled name is cut at
// 127 characters, before the prefix is added.
std::string PrivateUserDefault::getKeyName(const char* format, int n) {
    char name[128];
    std::snprintf(name, sizeof name, format, n);
    return getKeyName(std::string(name));
}

int PrivateUserDefault::getValue(const std::string& key, int defaultValue) {
    return engine::UserDefault::instance().getIntegerForKey(key, defaultValue);
}

long long PrivateUserDefault::getValue(const std::string& key, long long defaultValue) {
    // The default is narrowed like a stored score, so a missing key and a saved value follow the
    // same range; the int result then widens with its sign.
    return engine::UserDefault::instance().getIntegerForKey(key, lowBits(defaultValue));
}

void PrivateUserDefault::setValue(const std::string& key, int value) {
    engine::UserDefault::instance().setIntegerForKey(key, value);
    flushStore();
}

void PrivateUserDefault::setValue(const std::string& key, long long value) {
    // Must narrow the same way as the matching getValue, or saved scores would read back
    // differently.
    engine::UserDefault::instance().setIntegerForKey(key, lowBits(value));
    flushStore();
}
