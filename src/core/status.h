#pragma once

#include <optional>
#include <string>
#include <utility>

namespace brevik {

// The failures a caller acts on rather than only tells: each face says them its own way (the
// command line adds "use --force", the desktop program says nothing of a project that is not
// there). Every other failure is Other, and its text says it all.
enum class FailureKind {
    Other,
    Missing,   // the file asked for is not there; the failure comes without a text
    InTheWay,  // a file stands where the output goes, and replacing it was not asked for
};

// Whether a job of the core worked and, when it did not, why: the text names the file
// concerned and is what the user is shown.
class [[nodiscard]] Status {
  public:
    Status() = default;  // it worked
    static Status Failure(std::string error, FailureKind kind = FailureKind::Other) {
        Status status;
        status.failed_ = true;
        status.kind_ = kind;
        status.error_ = std::move(error);
        return status;
    }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }
    // True for a failure of this kind.
    bool Is(FailureKind kind) const { return failed_ && kind_ == kind; }

  private:
    bool failed_ = false;
    FailureKind kind_ = FailureKind::Other;
    std::string error_;
};

inline Status Failure(std::string error, FailureKind kind = FailureKind::Other) {
    return Status::Failure(std::move(error), kind);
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
    bool Is(FailureKind kind) const { return status_.Is(kind); }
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
