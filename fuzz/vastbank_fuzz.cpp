// The 27C160 joiner's inputs: banks that are short, long or of any content. The first byte
// chooses each bank's length; the rest fills the banks.
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/eprom/slot_table.h"
#include "core/eprom/vastbank.h"
#include "core/io/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brevik;
    if (size < 1) return 0;
    const std::size_t lengths[] = {0, 1, 524287, 524288, 524289, 600000};
    std::vector<std::uint8_t> fill(data + 1, data + size);
    if (fill.empty()) fill.push_back(0);
    std::vector<std::vector<std::uint8_t>> banks(4);
    std::vector<std::unique_ptr<MemorySource>> owned;
    std::array<ByteSource*, 4> sources{};
    bool complete = true;
    for (int b = 0; b < 4; ++b) {
        int choice = (data[0] >> (2 * b)) & 3;                           // 0..3
        int which = choice == 3 ? 3 + (data[0] & 1) + (b & 1) : choice;  // some long ones
        std::vector<std::uint8_t>& bytes = banks[static_cast<std::size_t>(b)];
        bytes.resize(lengths[which]);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = fill[i % fill.size()];
        if (bytes.size() < ImageBytes) complete = false;
        owned.push_back(std::make_unique<MemorySource>(bytes, "bank" + std::to_string(b + 1)));
        sources[static_cast<std::size_t>(b)] = owned.back().get();
    }
    const Result<std::vector<std::uint8_t>> joined = JoinBanks(sources);
    if (joined.ok() != complete) std::abort();
    if (!joined) return 0;
    // The first 524,288 bytes of each bank, in order; anything beyond is left out.
    if (joined->size() != kVastbankBytes) std::abort();
    for (std::size_t b = 0; b < 4; ++b) {
        if (std::memcmp(joined->data() + b * ImageBytes, banks[b].data(), ImageBytes) != 0) {
            std::abort();
        }
    }
    return 0;
}
