#include "core/eprom/vastbank.h"

#include <cerrno>
#include <vector>
#include "core/io/path_text.h"

#include "core/eprom/slot_table.h"
#include "core/io/atomic_file.h"
#include "core/io/byte_source.h"
#include "core/io/file_system.h"

namespace brevik {

std::string VastbankProgressText(int bank, const std::string& path) {
    return "File " + std::to_string(bank) + ": " + path;
}

Status AppendBank(int bank, ByteSource& source, std::vector<std::uint8_t>& image) {
    // Only the first 524,288 bytes count; anything beyond is ignored.
    const std::size_t before = image.size();
    if (Status read = ReadUpTo(source, image, before + ImageBytes); !read) return read;
    if (image.size() - before < ImageBytes) {
        return Failure("Bank " + std::to_string(bank) + " file " + TextForMessage(source.Name()) +
                       " is shorter than 524,288 bytes");
    }
    return {};
}

Result<std::vector<std::uint8_t>> JoinBanks(const std::array<ByteSource*, kVastbankBanks>& banks) {
    std::vector<std::uint8_t> image;
    image.reserve(kVastbankBytes);
    for (int bank = 1; bank <= kVastbankBanks; ++bank) {
        if (Status added = AppendBank(bank, *banks[static_cast<std::size_t>(bank - 1)], image);
            !added)
            return added;
    }
    return image;
}

Status BuildVastbankImage(const std::string& outputPath, const BankPaths& banks,
                          const BankStarted& onBankStarted) {
    AtomicFile output(outputPath, InputPaths(banks.begin(), banks.end()));
    if (Status opened = output.Open(); !opened) return opened;
    std::vector<std::uint8_t> image;
    image.reserve(kVastbankBytes);
    for (int bank = 1; bank <= kVastbankBanks; ++bank) {
        const std::string& path = banks[static_cast<std::size_t>(bank - 1)];
        if (onBankStarted) onBankStarted(bank, path);
        FileSource input;
        if (Status opened = input.Open(path); !opened) return opened;
        if (Status added = AppendBank(bank, input, image); !added) return added;
    }
    // A failed write shows up in the stream's error state, which the commit checks.
    std::fwrite(image.data(), 1, image.size(), output.Stream());
    return output.Commit();
}

}  // namespace brevik
