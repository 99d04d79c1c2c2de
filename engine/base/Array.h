#pragma once

#include "engine/base/Ref.h"

#include <cstddef>
#include <vector>

namespace engine {

// An ordered list of reference-counted objects. The array retains what it holds and releases
// it on removal and when it dies.
class Array : public Ref {
  public:
    static Array* create();
    ~Array() override;

    void add(Ref* object);
    // Inserts before `index`; an index past the end appends.
    void insert(Ref* object, std::size_t index);
    // Removes the first occurrence; false when absent.
    bool remove(Ref* object);
    void removeAt(std::size_t index);
    void removeAll();

    [[nodiscard]] Ref* at(std::size_t index) const;
    [[nodiscard]] Ref* last() const { return objects_.empty() ? nullptr : objects_.back(); }
    [[nodiscard]] std::size_t count() const { return objects_.size(); }
    [[nodiscard]] bool contains(const Ref* object) const;
    // count() when absent.
    [[nodiscard]] std::size_t indexOf(const Ref* object) const;

    [[nodiscard]] std::vector<Ref*>::const_iterator begin() const { return objects_.begin(); }
    [[nodiscard]] std::vector<Ref*>::const_iterator end() const { return objects_.end(); }

  private:
    Array() = default;
    std::vector<Ref*> objects_;
};

} // namespace engine
