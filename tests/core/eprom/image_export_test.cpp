#include "core/eprom/image_export.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
