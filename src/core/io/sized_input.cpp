/*
 * Gives SizedInput its length before any bytes are taken: Measure uses a known size or buffers a
 * stream of unknown length whole, and Read then serves bytes from that buffer.
 */
#include "core/io/sized_input.h"

#include <cstring>
#include "core/io/path_text.h"

namespace brevik {

Status SizedInput::Measure() {
    size_ = source_.Size();
    if (!source_.SizeKnown()) {
        if (Status read = ReadRest(source_, streamed_); !read) return read;
        streamedWhole_ = true;
        size_ = streamed_.size();
    }
    return {};
}

Status SizedInput::Read(std::uint8_t* to, std::size_t n) {
    if (!streamedWhole_) return ReadExactly(source_, to, n);
    // Subtracting at_ first cannot wrap, since at_ never passes the buffer's end; a request past
    // that end fails.
    if (n > streamed_.size() - at_)
        return Failure("Could not read all of " + TextForMessage(source_.Name()));
    std::memcpy(to, streamed_.data() + at_, n);
    at_ += n;
    return {};
}

}  // namespace brevik
