/*
 * Writes an HTML image-map page to the debug log when a hotspot is pressed. The pressed hotspot
 * writes the frame of the page and, between its pieces, sends kPagePart through its parent three
 * times; hotspots that receive it add their own share through writePagePart. The order of the
 * sends matters: CSS rules must land inside the style element, anchors inside the map and tooltip
 * containers after it.
 */
#include "AM_View_Hotspot.h"

#include <cmath>
#include <cstdio>

#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_MarkupText.h"
#include "AM_ViewMessages.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_KnobCommon.h"

using AM_STD::debugPrintf;

namespace {

const char kHotspotGraphicSlots[1][32] = {"HotSpotBackground"};

// Converting a float outside the int range is undefined, so values are held to one billion either
// way. The negated comparison also catches NaN, which becomes the lower limit. Fractions are cut
// towards zero: 12.9 gives 12 and -3.7 gives -3.
int whole(float v) {
  if (!(v > -1e9f)) return -1000000000;
  if (v > 1e9f) return 1000000000;
  return int(std::trunc(v));
}

// Plain range tests keep the result independent of the locale, unlike std::isalnum, and bytes from
// 0x80 up never count as letters.
bool isAsciiAlnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The byte must be unsigned: a negative char would index outside the digit table. A space (0x20)
// with lead '%' gives "%20".
void appendHex(std::string& out, char lead, unsigned char c) {
  static const char kDigits[] = "0123456789abcdef";
  out += lead;
  out += kDigits[c >> 4];
  out += kDigits[c & 0xF];
}

}  // namespace

const AM_ControlTraits AM_View_Hotspot::kTraits{.typeName = "Hotspot",
                                                .designMenuOrder = 640,
                                                .defaultWidth = 24,
                                                .defaultHeight = 24,
                                                .caption = AM_CaptionPlacement::kCentredBelow,
                                                .graphicSlots = kHotspotGraphicSlots};

AM_View_Hotspot::AM_View_Hotspot(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
}

std::string AM_View_Hotspot::escapeHtml(const std::string& text) {
  return AM_STD::escapeMarkup(text, "&#39;");
}

// The underscore is escaped too, which keeps different names apart: "a b" becomes "a_20b", while a
// name that already reads "a_20b" becomes "a_5f20b".
std::string AM_View_Hotspot::cssIdentifier(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (isAsciiAlnum(c) || c == '-')
      out += ch;
    else
      appendHex(out, '_', c);
  }
  return out;
}

// A slash becomes "%2f", so a name containing one stays a single path segment.
std::string AM_View_Hotspot::urlSegment(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (isAsciiAlnum(c) || c == '.' || c == '-' || c == '_')
      out += ch;
    else
      appendHex(out, '%', c);
  }
  return out;
}

void AM_View_Hotspot::draw(AM_Context* context) {
  if (!context) return;
  // With no graphic assigned nothing is painted, yet the control still takes presses.
  if (AM_Graphic* g = getGraphic(0)) g->paint(context, mBounds, 1.0f);
}

void AM_View_Hotspot::receive(AM_Object* /*sender*/, std::int32_t code, std::int32_t argument,
                              void* /*data*/) {
  // Only the page parts: the framework's handling is not wanted here.
  if (code == kPagePart) writePagePart(argument);
}

void AM_View_Hotspot::writePagePart(std::int32_t part) {
  // Relative to the parent; the own bounds without one.
  const AM_ViewControl* parent = parentControl();
  // Positions are relative to the parent because the map element is the positioning frame: a
  // parent at x 100 and a hotspot at 130.5 give left 30.
  const int left = whole(parent ? mBounds.x - parent->getBounds()->x : mBounds.x);
  const int top = whole(parent ? mBounds.y - parent->getBounds()->y : mBounds.y);
  // The same identifier is used in all three parts; it ties the CSS rule to its element and the
  // anchor's rel entry to the tooltip container.
  const std::string id = cssIdentifier(getName());
  const std::string text = escapeHtml(getName());
  switch (part) {
    case 0:
      debugPrintf(
          "#hotspot_%s { display:block; left: %dpx; top: %dpx; width: %dpx; height: %dpx; "
          "padding-top:2px; overflow:hidden; position:absolute;}",
          id.c_str(), left, top, whole(mBounds.width), whole(mBounds.height));
      break;
    case 1:
      debugPrintf(
          "\t<DIV id=\"hotspot_%s\"><a class=\"HotSpot\" "
          "rel=\"{content:'tipContainer_%s',position:-1}\"></a></DIV>",
          id.c_str(), id.c_str());
      break;
    case 2:
      debugPrintf("\t<DIV id=\"tipContainer_%s\" class=\"tipContainer\">", id.c_str());
      debugPrintf("\t\t<H3>%s</H3>", text.c_str());
      debugPrintf("\t\tsome text about %s", text.c_str());
      debugPrintf("\t</DIV>");
      break;
    default:
      break;
  }
}

// Without a parent no part is requested, so the page holds just the frame, sized by the hotspot's
// own bounds.
void AM_View_Hotspot::writePage() {
  AM_ViewControl* parent = parentControl();
  const AM_Rect& area = parent ? *parent->getBounds() : mBounds;
  std::string image = getName();
  if (parent) {
    // The slot count is checked before slot 0 is read. A parent without a background graphic
    // leaves the hotspot's own name as the picture name.
    AM_Graphic* background = parent->getNumGraphicSlots() > 0 ? parent->getGraphic(0) : nullptr;
    image = background ? background->getName() : getName();
  }
  // Keeps a file name in the picture URL when neither source has one.
  if (image.empty()) image = "bg_graphicname";
  debugPrintf("<HTML><HEAD></HEAD><BODY>");
  debugPrintf("<style type=\"text/css\">");
  debugPrintf(
      "DIV.image_map {display:block; width:%dpx; height:%dpx; background:url(%s%s.jpg); "
      "position:relative; margin:2px auto 2px auto;}",
      whole(area.width), whole(area.height), kImageFolder, urlSegment(image).c_str());
  debugPrintf(
      "a.HotSpot { display:block;width: 24px; height: 24px; background:url(%sHotSpot.png); "
      "padding-top:2px; overflow:visible; }",
      kImageFolder);
  // Sent while the style element is still open, since part 0 consists of bare CSS rules.
  if (parent) parent->send(AM_ViewMessage::kGroupControls, kPagePart, 0, nullptr);
  debugPrintf("</style>");
  debugPrintf("<DIV class=\"image_map\">");
  if (parent) parent->send(AM_ViewMessage::kGroupControls, kPagePart, 1, nullptr);
  debugPrintf("</DIV>");
  if (parent) parent->send(AM_ViewMessage::kGroupControls, kPagePart, 2, nullptr);
  // Closed, so the export is a complete document.
  debugPrintf("</BODY></HTML>");
}

bool AM_View_Hotspot::mouseDown(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  writePage();
  return true;
}
