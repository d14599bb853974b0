#include "core/io/sized_input.h"

#include <cstring>

namespace brevik {

Status SizedInput::Open(const std::string& path) {
    path_ = path;
    std::string error;
    if (!file_.Open(path, &error)) return Failure(error);
    size_ = file_.Size();
    if (!file_.IsRegular()) {
        if (!file_.ReadRest(streamed_)) {
            return Failure(path + " is too large: it does not end within 64 MiB");
        }
        size_ = streamed_.size();
    }
    return {};
}

Status SizedInput::Read(std::uint8_t* to, std::size_t n) {
    if (!file_.IsRegular()) {
        if (n > streamed_.size() - at_) return Failure("Could not read all of " + path_);
        std::memcpy(to, streamed_.data() + at_, n);
        at_ += n;
        return {};
    }
    if (std::fread(to, 1, n, file_.Stream()) != n) return Failure("Could not read all of " + path_);
    return {};
}

}  // namespace brevik
