/*
 * Keeps retained pointers in two sorted maps, one per kind of key, and runs both through the same
 * three templates so that they follow one set of ownership rules. Null is not a legal value, which
 * lets a lookup use it for an absent key. A value leaves its map before it is released, because
 * the release may run a destructor that comes back to this dictionary.
 */
#include "engine/base/Dictionary.h"

#include <cassert>

namespace engine {

namespace {

template <class Map, class Key> void store(Map& map, const Key& key, Ref* object) {
    assert(object && "Dictionary::set of null");
    // Retained before the old value is released, so setting the same object again under its key
    // cannot free it: a count of 1 goes to 2 and back to 1.
    object->retain();
    // try_emplace leaves an existing entry alone, so one search serves both insertion and
    // replacement.
    auto [it, inserted] = map.try_emplace(key, object);
    if (!inserted) {
        Ref* old = it->second;
        it->second = object;
        old->release();
    }
}

template <class Map, class Key> Ref* lookUp(const Map& map, const Key& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

template <class Map, class Key> bool erase(Map& map, const Key& key) {
    const auto it = map.find(key);
    if (it == map.end()) {
        return false;
    }
    // Copied out first, because erase invalidates the iterator.
    Ref* old = it->second;
    map.erase(it);
    old->release();
    return true;
}

} // namespace

Dictionary* Dictionary::create() {
    auto* dictionary = new Dictionary();
    dictionary->autorelease();
    return dictionary;
}

Dictionary::~Dictionary() {
    removeAll();
}

void Dictionary::set(const std::string& key, Ref* object) {
    store(byName_, key, object);
}
void Dictionary::set(int key, Ref* object) {
    store(byNumber_, key, object);
}
Ref* Dictionary::object(const std::string& key) const {
    return lookUp(byName_, key);
}
Ref* Dictionary::object(int key) const {
    return lookUp(byNumber_, key);
}
bool Dictionary::remove(const std::string& key) {
    return erase(byName_, key);
}
bool Dictionary::remove(int key) {
    return erase(byNumber_, key);
}

void Dictionary::removeAll() {
    // Swapping into locals empties the members before the first release, so a destructor that
    // calls set or remove here cannot disturb the loops.
    std::map<std::string, Ref*> names;
    std::map<int, Ref*> numbers;
    names.swap(byName_);
    numbers.swap(byNumber_);
    for (auto& [key, object] : names) {
        object->release();
    }
    for (auto& [key, object] : numbers) {
        object->release();
    }
}

std::vector<std::string> Dictionary::stringKeys() const {
    std::vector<std::string> keys;
    keys.reserve(byName_.size());
    for (const auto& [key, object] : byName_) {
        keys.push_back(key);
    }
    return keys;
}

std::vector<int> Dictionary::integerKeys() const {
    std::vector<int> keys;
    keys.reserve(byNumber_.size());
    for (const auto& [key, object] : byNumber_) {
        keys.push_back(key);
    }
    return keys;
}

} // namespace engine
