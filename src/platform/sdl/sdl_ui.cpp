#include "platform/sdl/sdl_ui.h"

#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>
#include <imgui_internal.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/fonts.h"

namespace tesmark::platform::sdl {
namespace {

// Small enough that the standard bar, auto mode included, fits a 640-pixel window on one line.
constexpr float kFontPixels = 12.0f;
constexpr float kBarPaddingY = 4.0f;  // with the font, a bar of 20 pixels
constexpr int kDotsPerInch = 96;
// The input dialog's own size and its field's width, in pixels.
constexpr float kInputWidth = 340.0f, kInputHeight = 96.0f, kFieldWidth = 230.0f;

int pointsToPixels(int points) { return static_cast<int>((static_cast<int64_t>(points) * kDotsPerInch + 36) / 72); }

// The Japanese glyph ranges lack some characters menus and prompts use: circled numbers,
// arrows, shapes and the general punctuation block.
const ImWchar* glyphRanges() {
  static ImVector<ImWchar> ranges;
  if (ranges.empty()) {
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(ImGui::GetIO().Fonts->GetGlyphRangesJapanese());
    static const ImWchar extra[] = {0x2000, 0x206F, 0x2190, 0x21FF, 0x2460, 0x24FF, 0x25A0, 0x26FF, 0};
    builder.AddRanges(extra);
    builder.BuildRanges(&ranges);
  }
  return ranges.Data;
}

bool keyPressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

// A font file mapped for reading while an atlas is built from it.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
      void* bytes = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (bytes != MAP_FAILED) {
        bytes_ = bytes;
        size_ = static_cast<size_t>(info.st_size);
      }
    }
    close(fd);
  }
  ~MappedFile() {
    if (bytes_) munmap(bytes_, size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  void* bytes() const { return bytes_; }
  size_t size() const { return size_; }

 private:
  void* bytes_ = nullptr;
  size_t size_ = 0;
};


// The slot pictures of a list box are drawn at most this size, aspect kept, beside the labels.
constexpr float kRowPictureWidth = 80.0f, kRowPictureHeight = 60.0f;

// The navigation input each controller button stands for in a dialog (B cancels instead).
constexpr std::pair<SDL_GameControllerButton, ImGuiNavInput_> kPadNavigation[] = {
    {SDL_CONTROLLER_BUTTON_A, ImGuiNavInput_Activate},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, ImGuiNavInput_DpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, ImGuiNavInput_DpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, ImGuiNavInput_DpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, ImGuiNavInput_DpadRight},
};

// A texture of `picture` (the engine's bottom-up BGR rows); null when it has no pixels.
SDL_Texture* textureOf(SDL_Renderer* renderer, const ItemPicture& picture) {
  if (picture.empty() || picture.width <= 0 || picture.height <= 0) return nullptr;
  SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STATIC, picture.width,
                                     picture.height);
  if (!t) return nullptr;
  const PixelView v = picture.view();
  std::vector<uint8_t> topDown(static_cast<size_t>(v.width) * 3 * v.height);
  for (int y = 0; y < v.height; ++y) {
    std::memcpy(&topDown[static_cast<size_t>(y) * v.width * 3], v.row(y), static_cast<size_t>(v.width) * 3);
  }
  SDL_UpdateTexture(t, nullptr, topDown.data(), v.width * 3);
  return t;
}

}  // namespace

// The menu font holds the glyphs of what the bar and the dialogs have shown, and is built again
// when a text brings a character it lacks: all of the Japanese ranges would make a 1024 x 1024
// atlas, 4 MB. Characters outside those ranges show as the font's fallback, as they always did.
class Ui::MenuFont {
 public:
  MenuFont() : allowed_(0x10000), held_(0x10000) {
    for (const ImWchar* range = glyphRanges(); range[0]; range += 2) {
      for (unsigned c = range[0]; c <= range[1]; ++c) allowed_[c] = true;
    }
    const ResolvedFace face = FontRenderer::shared().resolve(kDefaultFaceSjis, false);
    file_ = face.file;
    index_ = face.index;
    for (unsigned c = 0x20; c < 0x7F; ++c) take(c);
    // The fallback for a missing character and the ellipsis of a cut text.
    for (unsigned c : {0xFFFDu, 0x2026u, 0x0085u}) take(c);
    // The dialogs' own texts.
    for (const char* text : {"はい", "いいえ", "キャンセル", "決定", "ボリュームの設定", "ボイス", "効果音", "ＢＧＭ", "閉じる",
                             "ｷｬﾝｾﾙ"}) {
      need(text);
    }
  }

  void need(std::string_view utf8) {
    const char* at = utf8.data();
    const char* end = at + utf8.size();
    while (at < end) {
      unsigned c = 0;
      const int length = ImTextCharFromUtf8(&c, at, end);
      if (length <= 0) break;
      at += length;
      take(c);
    }
  }

  // Builds the atlas and the renderer's texture of it again when a character came since.
  void update() {
    if (!stale_) return;
    stale_ = false;
    ImGui_ImplSDLRenderer_DestroyFontsTexture();
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.Clear();
    ranges_.clear();
    for (unsigned c = 1; c < held_.size(); ++c) {
      if (held_[c] && !held_[c - 1]) ranges_.push_back(static_cast<ImWchar>(c));
      if (held_[c] && (c + 1 == held_.size() || !held_[c + 1])) ranges_.push_back(static_cast<ImWchar>(c));
    }
    ranges_.push_back(0);
    const MappedFile font(file_);
    ImFontConfig config;
    config.FontNo = index_;
    config.OversampleH = 1;
    config.FontDataOwnedByAtlas = false;
    if (!font.bytes() || !atlas.AddFontFromMemoryTTF(font.bytes(), static_cast<int>(font.size()), kFontPixels, &config,
                                                     ranges_.data())) {
      atlas.AddFontDefault();
    }
    // The texture is made while the file is mapped; the atlas's own pixels are not needed then.
    ImGui_ImplSDLRenderer_CreateFontsTexture();
    atlas.ClearTexData();
    atlas.ClearInputData();
  }

 private:
  void take(unsigned c) {
    if (c < allowed_.size() && allowed_[c] && !held_[c]) {
      held_[c] = true;
      stale_ = true;
    }
  }

  std::string file_;
  int index_ = 0;
  std::vector<bool> allowed_, held_;  // by code point
  std::vector<ImWchar> ranges_;       // the atlas's, alive while it is built
  bool stale_ = true;
};

struct Ui::Dialog {
  enum class Kind { Box, Input, Volume, List } kind = Kind::Box;
  std::string title, text;
  MessageBoxKind boxKind = MessageBoxKind::Ok;
  InputDialog input;
  std::array<char, 1024> field{};
  std::string refusal;  // a refused answer's box, shown over the dialog
  bool focusField = true;
  VolumeLevels levels;
  std::function<void(const VolumeLevels&)> changed;
  ListDialog list;
  std::vector<SDL_Texture*> pictures;  // the list's pictures, item by item (null: none)
  bool done = false;

  Dialog() = default;
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;
  ~Dialog() {
    for (SDL_Texture* t : pictures) {
      if (t) SDL_DestroyTexture(t);
    }
  }
};

Ui::Ui(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsLight();
  ImGuiStyle& style = ImGui::GetStyle();
  style.FramePadding.y = kBarPaddingY;
  style.ItemSpacing.x = 5;  // the bar's items stand 10 pixels apart
  style.WindowRounding = 0;
  font_ = std::make_unique<MenuFont>();
  ImGui_ImplSDL2_InitForSDLRenderer(window_);
  ImGui_ImplSDLRenderer_Init(renderer_);
}

Ui::~Ui() {
  ImGui_ImplSDLRenderer_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

// ---- The menu bar ----

void Ui::setMenuBar(std::vector<MenuItem> items) { menu_ = std::move(items); }

void Ui::checkMenuItem(int id, bool checked) { setMenuCheck(menu_, id, checked); }

int Ui::menuBarHeight() const {
  return hasMenuBar() ? static_cast<int>(kFontPixels + 2 * kBarPaddingY) : 0;
}

std::optional<int> Ui::takeCommand() { return std::exchange(command_, std::nullopt); }

void Ui::drawMenu(const std::vector<MenuItem>& items, bool top) {
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& m = items[i];
    ImGui::PushID(static_cast<int>(i));
    if (m.isPopup()) {
      if (ImGui::BeginMenu(m.labelUtf8.empty() ? " " : m.labelUtf8.c_str())) {
        drawMenu(m.children, false);
        ImGui::EndMenu();
      }
    } else if (m.labelUtf8.empty()) {
      if (!top) ImGui::Separator();
    } else if (ImGui::MenuItem(m.labelUtf8.c_str(), nullptr, m.checked)) {
      command_ = m.id;
    }
    ImGui::PopID();
  }
}

// ---- Dialogs ----

void Ui::openMessageBox(const std::string& titleUtf8, const std::string& textUtf8, MessageBoxKind kind,
                        MessageBoxIcon) {
  dialog_ = std::make_unique<Dialog>();
  dialog_->kind = Dialog::Kind::Box;
  dialog_->title = titleUtf8;
  dialog_->text = textUtf8;
  dialog_->boxKind = kind;
}

void Ui::openInput(const InputDialog& input) {
  dialog_ = std::make_unique<Dialog>();
  dialog_->kind = Dialog::Kind::Input;
  dialog_->input = input;
  const size_t n = std::min(input.defaultTextUtf8.size(), dialog_->field.size() - 1);
  std::memcpy(dialog_->field.data(), input.defaultTextUtf8.data(), n);
  preedit_.clear();
}

void Ui::openVolume(VolumeLevels levels, std::function<void(const VolumeLevels&)> changed) {
  dialog_ = std::make_unique<Dialog>();
  dialog_->kind = Dialog::Kind::Volume;
  dialog_->levels = levels;
  dialog_->changed = std::move(changed);
}

void Ui::openList(const ListDialog& list) {
  dialog_ = std::make_unique<Dialog>();
  dialog_->kind = Dialog::Kind::List;
  dialog_->list = list;
  dialog_->list.current = std::clamp(list.current, 0, std::max(0, static_cast<int>(list.itemsUtf8.size()) - 1));
  for (const ItemPicture& picture : list.pictures) dialog_->pictures.push_back(textureOf(renderer_, picture));
  dialog_->list.pictures.clear();  // the textures hold them now
}

bool Ui::dialogOpen() const { return dialog_ && !dialog_->done; }

void Ui::closeDialog() {
  dialog_.reset();
  std::fill(std::begin(padDown_), std::end(padDown_), false);
  padPressedPending_ = padPressed_ = 0;
  // The key that answered is let go of after the dialog closed, and that release is dropped
  // with the rest of the dialog's input: without this the next dialog would take its first
  // press of the same key for the key still held, and ignore it.
  ImGui::GetIO().ClearInputKeys();
}

void Ui::finishInputAnswer() {
  Dialog& d = *dialog_;
  const std::string answer(d.field.data());
  d.refusal = d.input.refusal ? d.input.refusal(answer) : std::string();
  if (d.refusal.empty()) {
    textAnswer_ = answer;
    d.done = true;
  }
}

void Ui::drawDialog() {
  Dialog& d = *dialog_;
  const ImGuiIO& io = ImGui::GetIO();
  const ImVec2 centre(io.DisplaySize.x / 2, io.DisplaySize.y / 2);
  constexpr ImGuiWindowFlags kFixed =
      ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings;
  // Everything under a dialog is out of reach while it is open.
  ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), io.DisplaySize, IM_COL32(0, 0, 0, 64));
  switch (d.kind) {
    case Dialog::Kind::Box: {
      ImGui::SetNextWindowPos(centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
      ImGui::SetNextWindowFocus();
      ImGui::Begin((d.title + "##box").c_str(), nullptr, kFixed | ImGuiWindowFlags_AlwaysAutoResize);
      ImGui::TextUnformatted(d.text.c_str());
      ImGui::Spacing();
      auto button = [&](const char* label, Answer answer) {
        if (ImGui::Button(label, ImVec2(90, 0))) {
          boxAnswer_ = answer;
          d.done = true;
        }
        ImGui::SameLine();
      };
      Answer enter = Answer::Ok, escape = Answer::Ok;
      switch (d.boxKind) {
        case MessageBoxKind::Ok: button("OK", Answer::Ok); break;
        case MessageBoxKind::YesNo:
          button("はい", Answer::Yes);
          button("いいえ", Answer::No);
          enter = Answer::Yes;
          escape = Answer::No;
          break;
        case MessageBoxKind::OkCancel:
          button("OK", Answer::Ok);
          button("キャンセル", Answer::Cancel);
          escape = Answer::Cancel;
          break;
      }
      if (!d.done && (keyPressed(ImGuiKey_Enter) || keyPressed(ImGuiKey_KeyPadEnter))) {
        boxAnswer_ = enter;
        d.done = true;
      } else if (!d.done && cancelPressed()) {
        boxAnswer_ = escape;
        d.done = true;
      }
      ImGui::End();
      break;
    }
    case Dialog::Kind::Input: {
      const InputDialog& in = d.input;
      const float width = in.widthPt > 0 ? static_cast<float>(pointsToPixels(in.widthPt)) : kInputWidth;
      const float height = in.heightPt > 0 ? static_cast<float>(pointsToPixels(in.heightPt)) : kInputHeight;
      ImGui::SetNextWindowPos(ImVec2(0, static_cast<float>(menuBarHeight())), ImGuiCond_Always);
      ImGui::SetNextWindowSize(ImVec2(width, height + (preedit_.empty() ? 0.0f : kFontPixels + 4)), ImGuiCond_Always);
      if (d.refusal.empty()) ImGui::SetNextWindowFocus();
      ImGui::Begin((in.captionUtf8 + "##input").c_str(), nullptr, kFixed);
      ImGui::TextUnformatted(in.promptUtf8.c_str());
      const float fieldWidth = in.fieldWidthPt > 0 ? static_cast<float>(pointsToPixels(in.fieldWidthPt)) : kFieldWidth;
      ImGui::SetNextItemWidth(fieldWidth);
      if (d.focusField && d.refusal.empty()) {
        ImGui::SetKeyboardFocusHere();
        d.focusField = false;
      }
      const bool refusing = !d.refusal.empty();
      bool submit = ImGui::InputText("##answer", d.field.data(), d.field.size(),
                                     refusing ? ImGuiInputTextFlags_ReadOnly : ImGuiInputTextFlags_EnterReturnsTrue);
      // The input method's text in composition, where the desktop shows its candidates.
      const ImVec2 fieldMin = ImGui::GetItemRectMin(), fieldMax = ImGui::GetItemRectMax();
      SDL_Rect rect{static_cast<int>(fieldMin.x), static_cast<int>(fieldMin.y),
                    static_cast<int>(fieldMax.x - fieldMin.x), static_cast<int>(fieldMax.y - fieldMin.y)};
      SDL_SetTextInputRect(&rect);
      ImGui::SameLine();
      submit = ImGui::Button("決定") || submit;
      if (!preedit_.empty()) {
        ImGui::TextColored(ImVec4(0.1f, 0.2f, 0.7f, 1.0f), "%s", preedit_.c_str());
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        ImGui::GetWindowDrawList()->AddLine(ImVec2(a.x, b.y), b, IM_COL32(30, 50, 180, 255));
      }
      if (!refusing && submit) {
        finishInputAnswer();
        d.focusField = true;
      } else if (!refusing && cancelPressed() && in.cancelAllowed) {
        textAnswer_ = std::nullopt;
        d.done = true;
      }
      ImGui::End();
      if (refusing) {
        ImGui::SetNextWindowPos(centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        ImGui::SetNextWindowFocus();
        ImGui::Begin((in.captionUtf8 + "##refusal").c_str(), nullptr, kFixed | ImGuiWindowFlags_AlwaysAutoResize);
        ImGui::TextUnformatted(d.refusal.c_str());
        if (ImGui::Button("OK", ImVec2(90, 0)) || keyPressed(ImGuiKey_Enter) || cancelPressed()) {
          d.refusal.clear();
          d.focusField = true;
        }
        ImGui::End();
      }
      break;
    }
    case Dialog::Kind::Volume: {
      ImGui::SetNextWindowPos(centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
      ImGui::SetNextWindowFocus();
      ImGui::Begin("ボリュームの設定##volume", nullptr, kFixed | ImGuiWindowFlags_AlwaysAutoResize);
      int* values[] = {&d.levels.voice, &d.levels.effects, &d.levels.music};
      const char* labels[] = {"ボイス", "効果音", "ＢＧＭ"};
      bool moved = false;
      for (int i = 0; i < 3; ++i) {
        if (i) ImGui::SameLine();
        ImGui::BeginGroup();
        ImGui::PushID(i);
        // The top of a bar is full volume: the slider shows 100 minus the attenuation.
        int loudness = 100 - *values[i];
        if (ImGui::VSliderInt("##bar", ImVec2(48, 140), &loudness, 0, 100)) {
          *values[i] = 100 - loudness;
          moved = true;
        }
        ImGui::TextUnformatted(labels[i]);
        ImGui::PopID();
        ImGui::EndGroup();
      }
      if (moved) d.changed(d.levels);
      if (ImGui::Button("閉じる", ImVec2(90, 0)) || cancelPressed() || keyPressed(ImGuiKey_Enter)) {
        d.changed(d.levels);
        d.done = true;
      }
      ImGui::End();
      break;
    }
    case Dialog::Kind::List: {
      ImGui::SetNextWindowPos(centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
      ImGui::SetNextWindowFocus();
      ListDialog& list = d.list;
      const std::vector<std::string>& items = list.itemsUtf8;
      // The slot list with pictures moves its own choice with the arrows (keys or d-pad) and
      // answers with Enter or A: ImGui's navigation, which stops at the edge of a list box,
      // stays out of it.
      const bool rows = !d.pictures.empty();
      ImGui::Begin((list.captionUtf8 + "##list").c_str(), nullptr,
                   kFixed | ImGuiWindowFlags_AlwaysAutoResize | (rows ? ImGuiWindowFlags_NoNavInputs : 0));
      if (rows) {
        const int step = (padPressed(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow))) -
                         (padPressed(SDL_CONTROLLER_BUTTON_DPAD_UP) || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_UpArrow)));
        const bool scroll = step != 0 || ImGui::IsWindowAppearing();
        list.current = std::clamp(list.current + step, 0, std::max(0, static_cast<int>(items.size()) - 1));
        // A row a picture high each: the picture (or its empty frame), then the label.
        const float rowHeight = kRowPictureHeight + 4;
        const ImVec2 size(460, 4.5f * (rowHeight + ImGui::GetStyle().ItemSpacing.y));
        if (ImGui::BeginListBox("##items", size)) {
          ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
          ImDrawList* draw = ImGui::GetWindowDrawList();
          for (size_t i = 0; i < items.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            const bool chosen = static_cast<int>(i) == list.current;
            if (ImGui::Selectable("##row", chosen, ImGuiSelectableFlags_AllowDoubleClick, ImVec2(0, rowHeight))) {
              list.current = static_cast<int>(i);
              if (ImGui::IsMouseDoubleClicked(0)) {  // answers as OK does
                listAnswer_ = list.current;
                d.done = true;
              }
            }
            if (chosen && scroll) ImGui::SetScrollHereY();
            const ImVec2 at(ImGui::GetItemRectMin().x + 2, ImGui::GetItemRectMin().y + 2);
            if (SDL_Texture* picture = i < d.pictures.size() ? d.pictures[i] : nullptr) {
              int w = 1, h = 1;
              SDL_QueryTexture(picture, nullptr, nullptr, &w, &h);
              const float scale = std::min(kRowPictureWidth / static_cast<float>(w), kRowPictureHeight / static_cast<float>(h));
              draw->AddImage(picture, at, ImVec2(at.x + w * scale, at.y + h * scale));
            } else {
              draw->AddRect(at, ImVec2(at.x + kRowPictureWidth, at.y + kRowPictureHeight), IM_COL32(160, 160, 160, 255));
            }
            draw->AddText(ImVec2(at.x + kRowPictureWidth + 10, at.y + (kRowPictureHeight - kFontPixels) / 2),
                          ImGui::GetColorU32(ImGuiCol_Text), items[i].c_str());
            ImGui::PopID();
          }
          ImGui::PopItemFlag();
          ImGui::EndListBox();
        }
      } else {
        auto choices = [&] {
          for (size_t i = 0; i < items.size(); ++i) {
            const bool chosen = static_cast<int>(i) == list.current;
            if (ImGui::Selectable(items[i].c_str(), chosen)) list.current = static_cast<int>(i);
            if (chosen && ImGui::IsWindowAppearing()) ImGui::SetItemDefaultFocus();
          }
        };
        if (list.dropDown) {
          ImGui::SetNextItemWidth(240);
          if (ImGui::BeginCombo("##items", items.empty() ? "" : items[list.current].c_str())) {
            choices();
            ImGui::EndCombo();
          }
        } else if (ImGui::BeginListBox("##items", ImVec2(360, 240))) {  // wide enough for a slot label
          choices();
          ImGui::EndListBox();
        }
      }
      const bool ok = ImGui::Button(list.okLabelUtf8.c_str(), ImVec2(90, 0)) || keyPressed(ImGuiKey_Enter) ||
                      (rows && padPressed(SDL_CONTROLLER_BUTTON_A));
      ImGui::SameLine();
      const bool cancel = ImGui::Button("ｷｬﾝｾﾙ", ImVec2(90, 0)) || cancelPressed();
      if (!d.done && (ok || cancel)) {  // (a double click has answered already)
        listAnswer_ = ok ? std::optional<int>(list.current) : std::nullopt;
        d.done = true;
      }
      ImGui::End();
      break;
    }
  }
}

// ---- Events and frames ----

bool Ui::padPressed(SDL_GameControllerButton button) const { return (padPressed_ >> button & 1) != 0; }

bool Ui::cancelPressed() const { return padPressed(SDL_CONTROLLER_BUTTON_B) || keyPressed(ImGuiKey_Escape); }

bool Ui::handleEvent(const SDL_Event& event, bool barShown) {
  if (event.type == SDL_CONTROLLERBUTTONDOWN || event.type == SDL_CONTROLLERBUTTONUP) {
    // A controller works the open dialog (in the game it stands for keys and clicks instead).
    if (!dialogOpen()) return false;
    const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
    const uint8_t button = event.cbutton.button;
    if (button >= SDL_CONTROLLER_BUTTON_MAX) return true;
    padDown_[button] = down;
    if (down) padPressedPending_ |= 1u << button;
    // ImGui shows the focus (and lets A press it) only once navigation has moved it; with a
    // controller in the hand the focus shows from the first press, so A at once presses the
    // dialog's default button.
    if (down) {
      ImGuiContext& g = *ImGui::GetCurrentContext();
      g.NavDisableHighlight = false;
      g.NavDisableMouseHover = true;
    }
    return true;
  }
  if (event.type == SDL_TEXTEDITING) {
    preedit_ = event.edit.text;
    return dialogOpen();
  }
  if (event.type == SDL_TEXTINPUT) preedit_.clear();
  const bool pointer = event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN ||
                       event.type == SDL_MOUSEBUTTONUP || event.type == SDL_MOUSEWHEEL;
  const bool keys = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT;
  if (!pointer && !keys) return false;
  ImGui_ImplSDL2_ProcessEvent(&event);
  if (event.type == SDL_MOUSEMOTION) {
    mouseX_ = static_cast<float>(event.motion.x);
    mouseY_ = static_cast<float>(event.motion.y);
  } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
    mouseX_ = static_cast<float>(event.button.x);
    mouseY_ = static_cast<float>(event.button.y);
    const int b = event.button.button - SDL_BUTTON_LEFT;
    if (b >= 0 && b < 3) buttonsDown_[b] = event.type == SDL_MOUSEBUTTONDOWN;
  }
  const int y = static_cast<int>(mouseY_);
  if (dialogOpen()) return true;  // a dialog takes all input
  if (keys) return false;
  const bool onBar = barShown && event.type != SDL_MOUSEWHEEL && y < menuBarHeight();
  return onBar || menuOpen_ || (wantMouse_ && event.type != SDL_MOUSEMOTION);
}

void Ui::needGlyphs(const std::vector<MenuItem>& items) {
  for (const MenuItem& m : items) {
    font_->need(m.labelUtf8);
    needGlyphs(m.children);
  }
}

void Ui::draw(bool barShown) {
  // Every text this frame can show.
  needGlyphs(menu_);
  if (dialog_) {
    const Dialog& d = *dialog_;
    for (std::string_view text : {std::string_view(d.title), std::string_view(d.text), std::string_view(d.refusal),
                                  std::string_view(d.input.captionUtf8), std::string_view(d.input.promptUtf8),
                                  std::string_view(d.field.data()), std::string_view(d.list.captionUtf8),
                                  std::string_view(d.list.okLabelUtf8)}) {
      font_->need(text);
    }
    for (const std::string& item : d.list.itemsUtf8) font_->need(item);
  }
  font_->need(preedit_);
  font_->update();
  ImGui_ImplSDLRenderer_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // The pointer and buttons as the events so far left them, one frame per event: the backend's
  // own polls read where the desktop is now (a release not yet handed over, a window the
  // window system placed elsewhere than SDL thinks).
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(mouseX_, mouseY_);
  io.MouseDown[0] = buttonsDown_[0];
  io.MouseDown[1] = buttonsDown_[2];  // ImGui's right button is SDL's third
  io.MouseDown[2] = buttonsDown_[1];
  // Controller navigation from the button events, like the pointer: the backend would poll the
  // first controller's state instead, which misses a press and release read in one pump. It
  // polls only while the flag is set, so the flag is on for ImGui's frame alone.
  for (const auto& [button, input] : kPadNavigation) io.NavInputs[input] = padDown_[button] ? 1.0f : 0.0f;
  padPressed_ = std::exchange(padPressedPending_, 0);
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
  io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
  ImGui::NewFrame();
  if (barShown && hasMenuBar() && ImGui::BeginMainMenuBar()) {
    // Like the window under it, the bar takes no input while a dialog is open.
    ImGui::BeginDisabled(dialogOpen());
    drawMenu(menu_, true);
    ImGui::EndDisabled();
    ImGui::EndMainMenuBar();
  }
  if (dialogOpen()) drawDialog();
  menuOpen_ = ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
  wantMouse_ = ImGui::GetIO().WantCaptureMouse;
  ImGui::Render();
  // A window that sizes itself to its contents (a box, a menu's popup) stays hidden in its
  // first frame while it is measured: it shows only in the next one.
  needsFrame_ = false;
  for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    if (w->Active && (w->HiddenFramesCannotSkipItems > 0 || w->HiddenFramesCanSkipItems > 0 ||
                      w->HiddenFramesForRenderOnly > 0)) {
      needsFrame_ = true;
    }
  }
  ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
  io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
}

}  // namespace tesmark::platform::sdl
