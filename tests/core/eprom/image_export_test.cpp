#include "core/eprom/image_export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/eprom/image_info.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::ReadBytes;
using test::TempDir;

TEST(ImageExport, SwappedBinaryExchangesTheBytesOfEachWord) {
    TempDir dir;
    const auto image = test::PatternImage(9);
    test::WriteBytes(dir / "kit.bin", image);
    const Status r = ExportImageFile(dir / "kit.bin", ExportFormat::BinSwapped, dir / "sw.bin");
    ASSERT_TRUE(r.ok()) << r.error();
    const auto swapped = ReadBytes(dir / "sw.bin");
    ASSERT_EQ(swapped.size(), image.size());
    for (std::size_t i = 0; i < image.size(); i += 2) {
        ASSERT_EQ(swapped[i], image[i + 1]) << i;
        ASSERT_EQ(swapped[i + 1], image[i]) << i;
    }
}

// Worked by hand from the two formats' definitions: Intel HEX checksums are the two's
// complement of the byte sum, S-record checksums the ones' complement.
TEST(ImageExport, RecordsCarryTheirChecksumsAndEndRecords) {
    const std::vector<std::uint8_t> bytes = {0x01, 0x02, 0xFF};
    EXPECT_EQ(IntelHexText(bytes), ":020000040000FA\r\n:030000000102FFFB\r\n:00000001FF\r\n");
    EXPECT_EQ(SRecordText(bytes, "k"),
              "S00400006B90\r\nS308000000000102FFF5\r\nS70500000000FA\r\n");
}

// The name the S0 record carries, read back from its hex digits.
std::string S0Name(const std::string& text) {
    const std::size_t count = std::stoul(text.substr(2, 2), nullptr, 16);
    std::string name;
    for (std::size_t i = 0; i + 3 < count; ++i) {
        name.push_back(static_cast<char>(std::stoul(text.substr(8 + 2 * i, 2), nullptr, 16)));
    }
    return name;
}

TEST(ImageExport, TheS0NameIsCutBeforeACharacterThatWouldNotFitWhole) {
    const std::string a61(61, 'a');
    const std::string a62(62, 'a');
    const std::string a63(63, 'a');
    const struct {
        std::string name;
        std::string expected;
    } cases[] = {
        {a63 + "\xC3\xA4z", a63},                       // ä: its second byte would be the 65th
        {a62 + "\xC3\xA4z", a62 + "\xC3\xA4"},          // ä ends on the 64th byte: kept
        {a62 + "\xE2\x82\xACz", a62},                   // €: the 64th byte is its middle one
        {a63 + "\xE2\x82\xACz", a63},                   // €: only its lead byte would fit
        {a61 + "\xE2\x82\xACz", a61 + "\xE2\x82\xAC"},  // € ends on the 64th byte: kept
        {a63 + "bc", a63 + "b"},                        // plain ASCII: 64 bytes
    };
    for (const auto& c : cases) {
        const std::string text = SRecordText(std::vector<std::uint8_t>{0x01}, c.name);
        EXPECT_EQ(S0Name(text), c.expected) << c.name.size();
    }
}

// Debian's srec_cat, an independent reader, turns each text form back into the image.
TEST(ImageExport, SrecCatReadsTheTextFormsBackToTheSameBytes) {
    if (std::system("srec_cat -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no srec_cat";
    TempDir dir;
    const struct {
        const char* name;
        std::size_t size;
    } images[] = {{"kit.bin", ImageBytes}, {"vast.bin", k27C160Bytes}};
    for (const auto& image : images) {
        const auto bytes = test::PatternImage(4, image.size);
        test::WriteBytes(dir / image.name, bytes);
        const struct {
            ExportFormat format;
            const char* file;
            const char* srecName;
        } forms[] = {{ExportFormat::IntelHex, "out.hex", "-intel"},
                     {ExportFormat::SRecord, "out.s37", "-motorola"}};
        for (const auto& form : forms) {
            const Status r = ExportImageFile(dir / image.name, form.format, dir / form.file);
            ASSERT_TRUE(r.ok()) << r.error();
            const std::string command = "srec_cat '" + dir / form.file + "' " + form.srecName +
                                        " -o '" + dir / "back.bin" + "' -binary";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            EXPECT_EQ(ReadBytes(dir / "back.bin"), bytes) << image.name << " " << form.file;
        }
    }
}

TEST(ImageExport, OnlyImagesAreExportedAndAFailureLeavesNoFile) {
    TempDir dir;
    test::WriteBytes(dir / "odd.bin", std::vector<std::uint8_t>(ImageBytes - 1, 0));
    const Status r = ExportImageFile(dir / "odd.bin", ExportFormat::IntelHex, dir / "o.hex");
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error().find(dir / "odd.bin" + " is 524287 bytes"), std::string::npos) << r.error();
    EXPECT_FALSE(test::Exists(dir / "o.hex"));
    EXPECT_EQ(ExportFormatNamed("ihex"), ExportFormat::IntelHex);
    EXPECT_EQ(ExportFormatNamed("hex"), std::nullopt);
}

}  // namespace
}  // namespace brevik
