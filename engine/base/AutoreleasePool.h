#pragma once

#include <cstddef>
#include <vector>

namespace engine {

class Ref;

// One pool for the engine thread, drained at the end of every frame.
class AutoreleasePool {
  public:
    // The engine runtime's pool.
    static AutoreleasePool& instance();
    AutoreleasePool() = default;
    // Releases what is still waiting, while the services it may use still exist.
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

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
