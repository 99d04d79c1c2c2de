/*
 * Keeps an ordered vector of objects with one retain per entry, so an object added twice is
 * retained twice and released once for each removal.
 */
#include "engine/base/Array.h"

#include <algorithm>
#include <cassert>

namespace engine {

Array* Array::create() {
    auto* array = new Array();
    // The caller gets no reference of its own and must retain the array to keep it past the next
    // drain of the pool.
    array->autorelease();
    return array;
}

Array::~Array() {
    removeAll();
}

void Array::add(Ref* object) {
    assert(object && "Array::add of null");
    object->retain();
    objects_.push_back(object);
}

void Array::insert(Ref* object, std::size_t index) {
    assert(object && "Array::insert of null");
    object->retain();
    // The index is capped at the count: inserting at 9 into 3 entries appends at 3.
    objects_.insert(objects_.begin() + static_cast<std::ptrdiff_t>(std::min(index, count())),
                    object);
}

bool Array::remove(Ref* object) {
    const std::size_t index = indexOf(object);
    if (index == count()) {
        return false;
    }
    removeAt(index);
    return true;
}

void Array::removeAt(std::size_t index) {
    assert(index < count() && "Array::removeAt past the end");
    Ref* object = objects_[index];
    objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(index));
    // Released after the erase, since this may destroy the object and its destructor may look at
    // the array.
    object->release();
}

void Array::removeAll() {
    // Released after the list is empty, so a destructor that looks at the array sees it so.
    std::vector<Ref*> dropped;
    dropped.swap(objects_);
    for (Ref* object : dropped) {
        object->release();
    }
}

Ref* Array::at(std::size_t index) const {
    assert(index < count() && "Array::at past the end");
    return objects_[index];
}

bool Array::contains(const Ref* object) const {
    return indexOf(object) != count();
}

std::size_t Array::indexOf(const Ref* object) const {
    // Compares pointers, not contents. A failed search ends at end(), whose distance is count().
    return static_cast<std::size_t>(std::find(objects_.begin(), objects_.end(), object) -
                                    objects_.begin());
}

} // namespace engine
