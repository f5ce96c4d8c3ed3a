/*
 * Text, clock and file helpers, plus the guard that undoes a failed rewrite of a preset file.
 * splitByRegex cuts with a byte set when simpleClass can build one and with std::regex otherwise,
 * both through the same lambda. The guard ends in commit, which deletes the backup, or in its
 * destructor, which moves the backup back; an empty backupPath tells both that nothing is left to
 * do. The pauses between commit's tries run on monotonicNanoseconds and sleepUntil, and two
 * atomics let tests replace the deletion and shorten the pause.
 */
#include "AM_PresetUtilities.h"

#include <fmt/format.h>

#include <atomic>
#include <bitset>
#include <cctype>
#include <chrono>
#include <optional>
#include <regex>
#include <thread>

#include "AM_Clock.h"
#include "AM_DebugLog.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMaxSleepNanoseconds = 864000000000000ull;  // ten days
constexpr int kCommitAttempts = 100;
constexpr std::uint64_t kCommitPauseNanoseconds = 100000000ull;

std::atomic<MetaCommentBackup::RemoveFile> gRemoveFile{nullptr};
std::atomic<std::uint64_t> gCommitPause{0};

std::string_view trimmedPiece(std::string_view piece) {
  // std::isspace is undefined for negative values, which a plain char above 127 may be, hence the
  // cast.
  const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!piece.empty() && space(piece.front())) piece.remove_prefix(1);
  while (!piece.empty() && space(piece.back())) piece.remove_suffix(1);
  return piece;
}

using CharacterClass = std::bitset<256>;

// The bytes of an expression that is one bracket expression of plain characters, ranges and
// the escapes \n, \r, \t (or any escaped character as itself), e.g. "[,]" or "[\n\r]";
// nothing for any other expression, which goes to std::regex.
std::optional<CharacterClass> simpleClass(std::string_view expression) {
  // Three characters are the least that leave a body between the brackets, so body.front() below
  // is valid.
  if (expression.size() < 3 || expression.front() != '[' || expression.back() != ']')
    return std::nullopt;
  const std::string_view body = expression.substr(1, expression.size() - 2);
  if (body.front() == '^') return std::nullopt;
  CharacterClass set;
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '[' || c == ']') return std::nullopt;
    if (c == '\\') {
      // A backslash as the last character of the body would escape the closing bracket; std::regex
      // gets to judge that expression.
      if (++i == body.size()) return std::nullopt;
      c = body[i];
      if (c == 'n')
        c = '\n';
      else if (c == 'r')
        c = '\r';
      else if (c == 't')
        c = '\t';
      else if (std::isalnum(static_cast<unsigned char>(c)))
        return std::nullopt;  // \d, \s ...
    } else if (c == '-' && i > 0 && i + 1 < body.size()) {
      return std::nullopt;  // ranges are left to std::regex
    }
    // A '-' at either end of the body arrives here as a plain character: "[-,]" sets two bytes.
    set.set(static_cast<unsigned char>(c));
  }
  return set;
}

bool removeFile(const fs::path& path, std::error_code& error) {
  if (const MetaCommentBackup::RemoveFile hook = gRemoveFile.load()) return hook(path, error);
  fs::remove(path, error);
  return !error;
}

}  // namespace

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

std::vector<std::string> splitByRegex(std::string_view text, std::string_view expression) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  std::size_t rest = 0;
  // Stores the text from the end of the previous match up to this one, then moves rest behind the
  // match. Adjacent matches therefore give an empty piece: "a,,b" cut at commas gives "a", "" and
  // "b".
  const auto cut = [&](std::size_t at, std::size_t length) {
    pieces.emplace_back(trimmedPiece(text.substr(rest, at - rest)));
    rest = at + length;
  };
  if (const std::optional<CharacterClass> set = simpleClass(expression)) {
    // The expressions in use are single character classes: matched byte by byte.
    for (std::size_t i = 0; i < text.size(); ++i)
      if (set->test(static_cast<unsigned char>(text[i]))) cut(i, 1);
  } else {
    const std::regex pattern(expression.begin(), expression.end());
    using Iterator = std::regex_iterator<std::string_view::const_iterator>;
    for (Iterator match(text.begin(), text.end(), pattern), end; match != end; ++match)
      cut(std::size_t(match->position()), std::size_t(match->length()));
  }
  // The test comes before the trimming: "a," gives one piece, but "a, " gives "a" and an empty
  // one.
  if (rest < text.size()) pieces.emplace_back(trimmedPiece(text.substr(rest)));
  return pieces;
}

std::uint64_t monotonicNanoseconds() {
  AM_Platform::Clock& clock = AM_Platform::systemClock();
  const std::uint64_t ticks = clock.ticks();
  const std::uint64_t frequency = clock.frequency();
  if (frequency == 0) return ticks;
  // Whole seconds and the remainder are scaled apart, because ticks * 1000000000 would soon
  // overflow 64 bits. With 10000000 ticks a second, 25000001 ticks give 2000000000 + 500000100 =
  // 2500000100.
  return ticks / frequency * 1000000000ull + ticks % frequency * 1000000000ull / frequency;
}

void sleepUntil(std::uint64_t deadlineNanoseconds) {
  for (;;) {
    const std::uint64_t now = monotonicNanoseconds();
    if (now >= deadlineNanoseconds) return;
    // The cap keeps the count within the signed range of std::chrono::nanoseconds even for a huge
    // deadline; the loop then sleeps again for the rest.
    const std::uint64_t wait = std::min(deadlineNanoseconds - now, kMaxSleepNanoseconds);
    std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
  }
}

void logSqliteError(std::string_view format, int resultCode, std::string_view message) {
  std::string line;
  try {
    // The format is known only at run time, so fmt checks it here and throws on a mismatch instead
    // of failing to compile.
    line = fmt::format(fmt::runtime(format), resultCode, message);
  } catch (const std::exception&) {
    // A broken format is the caller's mistake; the code and message still reach the log.
    line = fmt::format("{} #{}-{}", format, resultCode, message);
  }
  AM_STD::debugPrintf("%s", line);
}

void makeBackslashPath(fs::path& path) { path = "\\"; }

MetaCommentBackup::~MetaCommentBackup() {
  if (backupPath.empty()) return;
  std::error_code error;
  // A rename replaces the rewritten file in one step, so the preset path never lacks a file.
  fs::rename(backupPath, presetPath, error);
  // A rename cannot cross file systems. The copy takes its place, and the backup is deleted only
  // once the copy has succeeded, so one complete file remains throughout.
  if (error == std::errc::cross_device_link) {
    error.clear();
    if (fs::copy_file(backupPath, presetPath, fs::copy_options::overwrite_existing, error))
      fs::remove(backupPath, error);
  }
  if (error)
    AM_STD::debugPrintf(
        "%s", fmt::format("Error: could not restore '{}' from '{}' - {}.", presetPath.string(),
                          backupPath.string(), error.message()));
  backupPath.clear();
}

void MetaCommentBackup::commit() {
  if (backupPath.empty()) return;
  const std::uint64_t pause = gCommitPause.load() ? gCommitPause.load() : kCommitPauseNanoseconds;
  std::error_code error;
  for (int attempt = 1;; ++attempt) {
    error.clear();
    // A false result without an error means there was no file to delete, which ends the loop as
    // well.
    if (removeFile(backupPath, error) || !error) break;
    // Thrown before backupPath is cleared, so the destructor still has a backup to restore. The
    // last try has no pause after it: 100 tries wait 99 times, 9.9 seconds at the default pause.
    if (attempt == kCommitAttempts) throw fs::filesystem_error("remove", backupPath, error);
    if (attempt == 1)
      AM_STD::debugPrintf("%s", fmt::format("Warning: could not delete backup '{}' - {}; trying "
                                            "again for up to {:.1f} seconds.",
                                            backupPath.string(), error.message(),
                                            double(kCommitAttempts - 1) * double(pause) / 1e9));
    sleepUntil(monotonicNanoseconds() + pause);
  }
  backupPath.clear();
}

void MetaCommentBackup::setRemoveFileForTesting(RemoveFile remove, std::uint64_t pauseNanoseconds) {
  gRemoveFile = remove;
  gCommitPause = pauseNanoseconds;
}
