// The editor's own text input: the edit field over a control, the "Enter Text" box, the "Save
// Preset" form and the "Preset exists" question of AM_AGG_ViewMan. X has no edit controls of
// the editor's kind, so the view manager draws the fields itself (AM_AGG_TextForm, an overlay)
// and the window hands it the keys and the input method's text (editorTextKey).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_AGG_TextForm.h"
#include "AM_AGG_ViewMan.h"
#include "AM_DebugLog.h"
#include "AM_Modifiers.h"
#include "AM_RootView.h"
#include "AM_ViewPresetList.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

// Bounds the preset name length a caller may ask for. The name field takes one byte less, 1023,
// which is also the most AM_AGG_TextField accepts.
constexpr std::int32_t kMaxBuffer = 1024;
// Layout sizes in editor units, shared by the "Enter Text" box and the "Save Preset" form.
constexpr float kMargin = 8.0f;
constexpr float kTitle = 20.0f;
constexpr float kButtonWidth = 70.0f;
constexpr float kButtonHeight = 22.0f;
constexpr float kRowHeight = 16.0f;
constexpr float kFieldHeight = 22.0f;
constexpr float kBoxHeight = 70.0f;
// Byte limits of the form's author field and of its description and usage fields.
constexpr std::int32_t kAuthorBytes = 127;
constexpr std::int32_t kMetaTextBytes = 255;

// The owner's text: at most maxLength bytes, up to its terminator.
std::string_view bufferText(const char* buffer, std::int32_t maxLength) {
  // strnlen stops at maxLength, so a buffer without a terminator is not read past its end. The
  // view borrows the buffer, which must not be null and must outlive it.
  return std::string_view(buffer, strnlen(buffer, std::size_t(maxLength)));
}

// A text parameter's current text (empty when it has none).
std::string parameterText(AM_View_Interface& viewInterface, const ParameterInfo* record) {
  if (!record) return {};
  const char* text =
      static_cast<const char*>(viewInterface.getParameterValuePointer(record->ParamID));
  // For a text parameter maxValue is taken as the size of its buffer in bytes.
  const double size = record->maxValue;
  // The negated comparison also turns away NaN, and the upper bound of 16777216 keeps the cast to
  // std::int32_t in range.
  if (!text || !(size >= 1.0) || size > double(1 << 24)) return {};
  return std::string(bufferText(text, std::int32_t(size)));
}

// A text into a text parameter, cut on a character boundary to fit its buffer.
void setParameterText(AM_View_Interface& viewInterface, const ParameterInfo* record,
                      const std::string& text) {
  if (!record || !(record->maxValue >= 1.0)) return;
  // One byte is kept for the terminator: a maxValue of 128 leaves room for 127. The check above
  // guarantees at least 1, so the subtraction cannot wrap.
  const std::size_t room = std::size_t(std::min(double(record->maxValue), double(1 << 24))) - 1;
  // The cut copy lives only until this call returns, so the pointer is good for the call and no
  // longer.
  viewInterface.setStringParameter(record,
                                   text.substr(0, AM_AGG_TextField::fitUtf8(text, room)).c_str());
}

// The author as it is stored: control characters as blanks, "[no Author]" as none, no blanks
// around it.
std::string cleanAuthor(std::string author) {
  // Without the cast, bytes of multi-byte characters would be negative where char is signed, and
  // would be blanked as if they were control characters.
  for (char& c : author)
    if (static_cast<unsigned char>(c) <= 31) c = ' ';
  if (author == "[no Author]") return {};
  const std::size_t first = author.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // For " abc " first is 1 and the last non-blank is 3, so 3 - 1 + 1 = 3 characters remain. A text
  // of blanks alone has already returned empty.
  return author.substr(first, author.find_last_not_of(' ') - first + 1);
}

// The upper bound is applied first and the lower one last, so a box larger than the area lines up
// with its left or top edge: width 320 in an area from 0 to 300 gives min(10, -20) = -20, then
// max(0, -20) = 0.
AM_Rect clampInto(AM_Rect box, const AM_Rect& area) {
  box.x = std::max(area.x, std::min(box.x, area.x + area.width - box.width));
  box.y = std::max(area.y, std::min(box.y, area.y + area.height - box.height));
  return box;
}

}  // namespace

// The save form comes first when both exist. Null means that no input is running, and the event
// handlers test for it.
AM_AGG_TextForm* AM_AGG_ViewMan::activeForm() const {
  if (mSaveForm) return mSaveForm.get();
  return mTextForm.get();
}

void AM_AGG_ViewMan::setModalState(bool modal) { mModalState = modal; }

// The form stays owned by the member that holds it; the overlay gets a plain pointer, which
// closeForm() takes back before the form is destroyed.
void AM_AGG_ViewMan::showForm(AM_AGG_TextForm* form) {
  setOverlay(form);
  invalidateRect(form->bounds());
}

bool AM_AGG_ViewMan::requestTextInput(AM_ViewControl* owner, char* buffer, std::int32_t maxLength,
                                      void* userData) {
  return startTextInput(owner, maxLength, buffer, userData);
}

bool AM_AGG_ViewMan::beginTextInput(AM_ViewControl* owner, char* buffer, std::int32_t maxLength,
                                    void* userData, bool multiLine) {
  return startTextInputDialog(owner, maxLength, buffer, userData, multiLine);
}

bool AM_AGG_ViewMan::startTextInput(AM_ViewControl* owner, std::int32_t maxLength, char* buffer,
                                    void* value) {
  // The owner is needed for the field's position. Only one form is opened at a time, so a running
  // input is not replaced.
  if (!owner || mTextForm || mSaveForm) return false;
  // The qualified call matters: this class's own requestTextInput() leads straight back here. When
  // the base class refuses, no form has been made and nothing needs undoing.
  if (!AM_ViewMan::requestTextInput(owner, buffer, maxLength, value)) return false;
  AM_Rect rect = owner->bounds();
  rect.y += 1.0f;
  // The field starts 1 unit lower and is 3 shorter than its owner, but never lower than one text
  // line: a control 20 high gets 17, one 10 high gets 15.
  rect.height = std::max(rect.height - 3.0f, AM_AGG_TextField::kLineHeight);
  mTextForm = std::make_unique<AM_AGG_TextForm>(this, AM_AGG_TextForm::Kind::EditField, rect);
  // maxLength counts the terminator, so the field takes one byte less and its text fits back into
  // the buffer.
  mTextForm->addField("", AM_Rect{}, rect, maxLength - 1, false)
      .setText(bufferText(buffer, maxLength));
  mTextFormOwner = owner;
  setModalState(true);
  showForm(mTextForm.get());
  return true;
}

bool AM_AGG_ViewMan::startTextInputDialog(AM_ViewControl* owner, std::int32_t maxLength,
                                          char* buffer, void* value, bool multiLine) {
  // Also refuses while the base class still has an owner for a text entry, even if no form is open
  // here.
  if (mTextForm || mSaveForm || textEntryOwner()) {
    AM_STD::debugPrintf(
        "not starting new text input, because there seems to be one other open input window");
    return false;
  }
  if (!AM_ViewMan::beginTextInput(owner, buffer, maxLength, value, multiLine)) return false;
  const float width = 320.0f;
  // Four text lines plus 8 units, so 68; the field's own padding takes 6 of the 8.
  const float fieldHeight = multiLine ? 4.0f * AM_AGG_TextField::kLineHeight + 8.0f : kFieldHeight;
  // For one line this is 20 + 8 + 22 + 8 + 22 + 8 = 88.
  const float height = kTitle + kMargin + fieldHeight + kMargin + kButtonHeight + kMargin;
  // The box opens at its owner's top left corner, or at the origin without an owner, and is then
  // pushed inside the root view when there is one.
  AM_Rect box{owner ? owner->bounds().x : 0.0f, owner ? owner->bounds().y : 0.0f, width, height};
  if (const AM_RootView* root = getRootView()) box = clampInto(box, *root->getBounds());
  mTextForm = std::make_unique<AM_AGG_TextForm>(this, AM_AGG_TextForm::Kind::EnterText, box);
  mTextForm->setTitle("Enter Text");
  const AM_Rect field{box.x + kMargin, box.y + kTitle + kMargin, width - 2.0f * kMargin,
                      fieldHeight};
  const float buttonsY = field.y + fieldHeight + kMargin;
  // OK is the rightmost button and Cancel stands a margin to its left: at offsets 242 and 164 in a
  // box 320 wide, each 70 wide with 8 between them.
  mTextForm->setButtons(
      AM_Rect{box.x + width - kMargin - kButtonWidth, buttonsY, kButtonWidth, kButtonHeight},
      AM_Rect{box.x + width - 2.0f * (kMargin + kButtonWidth), buttonsY, kButtonWidth,
              kButtonHeight});
  const std::string_view text = bufferText(buffer, maxLength);
  // setText() selects everything, so the first character typed replaces the "..." shown for an
  // empty buffer.
  mTextForm->addField("", AM_Rect{}, field, maxLength - 1, multiLine)
      .setText(text.empty() ? std::string_view("...") : text);
  mTextFormOwner = owner;
  setModalState(true);
  showForm(mTextForm.get());
  return true;
}

// The order matters: the overlay must let go of the form, and its bounds must be read for the
// repaint, before reset() destroys it. The form must not be null.
void AM_AGG_ViewMan::closeForm(std::unique_ptr<AM_AGG_TextForm>& form) {
  removeOverlay(form.get());
  invalidateRect(form->bounds());
  form.reset();
}

// Does nothing without a form, so it may be called again after the input has ended.
void AM_AGG_ViewMan::closeTextForm() {
  if (!mTextForm) return;
  closeForm(mTextForm);
  mTextFormOwner = nullptr;
}

void AM_AGG_ViewMan::abortTextInput(bool commit) {
  // With the owner gone (its buffer went with it) nothing is written.
  if (mTextForm && commit && textEntryOwner()) setTextEntryText(mTextForm->field(0).text().c_str());
  // Closing destroys the field that holds the text, so the text has to be written before this
  // point.
  closeTextForm();
  AM_STD::debugPrintf("AM_AGG_ViewMan::abortTextInput");
  // An open save form keeps the view manager modal.
  if (!mSaveForm) setModalState(false);
  AM_ViewMan::abortTextInput(commit);
}

// Ends only an edit field. The "Enter Text" box is left alone here and ends through its buttons,
// its keys or releaseModalObject().
void AM_AGG_ViewMan::cancelTextInput() {
  if (mTextForm && mTextForm->kind() == AM_AGG_TextForm::Kind::EditField) abortTextInput(false);
}

void AM_AGG_ViewMan::commitTextInput() {
  if (mTextForm && mTextForm->kind() == AM_AGG_TextForm::Kind::EditField) abortTextInput(true);
}

// --- events -----------------------------------------------------------------------------------

void AM_AGG_ViewMan::handleFormAnswer(std::int32_t answerCode) {
  using Answer = AM_AGG_TextForm::Answer;
  // The code must be the value of an AM_AGG_TextForm::Answer; the callers here cast one to an
  // integer.
  const Answer answer = Answer(answerCode);
  AM_AGG_TextForm* form = activeForm();
  if (!form) return;
  const bool saving = form == mSaveForm.get();
  switch (answer) {
    // Keep and Cancel destroy the form, so both return at once and form must not be used after
    // them.
    case Answer::Keep:
      if (saving)
        savePresetFromForm();
      else
        abortTextInput(true);
      return;
    case Answer::Cancel:
      if (saving)
        closeSaveForm();
      else
        abortTextInput(false);
      return;
    case Answer::Copy:
      copyToClipboard(form->focusedField().selectedText().c_str());
      return;
    case Answer::Cut:
      // Nothing goes when the clipboard would not take it.
      if (copyToClipboard(form->focusedField().selectedText().c_str()))
        form->focusedField().eraseSelection();
      form->redraw();
      return;
    case Answer::Paste: {
      std::string pasted;
      // insert() cleans the pasted text and cuts it to the room left, so the clipboard may hold
      // anything. If reading fails, the selection stays.
      if (pasteFromClipboard(pasted)) form->focusedField().insert(pasted);
      form->redraw();
      return;
    }
    case Answer::Redraw:
      form->redraw();
      return;
    default:
      return;
  }
}

bool AM_AGG_ViewMan::formPress(const AM_Point& point, std::uint32_t modifiers) {
  // Cleared first, so a press that misses the form does not leave an earlier one in charge of the
  // drags that follow.
  mFormPointer = false;
  AM_AGG_TextForm* form = activeForm();
  if (!form) return false;
  const AM_AGG_TextForm::Answer answer =
      form->press(toGuiUnits(point), modifierHeld(modifiers, AM_Modifier::kShift));
  if (answer != AM_AGG_TextForm::Answer::Outside) {
    // From here the drags and the release belong to the form, even when the pointer leaves its
    // bounds.
    mFormPointer = true;
    handleFormAnswer(std::int32_t(answer));
    return true;
  }
  // A press elsewhere takes the focus from an edit field, which keeps its text; the boxes are
  // modal.
  if (form->kind() != AM_AGG_TextForm::Kind::EditField) return true;
  // The field's text is written to its owner before false is returned, so whatever the caller does
  // with the press next already finds the new text.
  commitTextInput();
  return false;
}

bool AM_AGG_ViewMan::formDrag(const AM_Point& point) {
  AM_AGG_TextForm* form = activeForm();
  if (!mFormPointer || !form) return false;
  handleFormAnswer(std::int32_t(form->drag(toGuiUnits(point))));
  return true;
}

bool AM_AGG_ViewMan::formRelease(const AM_Point& point) {
  AM_AGG_TextForm* form = activeForm();
  // A release whose press went to the form is used up, even if the form has closed in between;
  // otherwise the caller would see a release without its press.
  if (!mFormPointer) return false;
  mFormPointer = false;
  if (!form) return true;
  handleFormAnswer(std::int32_t(form->release(toGuiUnits(point))));
  return true;
}

bool AM_AGG_ViewMan::editorTextKey(std::uint32_t keysym, const char* typed,
                                   std::int32_t modifiers) {
  AM_AGG_TextForm* form = activeForm();
  if (!form) return false;
  // A null text is passed on as an empty one, since a string view cannot be made from null.
  handleFormAnswer(std::int32_t(form->key(keysym, typed ? typed : "", modifiers)));
  // Every key belongs to the input while it runs, also the ones it does not use.
  return true;
}

bool AM_AGG_ViewMan::typeText(const char* utf8) {
  AM_AGG_TextForm* form = activeForm();
  if (!form || !utf8) return false;
  // Line breaks as the Return key: they end a one-line input.
  std::string_view rest(utf8);
  while (!rest.empty()) {
    // Without a further break cut is npos, and substr() then takes all that remains.
    const std::size_t cut = rest.find('\n');
    const std::string_view part = rest.substr(0, cut);
    // Keysym 0 matches none of the field's keys, so the part is taken as typed text. It is copied
    // because the view has no terminator of its own.
    if (!part.empty()) editorTextKey(0, std::string(part).c_str(), 0);
    if (cut == std::string_view::npos) break;
    editorTextKey(AM_AGG_TextField::kKeyReturn, "", 0);
    rest.remove_prefix(cut + 1);
    // Return may have ended the input, and what follows must not go to a form that is gone:
    // "ab\ncd" in a one-line field types "ab", commits it and drops "cd". A multi-line field takes
    // the break and goes on.
    if (!activeForm()) break;
  }
  return true;
}

// --- Save Preset --------------------------------------------------------------------------------

bool AM_AGG_ViewMan::openSavePresetDialog(const char* moduleName, const char* initialName,
                                          std::int32_t maxNameLength) {
  // A running text input is dropped without writing its text, and an earlier save form is closed,
  // before the new form is built.
  if (mTextForm) abortTextInput(false);
  closeSaveForm();
  mSaveModule = moduleName && *moduleName ? moduleName : "Presets";
  // The length counts a terminator, so the lower bound of 2 leaves at least one byte for a name,
  // and savePresetFromForm() can subtract 1 from it.
  mSaveNameLength = std::clamp(maxNameLength, 2, kMaxBuffer);
  AM_View_Interface* viewInterface = getViewInterface();
  if (viewInterface) viewInterface->setSelectedModule(mSaveModule.c_str(), maxNameLength);
  const float width = 360.0f;
  const float multiHeight = 4.0f * AM_AGG_TextField::kLineHeight + 8.0f;
  // Four labels with their margins, two one-line and two multi-line fields, the buttons and three
  // more margins: 20 + 96 + 44 + 136 + 22 + 24 = 342.
  const float height = kTitle + 4.0f * (kRowHeight + kMargin) + 2.0f * kFieldHeight +
                       2.0f * multiHeight + kButtonHeight + 3.0f * kMargin;
  AM_Rect box{0.0f, 0.0f, width, height};
  if (const AM_RootView* root = getRootView()) {
    const AM_Rect& r = *root->getBounds();
    // floor puts the centred box on whole units.
    box.x = std::floor(r.x + (r.width - width) / 2.0f);
    box.y = std::floor(r.y + (r.height - height) / 2.0f);
    box = clampInto(box, r);
  }
  mSaveForm = std::make_unique<AM_AGG_TextForm>(this, AM_AGG_TextForm::Kind::SavePreset, box);
  mSaveForm->setTitle("Save Preset");
  float y = box.y + kTitle + kMargin;
  const float x = box.x + kMargin, w = width - 2.0f * kMargin;
  // Each call places a label and its field at y and moves y below them, so the order of the calls
  // sets both the layout and the field indices. After the last call y is the top of the buttons.
  auto add = [&](const char* label, std::int32_t bytes, bool multiLine) {
    const AM_Rect labelRect{x, y, w, kRowHeight};
    y += kRowHeight;
    const float h = multiLine ? multiHeight : kFieldHeight;
    mSaveForm->addField(label, labelRect, AM_Rect{x, y, w, h}, bytes, multiLine);
    y += h + kMargin;
  };
  // savePresetFromForm() reads the fields by index, 0 to 3, so a change of order here has to be
  // made there as well.
  add("Enter Presetname", kMaxBuffer - 1, false);
  add("Author", kAuthorBytes, false);
  add("Description - What is it? What does it sound like?", kMetaTextBytes, true);
  add("Usage - How to use and/or play it. What does MIDI do?", kMetaTextBytes, true);
  // The references are taken only after all four fields exist, because adding a field may move the
  // ones before it.
  AM_AGG_TextField& name = mSaveForm->field(0);
  AM_AGG_TextField& author = mSaveForm->field(1);
  AM_AGG_TextField& description = mSaveForm->field(2);
  AM_AGG_TextField& usage = mSaveForm->field(3);
  mSaveForm->setButtons(
      AM_Rect{box.x + width - kMargin - kButtonWidth, y, kButtonWidth, kButtonHeight},
      AM_Rect{box.x + width - 2.0f * (kMargin + kButtonWidth), y, kButtonWidth, kButtonHeight});
  name.setText(initialName && *initialName ? initialName : "untitled");
  const ParameterInfo* meta =
      viewInterface ? viewInterface->findParameter("PCore", "MetaA") : nullptr;
  AM_STD::debugPrintf("PCore:MetaA is id %d", meta ? meta->ParamID : -1);
  std::string stored = viewInterface ? parameterText(*viewInterface, meta) : std::string();
  // Cuts a long stored author to 126 bytes on a character boundary.
  stored.resize(AM_AGG_TextField::fitUtf8(stored, kAuthorBytes - 1));
  // Without an author in the parameter, the view manager's own author name is offered.
  if (stored.empty()) stored = getAuthorName();
  AM_STD::debugPrintf("storedAuthor %s", stored.c_str());
  author.setText(stored);
  if (meta && viewInterface) {
    // The description and the usage are read from the two parameter ids right after MetaA's;
    // savePresetFromForm() writes them back to the same ids.
    description.setText(
        parameterText(*viewInterface, viewInterface->getParameterInfo(meta->ParamID + 1, false)));
    usage.setText(
        parameterText(*viewInterface, viewInterface->getParameterInfo(meta->ParamID + 2, false)));
  }
  mSaveForm->setFocus(0);
  setModalState(true);
  showForm(mSaveForm.get());
  return true;
}

void AM_AGG_ViewMan::closeSaveForm() {
  if (!mSaveForm) return;
  closeForm(mSaveForm);
  // A text input that is still open keeps the modal state on.
  setModalState(mTextForm != nullptr);
}

// Needs an open save form. The texts are copied out first, then the parameters and the author are
// stored, the form is closed, and the preset list is asked to save last, when the parameters
// already hold the new texts.
void AM_AGG_ViewMan::savePresetFromForm() {
  std::string name = mSaveForm->field(0).text();
  // With a length of 32 the name may have 31 bytes. The field itself accepts up to 1023, so a
  // longer name is shortened here and the user is told the result.
  const std::size_t room = std::size_t(mSaveNameLength - 1);
  if (name.size() > room) {
    name.resize(AM_AGG_TextField::fitUtf8(name, room));
    queueMessageBox("Preset name too long", "Preset name shortened to '" + name + "'.");
  }
  const std::string author = cleanAuthor(mSaveForm->field(1).text());
  const std::string description = mSaveForm->field(2).text();
  const std::string usage = mSaveForm->field(3).text();
  AM_STD::debugPrintf("MetaA'%s'\n", author.c_str());
  AM_STD::debugPrintf("MetaD'%s'\n", description.c_str());
  AM_STD::debugPrintf("MetaU'%s'\n", usage.c_str());
  AM_View_Interface* viewInterface = getViewInterface();
  if (viewInterface) {
    if (const ParameterInfo* meta = viewInterface->findParameter("PCore", "MetaA")) {
      // The id is copied because the other two parameters are found by counting on from it.
      const std::int32_t id = meta->ParamID;
      setParameterText(*viewInterface, meta, author);
      setParameterText(*viewInterface, viewInterface->getParameterInfo(id + 1, false), description);
      setParameterText(*viewInterface, viewInterface->getParameterInfo(id + 2, false), usage);
    }
  }
  setAuthor(author.c_str());
  const std::string module = mSaveModule;
  // Destroys the fields; name and the three texts are copies and stay valid.
  closeSaveForm();
  // An empty name, or one of blanks only, saves no preset, but the author, description and usage
  // have been stored by then.
  if (name.find_first_not_of(' ') == std::string::npos) return;
  AM_ViewPresetList* list = viewInterface ? viewInterface->findPresetList(module.c_str()) : nullptr;
  if (!list) {
    AM_STD::debugPrintf("Save Preset: no preset list %s", module.c_str());
    return;
  }
  list->savePreset(name);
}

// --- modal objects ----------------------------------------------------------------------------

void AM_AGG_ViewMan::setModalObject(std::unique_ptr<AM_Object> object) {
  setModalState(true);
  // Takes ownership; an object held from before is destroyed by the assignment.
  mModalObject = std::move(object);
}

void AM_AGG_ViewMan::releaseModalObject() {
  // An "Enter Text" box is ended without writing its text. An edit field is not ended here.
  if (mTextForm && mTextForm->kind() == AM_AGG_TextForm::Kind::EnterText) abortTextInput(false);
  closeSaveForm();
  setModalState(false);
  mModalObject.reset();
}
