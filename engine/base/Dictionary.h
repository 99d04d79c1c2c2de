#pragma once

#include "engine/base/Ref.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace engine {

// Reference-counted objects by string key and by integer key (two separate key spaces).
// The dictionary retains its values; replacing or removing a value releases the old one.
class Dictionary : public Ref {
  public:
    static Dictionary* create();
    ~Dictionary() override;

    void set(const std::string& key, Ref* object);
    void set(int key, Ref* object);
    // Null when absent.
    [[nodiscard]] Ref* object(const std::string& key) const;
    [[nodiscard]] Ref* object(int key) const;
    bool remove(const std::string& key);
    bool remove(int key);
    void removeAll();

    [[nodiscard]] std::size_t count() const { return byName_.size() + byNumber_.size(); }
    // Sorted keys, so iteration order is the same on every run.
    [[nodiscard]] std::vector<std::string> stringKeys() const;
    [[nodiscard]] std::vector<int> integerKeys() const;

  private:
    Dictionary() = default;
    std::map<std::string, Ref*> byName_;
    std::map<int, Ref*> byNumber_;
};

} // namespace engine
