#pragma once

#include <cstddef>
#include <vector>

namespace engine {

class Ref;

// One pool for the engine thread, drained at the end of every frame.
class AutoreleasePool {
  public:
    static AutoreleasePool& instance();

    void add(Ref* object);
    // Releases every object added since the last drain (objects added while draining are
    // released in the same drain).
    void drain();
    [[nodiscard]] std::size_t size() const { return objects_.size(); }
    [[nodiscard]] bool contains(const Ref* object) const;

  private:
    std::vector<Ref*> objects_;
};

} // namespace engine
