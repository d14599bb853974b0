#pragma once

#include <optional>
#include <string>
#include <utility>

namespace brevik {

// Whether a job of the core worked and, when it did not, why: the text names the file
// concerned and is what the user is shown. A failure may come without a text where there is
// nothing to tell beyond the failure itself (a project file that is simply not there).
class [[nodiscard]] Status {
  public:
    Status() = default;  // it worked
    static Status Failure(std::string error) {
        Status status;
        status.failed_ = true;
        status.error_ = std::move(error);
        return status;
    }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }

  private:
    bool failed_ = false;
    std::string error_;
};

inline Status Failure(std::string error) {
    return Status::Failure(std::move(error));
}

// A value, or the failure that kept it from being made.
template <typename T>
class [[nodiscard]] Result {
  public:
    Result(T value) : value_(std::move(value)) {}  // NOLINT: a value is a success
    // A failure; a Status that says it worked carries no value and still counts as one.
    Result(Status failure)  // NOLINT: a failure converts as it is
        : status_(failure.ok() ? Status::Failure("") : std::move(failure)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return status_.error(); }
    // The outcome without the value.
    const Status& status() const { return status_; }

    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

  private:
    std::optional<T> value_;
    Status status_;
};

}  // namespace brevik
