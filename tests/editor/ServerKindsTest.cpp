// Pixels reach servers of other kinds: one without MIT-SHM (plain images) and one of 16 bits
// per pixel (each pixel converted to the visual's masks).
#include "XTestHost.h"

namespace server_kinds_test_cpp {
namespace {

using namespace trx_test;

TEST(EditorServerKinds, PixelsArriveWithAndWithoutSharedMemoryAndAtOtherDepths) {
  TRX_REQUIRE_DISPLAY();
  struct Case {
    std::vector<std::string> options;
    bool sharedMemory;
    int tolerance;  // per channel: the context rounds 0.5 down; 5 and 6 bits at depth 16
  };
  const Case cases[] = {
      {{"-screen", "0", "640x480x24", "-extension", "MIT-SHM"}, false, 1},
      {{"-screen", "0", "640x480x16"}, true, 9},
  };
  for (const Case& c : cases) {
    PrivateXServer server(c.options);
    ASSERT_TRUE(server.running());
    XTestHost host(640, 480);
    RecordingClient client;
    AM_WindowsWindow window(320, 200, host.parent(), &client);
    ASSERT_TRUE(window.isOpen());
    AM_AGG_Context context;
    context.setWindow(&window);
    context.setBounds({0, 0, 320, 200});
    context.beginDraw();
    context.setPaintRGBA(0.2f, 0.6f, 1.0f, 1);
    context.fillRect({0, 0, 320, 200});
    context.setPaintRGBA(1.0f, 0.5f, 0.0f, 1);
    context.fillRect({160, 100, 160, 100});
    context.presentRect({0, 0, 320, 200}, false);
    EXPECT_EQ(window.presentedThroughSharedMemory(), c.sharedMemory) << c.options[2];
    const Window w = Window(window.windowId());
    auto near = [&](std::uint32_t got, std::uint32_t want) {
      for (int shift : {0, 8, 16})
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > c.tolerance)
          return false;
      return true;
    };
    const std::uint32_t first = host.pixel(w, 10, 10), second = host.pixel(w, 300, 190);
    EXPECT_TRUE(near(first, 0x3399FF)) << std::hex << first << " " << c.options[2];
    EXPECT_TRUE(near(second, 0xFF8000)) << std::hex << second << " " << c.options[2];
  }
}

}  // namespace
}  // namespace server_kinds_test_cpp
