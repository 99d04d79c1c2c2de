#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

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

// Allocates a T, runs init on it with args (moved or copied through as given) and autoreleases
// it; deletes it and returns null when init returns false. T is init's class, or named first
// when init is a base's: createAutoreleased<Button>(&MenuItem::initWithCallback, callback). An
// init whose name is overloaded also needs T named, which picks T's own overload.
template <class T, class... Params, class... Args>
T* createAutoreleased(bool (T::*init)(Params...), Args&&... args) {
    auto* object = new T();
    if (!(object->*init)(std::forward<Args>(args)...)) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

template <class T, class Base, class... Params, class... Args,
          class = std::enable_if_t<std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>>>
T* createAutoreleased(bool (Base::*init)(Params...), Args&&... args) {
    return createAutoreleased<T>(static_cast<bool (T::*)(Params...)>(init),
                                 std::forward<Args>(args)...);
}

} // namespace engine
