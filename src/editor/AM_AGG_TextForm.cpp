/*
 * Runs a set of text fields and two buttons as an overlay, and reduces pointer and key events to
 * answers for the caller. A press records in mPressed what it hit, and drag() and release() act on
 * that record, so a press must come before them. Keys go to the focused field; moving the focus is
 * done here, while keeping, cancelling and clipboard work are passed on as answers. Changes to the
 * look are requested through redraw(), and the fields draw themselves last, over the box.
 */
#include "AM_AGG_TextForm.h"

#include "AM_Context.h"
#include "AM_ViewMan.h"

namespace {

// The right and bottom edges are outside, so a rect of zero size contains no point. Buttons left
// at their zero default therefore cannot be hit.
bool contains(const AM_Rect& r, const AM_Point& p) {
  return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

constexpr float kTitleHeight = 20.0f;

}  // namespace

AM_AGG_TextForm::AM_AGG_TextForm(AM_ViewMan* viewMan, Kind kind, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds), mKind(kind) {
  setName(kind == Kind::EditField   ? "TextInputField"
          : kind == Kind::EnterText ? "EnterTextBox"
                                    : "SavePresetForm");
  // Above every other overlay: the input is what the user works in.
  setPriority(1000);
}

// The returned reference points into mFields, and adding another field may move that storage.
// Finish with the reference before the next addField(), or fetch it again through field().
AM_AGG_TextField& AM_AGG_TextForm::addField(const char* label, const AM_Rect& labelRect,
                                            const AM_Rect& rect, std::int32_t maxBytes,
                                            bool multiLine) {
  mFields.push_back(
      Field{label ? label : "", labelRect, rect, AM_AGG_TextField(maxBytes, multiLine)});
  return mFields.back().text;
}

void AM_AGG_TextForm::setFocus(std::int32_t index) {
  // An index out of range is ignored, so mFocus stays usable for focusedField().
  if (index < 0 || index >= fieldCount()) return;
  mFocus = index;
  redraw();
}

void AM_AGG_TextForm::redraw() {
  if (mViewMan) mViewMan->invalidateRect(mBounds);
}

void AM_AGG_TextForm::setButtons(const AM_Rect& ok, const AM_Rect& cancel) {
  mOk = ok;
  mCancel = cancel;
}

AM_AGG_TextForm::Answer AM_AGG_TextForm::press(const AM_Point& point, bool extend) {
  mPressed = 0;
  if (!contains(mBounds, point)) return Answer::Outside;
  if (contains(mOk, point)) {
    // A press on a button only arms it; the answer comes from release(), so the user can still
    // slide off to change their mind.
    mPressed = 2;
    return Answer::None;
  }
  if (contains(mCancel, point)) {
    mPressed = 3;
    return Answer::None;
  }
  for (std::int32_t i = 0; i < fieldCount(); ++i) {
    Field& f = mFields[std::size_t(i)];
    if (!contains(f.rect, point)) continue;
    AM_Context* context = mViewMan ? mViewMan->getDrawContext() : nullptr;
    // The focus moves even when there is no draw context. Only the caret placement needs one,
    // since it measures text.
    mFocus = i;
    if (context) f.text.placeCaret(*context, f.rect, point.x, point.y, extend);
    mPressed = 1;
    redraw();
    return Answer::Redraw;
  }
  return Answer::None;
}

AM_AGG_TextForm::Answer AM_AGG_TextForm::drag(const AM_Point& point) {
  // Drags count only after a press in a field, so sliding off a button does not select text.
  if (mPressed != 1 || mFields.empty()) return Answer::None;
  Field& f = mFields[std::size_t(mFocus)];
  AM_Context* context = mViewMan ? mViewMan->getDrawContext() : nullptr;
  if (!context) return Answer::None;
  // extend is true, so the anchor stays where the press left it and the selection follows the
  // pointer.
  f.text.placeCaret(*context, f.rect, point.x, point.y, true);
  redraw();
  return Answer::Redraw;
}

AM_AGG_TextForm::Answer AM_AGG_TextForm::release(const AM_Point& point) {
  const std::int32_t pressed = mPressed;
  // Cleared before the tests, so the press is over wherever the button is released.
  mPressed = 0;
  if (pressed == 2 && contains(mOk, point)) return Answer::Keep;
  if (pressed == 3 && contains(mCancel, point)) return Answer::Cancel;
  return Answer::None;
}

AM_AGG_TextForm::Answer AM_AGG_TextForm::key(std::uint32_t keysym, std::string_view typed,
                                             std::int32_t modifiers) {
  if (mFields.empty()) return Answer::None;
  const AM_AGG_TextField::Action action = focusedField().key(keysym, typed, modifiers);
  switch (action) {
    case AM_AGG_TextField::Action::Edited:
      redraw();
      return Answer::Redraw;
    case AM_AGG_TextField::Action::Commit:
      return Answer::Keep;
    case AM_AGG_TextField::Action::Cancel:
      return Answer::Cancel;
    case AM_AGG_TextField::Action::Next:
    case AM_AGG_TextField::Action::Previous: {
      const std::int32_t step = action == AM_AGG_TextField::Action::Next ? 1 : -1;
      // Adding fieldCount() keeps the left side from going negative: Previous on field 0 of 4
      // gives (0 - 1 + 4) % 4 = 3. With a single field the focus stays and its text is selected.
      setFocus((mFocus + step + fieldCount()) % fieldCount());
      focusedField().selectAll();
      return Answer::Redraw;
    }
    case AM_AGG_TextField::Action::Copy:
      return Answer::Copy;
    case AM_AGG_TextField::Action::Cut:
      // The selected text is still in the field at this point; the caller copies it and then
      // erases it.
      redraw();
      return Answer::Cut;
    case AM_AGG_TextField::Action::Paste:
      redraw();
      return Answer::Paste;
    case AM_AGG_TextField::Action::None:
      break;
  }
  return Answer::None;
}

// True only when rect lies wholly inside the form; touching its edges from within still counts.
bool AM_AGG_TextForm::coversRect(const AM_Rect& rect) {
  return rect.x >= mBounds.x && rect.y >= mBounds.y &&
         rect.x + rect.width <= mBounds.x + mBounds.width &&
         rect.y + rect.height <= mBounds.y + mBounds.height;
}

void AM_AGG_TextForm::drawAsOverlay(AM_Context* context, const AM_Rect& /*rect*/) { draw(context); }

void AM_AGG_TextForm::draw(AM_Context* context) {
  if (!context) return;
  // An edit field is nothing but its field, which paints its own background and border, so the
  // box, title and buttons are skipped.
  if (mKind != Kind::EditField) {
    context->setPaintRGBA(0.93f, 0.93f, 0.93f, 1.0f);
    context->fillRect(mBounds);
    context->setPaintRGBA(0.27f, 0.36f, 0.52f, 1.0f);
    context->fillRect(AM_Rect{mBounds.x, mBounds.y, mBounds.width, kTitleHeight});
    context->setPaintRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    context->setFontSize(AM_AGG_TextField::kFontSize);
    context->drawText(mTitle.c_str(),
                      AM_Rect{mBounds.x + 6.0f, mBounds.y, mBounds.width - 12.0f, kTitleHeight},
                      AM_Context::kAlignLeft, true);
    context->setPaintRGBA(0.35f, 0.35f, 0.35f, 1.0f);
    context->strokeRect(mBounds, 1.0f);
    for (const Field& f : mFields) {
      if (f.label.empty()) continue;
      context->setPaintRGBA(0.1f, 0.1f, 0.1f, 1.0f);
      context->drawText(f.label.c_str(), f.labelRect, AM_Context::kAlignLeft, true);
    }
    const struct {
      const AM_Rect& rect;
      const char* text;
    } buttons[] = {{mOk, "OK"}, {mCancel, "Cancel"}};
    for (const auto& b : buttons) {
      // A button that was not set has zero width and is left out.
      if (!(b.rect.width > 0.0f)) continue;
      context->setPaintRGBA(0.98f, 0.98f, 0.98f, 1.0f);
      context->fillRect(b.rect);
      context->setPaintRGBA(0.4f, 0.4f, 0.4f, 1.0f);
      context->strokeRect(b.rect, 1.0f);
      context->setPaintRGBA(0.05f, 0.05f, 0.05f, 1.0f);
      context->drawText(b.text, b.rect, AM_Context::kAlignCentre, true);
    }
  }
  for (std::int32_t i = 0; i < fieldCount(); ++i) {
    // Not const, because drawing a field updates its scroll position.
    Field& f = mFields[std::size_t(i)];
    f.text.draw(*context, f.rect, i == mFocus);
  }
}
