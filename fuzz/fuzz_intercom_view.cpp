// Fuzzes the editor's side of InterCom: random texts, split at line ends into several engine
// messages, queued in the ring and dispatched by pollInterCom to a view manager whose controls
// are named like the addressees the texts may hold. Receivers answer through messageToInterCom
// and queue a reply into the ring while the poll runs, as an engine module may.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ViewTestSupport.h"

namespace {

// A view manager that answers every message it hears and queues one reply to a control.
class AnsweringViewMan : public AM_OffscreenViewMan {
 public:
  AnsweringViewMan(view_test::TestInterface* vi, view_test::TestInterCom* interCom,
                   AM_MemoryContext* screen)
      : AM_OffscreenViewMan(vi, screen), mInterface(vi), mInterCom(interCom) {}
  void receiveCom(const char* subject, const char* body) override {
    if (!subject || !body) std::abort();
    mInterface->messageToInterCom("AudioMan", subject, body);
    if (mInterCom->ring.size() < 4) mInterCom->post("\\@Tuner\\#reply\\+" + std::string(body));
  }

 private:
  view_test::TestInterface* mInterface;
  view_test::TestInterCom* mInterCom;
};

struct Fixture {
  Fixture() : screen(200, 100), vi(&provider) {
    provider.addModule("Mod");
    provider.addParameter(0, "Cut", "Cutoff", k_float, 0, 100, 50);
    interCom.addTo(provider);
    vi.interCom = &interCom;
    viewMan = std::make_unique<AnsweringViewMan>(&vi, &interCom, &screen);
    viewMan->registerVocabulary();
    AM_View_Pane* editRoot = viewMan->createEditRoot({0, 0, 200, 100});
    editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    const std::string setup =
        "CONTROL type='Pane' name='Tabs' parent='root'\n"
        "CONTROL type='Knob' name='Tuner' parent='Tabs'\n"
        "PARAMETER control='Tuner' port='Value' module='Mod' parameter='Cut'\n"
        "CONTROL type='Knob' name='AudioMan' parent='root'\n"
        "CONTROL type='Display' name='ViewControl' parent='Tabs'\n"
        "CONTROL type='Label' name='a' parent='root'\n";
    viewMan->parseSetup(setup.c_str(), std::int32_t(setup.size()), false);
  }
  view_test::StandInTypes types;
  AM_MemoryContext screen;
  view_test::TestProvider provider;
  view_test::TestInterCom interCom;
  view_test::TestInterface vi;
  std::unique_ptr<AnsweringViewMan> viewMan;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture* fixture = new Fixture;  // one editor for the whole run, as in a host
  const std::string text(reinterpret_cast<const char*>(data), size);

  // The parse keeps its limits whatever the text.
  AM_View_Interface::InterComMessage parsed;
  AM_View_Interface::parseInterComMessage(text.c_str(), parsed);
  if (parsed.addressees.size() > 8 || parsed.subject.size() > 39 || parsed.body.size() > 1023)
    std::abort();
  for (const std::string& addressee : parsed.addressees)
    if (addressee.size() > 31) std::abort();

  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    fixture->interCom.post(text.substr(start, end - start));
    start = end + 1;
  }
  fixture->vi.pollInterCom();
  fixture->vi.pollInterCom();  // the replies queued during the first poll
  if (fixture->vi.getInterComSubject() || fixture->vi.getInterComBody()) std::abort();
  fixture->interCom.sent.clear();
  fixture->interCom.ring.clear();
  for (const char* name : {"Tuner", "AudioMan", "ViewControl"})
    if (auto* control = static_cast<view_test::StandInControl*>(
            AM_ViewControl::findControlByName(fixture->viewMan->getRoot(), name))) {
      control->coms.clear();
      control->messages.clear();
    }
  return 0;
}
