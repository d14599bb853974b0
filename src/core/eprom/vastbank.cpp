#include "core/eprom/vastbank.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/io/atomic_file.h"
#include "core/io/input_file.h"
#include "core/eprom/slot_table.h"

namespace brevik {

std::string VastbankProgressText(int bank, const std::string& path) {
    return "File " + std::to_string(bank) + ": " + path;
}

int BuildVastbankImage(const std::string& outputPath, const BankPaths& banks,
                       const BankStarted& onBankStarted, std::string* error) {
    AtomicFile output(outputPath, InputPaths(banks.begin(), banks.end()));
    if (!output.Open(error)) return 1;
    std::vector<char> buffer(1 << 16);
    for (int bank = 1; bank <= kVastbankBanks; ++bank) {
        const std::string& path = banks[bank - 1];
        if (onBankStarted) onBankStarted(bank, path);
        InputFile input;
        if (!input.Open(path, error)) return 1;
        // Only the first 524,288 bytes count; anything beyond is ignored.
        std::uint32_t left = ImageBytes;
        while (left > 0) {
            std::size_t want = std::min<std::size_t>(left, buffer.size());
            std::size_t got = std::fread(buffer.data(), 1, want, input.Stream());
            if (got == 0 && input.ReadFailed()) {
                if (error) *error = input.ReadErrorText();
                return 1;
            }
            if (got == 0) {
                if (error) {
                    *error = "Bank " + std::to_string(bank) + " file " + path +
                             " is shorter than 524,288 bytes";
                }
                return 1;
            }
            if (std::fwrite(buffer.data(), 1, got, output.Stream()) != got) {
                if (error) *error = "Could not write " + outputPath + ": " + std::strerror(errno);
                return 1;
            }
            left -= static_cast<std::uint32_t>(got);
        }
    }
    return output.Commit(error) ? 0 : 1;
}

}  // namespace brevik
