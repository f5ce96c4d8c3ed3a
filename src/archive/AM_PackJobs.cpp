#include "AM_PackJobs.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "AM_ArchiveProgress.h"
#include "AM_Dialog.h"
#include "AM_FileArchiveDir.h"
#include "AM_FileArchiveZip.h"
#include "AM_FilesystemSupport.h"
#include "AM_String.h"
#include "AM_ThreadName.h"

namespace AM_FileArchive {

namespace fs = std::filesystem;

namespace {

std::string pathText(const fs::path& path) { return AM_STD::pathToUtf8(path); }
std::string packStem(const fs::path& path) { return pathText(path.stem()); }

// One trailing separator removed: "Sets/Strings/" names the folder "Sets/Strings".
fs::path withoutTrailingSeparator(fs::path path) {
  std::string value = path.string();
  if (value.size() > 1 && (value.back() == '/' || value.back() == '\\')) {
    value.pop_back();
    return fs::path(value);
  }
  return path;
}

bool somethingAt(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// True when one path is the other or lies inside it, compared after resolving what exists.
bool overlaps(const fs::path& first, const fs::path& second) {
  std::error_code ec;
  const fs::path a = fs::weakly_canonical(fs::absolute(first, ec), ec);
  const fs::path b = fs::weakly_canonical(fs::absolute(second, ec), ec);
  const auto inside = [](const fs::path& inner, const fs::path& outer) {
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
      if (o->empty()) continue;  // a trailing separator
      if (i == inner.end() || *i != *o) return false;
    }
    return true;
  };
  return inside(a, b) || inside(b, a);
}

// Asks once per job; a question nobody will answer counts as "Skip".
int decide(PackThreadContext& context, const fs::path& conflicting) {
  if (context.conflictDecision == PackThreadContext::kAsk &&
      !context.runOnGuiThread([&context, conflicting] { askReplaceOrSkip(context, conflicting); }))
    context.conflictDecision = PackThreadContext::kSkip;
  return context.conflictDecision;
}

bool replaces(int decision) {
  return decision == PackThreadContext::kReplace ||
         decision == PackThreadContext::kDeleteAndReplace;
}

// A free name beside path for work in progress, hidden so that no browser lists it meanwhile.
fs::path stagingPath(const fs::path& path, const std::string& extension) {
  const std::string prefix = fmt::format(".{} new ", pathText(path.filename()));
  return AM_STD::makeUniqueNumberedPath(path.parent_path(), prefix, AM_STD::kNoNameLimit,
                                        extension);
}

// Logs what went wrong while an archive is written and ends the packing of it with the same words.
[[noreturn]] void failPacking(const std::string& what) {
  logLine("Error: " + what);
  throw std::runtime_error(what);
}

class Failures {
 public:
  explicit Failures(PackJobCounts* counts) : mCounts(counts) {}
  void add(const std::string& line) {
    logLine(line);
    mResult = false;
    if (mCounts) mCounts->errors.push_back(line);
  }
  void fail() { mResult = false; }
  bool result() const { return mResult; }

 private:
  PackJobCounts* mCounts;
  bool mResult = true;
};

// Asks about an existing target (once per job); a skipped one is reported. True to replace it.
bool mayReplace(PackThreadContext& context, const fs::path& target, const char* verb,
                Failures& failures, Progress& progress) {
  if (replaces(decide(context, target))) return true;
  failures.add(fmt::format("ERROR: pack failed, destination archive '{}' already exists.",
                           pathText(target)));
  progress.addMessage(fmt::format("{} '{}' aborted", verb, packStem(target)));
  return false;
}

// Moves the replaced target to the Trash and gives made its name. When the move fails, made is
// removed and the target stays; when the rename fails, both stay (the old one in the Trash).
bool takePlace(const fs::path& made, const fs::path& target, const char* job, bool quiet,
               Failures& failures) {
  std::error_code ec;
  if (!quiet) logLine(fmt::format("pack: '{}' already exists, will remove.", pathText(target)));
  if (!AM_STD::moveToRecycleBin(target)) {
    fs::remove_all(made, ec);
    failures.add(fmt::format("ERROR: {} failed, '{}' could not be moved to the Trash.", job,
                             pathText(target)));
    return false;
  }
  fs::rename(made, target, ec);
  if (ec) {
    failures.add(fmt::format("ERROR: {} failed, '{}' could not be renamed to '{}' - {}.", job,
                             pathText(made), pathText(target), ec.message()));
    return false;
  }
  return true;
}

// Runs step(entry, name) on each entry of an opened reader in order, the progress fraction
// following. False when a cancel stopped it before the end.
template <class Step>
bool eachEntry(const Reader& reader, Progress& progress, const PackThreadContext& context,
               const Step& step) {
  const auto& entries = reader.entries();
  const std::size_t count = entries.size();
  for (std::size_t k = 0; k < count; ++k) {
    if (context.isCancelled()) return false;
    const auto& entry = entries[k];
    step(entry, pathText(entry.name));
    progress.setFraction(float(double(k + 1) / double(count) * 100.0));
  }
  return true;
}

// One pair per source (given without one trailing separator), its target as targetOf says.
template <class TargetOf>
std::vector<WorkPair> pairsOf(const std::vector<fs::path>& sources, const TargetOf& targetOf) {
  std::vector<WorkPair> pairs;
  for (const auto& given : sources) {
    const fs::path source = withoutTrailingSeparator(given);
    pairs.push_back({source, targetOf(source), {}});
  }
  return pairs;
}

// Runs step(pair, failures) on each pair in order, the progress counting pairs. A cancel stops
// before the next pair and fails the job. True when nothing failed.
template <class Step>
bool eachPair(const std::vector<WorkPair>& pairs, Progress& progress,
              const PackThreadContext& context, PackJobCounts* counts, const Step& step) {
  Failures failures(counts);
  progress.setTotal(int(pairs.size()));
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (context.isCancelled()) {
      failures.fail();
      break;
    }
    progress.setCurrent(int(i + 1));
    step(pairs[i], failures);
  }
  return failures.result();
}

// Unpacks the entries of an opened reader into folder, which exists. False on any failure.
bool unpackEntries(Reader& reader, const fs::path& source, const fs::path& folder, bool quiet,
                   Progress& progress, const PackThreadContext& context, Failures& failures,
                   PackJobCounts* counts) {
  bool whole = true;
  const bool ended = eachEntry(
      reader, progress, context, [&](const Reader::Entry& entry, const std::string& name) {
        const auto target = confinedTarget(folder, name);
        if (!target) {  // the readers list no such name; a second lock on the same door
          failures.add(fmt::format("ERROR: could not copy file {}:{} - unsafe name.",
                                   pathText(source), name));
          whole = false;
          return;
        }
        std::error_code ec;
        // Archives from other tools often list no folders: a file's folders are made inside the
        // target, and a folder met again (made for an earlier file) is no failure.
        if (entry.isFolder) {
          fs::create_directories(*target, ec);
          if (ec || !fs::is_directory(*target)) {
            failures.add(fmt::format("ERROR: could not create directory {}:{} - {}.",
                                     pathText(source), pathText(*target),
                                     ec ? ec.message() : "not a folder"));
            whole = false;
          } else if (counts) {
            ++counts->folders;
          }
        } else {
          fs::create_directories(target->parent_path(), ec);
          if (!ec && reader.extractEntry(name, *target)) {
            if (!quiet)
              logLine(
                  fmt::format("unpack: copied archive file {} to {}.", name, pathText(*target)));
            if (counts) ++counts->files;
          } else {
            failures.add(fmt::format("ERROR: could not copy file {}:{} to {}. {}", pathText(source),
                                     name, pathText(*target),
                                     ec ? ec.message() : reader.lastError()));
            whole = false;
          }
        }
      });
  return ended && whole;
}

// Unpacks one archive; what fails is added to failures.
void unpackOne(const WorkPair& pair, bool quiet, Progress& progress, PackThreadContext& context,
               Failures& failures, PackJobCounts* counts) {
  const fs::path& source = pair.source;
  const fs::path& target = pair.target;
  progress.addMessage(fmt::format("preparing unpacking '{}'", packStem(source)));
  if (overlaps(source, target)) {
    failures.add(
        fmt::format("ERROR: unpack failed, destination '{}' is the source '{}' or "
                    "lies in it.",
                    pathText(target), pathText(source)));
    progress.addMessage(fmt::format("unpacking '{}' aborted", packStem(target)));
    return;
  }
  const bool replacing = somethingAt(target);
  if (replacing && !mayReplace(context, target, "unpacking", failures, progress)) return;
  auto reader = createReader(source);
  if (!reader) {
    failures.add(
        fmt::format("ERROR: unpack failed, source path '{}' has no reader.", pathText(source)));
    return;
  }
  if (!reader->open(source, false, keepEverything())) {
    failures.add(fmt::format("ERROR: unpack failed, source path '{}' could not be loaded.",
                             pathText(source)));
    return;
  }
  // Entries the listing left out are not unpacked: each is named, and the unpack is not whole.
  for (const auto& refused : reader->refused()) failures.add(refusedEntryLine(refused, source));
  // Nothing is written when the whole archive would not fit.
  if (const auto refused = checkUnpackRoom(*reader, target)) {
    failures.add(fmt::format("ERROR: unpack failed, {}.", *refused));
    return;
  }
  // A replaced target stays until its successor is whole: the entries go to a new folder
  // beside it, which takes its place at the end.
  fs::path folder = target;
  bool made = false;  // the folder is this job's own
  std::error_code ec;
  try {
    if (replacing) folder = stagingPath(target, "");
    made = fs::create_directories(folder);
    if (made && !quiet) logLine(fmt::format("unpack: created path '{}'.", pathText(folder)));
    if (!fs::is_directory(folder)) throw std::runtime_error("not a folder");
  } catch (const std::exception& e) {
    failures.add(
        fmt::format("ERROR: unpack failed, can't create destination directories for path {}. {}",
                    pathText(target), e.what()));
    return;
  }
  progress.addMessage(fmt::format("unpacking '{}'", packStem(source)));
  logLine(fmt::format("unpacking '{}' into '{}'.", pathText(source), pathText(target)));
  const bool whole =
      unpackEntries(*reader, source, folder, quiet, progress, context, failures, counts);
  reader->close();
  if (replacing) {
    if (!whole) {
      fs::remove_all(folder, ec);
      failures.add(fmt::format("ERROR: unpack of '{}' incomplete; '{}' is left as it was.",
                               pathText(source), pathText(target)));
      return;
    }
    if (!takePlace(folder, target, "unpack", quiet, failures)) return;
  }
  if (!whole && context.isCancelled()) {
    // A new folder holding part of the set would pass for the set: it goes. The job fails also
    // when this was its last archive.
    if (made) fs::remove_all(folder, ec);
    failures.fail();
    return;
  }
  progress.addMessage(reader->refused().empty()
                          ? fmt::format("soundset '{}' unpacked", packStem(source))
                          : fmt::format("soundset '{}' unpacked, {} refused: {}", packStem(source),
                                        reader->refused().size(), refusedNames(reader->refused())));
}

// Packs one source into its archive; what fails is added to failures.
void packOne(int kind, const WorkPair& pair, bool quiet, Progress& progress,
             PackThreadContext& context, Failures& failures, PackJobCounts* counts) {
  const fs::path source = withoutTrailingSeparator(pair.source);
  const fs::path& targetFolder = pair.target;
  auto writer = createWriter(kind);
  auto* zipWriter = dynamic_cast<ZIP::Writer*>(writer.get());
  if (!zipWriter) {
    failures.add(fmt::format("ERROR: pack failed, no writer of kind {}.", kind));
    return;
  }
  fs::path archive = pair.archive;
  if (archive.empty()) {
    archive =
        targetFolder / (classifyPath(source) == kKindFolder ? source.filename() : source.stem());
    archive += writer->extension();
  }
  progress.addMessage(fmt::format("preparing packing '{}'", packStem(archive)));
  auto reader = createReader(source);
  if (!reader) {
    failures.add(
        fmt::format("ERROR: pack failed, source dir '{}' has not archive format or doesn't exists.",
                    pathText(source)));
    return;
  }
  const fs::path archiveFolder = archive.parent_path().empty() ? "." : archive.parent_path();
  std::error_code ec;
  if (!fs::is_directory(archiveFolder, ec)) {
    failures.add(fmt::format("ERROR: pack failed, destination dir '{}' doesn't exists.",
                             pathText(archiveFolder)));
    return;
  }
  logLine(fmt::format("packing '{}' into '{}'", pathText(source), pathText(archive)));
  if (!reader->open(source, false, keepEverything())) {
    failures.add(fmt::format("ERROR: pack failed, could not load source file list for '{}'.",
                             pathText(source)));
    return;
  }
  // What the folder holds but the listing left out is named; the archive is made without it.
  for (const auto& refused : reader->refused())
    failures.add(fmt::format("{} {}; left out", refused.name, refused.reason));
  const bool replacing = somethingAt(archive);
  if (replacing && !mayReplace(context, archive, "packing", failures, progress)) return;
  // A replaced archive stays until its successor is written.
  const fs::path written = replacing ? stagingPath(archive, writer->extension().string()) : archive;
  if (!writer->create(written)) {
    failures.add(fmt::format("ERROR: pack failed, writer could not create archive at '{}'.",
                             pathText(archive)));
    return;
  }
  zipWriter->setWriteCallbacks({}, [&context] { return context.isCancelled(); });
  progress.addMessage(fmt::format("packing '{}'", packStem(archive)));

  auto* folderReader = dynamic_cast<DIR::Reader*>(reader.get());
  std::vector<AM_FileView> views;  // alive until the next commit
  std::size_t held = 0;
  try {
    const bool ended = eachEntry(
        *reader, progress, context, [&](const Reader::Entry& entry, const std::string& name) {
          if (isHiddenEntryName(name)) return;
          if (folderReader && folderReader->leadsOutside(entry)) {
            std::error_code linkError;
            failures.add(fmt::format(
                "{} is a link to {}, outside the folder; left out", name,
                pathText(fs::read_symlink(folderReader->baseFolder() / entry.name, linkError))));
            return;
          }
          if (entry.isFolder) {
            if (!writer->addDirectory(entry.name)) {
              failPacking(
                  fmt::format("could not add dir '{}' to archive '{}'.", name, pathText(archive)));
            }
            if (!quiet) logLine(fmt::format("pack: adding dir '{}' to archive.", name));
            if (counts) ++counts->folders;
            return;
          }
          bool added = false;
          if (folderReader) {
            // Read when the archive is written: nothing is mapped meanwhile.
            added = writer->addFile(entry.name, folderReader->baseFolder() / entry.name, false);
          } else {
            auto view = reader->readEntry(name);
            if (!view) {
              failPacking(
                  fmt::format("could not get file '{}' in archive '{}'.", name, pathText(archive)));
            }
            views.push_back(std::move(*view));
            added = writer->addView(entry.name, views.back(), false);
          }
          if (!added) {
            failPacking(
                fmt::format("could not write file '{}' to archive '{}'.", name, pathText(archive)));
          }
          if (!quiet) logLine(fmt::format("pack: adding file '{}' to archive.", name));
          if (counts) ++counts->files;
          // Only views hold bytes until the archive is written; a folder's files are read one at a
          // time then. A commit rewrites the archive so far, so it is paid only for views.
          if (folderReader) return;
          ++held;
          if (counts) counts->mostHeldViews = std::max(counts->mostHeldViews, held);
          if (held == kMaxHeldPackViews) {
            if (!writer->commit())
              throw std::runtime_error(
                  fmt::format("could not write archive '{}'", pathText(archive)));
            if (counts) ++counts->commits;
            views.clear();
            held = 0;
          }
        });
    if (!ended) throw std::runtime_error("cancelled");
    if (!writer->close()) {
      throw std::runtime_error(
          somethingAt(written)
              ? fmt::format("'{}' appeared while it was packed and is left as it is",
                            pathText(written))
              : fmt::format("'{}' could not be written", pathText(written)));
    }
  } catch (const std::exception& e) {
    zipWriter->discard();
    if (context.isCancelled())
      failures.fail();
    else
      failures.add(fmt::format("ERROR: pack failed, {}.", e.what()));
    return;
  }
  views.clear();
  if (replacing && !takePlace(written, archive, "pack", quiet, failures)) return;
  if (!quiet) logLine(fmt::format("soundset '{}' packed.", pathText(archive)));
  progress.addMessage(fmt::format("soundset '{}' packed", packStem(archive)));
}

// The outermost folder that making path would create; empty when path exists.
fs::path outermostMissing(const fs::path& path) {
  fs::path outermost;
  for (fs::path at = path; !at.empty() && at != at.parent_path(); at = at.parent_path()) {
    if (somethingAt(at)) break;
    outermost = at;
  }
  return outermost;
}

// Runs job into the destination, made first when missing. The folders a cancelled job made for
// it are removed again as far as they are empty: a cancel leaves no empty results behind.
template <class Job>
bool intoDestination(const std::optional<fs::path>& destination, const PackThreadContext& context,
                     const Job& job) {
  const fs::path made = destination ? outermostMissing(*destination) : fs::path();
  if (destination && !ensureFolder(*destination)) return false;
  const bool done = job();
  if (made.empty() || !context.isCancelled()) return done;
  std::error_code ec;
  for (fs::path at = *destination; fs::remove(at, ec) && at != made; at = at.parent_path()) {
  }
  return done;
}

}  // namespace

bool ensureFolder(const fs::path& path) {
  try {
    if (!fs::exists(path)) fs::create_directories(path);
    return fs::is_directory(path);
  } catch (const std::exception& e) {
    logLine(fmt::format("Error: exception for desintation dir {} - {}", pathText(path), e.what()));
    return false;
  }
}

void askReplaceOrSkip(PackThreadContext& context, const fs::path& conflicting) {
  const std::string answer =
      AM_STD::runDialog(fmt::format("'{}' already exist in the location.", pathText(conflicting)),
                        "What to do?", {"Replace", "Skip"}, 2);
  context.conflictDecision =
      answer == "Replace" ? PackThreadContext::kReplace : PackThreadContext::kSkip;
}

bool unpack(const std::vector<WorkPair>& pairs, bool quiet, Progress& progress,
            PackThreadContext& context, PackJobCounts* counts) {
  return eachPair(pairs, progress, context, counts, [&](const WorkPair& pair, Failures& failures) {
    unpackOne(pair, quiet, progress, context, failures, counts);
  });
}

bool unpackArchives(const std::vector<fs::path>& sources,
                    const std::optional<fs::path>& destination, bool quiet, Progress& progress,
                    PackThreadContext& context, PackJobCounts* counts) {
  const auto targetOf = [&destination](const fs::path& source) {
    fs::path stripped = source;
    stripped.replace_extension();
    return destination ? *destination / stripped.stem() : fs::path(stripped).replace_extension();
  };
  return intoDestination(destination, context, [&] {
    return unpack(pairsOf(sources, targetOf), quiet, progress, context, counts);
  });
}

bool pack(int kind, const std::vector<WorkPair>& pairs, bool quiet, Progress& progress,
          PackThreadContext& context, PackJobCounts* counts) {
  // After a verify on the same worker the thread now packs.
  AM_STD::setThreadName(AM_STD::currentThreadId(), kPackThreadName);
  return eachPair(pairs, progress, context, counts, [&](const WorkPair& pair, Failures& failures) {
    packOne(kind, pair, quiet, progress, context, failures, counts);
  });
}

bool packFolders(int kind, const std::vector<fs::path>& sources,
                 const std::optional<fs::path>& destination, bool quiet, Progress& progress,
                 PackThreadContext& context, PackJobCounts* counts) {
  const auto targetOf = [&destination](const fs::path& source) {
    const fs::path parent = source.parent_path().empty() ? fs::path(".") : source.parent_path();
    return withoutTrailingSeparator(destination ? *destination : parent);
  };
  return intoDestination(destination, context, [&] {
    return pack(kind, pairsOf(sources, targetOf), quiet, progress, context, counts);
  });
}

JobBody unpackJobBody(std::vector<fs::path> sources, std::optional<fs::path> destination) {
  return [sources = std::move(sources), destination = std::move(destination)](
             const std::shared_ptr<Progress>& progress,
             const std::shared_ptr<ThreadContext>& context) {
    unpackArchives(sources, destination, true, *progress,
                   static_cast<PackThreadContext&>(*context));
  };
}

std::thread startUnpackThread(const std::vector<fs::path>& sources,
                              const std::optional<fs::path>& destination,
                              std::shared_ptr<Progress> progress,
                              std::shared_ptr<PackThreadContext> context) {
  return startJobThread(std::move(context), std::move(progress), kUnpackThreadName,
                        unpackJobBody(sources, destination));
}

}  // namespace AM_FileArchive
