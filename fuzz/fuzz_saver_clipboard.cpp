// Fuzzes the settings text a preset saver loads from the system clipboard: random texts (the
// first byte asks for a "#pgm=" header line in front and for the rest to be repeated up to
// 64 KB or 1 MB) are pasted into the main list's saver. The engine's side must receive nothing
// unless the saver's parser accepts the text, and then exactly the state after the header line.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "AM_View_PresetSaver.h"
#include "ViewTestSupport.h"

namespace {

class ClipViewMan : public AM_OffscreenViewMan {
 public:
  using AM_OffscreenViewMan::AM_OffscreenViewMan;
  bool pasteFromClipboard(std::string& out) override {
    out = clipboard;
    return true;
  }
  std::string clipboard;
};

class TakingInterface : public view_test::TestInterface {
 public:
  using TestInterface::TestInterface;
  void setStateInfo(const void* data, std::int32_t size, const char*) override {
    if (!data || size <= 0) std::abort();
    handed.assign(static_cast<const char*>(data), std::size_t(size));
    ++calls;
  }
  std::string handed;
  int calls = 0;
};

struct Fixture {
  Fixture() : screen(200, 100), vi(&provider) {
    const std::int32_t core = provider.addModule("PCore");
    provider.addParameter(core, "PFile", "preset file", k_chunkText, 0, 256, 0);
    viewMan = std::make_unique<ClipViewMan>(&vi, &screen);
    ProcessDescription description;
    std::strcpy(description.productName, AM_View_PresetSaver::kClipboardProduct);
    viewMan->setProcessDescription(description);
    viewMan->registerVocabulary();
    viewMan->createEditRoot(AM_Rect{0, 0, 200, 100});
    vi.attachViewMan(viewMan.get());
    saver = new AM_View_PresetSaver(viewMan.get(), AM_Rect{10, 10, 100, 16});
    viewMan->getRootView()->addChild(saver, AM_ViewControl::kAllLayers, false);
  }
  view_test::StandInTypes types;
  AM_MemoryContext screen;
  view_test::TestProvider provider;
  TakingInterface vi;
  std::unique_ptr<ClipViewMan> viewMan;
  AM_View_PresetSaver* saver = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture* fixture = new Fixture();
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  constexpr std::size_t kGrowTo[4] = {0, 0, 64 * 1024, 1024 * 1024};
  const std::size_t growTo = kGrowTo[(mode >> 1) & 3];
  const std::size_t body = text.size();
  while (body > 0 && text.size() < growTo) text.append(text, 0, body);
  if (mode & 1) text.insert(0, "#pgm=");
  if (text.size() > (1u << 20) + 5) text.resize((1u << 20) + 5);

  TakingInterface& vi = fixture->vi;
  vi.calls = 0;
  vi.handed.clear();
  fixture->viewMan->clipboard = text;
  const bool loaded = fixture->saver->loadStateFromSystemClipboard();
  const auto parsed = AM_View_PresetSaver::parseClipboardText(text);
  if (loaded != parsed.has_value()) std::abort();
  if (!loaded && vi.calls != 0) std::abort();
  if (loaded) {
    // The state is the text after the header line, unchanged.
    if (vi.calls != 1 || text.compare(0, 5, "#pgm=") != 0) std::abort();
    const std::size_t lineEnd = text.find('\n');
    if (lineEnd == std::string::npos ||
        text.compare(lineEnd + 1, std::string::npos, vi.handed) != 0)
      std::abort();
  }
  return 0;
}
