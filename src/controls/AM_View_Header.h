#pragma once
// AM_View_Header ("Header"): a one-row title bar with an optional triangle that folds its content
// in and out. The content is the header's first child (normally a line flow): the header places
// it right below its row and is the row high when folded, the row plus the content when open;
// the enclosing layout lays out again when that changes. Showing and hiding the content is the
// enflate listener's matter.
//
//   auto* header = new AM_View_Header(viewMan, {0, 0, 200, 16});
//   header->setText("Banks");
//   header->setTrianglePosition(AM_View_Header::kTriangleRight);
//   header->addChild(flow, AM_ViewControl::kAllLayers, false);   // the content
//   header->setEnflateListener(this);                          // enflateChanged(header)
//
// An open header without content is as high as its row.
//
// Thread: [editor].
#include <cstdint>
#include <string>

#include "AM_Layout.h"
#include "AM_View_ControlDelegates.h"
#include "AM_View_FontControl.h"

class AM_View_Header;

class AM_EnflateListener {
 public:
  virtual ~AM_EnflateListener() = default;
  virtual void enflateChanged(AM_View_Header* header) = 0;
};

class AM_View_Header : public AM_View_FontControl,
                       public AM_Layout::ResizeSetable,
                       public AM_Layout::ILayouter,
                       public AM_UserDataMixIn {
 public:
  static constexpr std::int32_t kTriangleNone = 0;
  static constexpr std::int32_t kTriangleLeft = 1;
  static constexpr std::int32_t kTriangleRight = 2;

  static const AM_ControlTraits kTraits;

  AM_View_Header(AM_ViewMan* viewMan, const AM_Rect& bounds);

  virtual void setText(const char* text);
  virtual const char* getText() const { return mText.c_str(); }
  virtual void clearText();

  // Folds (true) or opens the header. A change marks the enclosing layout (when the parent is
  // one) and tells the listener; the same value does nothing.
  void setDeflated(bool deflated);
  bool isDeflated() const { return mDeflated; }
  // The height by the state: the row, or the row and the content placed below it.
  void updateHeight();
  void setEnflateListener(AM_EnflateListener* listener) { mListener = listener; }
  void setMenuDelegate(AM_View_MenuDelegate* delegate) { mMenuDelegate = delegate; }
  void setTrianglePosition(std::int32_t position) { mTrianglePosition = position; }
  void setRowHeight(float height) { mRowHeight = height; }
  float rowHeight() const { return mRowHeight; }
  void setTextTruncation(std::int32_t truncation) { mTruncation = truncation; }

  // A context click goes to the menu delegate first; a click on the triangle toggles.
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void draw(AM_Context* context) override;
  // The content first (when it lays out), then the height.
  void layout(AM_Context* context, const AM_Rect& rect) override;
  // The content to the row's foot, then its own children.
  void reposition() override;

 protected:
  std::int32_t ownPropertyCount() const override { return kOwnProperties; }
  AM_View_Property* ownPropertyAt(std::int32_t index) override;
  void readTextProperty(const char* name, std::int32_t id, const char* value) override;
  bool hasAlignmentMenu() const override { return true; }
  void textLayoutChanged() override { mTextCache.clear(); }

 private:
  static constexpr std::int32_t kOwnProperties = 3 + AM_Layout::ResizeSetable::kPropertyCount;
  static constexpr std::size_t kTextRoom = 1024;

  // The parent, when it is a layout container, needs a layout (and the containers below it).
  void markParentLayout();
  bool inTriangle(const AM_Point& point) const;

  std::string mText;
  std::string mTextCache;
  float mRowHeight = 16.0f;
  std::int32_t mTruncation = 1;
  bool mDeflated = false;
  std::int32_t mRenderStyle = 0;
  std::int32_t mTrianglePosition = kTriangleNone;
  AM_EnflateListener* mListener = nullptr;        // not owned
  AM_View_MenuDelegate* mMenuDelegate = nullptr;  // not owned
  AM_View_Property mProperties[kOwnProperties];
};
