#pragma once

#include <utility>

namespace engine {

// Strong reference to a Ref-derived object: retains on take, releases on drop.
template <class T> class RefPtr {
  public:
    RefPtr() = default;
    RefPtr(T* object) : object_(object) { // NOLINT: implicit from a raw pointer is the point
        if (object_) {
            object_->retain();
        }
    }
    RefPtr(const RefPtr& other) : RefPtr(other.object_) {}
    RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ~RefPtr() { reset(); }

    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }

    void reset() {
        if (object_) {
            std::exchange(object_, nullptr)->release();
        }
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    bool operator==(const RefPtr& other) const = default;

  private:
    T* object_ = nullptr;
};

} // namespace engine
