// Every factory preset converted to an NKS file (the preset's tags through the product's NKS map)
// holds the NKS types and modes the map gives for its tags and the plug-in id the VST2 plug-in
// announces to hosts (NKS hosts find the plug-in by it), as Debian's python3-msgpack reads them
// from the written file, and loads back into the engine as the state the preset gives.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "AM_PluginDefinition.h"
#include "AM_Sqlite.h"
#include "AM_Tags.h"
#include "AM_TagsDatabase.h"
#include "FactoryTestSupport.h"
#include "HostVst2.h"
#include "LogCapture.h"
#include "NKSTestSupport.h"
#include "NKS_File.h"
#include "NKS_PresetConverter.h"
#include "Trommelux_AudioMan.h"

namespace factory_nks_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

using Pair = std::pair<std::string, std::string>;

// The map file read on its own: the rows of each keyword, the quotes taken off the values.
struct MapRows {
  std::map<std::string, std::vector<std::vector<std::string>>> rows;

  explicit MapRows(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = std::min(text.find('\n', at), text.size());
      const std::string line = text.substr(at, end - at);
      at = end + 1;
      if (line.empty() || line[0] == '/') continue;
      std::vector<std::string> fields = trx_test::listItems(line);
      for (std::size_t i = 1; i < fields.size(); ++i)
        if (fields[i].size() >= 2 && fields[i].front() == '\'')
          fields[i] = fields[i].substr(1, fields[i].size() - 2);
      const std::string keyword = fields.front();
      fields.erase(fields.begin());
      rows[keyword].push_back(fields);
    }
  }
  // The values of the rows of a keyword whose leading fields are `key`.
  std::vector<std::vector<std::string>> matching(const std::string& keyword,
                                                 const std::vector<std::string>& key) const {
    std::vector<std::vector<std::string>> found;
    const auto it = rows.find(keyword);
    if (it == rows.end()) return found;
    for (const auto& row : it->second)
      if (row.size() >= key.size() && std::equal(key.begin(), key.end(), row.begin()))
        found.emplace_back(row.begin() + std::ptrdiff_t(key.size()), row.end());
    return found;
  }
};

}  // namespace

TEST(FactoryNks, EveryPresetConvertsWithTheMapsTypesAndModesAndLoadsBack) {
  trx_test::LogCapture log;
  trx_test::TempFolder folder("factory-nks");
  const fs::path scripts = trx_test::repositoryDataFolder() / "Scripts";
  const fs::path tagsDb = folder / "Trommelux_Presets.tagsdb";
  updateTagsDatabase(tagsDb, scripts / "Trommelux_Presets.tags", scripts / "Trommelux.nksmap");
  EXPECT_TRUE(log.contains("parsed with 0 errors.")) << log.text();
  AM_Tags::Description taxonomy;
  {
    const AM_Sqlite::Database main = AM_Sqlite::openDatabase(folder / "main.db");
    AM_Sqlite::attachDatabase(main, tagsDb, "tagsDB");
    taxonomy.loadFromDatabase(main);
  }
  ASSERT_NE(taxonomy.mapping(), nullptr);
  EXPECT_EQ(taxonomy.nksKind(), 0);
  EXPECT_EQ(taxonomy.nksVersion(), 1);
  const MapRows map(trx_test::readFile(scripts / "Trommelux.nksmap"));

  Trommelux_AudioMan engine;
  engine.engage();
  // The id a host knows the plug-in by, and the one the conversion writes: that of the plug-in
  // definition named after the product, as an NKS saver takes it.
  std::int32_t hostId = 0;
  {
    trx_test::PluginHome home;
    HostVst2 plugin;
    std::string error;
    ASSERT_TRUE(plugin.open(home.vst2().string(), 48000.0, 256, 120.0, error)) << error;
    hostId = plugin.uniqueId();
  }
  const PluginDefinition* definition = findPluginDefinitionByName("Trommelux");
  ASSERT_NE(definition, nullptr);
  const auto state = [&engine] {
    std::int32_t length = 0;
    const AM_StateText text = engine.getStateInfo(length, 0, nullptr);
    return text ? std::string(text->data(), ::strnlen(text->data(), std::size_t(length)))
                : std::string();
  };

  for (const auto& preset : trx_test::factoryPresets()) {
    const FactoryPresets::Sound& sound = preset.sound;
    const std::string text = trx_test::readFile(preset.file);
    NKS_Data data;
    ASSERT_TRUE(NKS_PresetConverter::convert(&data, {sound.name, "Qorv", "INST", {"Trommelux"}},
                                             *taxonomy.mapping(), text.data(), text.size(),
                                             taxonomy, taxonomy.nksKind(), taxonomy.nksVersion()))
        << sound.name;
    // The instrument offers no controller pages; a file needs one, so it gets a page of
    // unassigned slots.
    std::vector<AM_ControllerLayoutPage> layout;
    engine.getControllerLayout(5, 8, layout);
    if (layout.empty()) layout.resize(1);
    data.controllerAssignments() = ControllerAssignmentChunk::buildPages(layout);
    data.pluginInfo().setIntValue(&PluginInfoChunkProperty::VST_magic,
                                  std::int32_t(definition->pluginId));
    const fs::path file = folder / (sound.name + ".nksf");
    auto riff = NKS_File::create();
    NKS_File::addMissingChunks(riff.get());
    NKS_File(*riff, data).write(file);

    // What the map promises for the preset's tags.
    const std::string category = sound.categories.substr(0, sound.categories.find(':'));
    const std::string sub = sound.categories.substr(sound.categories.find(':') + 1);
    const auto features = trx_test::listItems(sound.features);
    const auto characters = trx_test::listItems(sound.character);
    const bool mono = std::find(features.begin(), features.end(), "Monophonic") != features.end();
    std::set<std::vector<std::string>> types;
    for (const char* keyword : {"Category", mono ? "MonoCategory" : "PolyCategory"})
      for (const auto& row : map.matching(keyword, {category, sub}))
        types.insert(row.size() > 1 && !row[1].empty() ? row : std::vector<std::string>{row[0]});
    std::set<std::string> modes;
    for (const auto& row : map.matching("CategoryMode", {category, sub})) modes.insert(row[0]);
    for (const auto& feature : features)
      for (const auto& row : map.matching("Feature", {feature})) modes.insert(row[0]);
    for (const auto& character : characters)
      for (const auto& row : map.matching("Character", {character})) modes.insert(row[0]);
    for (const auto& row : map.matching("Mode", {})) modes.insert(row[0]);
    EXPECT_FALSE(types.empty()) << sound.name << ": the map gives its category no NKS type";

    // What the file holds, read by Python.
    const nlohmann::json report = trx_test::reportFile(file);
    ASSERT_EQ(report["form"], "NIKS") << sound.name;
    const nlohmann::json& info = report["chunks"][0]["value"];
    EXPECT_EQ(info["name"], sound.name);
    EXPECT_EQ(info["vendor"], "Qorv");
    EXPECT_EQ(info["deviceType"], "INST");
    EXPECT_EQ(info["author"], sound.author);
    EXPECT_EQ(info["bankchain"], nlohmann::json({"Trommelux", sound.bank}));
    std::set<std::vector<std::string>> writtenTypes;
    for (const auto& type : info["types"])
      writtenTypes.insert(type.get<std::vector<std::string>>());
    EXPECT_EQ(writtenTypes, types) << sound.name;
    std::set<std::string> writtenModes;
    for (const auto& mode : info["modes"]) writtenModes.insert(mode.get<std::string>());
    EXPECT_EQ(writtenModes, modes) << sound.name;
    EXPECT_EQ(report["chunks"][2]["id"], "PLID");
    EXPECT_EQ(report["chunks"][2]["value"]["VST.magic"], hostId) << sound.name;

    // Loaded back (over the previous preset's sound), the NKS file gives the preset's state: the
    // preset's own text, which the engine writes back unchanged.
    ASSERT_TRUE(engine.loadPreset(file)) << sound.name;
    EXPECT_EQ(state(), text) << sound.name;
  }
}

}  // namespace
}  // namespace factory_nks_test_cpp
