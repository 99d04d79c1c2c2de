#pragma once

namespace engine {

// What a relative action (a move, a jump, a turn) sets on its target. Each step sets the start
// plus the action's offset at that point, never a sum of per-step changes, so the last step
// lands exactly on start + the whole offset. Whatever else changed the value since the last
// step (another relative action, the game) is carried into the start, so such actions stack.
template <typename T> class RelativeValue {
  public:
    void start(T current) {
        start_ = current;
        previous_ = current;
    }
    [[nodiscard]] T next(T current, T offset) {
        start_ += current - previous_;
        previous_ = start_ + offset;
        return previous_;
    }

  private:
    T start_{};
    T previous_{};
};

} // namespace engine
