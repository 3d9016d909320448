// ScopedEnv: an environment variable set (or unset) for as long as the object lives; then it is
// as it was before.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace qvtest {

class ScopedEnv {
  public:
    // Sets `name` to `value`, or unsets it when `value` is null.
    ScopedEnv(const char *name, const char *value) : name_(name) {
        if (const char *old = getenv(name))
            old_ = old;
        Set(value);
    }
    ScopedEnv(const char *name, const std::string &value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

    // Sets the variable again (it is still restored at destruction).
    void Set(const char *value) const {
        if (value)
            setenv(name_.c_str(), value, 1);
        else
            unsetenv(name_.c_str());
    }

  private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace qvtest
