#pragma once

// Watching the file layer's operations in tests.

#include "engine/platform/DurableFile.h"

#include <utility>

namespace testing_platform {

// Installs a hook for the file layer while it lives.
class ScopedOperationHook {
  public:
    explicit ScopedOperationHook(engine::DurableFile::OperationHook hook) {
        engine::DurableFile::setOperationHookForTests(std::move(hook));
    }
    ~ScopedOperationHook() { engine::DurableFile::setOperationHookForTests({}); }
    ScopedOperationHook(const ScopedOperationHook&) = delete;
    ScopedOperationHook& operator=(const ScopedOperationHook&) = delete;
};

} // namespace testing_platform
