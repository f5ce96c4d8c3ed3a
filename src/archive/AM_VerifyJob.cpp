/*
 * Checks sound-set sources entry by entry, optionally packs them afterwards, and decides whether
 * an opened sound set fits a product. For each source, verify opens a reader, checks the
 * description, runs every entry through EntryChecker and then compares the preset keys collected
 * on the way. Findings gather in one VerifyReport per source, kept in the thread context, from
 * which finish() writes the logs. Errors make a source fail, notes only list what was found. The
 * compatibility rule stands apart: it works on the reader's user data and returns the first
 * problem as text.
 */
#include "AM_VerifyJob.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "AM_ArchiveProgress.h"
#include "AM_FileArchive.h"
#include "AM_FileManager.h"
#include "AM_PackJobs.h"
#include "AM_SoundSetConfig.h"
#include "AM_String.h"

namespace AM_FileArchive {

namespace fs = std::filesystem;

namespace {

std::string verifyText(const fs::path& path) { return AM_STD::pathToUtf8(path); }

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The file name part of a key: "Pads/Warm" gives "Warm", and a key without a slash comes back
// whole.
std::string lastElement(const std::string& key) {
  const auto slash = key.rfind('/');
  return slash == std::string::npos ? key : key.substr(slash + 1);
}

// The six key sets of one source: presets, NKS presets and previews, per kind of product.
struct SourceKeys {
  // In all three arrays slot 0 is for products of kind 0 and slot 1 for the other kinds. Each slot
  // maps a product name to the presetKey values of its entries.
  PresetKeySets presets[2];
  PresetKeySets nksPresets[2];
  PresetKeySets previews[2];
};

// Folds every nonzero kind into slot 1, so the result is a valid index whatever the preset checks
// return.
int kindIndex(int pluginKind) { return pluginKind == 0 ? 0 : 1; }

// Sorts one entry at a time by its top folder and applies that folder's rules. It holds references
// to the reader, report, context, product list and key sets, so all of them must outlive it. The
// keys it collects are complete only after the last entry, which is why counterparts are compared
// later.
class EntryChecker {
 public:
  EntryChecker(Reader& reader, VerifyReport& report, VerifyThreadContext& context,
               const std::vector<std::string>& products, bool factory, SourceKeys& keys)
      : mReader(reader),
        mReport(report),
        mContext(context),
        mProducts(products),
        mFactory(factory),
        mKeys(keys) {}

  void check(const Reader::Entry& entry, bool sourceHasExtension) {
    if (entry.isFolder) return;
    const std::string name = verifyText(entry.name);
    const auto elements = entryNameElements(name);
    if (elements.empty()) return;
    // The description at the top has its own check in verifySource; a config.json deeper down
    // still has to satisfy the rules of its folder.
    if (elements.size() == 1 && elements[0] == kConfigFileName) return;
    // Finder's .DS_Store files are passed over only for a source whose name has no extension;
    // elsewhere they go through the folder rules like any other entry.
    if (!sourceHasExtension && elements.back() == ".DS_Store") return;
    const std::string& first = elements[0];
    // Folder names and extensions are compared case-sensitively: "x.WAV" does not count as ".wav".
    const std::string extension = verifyText(fs::path(elements.back()).extension());
    if (first == "Presets" || first == "Modules")
      checkPreset(name, elements, first == "Presets");
    else if (first == "Tunefiles")
      extension == ".tun" ? note("tunefile: '{}'", name)
                          : error("'{}' unknown file in directory", name);
    else if (first == "Documentation")
      extension == ".pdf" || extension == ".txt" ? note("documentation file: '{}'", name)
                                                 : error("'{}' unknown or misplaced file", name);
    else if (first == "Wavetables")
      checkWavetable(name, elements, extension);
    else if (first == "NKS Presets")
      checkNksPreset(name, extension);
    else if (first == "NKS Previews")
      checkPreview(name, elements, extension);
    else
      error("'{}' file not recognized", name);
  }

 private:
  template <class... Args>
  void error(fmt::format_string<Args...> format, Args&&... args) {
    mReport.errors.push_back(fmt::format(format, std::forward<Args>(args)...));
  }
  template <class... Args>
  void note(fmt::format_string<Args...> format, Args&&... args) {
    mReport.notes.push_back(fmt::format(format, std::forward<Args>(args)...));
  }

  // Without the preset checks the entry becomes an error rather than being skipped, so a source
  // cannot pass with unscanned presets.
  bool checksAvailable(const std::string& name) {
    if (mContext.presets) return true;
    error("'{}' could not be checked: no preset checks.", name);
    return false;
  }

  // Handles "Presets" and "Modules" entries. A preset takes its product from the folder name and
  // uses module "main"; a module preset takes its module from the folder name and is scanned
  // against the first product in the list.
  void checkPreset(const std::string& name, const std::vector<std::string>& elements,
                   bool isPreset) {
    const auto view = mReader.readEntry(name);
    if (!view) return error("'{}' could not be loaded.", name);
    if (!checksAvailable(name)) return;
    std::string module = "main";
    std::string product;
    if (isPreset) {
      // True means the finding is already in the report, so nothing is added here; on false,
      // product has been filled in.
      if (checkProductFolder(mProducts, name, mReport, "Presets", product, mFactory)) return;
    } else {
      const std::string folder = elements.size() > 1 ? elements[1] : std::string();
      const auto shortName = mContext.presets->moduleShortName(folder);
      if (!shortName)
        return error("'{}' could not determine module shortname for '{}'.", name, folder);
      module = *shortName;
      // Without a product list there is no product to check a module preset against.
      if (mProducts.empty())
        return error("'{}' could not be checked: the soundset names no '{}'.", name,
                     ConfigKey::kSubProduct);
      product = mProducts.front();
    }
    // Points into the buffer held by view, which therefore has to stay alive through the scan and
    // the credits lookup.
    const std::string_view bytes(view->data(), view->size());
    const auto scan = mContext.presets->scanPreset(name, bytes, product, module, false);
    // The kind selects the key slot, so a product without one is reported before the scan result
    // is looked at.
    const auto kind = mContext.presets->productKind(product);
    if (!kind) return error("preset '{}', subproduct {} not supported", name, product);
    switch (scan.code) {
      case 0:
        // A module preset that scans clean ends here: it has no NKS counterpart to compare, so no
        // key is stored and its credits are not read.
        if (!isPreset) break;
        // Stored before the credits are checked, so a preset without an author still takes part in
        // the comparison and its NKS preset is not reported as lacking a counterpart as well.
        mKeys.presets[kindIndex(*kind)][product].insert(presetKey(name));
        {
          // One finding per preset: when both author and bank are empty, only the author is
          // reported.
          const auto credits = mContext.presets->presetCredits(bytes);
          if (credits.author.empty())
            error("preset '{}' requires Author name.", name);
          else if (credits.bank.empty())
            error("preset '{}' requires Bank name.", name);
          else
            note("preset '{}' (verified)", name);
        }
        break;
      case 1:
        error("'{}' wrong product name, found: '{}' expected: '{}'", name, scan.text,
              mContext.pluginName);
        break;
      case 2:
        error("'{}' wrong module name, found: '{}' expected: '{}'", name, scan.text,
              mContext.pluginName);
        break;
      case 3:
        // A note, not an error: a support file does not make the source fail.
        note("'{}' is support file. Please check if it is required.", name);
        break;
      case 4:
        error("'{}' unknown or misplaced file", name);
        break;
      default:
        break;
    }
  }

  void checkWavetable(const std::string& name, const std::vector<std::string>& elements,
                      const std::string& extension) {
    // The smallest accepted shape is "Wavetables/<title>/x.wav", three elements; the middle one
    // must equal the reader's display name.
    if (elements.size() <= 2) return error("'{}' requires a subfolder.", name);
    const std::string title = mReader.displayName();
    if (elements[1] != title)
      return error("'{}' requires subfolder of same name as soundset: '{}'.", name, title);
    extension == ".wav" || extension == ".qvm" ? note("wavetable file: '{}'", name)
                                               : error("'{}' unknown or misplaced file", name);
  }

  void checkNksPreset(const std::string& name, const std::string& extension) {
    if (extension != ".nksf" && extension != ".nksfx")
      return error("'{}' unknown or misplaced file", name);
    const auto view = mReader.readEntry(name);
    if (!view) return error("'{}' could not be loaded", name);
    if (!checksAvailable(name)) return;
    std::string product;
    if (checkProductFolder(mProducts, name, mReport, "NKS Presets", product, mFactory)) return;
    const auto kind = mContext.presets->productKind(product);
    if (!kind) return error("nks preset '{}', subproduct {} not supported", name, product);
    // Kind 0 goes with ".nksf", every other kind with ".nksfx". The test at the top lets just
    // these two through, so the extension named as found in the message is the real one.
    if (*kind != 0 && extension != ".nksfx")
      return error("'{}' extension should be '.nksfx' but is '.nksf'", name);
    if (*kind == 0 && extension != ".nksf")
      return error("'{}' extension should be '.nksf' but is '.nksfx'", name);
    // NKS presets are scanned for module "main", with the last argument true where checkPreset
    // passes false.
    const auto scan = mContext.presets->scanPreset(
        name, std::string_view(view->data(), view->size()), product, "main", true);
    if (scan.code == 0) {
      mKeys.nksPresets[kindIndex(*kind)][product].insert(presetKey(name));
      note("nks preset '{}' (verified)", name);
    } else if (scan.code == 1) {
      error("'{}' wrong product name, found: '{}' expected: '{}'", name, scan.text,
            mContext.pluginName);
    } else {
      error("'{}' unkown or misplaced file", name);
    }
  }

  void checkPreview(const std::string& name, const std::vector<std::string>& elements,
                    const std::string& extension) {
    if (extension != ".ogg") return error("'{}' unknown file in directory", name);
    // The extension under ".ogg" is what counts: "Warm.nksf.ogg" has the stem "Warm.nksf" and so
    // gives ".nksf", while "Warm.ogg" gives nothing and is refused.
    const std::string inner = verifyText(fs::path(elements.back()).stem().extension());
    if (inner != ".nksf" && inner != ".nksfx")
      return error("'{}' ogg file requires extension '.nksf.ogg' or '.nksfx.ogg'", name);
    if (!checksAvailable(name)) return;
    std::string product;
    if (checkProductFolder(mProducts, name, mReport, "NKS Previews", product, mFactory)) return;
    const auto kind = mContext.presets->productKind(product);
    if (!kind) return error("NKS Preview '{}', subproduct {} not supported", name, product);
    // Only the name of a preview is checked, its audio is not read. The key drops both extensions,
    // so it equals the key of the matching NKS preset.
    mKeys.previews[kindIndex(*kind)][product].insert(presetKey(name));
    note("nks preview '{}' found", name);
  }

  Reader& mReader;
  VerifyReport& mReport;
  VerifyThreadContext& mContext;
  const std::vector<std::string>& mProducts;
  bool mFactory;
  SourceKeys& mKeys;
};

// A product with an empty key set does not count as present.
bool hasAny(const PresetKeySets& sets) {
  for (const auto& [product, keys] : sets)
    if (!keys.empty()) return true;
  return false;
}

// Runs all checks for one source. A source that has no reader or does not open ends with that
// single error; after that point problems are collected and the checks go on, so one run shows as
// many findings as possible.
void verifySource(const fs::path& source, Progress& progress, VerifyThreadContext& context,
                  VerifyReport& report) {
  const bool hasExtension = source.filename().has_extension();
  auto reader = createReader(source);
  if (!reader) {
    report.errors.push_back(
        fmt::format("'{}' has not archive format or doesn't exists.", verifyText(source)));
    return;
  }
  if (!reader->open(source, false, keepEverything())) {
    report.errors.push_back(fmt::format("'{}' failed to load.", verifyText(source)));
    return;
  }
  progress.addMessage("preparing verify");
  progress.addMessage("verifying config file");
  // The presence of the value decides, not its text. It waives the subfolder rule in
  // checkProductFolder.
  const bool factory = reader->hasUserData(ConfigKey::kFactoryContent);
  ConfigReport config;
  reader->verifyConfig(config);
  report.errors.insert(report.errors.end(), config.errors.begin(), config.errors.end());
  report.notes.insert(report.notes.end(), config.notes.begin(), config.notes.end());
  std::vector<std::string> products;
  // Without the list products stays empty and the run continues, but every entry that needs a
  // listed product then fails too.
  if (const auto* list = reader->userData<std::vector<std::string>>(ConfigKey::kSubProduct))
    products = *list;
  else
    report.errors.push_back(fmt::format("soundset has no key '{}'.", ConfigKey::kSubProduct));

  progress.addMessage("verifying files");
  // What the source holds but its listing refused cannot be checked: each is a finding.
  for (const auto& refused : reader->refused())
    report.errors.push_back(fmt::format("'{}' refused - it {}.", refused.name, refused.reason));
  SourceKeys keys;
  EntryChecker checker(*reader, report, context, products, factory, keys);
  const auto& entries = reader->entries();
  const std::size_t count = entries.size();
  // With 5 entries the fraction runs 0, 25, 50, 75, 100. A single entry is handled apart because
  // count - 1 would be a zero divisor.
  for (std::size_t k = 0; k < count; ++k) {
    // One entry is all there is to do: it reports the whole.
    progress.setFraction(count <= 1 ? 100.f : float(double(k) / double(count - 1) * 100.0));
    checker.check(entries[k], hasExtension);
  }
  // Kinds are compared separately. The full product list is passed both times; a product without
  // keys in a slot finds empty sets there and yields nothing.
  for (int kind = 0; kind < 2; ++kind)
    checkCounterparts(report, keys.presets[kind], keys.nksPresets[kind], keys.previews[kind],
                      products);
  const bool instrumentPresets = hasAny(keys.presets[0]);
  const bool effectPresets = hasAny(keys.presets[1]);
  // When presets of both kinds exist, NKS presets must exist for both or for neither.
  if (instrumentPresets && effectPresets &&
      hasAny(keys.nksPresets[0]) != hasAny(keys.nksPresets[1]))
    report.errors.push_back("not all preset subproducts have nks presets.");
}

}  // namespace

// The name under which a preset, its NKS preset and its preview meet: the path below the product
// folder without extensions. "NKS Presets/P/Pads/Warm.nksf" and "NKS
// Previews/P/Pads/Warm.nksf.ogg" both give "Pads/Warm". A name of two elements or fewer has
// nothing below the product folder and gives an empty key.
std::string presetKey(std::string_view entryName) {
  auto elements = entryNameElements(entryName);
  if (elements.size() <= 2) return {};
  std::string key;
  for (std::size_t i = 2; i < elements.size(); ++i) {
    if (!key.empty()) key += '/';
    std::string element = elements[i];
    if (i + 1 == elements.size()) {
      fs::path file = AM_STD::utf8ToPath(element);
      file.replace_extension();
      // The second call removes the inner extension of a preview, "Warm.nksf" to "Warm"; without
      // it previews would never match their NKS presets.
      file.replace_extension();
      element = verifyText(file);
    }
    key += element;
  }
  return key;
}

// Returns true when the entry is refused, with the error already reported, and false when product
// holds a listed product. For product "P", "Presets/P/Pads/x" passes, while "Presets/x" and
// "Presets/P/x" lack the subfolder.
bool checkProductFolder(const std::vector<std::string>& products, std::string_view entryName,
                        VerifyReport& report, std::string_view folderName, std::string& product,
                        bool factory) {
  const auto elements = entryNameElements(entryName);
  // Factory content may place files directly in the product folder; it still has to name a listed
  // product below.
  if (!factory && elements.size() >= 2) {
    const std::string& parent = elements[elements.size() - 2];
    if (parent == folderName || contains(products, parent)) {
      report.errors.push_back(fmt::format("'{}' requires a subfolder.", entryName));
      return true;
    }
  }
  // The second element is taken as the product even if it is the file itself: factory entry
  // "Presets/x" yields product "x", which the list check then refuses.
  product = elements.size() >= 2 ? elements[1] : std::string();
  if (!contains(products, product)) {
    report.errors.push_back(
        fmt::format("in path '{}' product '{}' not supported.", entryName, product));
    return true;
  }
  return false;
}

// Compares the three key sets of one kind, product by product. Presets and NKS presets are paired
// by file name alone, NKS presets and previews by the full key, folders included.
void checkCounterparts(VerifyReport& report, const PresetKeySets& presets,
                       const PresetKeySets& nksPresets, const PresetKeySets& previews,
                       const std::vector<std::string>& products) {
  auto& errors = report.errors;
  // Previews are optional: a source without any gets no finding here.
  if (!previews.empty() && previews.size() != nksPresets.size()) {
    std::vector<std::string> missing;
    for (const auto& [product, keys] : nksPresets)
      if (!keys.empty() && previews.count(product) == 0) missing.push_back(product);
    if (missing.size() == 1)
      errors.push_back(fmt::format("product {} has no NKS previews", missing.front()));
    else if (missing.size() > 1)
      errors.push_back(fmt::format("products {} have no NKS previews", fmt::join(missing, ", ")));
  }
  // Static because keysOf returns a reference; a product absent from a map needs an empty set that
  // outlives the call.
  static const std::set<std::string> kNone;
  const auto keysOf = [](const PresetKeySets& sets,
                         const std::string& product) -> const std::set<std::string>& {
    const auto it = sets.find(product);
    return it == sets.end() ? kNone : it->second;
  };
  for (const auto& product : products) {
    const auto& own = keysOf(presets, product);
    const auto& nks = keysOf(nksPresets, product);
    const auto& shown = keysOf(previews, product);
    if (!own.empty()) {
      std::map<std::string, int> names;
      // Names must be unique across all folders of a product: "Pads/Warm" and "Keys/Warm" are both
      // counted as "Warm" and reported as appearing 2 times.
      for (const auto& key : own) ++names[lastElement(key)];
      for (const auto& [name, count] : names)
        if (count > 1)
          errors.push_back(
              fmt::format("preset name '{}' is not unique, appears {} times.", name, count));
      if (!nks.empty()) {
        // A multimap, since several NKS presets may share a file name. Each match is erased, so it
        // serves one preset only: with "A/Warm" and "B/Warm" against a single NKS "C/Warm", the
        // first is paired and the second reported. What remains at the end has no preset.
        std::multimap<std::string, std::string> unmatched;  // file name -> NKS key
        for (const auto& key : nks) unmatched.emplace(lastElement(key), key);
        for (const auto& key : own) {
          const auto it = unmatched.find(lastElement(key));
          if (it != unmatched.end())
            unmatched.erase(it);
          else
            errors.push_back(fmt::format("preset '{}' has no NKS preset counterpart", key));
        }
        for (const auto& [name, key] : unmatched)
          errors.push_back(fmt::format("NKS preset '{}' has no preset counterpart", key));
      } else if (!shown.empty()) {
        errors.push_back(fmt::format(
            "Archive contains Qorv presets and NKS previews for product {}, but no NKS presets",
            product));
      }
    }
    // Compared in both directions, and only when both sides have keys. "Pads/Warm" against
    // "Keys/Warm" gives two findings, one for each side.
    if (!nks.empty() && !shown.empty()) {
      for (const auto& key : nks)
        if (shown.count(key) == 0)
          errors.push_back(fmt::format("NKS preset '{}' has no NKS preview", key));
      for (const auto& key : shown)
        if (nks.count(key) == 0)
          errors.push_back(fmt::format("NKS preview '{}' has no NKS preset counterpart", key));
    }
  }
}

// Checks every source even after one has failed, and returns true only when none has an error. An
// empty list returns true.
bool verify(const std::vector<fs::path>& sources, bool quiet, Progress& progress,
            VerifyThreadContext& context) {
  progress.setTotal(int(sources.size()));
  bool result = true;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const fs::path& source = sources[i];
    progress.setCurrent(int(i + 1));
    progress.addMessage(fmt::format("verifying '{}'", verifyText(source)));
    // Lives outside the try block, so findings made before an exception are kept and the exception
    // is added as one more error.
    VerifyReport report;
    report.path = source;
    try {
      verifySource(source, progress, context, report);
    } catch (const std::exception& e) {
      report.errors.push_back(fmt::format("INTERNAL ERROR: verify exception {}", e.what()));
    }
    if (!quiet) writeVerifyReport(report, stderr);
    // Must be read before the report is moved into the context on the next line.
    if (!report.errors.empty()) result = false;
    context.reports.push_back(std::move(report));
  }
  return result;
}

bool verifyAndPack(int kind, const std::vector<fs::path>& sources, bool quiet, Progress& progress,
                   VerifyThreadContext& context) {
  // All or nothing: one failing source keeps the whole list from being packed.
  if (!verify(sources, quiet, progress, context)) return false;
  return packFolders(kind, sources, std::nullopt, quiet, progress, context);
}

// Writes to a stream the caller owns and leaves open. Findings go out by length with fwrite, not
// as format strings, so a percent sign in a file name is harmless.
void writeVerifyReport(const VerifyReport& report, std::FILE* stream) {
  const std::string path = verifyText(report.path);
  if (report.errors.empty()) {
    std::fputs(fmt::format("verify for path {} passed.", path).c_str(), stream);
  } else {
    std::fputs(fmt::format("verify for path {} reported {} problem(s):\r\n\r\n", path,
                           report.errors.size())
                   .c_str(),
               stream);
    for (const auto& error : report.errors) {
      std::fwrite(error.data(), 1, error.size(), stream);
      std::fputs("\r\n", stream);
      std::fflush(stream);
    }
  }
  std::fputs("\r\n\r\nmanifest:\r\n\r\n", stream);
  for (const auto& note : report.notes) {
    std::fwrite(note.data(), 1, note.size(), stream);
    std::fputs("\r\n", stream);
    std::fflush(stream);
  }
  std::fflush(stream);
}

fs::path verifyLogPath(const fs::path& source) {
  std::string value = source.string();
  // Drops one trailing separator so the log lands beside the folder: "/sets/Bass/" becomes
  // "/sets/Bass" plus the suffix instead of a file inside it. The length test keeps a bare "/"
  // intact.
  if (value.size() > 1 && (value.back() == '/' || value.back() == '\\')) value.pop_back();
  return fs::path(value + kVerifyLogSuffix);
}

// Turns the collected reports into log files, one per source; it has something to write only after
// verify has filled reports.
void VerifyThreadContext::finish() {
  for (const auto& report : reports) {
    const fs::path log = verifyLogPath(report.path);
    // Truncates an earlier log. Binary mode keeps the "\r\n" in the report from being translated
    // again.
    std::FILE* file = std::fopen(log.c_str(), "w+b");
    if (!file) {
      // No log beside the source: the findings still reach the debug log, not the host's streams.
      logLine(fmt::format("ERROR: verify log '{}' could not be written.", verifyText(log)));
      for (const auto& error : report.errors) logLine(error);
      continue;
    }
    writeVerifyReport(report, file);
    std::fclose(file);
    // A passed source's log is shown only when verifyOnly is 1. The openLog callback takes
    // precedence; the platform's file manager is the fallback.
    if (!report.errors.empty() || verifyOnly == 1) {
      if (openLog)
        openLog(log);
      else if (const auto error = AM_Platform::fileManager().showFolder(log))
        logLine(fmt::format("ERROR: verify log '{}' could not be opened - {}", verifyText(log),
                            error.message()));
    }
  }
}

// All conditions must hold: for product "P" the file is named exactly "P_NKS_Previews.zip", it has
// at least one entry, and every entry lies under ".previews".
bool isNksPreviewsArchive(const Reader& reader, const std::string& productName) {
  if (productName.empty()) return false;
  if (verifyText(reader.path().filename()) != productName + "_NKS_Previews.zip") return false;
  if (reader.entries().empty()) return false;
  for (const auto& entry : reader.entries()) {
    const auto elements = entryNameElements(verifyText(entry.name));
    if (elements.empty() || elements[0] != ".previews") return false;
  }
  return true;
}

namespace {

std::string joinedSubProducts(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The first key the rule reads that the description holds with a type the reader refused (it
// leaves such values unset, so they would pass for missing); empty when there is none.
std::string mistypedCompatibilityKey(const Reader& reader) {
  if (!reader.findEntry(kConfigFileName)) return {};
  const auto bytes = const_cast<Reader&>(reader).readEntry(kConfigFileName);
  if (!bytes) return {};
  // The last argument turns exceptions off: broken JSON gives a discarded value, which is not an
  // object, so the function reports no mistyped key.
  const nlohmann::json config = nlohmann::json::parse(
      static_cast<const char*>(bytes->data()),
      static_cast<const char*>(bytes->data()) + bytes->size(), nullptr, false);
  if (!config.is_object()) return {};
  // Present in the description but absent from the user data means the reader refused it. The list
  // order decides which key is named if several were refused.
  for (const char* key : {ConfigKey::kTitle, ConfigKey::kMainProduct, ConfigKey::kMinProductVersion,
                          ConfigKey::kSubProduct})
    if (config.contains(key) && !reader.hasUserData(key)) return key;
  return {};
}

}  // namespace

// Nothing means the sound set can be installed; otherwise the text names the first rule that
// failed.
std::optional<std::string> compatibilityProblem(const Reader& reader,
                                                const ProductForSoundSets& product) {
  const std::string soundSet = reader.displayName();
  try {
    // Has to come first: a refused minimum version is unset, and the version rule below would take
    // that as no requirement and let the sound set through.
    if (const std::string key = mistypedCompatibilityKey(reader); !key.empty())
      return fmt::format("ERROR: soundset '{}' produced error key '{}' has the wrong type.",
                         soundSet, key);
    const auto* mainProduct = reader.userData<std::string>(ConfigKey::kMainProduct);
    if (!mainProduct) {
      // The product's NKS previews come as an archive without a description of their own.
      if (isNksPreviewsArchive(reader, product.productName)) return std::nullopt;
      return fmt::format("ERROR: soundset '{}' hasn't required key '{}'.", soundSet,
                         ConfigKey::kMainProduct);
    }
    bool kxMode = false;
    // Names must match exactly, with one exception: a "Tarvo2" sound set is let through for
    // "TarvoKX", under the tighter sub-product rule below.
    if (*mainProduct != product.folderName) {
      if (product.folderName != "TarvoKX" || *mainProduct != "Tarvo2")
        return fmt::format("ERROR: soundset '{}' product {} not compatible with product {}.",
                           soundSet, *mainProduct, product.folderName);
      logLine("NOTE: found TarvoKX compatible soundset");
      kxMode = true;
    }
    // An unset minimum is no requirement. Packed versions compare as plain numbers: 1.10.0 is
    // 65536 + 2560 = 68096 and ranks above 1.9.0, which is 67840.
    if (const auto* required = reader.userData<unsigned>(ConfigKey::kMinProductVersion);
        required && product.version < *required)
      return fmt::format(
          "ERROR: product version {} is smaller than required value {} in soundset '{}' key "
          "'{}'.",
          product.version, *required, soundSet, ConfigKey::kMinProductVersion);
    const auto* subProducts = reader.userData<std::vector<std::string>>(ConfigKey::kSubProduct);
    if (!subProducts)
      return fmt::format("ERROR: soundset '{}' hasn't required key '{}'.", soundSet,
                         ConfigKey::kSubProduct);
    // In this mode "Tarvo2" must be the sole sub-product; a list that also names another product
    // is refused.
    if (kxMode) {
      if (subProducts->size() == 1 && subProducts->front() == "Tarvo2") return std::nullopt;
      return fmt::format(
          "ERROR: can only install Tarvo2 only soundsets in TarvoKX. Soundset '{}' has "
          "subproduts '{}'.",
          soundSet, joinedSubProducts(*subProducts));
    }
    // One matching sub-product is enough.
    for (const std::string& sub : *subProducts)
      if (sub == product.productName) return std::nullopt;
    return fmt::format("ERROR: subproduct {} not compatible with soundset '{}' subproducts '{}'.",
                       product.productName, soundSet, joinedSubProducts(*subProducts));
  } catch (const std::exception& e) {
    return fmt::format("ERROR: soundset '{}' produced error {}", soundSet, e.what());
  }
}

// The closure owns its copy of the sources because it runs later on the job's thread.
JobBody verifyAndPackJobBody(std::vector<fs::path> sources) {
  return [sources = std::move(sources)](const std::shared_ptr<Progress>& progress,
                                        const std::shared_ptr<ThreadContext>& context) {
    // The return value is dropped; the findings remain in the context's reports. The cast requires
    // that the job was started with a VerifyThreadContext, as startVerifyAndPackThread does.
    verifyAndPack(kKindSoundSet, sources, true, *progress,
                  static_cast<VerifyThreadContext&>(*context));
  };
}

// The caller owns the returned thread and must join or detach it before the object is destroyed.
std::thread startVerifyAndPackThread(const std::vector<fs::path>& sources,
                                     std::shared_ptr<Progress> progress,
                                     std::shared_ptr<VerifyThreadContext> context) {
  return startJobThread(std::move(context), std::move(progress), kVerifyThreadName,
                        verifyAndPackJobBody(sources));
}

}  // namespace AM_FileArchive
