#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/io/byte_source.h"
#include "core/status.h"

namespace brevik {

inline constexpr int kVastbankBanks = 4;
inline constexpr std::uint32_t kVastbankBytes = 2097152;  // a 27C160: four 27C400 images

using BankPaths = std::array<std::string, kVastbankBanks>;

// What the user is told when a bank is left out, and when a bank file is not one 27C400 image.
inline constexpr char kAllFourBanksText[] =
    "All four 27C400 BIN files must be specified. Duplicates are OK.";
inline constexpr char kBankLengthText[] = "file length should be 512k (524,288 bytes).";

// Called as each bank starts (bank 1..4), before its file is opened.
using BankStarted = std::function<void(int bank, const std::string& path)>;

// The progress text of a bank: "File 2: " followed by its path.
std::string VastbankProgressText(int bank, const std::string& path);

// Joins the first 524,288 bytes of each of the four bank files into one 27C160 image. Fails
// when a bank file is missing or short, or the output cannot be written. No partial file is ever
// left: the output is replaced only when complete, so an output named like one of the bank files
// never destroys that bank.
Status BuildVastbankImage(const std::string& outputPath, const BankPaths& banks,
                          const BankStarted& onBankStarted);

// Appends the first 524,288 bytes of a bank (1..4) to image; fails naming the bank and its
// source when it is shorter or cannot be read.
Status AppendBank(int bank, ByteSource& source, std::vector<std::uint8_t>& image);

// The 27C160 image of four banks from any sources, as BuildVastbankImage writes it.
Result<std::vector<std::uint8_t>> JoinBanks(const std::array<ByteSource*, kVastbankBanks>& banks);

}  // namespace brevik
