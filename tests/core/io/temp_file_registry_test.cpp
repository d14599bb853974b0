/*
 * Checks that RemoveTempFilesNow deletes every registered file, whatever its name, while a file
 * unregistered first and a file never registered stay.
 */
#include "core/io/temp_file_registry.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::TempDir;

TEST(TempFileRegistry, RemovesWhatIsRegisteredWhateverItsName) {
    TempDir dir;
    for (const char* name : {"plain.tmp", "Bild für R100 ß.tmp", "done.tmp", "kept.bin"}) {
        test::WriteText(dir / name, "x");
    }
    RegisterTempFile(dir / "plain.tmp");
    RegisterTempFile(dir / "Bild für R100 ß.tmp");
    RegisterTempFile(dir / "done.tmp");
    UnregisterTempFile(dir / "done.tmp");  // committed: no longer temporary
    // Only plain.tmp and the file with the non-ASCII name are still registered here.
    RemoveTempFilesNow();
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"done.tmp", "kept.bin"}));
}

}  // namespace
}  // namespace brevik
