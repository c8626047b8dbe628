// Tests that a program finds its own folder wherever it was started from.
#include "platform/program_folder.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/temp_folder.h"

namespace {

TEST(ProgramFolder, ChangesToTheFolderThatHoldsTheProgram) {
  const std::string start = platform::CurrentFolder();
  testsupport::TempFolder elsewhere;
  ASSERT_TRUE(platform::ChangeFolder(elsewhere.Path()));

  ASSERT_TRUE(platform::ChangeToProgramFolder());
  EXPECT_EQ(platform::CurrentFolder(), platform::ProgramFolder());
  EXPECT_EQ(platform::FileType("platform_program_folder_test"), platform::FileKind::File);
  EXPECT_NE(platform::CurrentFolder(), elsewhere.Path());

  ASSERT_TRUE(platform::ChangeFolder(start));
}

}  // namespace
