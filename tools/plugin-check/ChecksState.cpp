// Checks of state and parameters: round trips, hostile blobs, metadata, texts and defaults.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "AllocationDetector.h"
#include "Checks.h"
#include "CrashReport.h"

// Judges a plug-in's saved state and parameter list by creating fresh instances, moving state
// blobs between them and comparing values, bytes, texts or rendered sound. The helpers split the
// work: randomise fills the stored parameters, storedValues or values takes a snapshot by
// parameter index, and firstDifference with describe turns two snapshots into a message. A check
// returns a failed result at a broken rule, and the shared random generator in the context makes
// its draws depend on the order of calls. Golden files, when given, tie the results to earlier
// runs. The environment declared here is handed to the locale builder's child process.
extern char** environ;

namespace trx_check {

namespace {

// The largest difference in a normalised value allowed when one side was set directly and the
// other has been through the saved text. Where both sides come from loaded state, the comparisons
// use 0 or 1e-6 instead, since the rounding has already happened.
constexpr double kTextResolution = 0.005;
// What loading a state may take at once, whatever the host hands over.
constexpr std::size_t kLargestLoadAllocation = 1u << 20;

// A short phrase from a reset instance (notes stopped, tails gone): its left channel.
std::vector<float> renderProbe(Instance& instance) {
  instance.prepare(48000.0, 256);
  // The instance gathers its output in these vectors from block to block, so they are emptied
  // first. Without that, a second probe of the same instance would return the earlier phrase as
  // well and its level would be a mix of both.
  instance.left.clear();
  instance.right.clear();
  for (int b = 0; b < 40; ++b) {
    Block block;
    // Note-on for key 64 in the first block and note-off in block 20, so half of the 40 blocks
    // hold the note and the other half catch its release.
    if (b == 0) block.notes.push_back({0, 0x90, 64, 100});
    if (b == 20) block.notes.push_back({0, 0x80, 64, 0});
    instance.process(block);
  }
  return instance.left;
}

// What the state holds: the automatable parameters but the bypass (MIDI-controller proxies and
// program switches are messages, not state).
bool stored(const ParamInfo& p) { return p.automatable && !p.readOnly && !p.bypass; }

// Every stored parameter to a random value, then a block so the processor has them.
void randomise(Instance& instance, std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // A number is drawn only for a stored parameter, so the sequence taken from the generator
  // depends on how many of them the plug-in lists. Bypass, read-only and non-automatable
  // parameters stay where they are.
  for (std::int32_t i = 0; i < instance.paramCount(); ++i)
    if (stored(instance.paramInfo(i))) instance.setParam(i, unit(rng));
  Block b;
  b.frames = 64;
  instance.process(b);
}

// Raw values of the whole parameter list, bypass and read-only ones included, with no snapping to
// steps. This is the stricter snapshot, used where a load must leave nothing changed or where two
// loads of the same state must agree exactly.
std::vector<double> values(Instance& instance) {
  std::vector<double> v;
  for (std::int32_t i = 0; i < instance.paramCount(); ++i) v.push_back(instance.param(i));
  return v;
}

// The stored values by parameter index (0 for the others), a stepped one on its step (a host
// may hold the raw value it set).
std::vector<double> storedValues(Instance& instance) {
  std::vector<double> v;
  for (std::int32_t i = 0; i < instance.paramCount(); ++i) {
    const ParamInfo p = instance.paramInfo(i);
    // Parameters outside the state still get an entry, so position k in the vector stays parameter
    // k, and two snapshots agree on them whatever they currently hold.
    const double value = stored(p) ? instance.param(i) : 0.0;
    // With 4 steps a raw 0.3 becomes round(1.2) / 4 = 0.25, the same number a plug-in reports that
    // snapped the value itself. A step count of 0 means continuous, and the value passes
    // unchanged.
    v.push_back(p.steps > 0 ? std::round(value * p.steps) / p.steps : value);
  }
  return v;
}

// The first parameter whose value differs by more than tolerance, or -1.
std::int32_t firstDifference(const std::vector<double>& a, const std::vector<double>& b,
                             double tolerance) {
  // Lists of different length count as a difference at index 0, so callers that test for a result
  // of 0 or more see a failure. In the loop the comparison is negated so that a NaN, for which
  // every ordered comparison is false, counts as a difference too. A tolerance of 0 asks for equal
  // values.
  if (a.size() != b.size()) return 0;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (!(std::fabs(a[k] - b[k]) <= tolerance)) return std::int32_t(k);
  return -1;
}

std::string describe(Instance& instance, std::int32_t index, const std::vector<double>& want,
                     const std::vector<double>& got) {
  // The index is checked against both snapshots before either is read, because they may come from
  // instances with different parameter counts.
  if (index < 0 || std::size_t(index) >= want.size() || std::size_t(index) >= got.size())
    return "parameter counts differ";
  return instance.paramInfo(index).name + " (" + std::to_string(index) +
         "): " + fixed(want[std::size_t(index)], 6) + " became " +
         fixed(got[std::size_t(index)], 6);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, not behind the match. That matters when the
  // replacement contains the pattern: "#Vers=" at position 10 becomes "#Vers=7F" and the next
  // search starts at 18, whereas a search from 10 would find the same place forever. The pattern
  // must not be empty, since it would match everywhere and the loop would not end.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A German locale for the text checks, built into a folder of this run's when the system has none
// (several checkers may run at once). Gone with the object; the environment as it was.
class GermanLocale {
 public:
  // Switches the whole process to the German locale, first from what the system has and otherwise
  // from one compiled with localedef. The early returns leave mReady false, so a caller has to ask
  // ready() before relying on the locale. The destructor copes with whichever stage was reached.
  GermanLocale() {
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
      mReady = true;
      return;
    }
    std::string folder = std::filesystem::temp_directory_path() / "trx-check-locale-XXXXXX";
    // mkdtemp writes the unique name over the six X characters in place, so folder holds the real
    // path only after this call. mFolder is set after it has succeeded, which keeps the destructor
    // from removing a folder that was not made here.
    if (!::mkdtemp(folder.data())) return;
    mFolder = folder;
    // The old value is copied before LOCPATH is overwritten, because the pointer getenv returns
    // may not survive a later setenv.
    if (const char* was = std::getenv("LOCPATH")) mLocPath = was;
    const std::string target = folder + "/de_DE.UTF-8";
    // The argument array of posix_spawnp takes pointers to non-const characters, hence the casts.
    // It ends with a null pointer, and target must outlive the call because the array points into
    // it.
    char* argv[] = {const_cast<char*>("localedef"),
                    const_cast<char*>("-i"),
                    const_cast<char*>("de_DE"),
                    const_cast<char*>("-f"),
                    const_cast<char*>("UTF-8"),
                    const_cast<char*>(target.c_str()),
                    nullptr};
    pid_t pid = 0;
    // posix_spawnp returns an error number directly, 0 meaning that the child was started. The
    // child must be waited for before the locale is tried, since its files are complete only when
    // it has ended.
    if (::posix_spawnp(&pid, "localedef", nullptr, nullptr, argv, environ) != 0) return;
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::setenv("LOCPATH", folder.c_str(), 1);
    // The exit status of localedef is not consulted; whether setlocale accepts the result decides.
    // LOCPATH has to be set by then, as it tells the C library to look in the temporary folder.
    mReady = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  ~GermanLocale() {
    // The locale goes back to "C" first, before the folder it may have come from is removed. When
    // the system had the locale, mFolder is empty and this is all there is to undo.
    std::setlocale(LC_ALL, "C");
    if (mFolder.empty()) return;
    if (mLocPath)
      ::setenv("LOCPATH", mLocPath->c_str(), 1);
    else
      ::unsetenv("LOCPATH");
    // The overload with an error code is used so that a folder that cannot be removed does not
    // throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(mFolder, ec);
  }
  // Copying is ruled out because each copy's destructor would reset the process locale and delete
  // the folder while the other object still counts on them.
  GermanLocale(const GermanLocale&) = delete;
  GermanLocale& operator=(const GermanLocale&) = delete;
  bool ready() const { return mReady; }

 private:
  bool mReady = false;
  // Empty as long as no folder was made, which the destructor reads as no environment change to
  // undo.
  std::string mFolder;
  // No value means LOCPATH was not set at all. The destructor then removes the variable instead of
  // leaving it set to an empty text.
  std::optional<std::string> mLocPath;
};

}  // namespace

// Sends one random state through three instances: source saves it, target loads and saves it
// again, third loads that second save. The first hop may round values to what the text can hold;
// the second hop must change nothing.
CheckResult checkStateRoundTrip(CheckContext& ctx) {
  std::string first, twice, again;
  std::vector<double> want;
  {
    // The source lives in its own scope and is gone before the first load, so the blob alone has
    // to carry the values over.
    auto source = ctx.create();
    if (!source) return CheckResult::fail("create failed");
    source->prepare(48000.0, 256);
    randomise(*source, ctx.rng);
    want = storedValues(*source);
    if (!source->saveState(first) || !source->saveState(twice))
      return CheckResult::fail("save refused");
  }
  if (first != twice) return CheckResult::fail("saving twice gave different bytes");
  auto target = ctx.create();
  target->prepare(48000.0, 256);
  if (!target->loadState(first)) return CheckResult::fail("load of a fresh save refused");
  const std::vector<double> got = storedValues(*target);
  // The state text keeps a value to a hundredth of its plain unit: on a plain range of 1 (the
  // narrowest the product has) that is 0.005 of the normalised value.
  const std::int32_t diff = firstDifference(want, got, kTextResolution);
  if (diff >= 0)
    return CheckResult::fail("values differ after the round trip: " +
                             describe(*target, diff, want, got));
  target->saveState(again);
  // Compares bytes rather than values, so a reordered or differently formatted state fails even if
  // it would load to the same values.
  if (again != first) return CheckResult::fail("the re-saved blob differs from the loaded one");
  // What the text holds comes back exactly, however often it travels.
  auto third = ctx.create();
  third->prepare(48000.0, 256);
  if (!third->loadState(again)) return CheckResult::fail("load of the re-saved blob refused");
  const std::vector<double> thirdValues = storedValues(*third);
  // Both snapshots now come from text, so there is no rounding left to forgive and the tolerance
  // is 0.
  const std::int32_t drift = firstDifference(got, thirdValues, 0.0);
  if (drift >= 0)
    return CheckResult::fail("values drift on a second round trip: " +
                             describe(*third, drift, got, thirdValues));
  double largest = 0.0;
  std::int32_t count = 0;
  for (std::size_t k = 0; k < want.size(); ++k)
    largest = std::max(largest, std::fabs(want[k] - got[k]));
  for (std::int32_t i = 0; i < target->paramCount(); ++i)
    count += stored(target->paramInfo(i)) ? 1 : 0;
  return CheckResult::pass(std::to_string(count) + " values (largest rounding by the text " +
                           fixed(largest, 6) + "), " + std::to_string(first.size()) + " bytes");
}

namespace {

// The hostile blobs made from a valid state of the instance.
std::vector<std::pair<std::string, std::string>> hostileBlobs(const std::string& valid,
                                                              std::mt19937& rng, bool product) {
  // Pairs of a name for the message and the bytes to load. The noise comes from the run's
  // generator, so its bytes vary with the seed and creating the blobs advances the generator for
  // later draws.
  std::vector<std::pair<std::string, std::string>> blobs = {{"empty", ""}};
  std::uniform_int_distribution<int> byte(0, 255);
  for (int k = 0; k < 3; ++k) {
    std::string noise(1 << 20, '\0');
    for (char& c : noise) c = char(byte(rng));
    blobs.emplace_back("1 MiB of random bytes", noise);
  }
  blobs.emplace_back("a valid blob cut in half", valid.substr(0, valid.size() / 2));
  // Eight bytes of 0xFF read as an unsigned 64-bit count give 2^64-1, and read as a signed 32-bit
  // count give -1. A loader that believes such a count would ask for far too much memory or
  // compute a wrong end.
  blobs.emplace_back("a length prefix of 2^64-1", std::string(8, '\xff') + valid);
  // These two rely on markers in the product's own text. The foreign name has nine letters like
  // the original, so that text keeps its length and a byte count in front of it stays right; the
  // name is the only thing wrong with the blob.
  if (product) {  // made from the product's state text
    blobs.emplace_back("another plug-in's blob",
                       replaceAll(valid, "#AM=Trommelux", "#AM=Othersynt"));
    blobs.emplace_back("an unknown future version", replaceAll(valid, "#Vers=", "#Vers=7F"));
  }
  // A valid state behind 2 MiB of comment lines: far beyond any state the product writes.
  std::string padding;
  while (padding.size() < (2u << 20)) padding += "// " + std::string(76, 'x') + "\n";
  // A padding line is 3 + 76 + 1 = 80 bytes, so the loop stops after 26215 lines or 2097200 bytes.
  // That is over kLargestLoadAllocation, so a loader that copies the whole blob in one watched
  // allocation fails the check.
  blobs.emplace_back("a 2 MiB blob", padding + valid);
  return blobs;
}

// Sums in double to keep small samples from being lost in a long buffer. An empty buffer yields 0,
// which the caller treats as silence.
double rmsOf(const std::vector<float>& x) {
  double sum = 0.0;
  for (float v : x) sum += double(v) * v;
  return x.empty() ? 0.0 : std::sqrt(sum / double(x.size()));
}

}  // namespace

// Loads damaged or foreign states into one instance in a row and requires that none leaves a trace
// in its values or its saved bytes. For the product a second pass on a quieter instance repeats
// the loads and listens for a change in level.
CheckResult checkHostileState(CheckContext& ctx) {
  AllocationDetector::install();
  auto instance = ctx.create();
  if (!instance) return CheckResult::fail("create failed");
  instance->prepare(48000.0, 256);
  randomise(*instance, ctx.rng);
  std::string before;
  instance->saveState(before);
  // The state as its text holds it: a refused load must leave exactly this.
  if (!instance->loadState(before)) return CheckResult::fail("the instance refused its own state");
  // Taken after the instance has loaded its own save, so the raw random values have already been
  // rounded as the text rounds them. A snapshot from before that load could differ without any
  // hostile blob being at fault.
  const std::vector<double> want = values(*instance);
  const auto blobs = hostileBlobs(before, ctx.rng, ctx.product());
  std::string accepted;
  std::size_t largest = 0;
  for (auto& [name, blob] : blobs) {
    // The peak is reset just before the load, so building the blobs and the previous round's
    // snapshots do not count. The variable largest keeps the maximum over the rounds for the
    // report.
    AllocationDetector::resetLargest();
    const bool loaded = instance->loadState(blob);
    largest = std::max(largest, AllocationDetector::largestWatched());
    if (AllocationDetector::largestWatched() > kLargestLoadAllocation)
      return CheckResult::fail("loading " + name + " allocated " +
                               std::to_string(AllocationDetector::largestWatched()) +
                               " bytes at once");
    const std::vector<double> got = values(*instance);
    std::string after;
    instance->saveState(after);
    const std::int32_t diff = firstDifference(want, got, 0.0);
    // Holds for a load that reports success as well as for a refused one: neither may change a
    // value or a saved byte. The instance is not reset between blobs, so each round also starts
    // from what the earlier ones left.
    if (diff >= 0 || after != before)
      return CheckResult::fail(std::string(loaded ? "loading " : "a refused load of ") + name +
                               " changed the state" +
                               (diff >= 0 ? ": " + describe(*instance, diff, want, got) : ""));
    // Formats that cannot report a failed load are not held to it. Names are collected instead of
    // failing at once, so the message lists each blob that was wrongly accepted.
    if (loaded && ctx.format.loadReportsFailure())
      accepted += (accepted.empty() ? "" : ", ") + name;
  }
  if (!accepted.empty()) return CheckResult::fail("reported success for " + accepted);

  std::string figure = std::to_string(blobs.size()) + " blobs, state" +
                       (ctx.product() ? " and sound" : "") + " intact" +
                       (ctx.format.loadReportsFailure() ? ", all refused" : "") +
                       (AllocationDetector::available()
                            ? ", largest allocation " + std::to_string(largest / 1024) + " KiB"
                            : ", allocations not watched in this build");
  if (!ctx.product())
    return CheckResult::pass(figure + "; the sound part needs Trommelux's Output");

  // The sound too: a quieter default sound keeps its level through the same loads (a load that
  // reached the engine would bring back the default level, or silence).
  auto quiet = ctx.create();
  quiet->prepare(48000.0, 256);
  const std::int32_t output = paramNamed(*quiet, "Output");
  if (output < 0) return CheckResult::fail("no parameter named Output");
  // A quarter of the default setting moves the sound away from where a fresh instance starts. At
  // the default level, a load that reset the engine would sound the same as one that did nothing.
  quiet->setParam(output, quiet->param(output) * 0.25);
  const double reference = rmsOf(renderProbe(*quiet));
  std::string quietState;
  quiet->saveState(quietState);
  for (auto& [name, blob] : hostileBlobs(quietState, ctx.rng, true)) {
    quiet->loadState(blob);
    const double level = rmsOf(renderProbe(*quiet));
    // A limit of 0.5 dB lets the level vary by a factor of about 0.944 to 1.059. Silence on either
    // side becomes -1e9 dB, which is beyond the limit, so a silent reference fails too instead of
    // dividing by zero.
    const double db = level > 0.0 && reference > 0.0 ? 20.0 * std::log10(level / reference) : -1e9;
    if (std::fabs(db) > 0.5)
      return CheckResult::fail("the sound changed after loading " + name + " (" + fixed(db, 1) +
                               " dB)");
  }
  return CheckResult::pass(figure);
}

namespace {

// These names are compared with the format's own name and are also part of the golden file names,
// as in state-vst3.bin.
const char* const kFormats[] = {"vst3", "vst2", "aax"};
constexpr std::size_t kAaxHeader = 56;  // the AAX chunk record's header before the text

// The state text inside a format's saved blob (VST3: behind the byte count; AAX: behind the chunk
// header, up to its NUL; VST2: the chunk itself).
std::string textOfBlob(const std::string& format, const std::string& blob) {
  // A blob of 4 bytes or fewer holds no text after the count and gives an empty result. The caller
  // reports an empty text as a missing golden state, the same as a file that could not be read.
  if (format == "vst3") return blob.size() > 4 ? blob.substr(4) : std::string();
  if (format == "aax") {
    if (blob.size() <= kAaxHeader) return {};
    const std::string text = blob.substr(kAaxHeader);
    // If there is no NUL, find returns npos and the whole remainder is taken.
    return text.substr(0, text.find('\0'));
  }
  return blob;
}

// The text in this format's container, modelled on a blob the instance saved itself.
std::string blobOfText(const std::string& format, const std::string& text, const std::string& own) {
  if (format == "vst3" || format == "aax") {
    // The count goes into the first 4 bytes in the machine's byte order and leaves out the closing
    // NUL. A text of 1000 bytes becomes 1004 bytes for VST3 and 56 + 1000 + 1 = 1057 for AAX. The
    // other 52 header bytes of AAX are copied from own, which therefore has to hold a complete
    // header.
    const auto count = std::int32_t(text.size());
    std::string head = format == "vst3" ? std::string(4, '\0') : own.substr(0, kAaxHeader);
    std::memcpy(head.data(), &count, 4);
    return head + text + (format == "aax" ? std::string(1, '\0') : std::string());
  }
  return text;
}

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // A file that cannot be opened leaves the stream failed and gives an empty text, so callers test
  // for empty instead of handling a separate error.
  return in ? bytes.str() : std::string();
}

// "index<TAB>value" lines of the stored parameters, values to 6 decimals.
std::string valueTable(Instance& instance) {
  const std::vector<double> v = storedValues(instance);
  std::string table;
  for (std::int32_t i = 0; i < instance.paramCount(); ++i)
    if (stored(instance.paramInfo(i)))
      table += std::to_string(i) + '\t' + fixed(v[std::size_t(i)], 6) + '\n';
  return table;
}

// The first line where two value tables differ by more than the 6 decimals they hold, or empty.
std::string tableDifference(const std::string& want, const std::string& got) {
  std::istringstream a(want), b(got);
  std::string la, lb;
  while (true) {
    // Both tables are read on every turn, before either result is tested. If one ends while the
    // other still has a line, the lengths differ; if both end together, no difference was found.
    const bool moreA = bool(std::getline(a, la)), moreB = bool(std::getline(b, lb));
    if (!moreA && !moreB) return {};
    if (moreA != moreB) return "the tables have different lengths";
    const auto tab = la.find('\t'), tabB = lb.find('\t');
    // Indices must match as text, values within 1.5e-6. Two nearly equal values on either side of
    // a rounding edge print one unit apart, such as 0.250000 and 0.250001, and pass; two units,
    // 2e-6, do not. The lines must have a number behind the tab, since stod throws otherwise.
    if (la.substr(0, tab) != lb.substr(0, tabB) ||
        std::fabs(std::stod(la.substr(tab + 1)) - std::stod(lb.substr(tabB + 1))) > 1.5e-6)
      return "\"" + la + "\" became \"" + lb + "\"";
  }
}

}  // namespace

// Runs in one of two modes. With writeGolden it creates this format's blob and value table and
// stops; otherwise it loads the stored blob, compares the values, requires a byte-identical save
// and then tries the texts of the other formats.
CheckResult checkSavedData(CheckContext& ctx) {
  if (!ctx.product()) return CheckResult::notApplicable("the golden states are Trommelux's");
  // An input the run may leave out: without it the check is skipped and says why, as the editor
  // checks are without a display.
  if (ctx.golden.empty()) return CheckResult::notRun("needs the golden folder (--golden)");
  const std::string format = ctx.format.name();
  const auto blobFile = ctx.golden / ("state-" + format + ".bin");
  const auto tableFile = ctx.golden / ("state-" + format + ".tsv");
  if (ctx.writeGolden) {
    // The same values in every format, whatever the run's seed, so the formats' files agree.
    auto source = ctx.create();
    source->prepare(48000.0, 256);
    // A generator of its own, with a constant seed, keeps the run's seed out of the files and
    // leaves the shared generator untouched. Values are whole thousandths, for example 437 /
    // 1000.0 = 0.437.
    std::mt19937 fixedRng(28);
    std::uniform_int_distribution<int> thousandths(0, 1000);
    for (std::int32_t i = 0; i < source->paramCount(); ++i)
      if (stored(source->paramInfo(i))) source->setParam(i, thousandths(fixedRng) / 1000.0);
    Block b;
    source->process(b);
    std::string blob;
    if (!source->saveState(blob)) return CheckResult::fail("save refused");
    // The table is taken from a second instance that has loaded the blob, not from the source. It
    // thus records the values as the text holds them, which is what a later run sees when it loads
    // the file.
    auto reader = ctx.create();
    reader->prepare(48000.0, 256);
    if (!reader->loadState(blob)) return CheckResult::fail("load of a fresh save refused");
    std::ofstream(blobFile, std::ios::binary) << blob;
    std::ofstream(tableFile) << valueTable(*reader);
    return CheckResult::pass("wrote " + blobFile.filename().string() + " and " +
                             tableFile.filename().string());
  }
  const std::string golden = readFile(blobFile), table = readFile(tableFile);
  if (golden.empty() || table.empty())
    return CheckResult::fail("no golden state " + blobFile.string());
  auto instance = ctx.create();
  if (!instance) return CheckResult::fail("create failed");
  instance->prepare(48000.0, 256);
  if (!instance->loadState(golden)) return CheckResult::fail("the golden state was refused");
  std::string problem = tableDifference(table, valueTable(*instance));
  if (!problem.empty()) return CheckResult::fail("the golden state loads other values: " + problem);
  std::string again;
  instance->saveState(again);
  if (again != golden)
    return CheckResult::fail(
        "the golden state is saved differently now (the state format changed)");
  // The state text is the same in every format: each other format's golden text loads here too.
  std::int32_t crossLoaded = 0;
  for (const char* other : kFormats) {
    if (format == other) continue;
    // Only the text is taken from the other format's file. It is then wrapped in this format's
    // container, with the golden blob of this format lending its header where one is needed.
    const std::string text =
        textOfBlob(other, readFile(ctx.golden / ("state-" + std::string(other) + ".bin")));
    if (text.empty()) return CheckResult::fail(std::string("no golden state of ") + other);
    auto reader = ctx.create();
    reader->prepare(48000.0, 256);
    if (!reader->loadState(blobOfText(format, text, golden)))
      return CheckResult::fail(std::string("the golden state of ") + other + " was refused");
    // The table of this format serves for the foreign text as well, because the golden values are
    // drawn alike in every format. It needs the formats to number their stored parameters alike.
    problem = tableDifference(table, valueTable(*reader));
    if (!problem.empty())
      return CheckResult::fail(std::string("the golden state of ") + other +
                               " loads other values: " + problem);
    ++crossLoaded;
  }
  return CheckResult::pass("golden state loads its " +
                           std::to_string(std::count(table.begin(), table.end(), '\n')) +
                           " values and saves identically; " + std::to_string(crossLoaded) +
                           " other formats' states cross-load");
}

// Looks at how state is handed over rather than at what it holds. Formats with streams save and
// load in small pieces; a format without them loads from a buffer that ends exactly at a guarded
// page.
CheckResult checkShortStreams(CheckContext& ctx) {
  auto source = ctx.create();
  if (!source) return CheckResult::fail("create failed");
  source->prepare(48000.0, 256);
  randomise(*source, ctx.rng);
  std::string whole, pieces;
  if (!source->saveState(whole)) return CheckResult::fail("save refused");
  // Three outcomes are kept apart: no value means the format has no streams, false means the
  // plug-in reported a failed save, and true means it claims the pieces are complete.
  const std::optional<bool> saved = source->saveStateInPieces(pieces);
  if (!saved) {
    // Nothing to cut: the state is one buffer of the host's, which ends where an unreadable page
    // begins: a plug-in that reads past the size it is given crashes here, in every build.
    auto target = ctx.create();
    target->prepare(48000.0, 256);
    // The note covers just the guarded load, where a crash would mean a read past the end. It is
    // cleared right after so that a later crash is not explained by it.
    setCrashNote("the state load read past the end of the buffer it was given");
    const std::optional<bool> loaded = target->loadStateGuarded(whole);
    setCrashNote(nullptr);
    if (!loaded)
      return CheckResult::fail("the format hands state over neither in streams nor in one buffer");
    if (!*loaded) return CheckResult::fail("load of an exactly sized buffer refused");
    const std::vector<double> want = storedValues(*source), got = storedValues(*target);
    const std::int32_t diff = firstDifference(want, got, kTextResolution);
    if (diff >= 0)
      return CheckResult::fail("a state in an exactly sized buffer loads other values: " +
                               describe(*target, diff, want, got));
    return CheckResult::pass("no streams in this format: its state is one buffer (" +
                             std::to_string(whole.size()) + " bytes), read within its size");
  }
  // A save that reports failure may leave incomplete bytes behind. Different bytes are an error
  // only together with reported success.
  if (*saved && pieces != whole)
    return CheckResult::fail("a save in pieces gave other bytes and said it succeeded");
  auto target = ctx.create();
  target->prepare(48000.0, 256);
  const std::vector<double> fresh = values(*target);
  const std::optional<bool> loaded = target->loadStateInPieces(whole);
  const std::vector<double> got = values(*target);
  if (!*loaded) {
    // Refusing a stream in pieces is accepted if the instance still has exactly the values it had
    // before the attempt. A half-applied state fails here.
    if (firstDifference(fresh, got, 0.0) >= 0)
      return CheckResult::fail("a failed load in pieces changed the state");
    return CheckResult::pass("stream in pieces: save " +
                             std::string(*saved ? "equal" : "refused cleanly") +
                             ", load refused cleanly");
  }
  auto reference = ctx.create();
  reference->prepare(48000.0, 256);
  reference->loadState(whole);
  const std::vector<double> want = values(*reference);
  // Both instances loaded the same bytes, one in pieces and one whole, so their values must be
  // equal without tolerance.
  const std::int32_t diff = firstDifference(want, got, 0.0);
  if (diff >= 0)
    return CheckResult::fail("a load in pieces gave other values: " +
                             describe(*target, diff, want, got));
  return CheckResult::pass(
      "stream of <= 17-byte reads and <= 23-byte writes without seek or tell: save " +
      std::string(*saved ? "equal" : "refused cleanly") + ", load equal (" +
      std::to_string(whole.size()) + " bytes)");
}

// Restores one saved state in three different orders, each in a new instance, and compares three
// views: what was saved, what the controller reports and what the processor holds. The editor is
// then opened on the same instance to see that this alone changes nothing.
CheckResult checkControllerSync(CheckContext& ctx) {
  auto source = ctx.create();
  if (!source) return CheckResult::fail("create failed");
  source->prepare(48000.0, 256);
  randomise(*source, ctx.rng);
  std::string blob;
  if (!source->saveState(blob)) return CheckResult::fail("save refused");
  const std::vector<double> saved = storedValues(*source);
  const std::pair<Instance::Restore, const char*> orders[] = {
      {Instance::Restore::ComponentFirst, "component then controller"},
      {Instance::Restore::ControllerFirst, "controller then component"},
      {Instance::Restore::ControllerOnly, "controller alone"}};
  // Where one object answers for both halves (VST2, AAX), the state is loaded into it and what it
  // reports must be what the state holds.
  bool oneObject = false;
  // Declared outside the loop because the closing message reports whether the editor part ran; it
  // holds the result of the last restore.
  EditorPart editor;
  for (auto [order, name] : orders) {
    auto target = ctx.create();
    target->prepare(48000.0, 256);
    const std::vector<double> before =
        storedValues(*target);  // the host shows the controller first
    // No value means the format cannot restore its halves separately. The state is then loaded in
    // the ordinary way, and the loop ends after this one round because the order has no meaning
    // there.
    std::optional<bool> restored = target->restoreApart(blob, order);
    if (!restored) {
      oneObject = true;
      name = "loading the state";
      restored = target->loadState(blob);
    }
    if (!*restored) return CheckResult::fail(std::string("restoring ") + name + " was refused");
    const std::vector<double> controller = storedValues(*target);
    // The processor's values: its own state, read back through a fresh instance.
    std::string processorState;
    // The processor's values are not read directly but through its saved state, which a fresh
    // instance loads and reports. The target itself would answer with the controller's values, and
    // the comparison would prove nothing.
    target->saveState(processorState);
    auto reader = ctx.create();
    reader->prepare(48000.0, 256);
    if (!reader->loadState(processorState))
      return CheckResult::fail("the processor's state was refused");
    const std::vector<double> processor = storedValues(*reader);
    std::int32_t diff = firstDifference(processor, controller, 1e-6);
    if (diff >= 0)
      return CheckResult::fail(std::string("after ") + name + " the controller reports " +
                               target->paramInfo(diff).name + " (" + std::to_string(diff) +
                               ") as " + fixed(controller[std::size_t(diff)], 6) +
                               ", the processor holds " + fixed(processor[std::size_t(diff)], 6));
    diff = firstDifference(saved, controller, kTextResolution);
    // With separate halves the controller may show the saved values or exactly those from before
    // the restore, for instance when the processor was given nothing. Anything in between fails. A
    // single object has no such way out and must show the saved values.
    if (diff >= 0 && (oneObject || firstDifference(before, controller, 0.0) >= 0))
      return CheckResult::fail(
          std::string("after ") + name + " the plug-in reports " +
          describe(*target, diff, saved, controller) +
          (oneObject ? "" : ", and the values are not the previous ones either"));
    // Then the host opens the editor: it shows the restored values and reports no edit.
    editor = editorOpenChangesNothing(ctx, *target);
    if (!editor.problem.empty())
      return CheckResult::fail(std::string("after ") + name + ": " + editor.problem);
    if (oneObject) break;
  }
  const std::string editorPart =
      editor.ran ? "; opening the editor then sends no edit and changes no value"
                 : "; the editor part not run: " + editor.reason;
  if (oneObject)
    return CheckResult::pass(
        "one object answers for both halves in this format: after a load it reports the "
        "state's values, and its own state holds them" +
        editorPart);
  return CheckResult::pass("controller equals processor after 3 restore orders" + editorPart);
}

CheckResult checkPrograms(CheckContext& ctx) {
  auto instance = ctx.create();
  if (!instance) return CheckResult::fail("create failed");
  instance->prepare(48000.0, 256);
  // A count of 0 ends the check here, which also keeps the distribution below from being given the
  // invalid range 0 to -1.
  const std::int32_t count = instance->programCount();
  if (count == 0) return CheckResult::pass("no programs in this format");
  for (std::int32_t p = 0; p < count; ++p)
    if (instance->programName(p).empty())
      return CheckResult::fail("program " + std::to_string(p) + " has no name");
  // Each switch reaches the plug-in with the block after it, as a host's does.
  auto switchTo = [&](std::int32_t program, bool note) {
    // The index is read only after a block has been processed, because the switch is delivered
    // with that block. Reading it straight after setProgram would not show whether the plug-in
    // took it.
    instance->setProgram(program);
    Block b;
    if (note) b.notes.push_back({0, 0x90, 60, 100});
    instance->process(b);
    return instance->currentProgram();
  };
  const std::int32_t start = instance->currentProgram();
  std::uniform_int_distribution<std::int32_t> pick(0, count - 1);
  for (int k = 0; k < 5; ++k) {
    const std::int32_t program = pick(ctx.rng);
    const std::int32_t now = switchTo(program, false);
    if (now != program)
      return CheckResult::fail("switched to program " + std::to_string(program) + ", reports " +
                               std::to_string(now));
  }
  if (switchTo(start, false) != start)
    return CheckResult::fail("the first program's index was not restored");
  // A switch while a note sounds, the note going on through it.
  switchTo(pick(ctx.rng), true);
  // These blocks bring no note-off, so the note begun together with the switch goes on while the
  // output is watched.
  for (int b = 0; b < 8; ++b) {
    Block block;
    instance->process(block);
  }
  for (std::int32_t p = 0; p < count; ++p) switchTo(p, false);
  if (switchTo(start, false) != start)
    return CheckResult::fail("the first program's index was not restored");
  // The oracle counts over the whole check, so one look at the end covers the random switches, the
  // sounding note and the pass over the whole program list.
  if (ctx.oracle.violations > 0)
    return CheckResult::fail("a block after a program switch broke the output");
  return CheckResult::pass(std::to_string(count) +
                           " programs named; 5 random switches and back, one while a note " +
                           "sounds, every program with a block after it");
}

CheckResult checkParameterLint(CheckContext& ctx) {
  auto instance = ctx.create();
  if (!instance) return CheckResult::fail("create failed");
  std::set<std::string> ids;
  std::int32_t bypasses = 0;
  std::ostringstream table;
  std::string problems;
  auto problem = [&](std::int32_t i, const std::string& what) {
    // Stops adding once the text has reached 400 characters, so a plug-in with the same mistake in
    // hundreds of parameters still gives a readable message. The entry that crosses the limit is
    // kept whole.
    if (problems.size() < 400)
      problems += (problems.empty() ? "" : "; ") + std::to_string(i) + ": " + what;
  };
  for (std::int32_t i = 0; i < instance->paramCount(); ++i) {
    const ParamInfo p = instance->paramInfo(i);
    if (!ids.insert(p.id).second) problem(i, "id " + p.id + " used twice");
    if (p.id.empty()) problem(i, "empty id");
    // VST3 reserves ids from 2^31 upwards for the host. The id is kept as text here and is
    // converted for the comparison.
    if (std::string(ctx.format.name()) == "vst3" && std::stoull(p.id) >= (1ull << 31))
      problem(i, "id " + p.id + " not below 2^31");
    if (p.name.empty()) problem(i, "empty title");
    // A default of -1.0 stands for a format that declares none and is exempt. The range test is
    // negated so that NaN is reported as well.
    if (p.defaultValue != -1.0 && !(p.defaultValue >= 0.0 && p.defaultValue <= 1.0))
      problem(i, "default " + fixed(p.defaultValue, 4) + " outside [0, 1]");
    if (p.steps < 0) problem(i, "negative step count");
    if (p.readOnly && p.automatable) problem(i, "read-only and automatable");
    if (p.bypass) ++bypasses;
    table << p.id << '\t' << p.name << '\t' << p.steps << '\n';
  }
  // Index -1 marks a problem of the list as a whole, not of one parameter.
  if (bypasses > 1) problem(-1, std::to_string(bypasses) + " bypass parameters");
  std::string figure = std::to_string(instance->paramCount()) + " parameters";
  if (!ctx.product())
    figure += "; the golden id table is Trommelux's";
  else if (ctx.golden.empty())
    figure += "; id table not compared (no --golden)";
  if (!ctx.golden.empty() && ctx.product()) {
    const std::filesystem::path file =
        ctx.golden / (std::string("parameters-") + ctx.format.name() + ".tsv");
    if (ctx.writeGolden) {
      // Writing the table does not end the check: problems found in the loop above still make it
      // fail afterwards.
      std::ofstream(file) << table.str();
    } else {
      std::ifstream in(file);
      if (!in) return CheckResult::fail("no golden id table " + file.string(), figure);
      std::stringstream want;
      want << in.rdbuf();
      if (want.str() != table.str()) {
        std::istringstream a(want.str()), b(table.str());
        std::string la, lb;
        std::int32_t line = 1;
        while (std::getline(a, la) && std::getline(b, lb) && la == lb) ++line;
        problem(-1, "id table differs from " + file.filename().string() + " at line " +
                        std::to_string(line));
      } else {
        figure += ", id table equals the golden one";
      }
    }
  }
  if (!problems.empty()) return CheckResult::fail(problems, figure);
  return CheckResult::pass(figure);
}

CheckResult checkValueText(CheckContext& ctx) {
  auto instance = ctx.create();
  if (!instance) return CheckResult::fail("create failed");
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // The probe values are drawn once, before any text is made. Both locales therefore format the
  // same numbers in the same order, and the two result lists can be compared position by position.
  std::vector<std::vector<double>> probes(std::size_t(instance->paramCount()));
  for (std::int32_t i = 0; i < instance->paramCount(); ++i) {
    const ParamInfo p = instance->paramInfo(i);
    auto& v = probes[std::size_t(i)];
    v = {0.0, 1.0, 0.5, unit(ctx.rng), unit(ctx.rng)};
    // Adds the inner steps, as 0 and 1 are already there. A parameter with 4 steps gets 0.25, 0.5
    // and 0.75; one with 100 steps gets the first 15, from 0.01 to 0.15.
    for (std::int32_t s = 1; p.steps > 0 && s < p.steps && s < 16; ++s)
      v.push_back(double(s) / p.steps);
  }
  auto texts = [&](std::string& problems) {
    std::vector<std::string> all;
    for (std::int32_t i = 0; i < instance->paramCount(); ++i)
      for (double value : probes[std::size_t(i)]) {
        const std::string first = instance->valueText(i, value);
        all.push_back(first);
        if (first.empty() && problems.size() < 300)
          problems += " " + std::to_string(i) + ": empty text;";
        if (instance->valueText(i, value) != first && problems.size() < 300)
          problems += " " + std::to_string(i) + ": text of one value changes;";
        // A format or parameter that cannot read a text back gives no value and is passed over.
        // Otherwise text to value to text must end at the same text; the value itself may move,
        // because the text has already rounded it.
        if (auto back = instance->textValue(i, first)) {
          const std::string second = instance->valueText(i, *back);
          if (second != first && problems.size() < 300)
            problems += " " + instance->paramInfo(i).name + " (" + std::to_string(i) + "): \"" +
                        first + "\" -> " + fixed(*back, 6) + " -> \"" + second + "\";";
        }
      }
    return all;
  };
  std::string problems;
  std::setlocale(LC_ALL, "C");
  const std::vector<std::string> inC = texts(problems);
  std::vector<std::string> inGerman;
  {
    // The scope limits the German locale to this one pass. Leaving it, also by the early return,
    // puts the process back to "C".
    GermanLocale locale;
    if (!locale.ready())
      return CheckResult::fail("no de_DE.UTF-8 locale, and localedef could not make one");
    inGerman = texts(problems);
  }
  std::int32_t differ = 0;
  std::string example;
  for (std::size_t k = 0; k < inC.size(); ++k)
    if (inC[k] != inGerman[k] && differ++ == 0)
      example = "\"" + inC[k] + "\" vs \"" + inGerman[k] + "\"";
  const std::string figure = std::to_string(inC.size()) + " texts in C and de_DE.UTF-8";
  if (differ)
    problems += " " + std::to_string(differ) + " texts differ between locales, e.g. " + example;
  if (!problems.empty()) return CheckResult::fail(problems, figure);
  return CheckResult::pass(figure);
}

namespace {

// The declared defaults of the product's parameters as its VST3 build states them, by index (the
// VST2 build numbers the same parameters alike): from the VST3 bundle the run was given; empty
// when it was given none of this plug-in (which reason says).
std::vector<double> declaredDefaults(CheckContext& ctx, std::int32_t count, std::string& reason) {
  std::vector<double> defaults;
  std::string skipped;
  for (auto& other : sameInOtherFormats(ctx, skipped)) {
    if (std::string(other->name()) != "vst3") continue;
    // The reference instance gets an oracle of its own, so nothing it does is counted against the
    // plug-in under check.
    OutputOracle oracle;
    auto instance = other->create(oracle);
    for (std::int32_t i = 0; instance && i < count && i < instance->paramCount(); ++i) {
      const ParamInfo p = instance->paramInfo(i);
      // The list ends at the first id that is not its own index, since from there on an index
      // would no longer name the same parameter. The caller notices the shorter list by its length
      // and fails, unless it is empty.
      if (p.id != std::to_string(i)) break;
      defaults.push_back(p.defaultValue);
    }
    // The reason has a second use: when defaults were found, it carries the location of the bundle
    // they came from, and the caller puts it into the report.
    reason = other->location();
    return defaults;
  }
  reason = "no VST3 bundle of it given" + (skipped.empty() ? std::string() : " (" + skipped + ")");
  return defaults;
}

}  // namespace

// Takes one of two routes. If the format declares defaults, a fresh instance must hold exactly
// those; if it declares none, two fresh instances must agree and, for the product, match what the
// VST3 build declares.
CheckResult checkDefaults(CheckContext& ctx) {
  auto instance = ctx.create();
  if (!instance) return CheckResult::fail("create failed");
  std::int32_t checked = 0;
  for (std::int32_t i = 0; i < instance->paramCount(); ++i) {
    const ParamInfo p = instance->paramInfo(i);
    if (p.defaultValue == -1.0) continue;  // the format declares none
    ++checked;
    const double value = instance->param(i);
    // Compared without tolerance, as the instance has been neither prepared nor changed since its
    // creation.
    if (value != p.defaultValue)
      return CheckResult::fail(p.name + " (" + std::to_string(i) + ") is " + fixed(value, 9) +
                               ", declared default " + fixed(p.defaultValue, 9));
  }
  if (checked > 0) return CheckResult::pass(std::to_string(checked) + " defaults equal");
  // The format declares no defaults (VST2): every fresh instance starts alike, inside [0, 1], and
  // the product's at the defaults its other formats declare.
  auto second = ctx.create();
  if (!second) return CheckResult::fail("create failed");
  for (std::int32_t i = 0; i < instance->paramCount(); ++i) {
    const double a = instance->param(i), b = second->param(i);
    if (!(a >= 0.0 && a <= 1.0))
      return CheckResult::fail(instance->paramInfo(i).name + " (" + std::to_string(i) +
                               ") starts at " + fixed(a, 9) + ", outside [0, 1]");
    if (a != b)
      return CheckResult::fail("two fresh instances start " + instance->paramInfo(i).name + " (" +
                               std::to_string(i) + ") at " + fixed(a, 9) + " and " + fixed(b, 9));
  }
  std::string figure =
      std::to_string(instance->paramCount()) + " parameters start alike in two fresh instances";
  if (!ctx.product()) return CheckResult::pass(figure + "; the format declares no defaults");
  std::string vst3;
  const std::vector<double> defaults = declaredDefaults(ctx, instance->paramCount(), vst3);
  if (defaults.empty())
    return CheckResult::pass(figure + "; the declared defaults not compared: " + vst3);
  if (std::int32_t(defaults.size()) != instance->paramCount())
    return CheckResult::fail(
        "the VST3 build, which declares the defaults, does not list these parameters", figure);
  for (std::int32_t i = 0; i < instance->paramCount(); ++i)
    if (float(instance->param(i)) != float(defaults[std::size_t(i)]))
      return CheckResult::fail(instance->paramInfo(i).name + " (" + std::to_string(i) +
                                   ") starts at " + fixed(instance->param(i), 9) +
                                   ", declared default " + fixed(defaults[std::size_t(i)], 9),
                               figure);
  return CheckResult::pass(figure + ", each at the default the VST3 build declares (" + vst3 + ")");
}

}  // namespace trx_check
