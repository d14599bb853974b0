#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/io/byte_sink.h"
#include "core/io/byte_source.h"
#include "core/status.h"

namespace brevik {

inline constexpr int kVastbankBanks = 4;
inline constexpr std::uint32_t kVastbankBytes = 2097152;  // a 27C160: four 27C400 images

using BankPaths = std::array<std::string, kVastbankBanks>;

// What the user is told when a bank is left out, and when a bank file is not one 27C400 image:
// after the file's name ("b.bin: file length ..."), or as a sentence of its own.
inline constexpr char kAllFourBanksText[] =
    "All four 27C400 BIN files must be specified. Duplicates are OK.";
inline constexpr char kBankLengthText[] = "file length should be 512k (524,288 bytes).";
inline constexpr char kBankLengthSentence[] = "File length should be 512k (524,288 bytes).";
static_assert(std::string_view(kBankLengthText).substr(1) ==
                  std::string_view(kBankLengthSentence).substr(1),
              "one wording, only the first letter differs");

// Called as each bank starts (bank 1..4), before its file is opened.
using BankStarted = std::function<void(int bank, const std::string& path)>;

// The progress text of a bank: "File 2: " followed by its path.
std::string VastbankProgressText(int bank, const std::string& path);

// Gives the source of a bank (1..4) as its turn comes, or fails saying why (a bank file that
// cannot be opened). The source is read before the next bank is asked for.
using BankSourceOf = std::function<Result<ByteSource*>(int bank)>;

// Writes the 27C160 image of four banks to `out`: the first 524,288 bytes of each bank's
// source, one after another. Fails when a bank cannot be had or is short, or the output cannot
// be written; the output is committed only when complete. The output is opened before the
// first bank is asked for.
Status WriteVastbankImage(ByteSink& out, const BankSourceOf& bankSource);

// The image of four bank files written to the file outputPath; onBankStarted hears of each
// bank before its file is opened. No partial file is ever left: the output is replaced only
// when complete, so an output named like one of the bank files never destroys that bank.
Status BuildVastbankImage(const std::string& outputPath, const BankPaths& banks,
                          const BankStarted& onBankStarted);

// Appends the first 524,288 bytes of a bank (1..4) to image; fails naming the bank and its
// source when it is shorter or cannot be read.
Status AppendBank(int bank, ByteSource& source, std::vector<std::uint8_t>& image);

// The image of four banks from any sources, made in memory.
Result<std::vector<std::uint8_t>> JoinBanks(const std::array<ByteSource*, kVastbankBanks>& banks);

}  // namespace brevik
