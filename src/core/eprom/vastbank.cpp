/*
 * Joins four 27C400 bank images into one 27C160 image. WriteVastbankImage opens the sink first. It
 * then asks the callback for banks 1..4 in turn and appends exactly 524,288 bytes of each to one
 * in-memory vector. Nothing is written until all four are read. BuildVastbankImage feeds it bank
 * files through a single reused FileSource. JoinBanks feeds it caller-given sources and collects
 * the result in memory.
 */
#include "core/eprom/vastbank.h"

#include <vector>
#include "core/io/path_text.h"

#include "core/eprom/slot_table.h"
#include "core/io/byte_sink.h"
#include "core/io/byte_source.h"

namespace brevik {

std::string VastbankProgressText(int bank, const std::string& path) {
    return "File " + std::to_string(bank) + ": " + path;
}

Status AppendBank(int bank, ByteSource& source, std::vector<std::uint8_t>& image) {
    // Only the first 524,288 bytes count; anything beyond is ignored.
    const std::size_t before = image.size();
    // The limit is the vector's size after this bank, so the size check below sees a short bank.
    if (Status read = ReadUpTo(source, image, before + ImageBytes); !read) return read;
    if (image.size() - before < ImageBytes) {
        return Failure("Bank " + std::to_string(bank) + " file " + TextForMessage(source.Name()) +
                       " is shorter than 524,288 bytes");
    }
    return {};
}

Status WriteVastbankImage(ByteSink& out, const BankSourceOf& bankSource) {
    if (Status opened = out.Open(); !opened) return opened;
    std::vector<std::uint8_t> image;
    // Four banks of 524,288 bytes fill 2,097,152 exactly, so the appends never reallocate.
    image.reserve(kVastbankBytes);
    for (int bank = 1; bank <= kVastbankBanks; ++bank) {
        const Result<ByteSource*> source = bankSource(bank);
        if (!source) return source.status();
        if (Status added = AppendBank(bank, **source, image); !added) return added;
    }
    if (Status written = out.Write(image); !written) return written;
    return out.Commit();
}

Status BuildVastbankImage(const std::string& outputPath, const BankPaths& banks,
                          const BankStarted& onBankStarted) {
    FileSink out(outputPath, InputPaths(banks.begin(), banks.end()));
    // One source serves all banks: each Open replaces the previous file, which has already been
    // read in full.
    FileSource input;
    return WriteVastbankImage(out, [&](int bank) -> Result<ByteSource*> {
        // Banks count from 1, the array from 0.
        const std::string& path = banks[static_cast<std::size_t>(bank - 1)];
        if (onBankStarted) onBankStarted(bank, path);
        if (Status opened = input.Open(path); !opened) return opened;
        return &input;
    });
}

Result<std::vector<std::uint8_t>> JoinBanks(const std::array<ByteSource*, kVastbankBanks>& banks) {
    MemorySink out;
    if (Status joined = WriteVastbankImage(
            out, [&](int bank) { return banks[static_cast<std::size_t>(bank - 1)]; });
        !joined) {
        return joined;
    }
    return out.Take();
}

}  // namespace brevik
