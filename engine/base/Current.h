#pragma once

#include <atomic>
#include <memory>
#include <utility>

namespace engine {

// Says on standard error that `service` was asked for while no engine runtime owns one, and
// aborts: one made here on the spot would live outside the runtime's order of exit.
[[noreturn]] void failNoCurrent(const char* service);
// Says that a `service` ended while a later one was still current, and aborts.
[[noreturn]] void failOutOfOrder(const char* service);
// Says that a second `service` was made while one exists, and aborts.
[[noreturn]] void failTwoAtOnce(const char* service);

// The one T that the engine runtime owns now. Every layer reaches it through T::instance()
// without including the runtime (engine/runtime), which sits above them all. A T made while
// another is current takes its place until it ends (a game run inside a test), so they must
// end in the reverse order of their making.
template <class T> class Current {
  public:
    // Fails loudly, naming the service, when there is none.
    [[nodiscard]] static T& get(const char* service) {
        T* found = find();
        if (found == nullptr) {
            failNoCurrent(service);
        }
        return *found;
    }
    // Null when there is none.
    [[nodiscard]] static T* find() { return current_.load(std::memory_order_acquire); }

    // Makes object current; returns the one it takes the place of, for restore().
    [[nodiscard]] static T* install(T* object) {
        return current_.exchange(object, std::memory_order_acq_rel);
    }
    // Puts back the one object took the place of; object must be the current one.
    static void restore(T* object, T* previous, const char* service) {
        T* expected = object;
        if (!current_.compare_exchange_strong(expected, previous, std::memory_order_acq_rel)) {
            failOutOfOrder(service);
        }
    }

  private:
    inline static std::atomic<T*> current_{nullptr};
};

// Owns one service and makes it the current one from the end of its construction to the end
// of its destruction, so a destructor may still reach its own service, and what the service
// releases on its way out may too. The runtime's members are these.
template <class T> class Owned {
  public:
    Owned(const char* service, std::unique_ptr<T> object)
        : service_(service), object_(std::move(object)),
          previous_(Current<T>::install(object_.get())),
          previousOwner_(Current<Owned>::install(this)) {}
    ~Owned() {
        Current<Owned>::restore(this, previousOwner_, service_);
        T* object = object_.get();
        object_.reset();
        Current<T>::restore(object, previous_, service_);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    // Hands the service over to another object; the old one is destroyed once the new one
    // is current (the audio backend the runner picks).
    void replace(std::unique_ptr<T> object) {
        std::unique_ptr<T> old = std::move(object_);
        object_ = std::move(object);
        Current<T>::restore(old.get(), object_.get(), service_);
        old.reset();
    }
    // The runtime's holder of the current T, for replace().
    [[nodiscard]] static Owned& current(const char* service) {
        return Current<Owned>::get(service);
    }

  private:
    const char* service_;
    std::unique_ptr<T> object_;
    T* previous_;
    Owned* previousOwner_;
};

} // namespace engine
