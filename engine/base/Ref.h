#pragma once

#include <cstddef>

namespace engine {

// Intrusive reference count. create() functions hand out autoreleased objects: the pool
// drops its reference at the end of the frame, so whoever wants to keep one retains it.
class Ref {
  public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    void release();
    Ref* autorelease();
    [[nodiscard]] int referenceCount() const { return referenceCount_; }

    // Objects alive right now, for leak checks after scene changes.
    [[nodiscard]] static std::size_t liveCount();

  protected:
    Ref();

  private:
    int referenceCount_ = 1;
};

// Allocates, runs init (any bool-returning member taking args) and autoreleases; null on failure.
template <class T, class... Args> T* createAutoreleased(bool (T::*init)(Args...), Args... args) {
    auto* object = new T();
    if (!(object->*init)(args...)) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

} // namespace engine
