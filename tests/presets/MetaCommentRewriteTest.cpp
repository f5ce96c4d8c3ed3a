/*
 * Checks that rewritePresetMetaComment replaces the comment at the start of a preset file and
 * keeps the remaining bytes, and that a failure leaves the old file in place. The fixture supplies
 * a tag description and one PresetMetaData, whose expected text is the golden comment. The success
 * tests compare whole files and parse the result back. The failure tests break one step at a time,
 * namely the move to the .bkp file, the write of the new file and the deletion of the backup, then
 * look at the preset, the leftovers and the log.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "AM_MetaCommentRewrite.h"
#include "AM_Parser.h"
#include "AM_PresetUtilities.h"
#include "AM_TextUtils.h"
#include "LogCapture.h"
#include "PresetMetaData.h"
#include "TagsTestSupport.h"

namespace meta_comment_rewrite_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

class MetaCommentRewriteTest : public trx_test::TagsFolderTest {
 protected:
  // The tag description has to be loaded before a rewrite can turn the numbers in meta.tags into
  // names. The strings hold the characters that need escaping: an apostrophe, a tab, double
  // quotes, a backslash and a comment end. The empty usage shows that an empty field gets no block
  // in the comment.
  MetaCommentRewriteTest() {
    build();
    load(tags);
    meta.bank = "Factory";
    meta.author = "Ann O'Neil";
    meta.description = "Tab\there, \"quoted\", a back\\slash and */ inside";
    meta.usage = "";
    // Listed with the higher number first on purpose: the rewritten Categories line keeps its own
    // order, while parseTagList further down returns the numbers ascending.
    meta.tags[2] = {20001, 20000};
    meta.tags[3] = {30002};
    meta.tags[5] = {50001};
    meta.tags[6] = {60001};
  }

  AM_Tags::Description tags;
  PresetMetaData meta;
};

// Holds mixed line ends, a byte that is not valid UTF-8 and a zero byte, so handling the rest of
// the file as text or as a C string would show.
const char kBody[] = "PCore:PVol=0.5\r\n\n#AM=Trommelux\n\xff\x00tail";
// The explicit length keeps the bytes after the embedded zero; the constructor taking just a
// pointer would stop there. The subtracted 1 is the literal's own terminator.
const std::string body(kBody, sizeof(kBody) - 1);

// The comment end inside the description is written as *\/, since a plain one would close the
// comment early and leave the rest of the description outside it.
const char kGoldenComment[] =
    "/*@Meta\n\n"
    "Bank:\n'Factory'\n\n"
    "Author:\n'Ann O\\'Neil'\n\n"
    "Description:\n'Tab\\there, \\\"quoted\\\", a back\\\\slash and *\\/ inside'\n\n"
    "Categories:\n'Bass:Sub, Bass:Bass, Lead:Sync'\n\n"
    "Features:\n'Mono'\n\n"
    "Character:\n'Bright'\n\n"
    "*/\n";

}  // namespace

TEST_F(MetaCommentRewriteTest, ReplacesTheCommentAndKeepsTheRestByteForByte) {
  const fs::path preset = write("Pad.qvp", "/*@meta\n\nAuthor:\n'Old'\n\n*/\n" + body);
  ASSERT_TRUE(rewritePresetMetaComment(preset, meta, tags));
  EXPECT_EQ(read(preset), kGoldenComment + body);
  EXPECT_FALSE(fs::exists(folder() / "Pad.qvp.bkp"));

  // What the parser reads back, unescaped as the receivers do, is what was written.
  PresetMetaData back;
  AM_Parser::MetaDelegate delegate(&back);
  const std::string text = read(preset);
  EXPECT_TRUE(AM_Parser::parseMetaComment(text, delegate));
  EXPECT_EQ(AM_STD::unescapeToString(back.bank), meta.bank);
  EXPECT_EQ(AM_STD::unescapeToString(back.author), meta.author);
  EXPECT_EQ(AM_STD::unescapeToString(back.description), meta.description);
  EXPECT_EQ(back.usage, "");
  // The tag lines name the same tags again.
  EXPECT_EQ(tags.parseTagList("Bass:Sub, Bass:Bass, Lead:Sync",
                              *tags.findGroup("Categories", AM_Tags::compareExact)),
            (std::vector<std::int64_t>{20000, 20001, 30002}));

  // Rewriting the rewritten file changes nothing.
  ASSERT_TRUE(rewritePresetMetaComment(preset, meta, tags));
  // The second pass must find the end of its own comment. Stopping at the escaped sequence in the
  // description would leave a piece of the old comment in front of the body.
  EXPECT_EQ(read(preset), kGoldenComment + body);
}

TEST_F(MetaCommentRewriteTest, AFileWithoutCommentGetsOnePrepended) {
  // old is the file before the rewrite, kept is what must follow the new comment. An old comment
  // is removed only if it starts with the header and has an end; a header without an end stays as
  // ordinary content. One line-end character after the comment end goes too, so from CR LF the LF
  // remains.
  struct Case {
    const char* name;
    std::string old;
    std::string kept;
  } cases[] = {
      {"no comment, a comment end later", "PCore:x=1\n/* note */\n" + body,
       "PCore:x=1\n/* note */\n" + body},
      {"another kind of comment", "/* plain */\nPCore:x=1\n", "/* plain */\nPCore:x=1\n"},
      {"header without end", "/*@Meta\nBank:\n'x'\n", "/*@Meta\nBank:\n'x'\n"},
      {"comment end with CR LF", "/*@Meta\n*/\r\nPCore:x=1\n", "\nPCore:x=1\n"},
      {"comment end at the end", "/*@Meta\n*/", ""},
      {"empty file", "", ""},
  };
  // Just the author is set, so the expected comment has a single block and the rows differ in
  // nothing but the kept text.
  PresetMetaData small;
  small.author = "Bo";
  for (const Case& c : cases) {
    const fs::path preset = write("Lead.qvp", c.old);
    ASSERT_TRUE(rewritePresetMetaComment(preset, small, tags)) << c.name;
    EXPECT_EQ(read(preset), "/*@Meta\n\nAuthor:\n'Bo'\n\n*/\n" + c.kept) << c.name;
  }
}

TEST_F(MetaCommentRewriteTest, AStaleBackupIsReplaced) {
  const fs::path preset = write("Pad.qvp", body);
  write("Pad.qvp.bkp", "left over");
  ASSERT_TRUE(rewritePresetMetaComment(preset, meta, tags));
  // The content comes from the preset, so the leftover backup was neither restored nor mixed in.
  EXPECT_EQ(read(preset), kGoldenComment + body);
  EXPECT_FALSE(fs::exists(folder() / "Pad.qvp.bkp"));
}

// Failures leave the preset exactly as it was, and say why in the log.
TEST_F(MetaCommentRewriteTest, AMissingPresetOrAnUnusableBackupPathFails) {
  trx_test::LogCapture log;
  EXPECT_FALSE(rewritePresetMetaComment(folder() / "missing.qvp", meta, tags));
  EXPECT_TRUE(log.contains("Error: failed to rewrite preset data: ")) << log.text();
  // The first step to fail is the rename, before anything is written, which is why no missing.qvp
  // appears.
  EXPECT_TRUE(log.contains("boost::filesystem::rename")) << log.text();
  EXPECT_FALSE(fs::exists(folder() / "missing.qvp"));

  // A folder stands where the backup would go.
  const std::string old = "/*@Meta\n*/\n" + body;
  const fs::path preset = write("Pad.qvp", old);
  // The inner folder makes the obstacle non-empty, and a plain remove cannot delete a folder that
  // has content.
  fs::create_directories(folder() / "Pad.qvp.bkp" / "inside");
  // Without this the message of the first failure would satisfy the check for the second.
  log.clear();
  EXPECT_FALSE(rewritePresetMetaComment(preset, meta, tags));
  EXPECT_TRUE(log.contains("Error: failed to rewrite preset data: ")) << log.text();
  EXPECT_EQ(read(preset), old);
}

// The new file cannot be written (the process may write no file longer than 16 bytes): the
// backup goes back. Run in a child process, whose file-size limit the test can lower.
TEST_F(MetaCommentRewriteTest, AFailedWriteLeavesThePresetByteIdentical) {
  const std::string old = "/*@meta\nAuthor:\n'Old'\n*/\n" + body;
  const fs::path preset = write("Pad.qvp", old);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, going past the limit makes the write fail with an error instead of
    // killing the process. The golden comment alone is longer than 16 bytes, so the new file
    // cannot be completed. The limit applies to the child, and the parent can still write.
    const rlimit limit{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The child reports through its exit code, because a failed EXPECT in it would be recorded in
    // its own copy of the test state and be lost to the parent.
    int outcome = 2;
    {
      // Its temporary HOME goes with it here: _exit runs no destructor.
      trx_test::LogCapture log;
      const bool written = rewritePresetMetaComment(preset, meta, tags);
      const bool said = log.contains("Error: failed to rewrite preset data: ");
      // 0 is the wanted outcome: the rewrite returned false and logged the reason.
      outcome = written ? 1 : said ? 0 : 2;
    }
    ::_exit(outcome);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // False if a signal ended the child; the exit status would then mean nothing.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written anyway, 2: failed without saying why";
  EXPECT_EQ(read(preset), old);
  EXPECT_FALSE(fs::exists(folder() / "Pad.qvp.bkp"));
  for (const fs::directory_entry& entry : fs::directory_iterator(folder()))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

namespace {
// Stands in for the file removal and reports failure in both ways, by return value and by error
// code, without touching the path.
bool neverRemoves(const fs::path&, std::error_code& error) {
  error = std::make_error_code(std::errc::permission_denied);
  return false;
}
}  // namespace

// The backup cannot be deleted: after its tries the rewrite gives up, puts the old file back
// and says so; the first failed try is logged at once.
TEST_F(MetaCommentRewriteTest, AFailedCommitLeavesThePresetByteIdentical) {
  trx_test::LogCapture log;
  const std::string old = "/*@Meta\nBank:\n'B'\n*/\n" + body;
  const fs::path preset = write("Pad.qvp", old);
  MetaCommentBackup::setRemoveFileForTesting(neverRemoves, 100000);
  const bool written = rewritePresetMetaComment(preset, meta, tags);
  // The hook belongs to the class and not to one object, so it is taken back right after the call;
  // otherwise later rewrites in this process would fail too.
  MetaCommentBackup::setRemoveFileForTesting(nullptr, 0);
  EXPECT_FALSE(written);
  EXPECT_EQ(read(preset), old);
  EXPECT_FALSE(fs::exists(folder() / "Pad.qvp.bkp"));
  const std::string text = log.text();
  const std::size_t warning = text.find("Warning: could not delete backup");
  const std::size_t error = text.find("Error: failed to cleanup after rewrite preset data: ");
  EXPECT_NE(warning, std::string::npos) << text;
  EXPECT_NE(error, std::string::npos) << text;
  // find returns the largest size_t when nothing is found, so a missing error line would pass this
  // comparison; the two checks before it rule that out.
  EXPECT_LT(warning, error);
}

}  // namespace
}  // namespace meta_comment_rewrite_test_cpp
