// findInstanceEntry: the product's named menus reach the editor through the view interface,
// which the format layer fills from the engine's tables.
#include <gtest/gtest.h>

#include "EditorBench.h"
#include "ProductMenu.h"

namespace instance_entry_test_cpp {
namespace {

namespace {

// A format layer that answers the engine's menus.
class MenuInterface : public view_test::TestInterface {
 public:
  using view_test::TestInterface::TestInterface;
  const ProductMenu* findProductMenu(const char* menuKey, const char* product) override {
    asked = std::string(menuKey) + "/" + product;
    return findModulationMenuEntry(menuKey, product);
  }
  std::string asked;
};

}  // namespace

TEST(InstanceEntry, TheMenuOfAKeyIsTheProductsThroughTheViewInterface) {
  view_test::Editor editor(400, 300, "Trommelux");
  // Without a format layer's answer there is no menu.
  EXPECT_EQ(editor.viewMan->findInstanceEntry("ModulationMenu"), nullptr);

  view_test::TestProvider provider;
  MenuInterface formats(&provider);
  AM_MemoryContext screen(100, 100);
  AM_OffscreenViewMan viewMan(&formats, &screen);
  ProcessDescription description;
  std::strncpy(description.productName, "Trommelux", sizeof description.productName - 1);
  viewMan.setProcessDescription(description);
  const ProductMenu* menu = viewMan.findInstanceEntry("ModulationMenu");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(formats.asked, "ModulationMenu/Trommelux");
  EXPECT_EQ(menu, findModulationMenuEntry("ModulationMenu", "Trommelux"));
  EXPECT_FALSE(menu->entries.empty());
  EXPECT_EQ(viewMan.findInstanceEntry("NoSuchMenu"), nullptr);
  EXPECT_EQ(viewMan.findInstanceEntry(nullptr), nullptr);
  viewMan.beforeDelete();
}

}  // namespace
}  // namespace instance_entry_test_cpp
