// The 27C160 joiner's inputs: bank files that are missing, short, long or of any content.
// The first byte chooses each bank's length; the rest fills the files.
#include <vector>

#include "core/eprom/vastbank.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brevik;
    if (size < 1) return 0;
    const std::size_t lengths[] = {0, 1, 524287, 524288, 524289, 600000};
    std::vector<std::uint8_t> fill(data + 1, data + size);
    if (fill.empty()) fill.push_back(0);
    BankPaths banks;
    bool complete = true;
    for (int b = 0; b < 4; ++b) {
        int choice = (data[0] >> (2 * b)) & 3;                           // 0..3
        int which = choice == 3 ? 3 + (data[0] & 1) + (b & 1) : choice;  // some long ones
        std::size_t length = lengths[which];
        banks[b] = fuzz::PathOf("bank" + std::to_string(b) + ".bin");
        if (which == 0 && (data[0] & 0x80)) {
            std::remove(banks[b].c_str());  // a vanished bank
            complete = false;
            continue;
        }
        std::vector<std::uint8_t> bytes(length);
        for (std::size_t i = 0; i < length; ++i) bytes[i] = fill[i % fill.size()];
        fuzz::WriteInput("bank" + std::to_string(b) + ".bin", bytes.data(), bytes.size());
        if (length < 524288) complete = false;
    }
    std::string out = fuzz::PathOf("vast.bin");
    std::remove(out.c_str());
    const bool built = BuildVastbankImage(out, banks, nullptr).ok();
    if (built != complete) std::abort();
    if (built && fuzz::SizeOf(out) != kVastbankBytes) std::abort();
    if (!built && fuzz::SizeOf(out) != 0) std::abort();  // no partial file
    return 0;
}
