#pragma once

namespace engine {

// What a listener's handler receives besides its payload. Events live on the dispatcher's
// stack for the length of one dispatch.
class Event {
  public:
    enum class Type { Touch, Keyboard, Custom };

    explicit Event(Type type) : type_(type) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    virtual ~Event() = default;

    [[nodiscard]] Type type() const { return type_; }

  private:
    Type type_;
};

} // namespace engine
