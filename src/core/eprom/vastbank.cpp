#include "core/eprom/vastbank.h"

#include <cerrno>
#include <vector>

#include "core/eprom/slot_table.h"
#include "core/io/atomic_file.h"
#include "core/io/file_system.h"
#include "core/io/input_file.h"

namespace brevik {

std::string VastbankProgressText(int bank, const std::string& path) {
    return "File " + std::to_string(bank) + ": " + path;
}

Status BuildVastbankImage(const std::string& outputPath, const BankPaths& banks,
                          const BankStarted& onBankStarted) {
    AtomicFile output(outputPath);
    std::string error;
    if (!output.Open(&error)) return Failure(error);
    std::vector<char> buffer(1 << 16);
    for (int bank = 1; bank <= kVastbankBanks; ++bank) {
        const std::string& path = banks[bank - 1];
        if (onBankStarted) onBankStarted(bank, path);
        InputFile input;
        if (!input.Open(path, &error)) return Failure(error);
        // Only the first 524,288 bytes count; anything beyond is ignored.
        std::uint32_t left = ImageBytes;
        while (left > 0) {
            std::size_t want = std::min<std::size_t>(left, buffer.size());
            std::size_t got = std::fread(buffer.data(), 1, want, input.Stream());
            if (got == 0) {
                return Failure("Bank " + std::to_string(bank) + " file " + path +
                               " is shorter than 524,288 bytes");
            }
            if (std::fwrite(buffer.data(), 1, got, output.Stream()) != got) {
                return Failure("Could not write " + outputPath + ": " + ErrorText(errno));
            }
            left -= static_cast<std::uint32_t>(got);
        }
    }
    if (!output.Commit(&error)) return Failure(error);
    return {};
}

}  // namespace brevik
