#pragma once
// AM_View_Hotspot ("Hotspot"): a rectangle of the editor, invisible unless a graphic is assigned,
// that documents the panel: a click on any hotspot writes to the debug log an HTML page with an
// image map of all hotspots of its parent (the parent's background picture, a hot-spot icon at
// each hotspot and a tooltip container per hotspot, ready for help text).
//
// Names come from GUI descriptions: they are escaped for HTML text, made safe as CSS identifiers
// for ids and selectors, and percent-encoded in picture URLs, so the page is well formed whatever
// they hold. Pictures are looked up in the relative folder "images/".
//
// Thread: [editor].
#include <cstdint>
#include <string>

#include "AM_ViewControl.h"

class AM_View_Hotspot : public AM_ViewControl {
 public:
  // Asks every hotspot for its share of the page; the argument is the part (0 CSS rule, 1
  // anchor, 2 tooltip container).
  static constexpr std::int32_t kPagePart = 104;
  static constexpr const char* kImageFolder = "images/";

  static const AM_ControlTraits kTraits;

  AM_View_Hotspot(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_Hotspot() override = default;

  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void draw(AM_Context* context) override;

  // Writes the whole page to the debug log.
  void writePage();
  // Writes this hotspot's share of the page (part 0, 1 or 2) to the debug log.
  void writePagePart(std::int32_t part);

  // Text for HTML element content and attribute values.
  static std::string escapeHtml(const std::string& text);
  // A CSS identifier (and HTML id) that differs for different names: letters, digits and '-'
  // stay, any other byte becomes '_' and two hex digits.
  static std::string cssIdentifier(const std::string& text);
  // A URL path segment: letters, digits, '.', '-' and '_' stay, other bytes are percent-encoded.
  static std::string urlSegment(const std::string& text);
};
