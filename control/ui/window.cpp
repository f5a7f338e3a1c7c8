#include "control/ui/window.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <string_view>

#include "control/app/app.h"
#include "control/app/app_new.h"
#include "control/app/housekeeping.h"
#include "control/app/messages.h"
#include "control/app/notice.h"
#include "control/app/version_work.h"
#include "control/main/seams.h"
#include "control/ui/assets.h"
#include "control/ui/automation.h"
#include "control/ui/desktop_dialogs.h"
#include "control/ui/draw.h"
#include "control/ui/fonts.h"
#include "control/ui/frame_raster.h"
#include "control/ui/keys.h"
#include "control/ui/frame.h"
#include "control/ui/palette.h"
#include "control/ui/png.h"
#include "control/ui/stop_signals.h"
#include "control/ui/theme.h"
#include "control/ui/wordmark.h"
#include "control/view/text_field.h"
#include "core/fontbuild/build.h"

namespace tv {

bool append_input_event(const SDL_Event& event, FrameInput& input) {
  if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
    InputEvent e;
    e.kind = event.type == SDL_KEYDOWN ? InputKind::KeyDown : InputKind::KeyUp;
    e.key = event.key.keysym.sym;
    e.scancode = event.key.keysym.scancode;
    const Uint16 mod = event.key.keysym.mod;
    e.mods.ctrl = (mod & KMOD_CTRL) != 0;
    e.mods.shift = (mod & KMOD_SHIFT) != 0;
    e.mods.alt = (mod & KMOD_ALT) != 0;
    input.events.push_back(std::move(e));
    return true;
  }
  if (event.type == SDL_TEXTINPUT) {
    if (!input.events.empty() && input.events.back().kind == InputKind::KeyDown &&
        input.events.back().text.empty())
      input.events.back().text = event.text.text;
    input.events.push_back(text_input(event.text.text));
    return true;
  }
  return false;
}

FrameInput defer_quick_releases(FrameInput& input) {
  FrameInput later;
  std::set<int> pressed;
  bool pointer_pressed = false;
  std::vector<InputEvent> now;
  for (InputEvent& e : input.events) {
    if (e.kind == InputKind::KeyDown) pressed.insert(e.key);
    if (e.kind == InputKind::PointerDown) pointer_pressed = true;
    if ((e.kind == InputKind::KeyUp && pressed.count(e.key)) ||
        (e.kind == InputKind::PointerUp && pointer_pressed)) {
      later.events.push_back(std::move(e));
    } else {
      now.push_back(std::move(e));
    }
  }
  input.events = std::move(now);
  return later;
}

namespace {

// How long the closing may take after SIGTERM or SIGINT before the process
// is ended without it.
constexpr double kStopGraceSeconds = 10.0;

// The framebuffer functions beyond OpenGL 1.1, taken from the driver.
struct GlFramebuffers {
  PFNGLGENFRAMEBUFFERSPROC gen_framebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bind_framebuffer = nullptr;
  PFNGLGENRENDERBUFFERSPROC gen_renderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC delete_renderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bind_renderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC storage_multisample = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC check_status = nullptr;
  PFNGLBLITFRAMEBUFFERPROC blit = nullptr;

  bool load() {
    auto get = [](const char* name) { return SDL_GL_GetProcAddress(name); };
    gen_framebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(get("glGenFramebuffers"));
    delete_framebuffers =
        reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(get("glDeleteFramebuffers"));
    bind_framebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(get("glBindFramebuffer"));
    gen_renderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(get("glGenRenderbuffers"));
    delete_renderbuffers =
        reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(get("glDeleteRenderbuffers"));
    bind_renderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(get("glBindRenderbuffer"));
    storage_multisample = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC>(
        get("glRenderbufferStorageMultisample"));
    framebuffer_renderbuffer =
        reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(get("glFramebufferRenderbuffer"));
    check_status =
        reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(get("glCheckFramebufferStatus"));
    blit = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(get("glBlitFramebuffer"));
    return gen_framebuffers && delete_framebuffers && bind_framebuffer && gen_renderbuffers &&
           delete_renderbuffers && bind_renderbuffer && storage_multisample &&
           framebuffer_renderbuffer && check_status && blit;
  }
};

// Glyph edges are smoothed by drawing into a 4× multisampled buffer and
// resolving it into the window: a multisampled window surface does not
// smooth under every driver. Without it, drawing goes to the window.
class Multisample {
 public:
  explicit Multisample(bool usable) : usable_(usable && gl_.load()) {}
  ~Multisample() { release(); }

  // Binds the buffer to draw the frame into, sized to the drawable.
  void begin(int w, int h) {
    if (!usable_) return;
    if (w != w_ || h != h_) {
      release();
      w_ = w;
      h_ = h;
      gl_.gen_framebuffers(1, &fbo_);
      gl_.bind_framebuffer(GL_FRAMEBUFFER, fbo_);
      gl_.gen_renderbuffers(1, &color_);
      gl_.bind_renderbuffer(GL_RENDERBUFFER, color_);
      gl_.storage_multisample(GL_RENDERBUFFER, kMultisamples, GL_RGBA8, w, h);
      gl_.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
      if (glGetError() != GL_NO_ERROR ||
          gl_.check_status(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        release();
        usable_ = false;  // refused: draw without multisampling from now on
        gl_.bind_framebuffer(GL_FRAMEBUFFER, 0);
        return;
      }
    }
    gl_.bind_framebuffer(GL_FRAMEBUFFER, fbo_);
  }

  // Resolves the frame into the window's back buffer.
  void end() {
    if (!usable_ || !fbo_) return;
    gl_.bind_framebuffer(GL_READ_FRAMEBUFFER, fbo_);
    gl_.bind_framebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl_.blit(0, 0, w_, h_, 0, 0, w_, h_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl_.bind_framebuffer(GL_FRAMEBUFFER, 0);
  }

 private:
  void release() {
    if (fbo_) gl_.delete_framebuffers(1, &fbo_);
    if (color_) gl_.delete_renderbuffers(1, &color_);
    fbo_ = color_ = 0;
    w_ = h_ = 0;
  }

  GlFramebuffers gl_;
  bool usable_;
  GLuint fbo_ = 0, color_ = 0;
  int w_ = 0, h_ = 0;
};

// The atlas as a one-channel texture that the renderer reads as white with
// that alpha: a quarter of the renderer's own RGBA texture, and no RGBA copy
// kept beside the atlas. An OpenGL 3.0 context, without swizzles, keeps the
// renderer's.
class AtlasTexture {
 public:
  explicit AtlasTexture(bool one_channel) : one_channel_(one_channel) {}
  AtlasTexture(const AtlasTexture&) = delete;
  AtlasTexture& operator=(const AtlasTexture&) = delete;
  ~AtlasTexture() { release(); }

  // The texture of the current atlas, in place of the one before.
  void upload() {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    release();
    if (!one_channel_) {
      ImGui_ImplOpenGL3_CreateFontsTexture();
      return;
    }
    ImFontAtlas& fonts = *ImGui::GetIO().Fonts;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    fonts.GetTexDataAsAlpha8(&pixels, &w, &h);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // As the renderer makes its own.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    fonts.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture_)));
    drop_rgba_copy();
  }
  // The renderer's own texture leaves its name in the atlas.
  bool made() const { return texture_ != 0 || (!one_channel_ && ImGui::GetIO().Fonts->TexID); }

  // The RGBA pixels the renderer made its texture from, no longer needed.
  static void drop_rgba_copy() {
    ImFontAtlas& fonts = *ImGui::GetIO().Fonts;
    IM_FREE(fonts.TexPixelsRGBA32);
    fonts.TexPixelsRGBA32 = nullptr;
  }

 private:
  void release() {
    if (texture_) glDeleteTextures(1, &texture_);
    texture_ = 0;
  }

  bool one_channel_;
  GLuint texture_ = 0;
};

// The window's image, read after drawing and before the swap.
RgbaImage read_back_buffer(int w, int h) {
  RgbaImage image;
  image.width = w;
  image.height = h;
  image.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
  // OpenGL counts rows from the bottom; the window is opaque.
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  std::vector<std::uint8_t> flipped(image.pixels.size());
  for (int y = 0; y < h; ++y)
    std::copy_n(image.pixels.begin() + (h - 1 - y) * row, row, flipped.begin() + y * row);
  for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  image.pixels = std::move(flipped);
  return image;
}

// The interface atlas, without the copies of the font files that the
// toolkit keeps to build it (about 17 MB): the next build starts afresh.
void install_window_fonts() {
  tv::install_ui_fonts();
  ImGui::GetIO().Fonts->ClearInputData();
}

class WindowAppContext : public AppContext {
 public:
  explicit WindowAppContext(SDL_Window* window) : window_(window) {}
  void install_ui_fonts() override { install_window_fonts(); }
  void apply_theme(bool light) override { tv::apply_theme(light); }
  std::shared_ptr<const Palette> theme_palette(bool light) override {
    return std::make_shared<const Palette>(tv::theme_palette(light));
  }
  std::vector<WordmarkLetter> build_wordmark() override { return tv::build_wordmark(); }
  std::unique_ptr<Dialogs> make_dialogs() override {
    auto dialogs = std::make_unique<DesktopDialogs>(window_);
    dialogs_ = dialogs.get();
    return dialogs;
  }
  DesktopDialogs* dialogs() const { return dialogs_; }

 private:
  SDL_Window* window_;
  DesktopDialogs* dialogs_ = nullptr;
};

class WindowFrame : public UiFrame {
 public:
  // `atlas`: the toolkit draws through OpenGL with that texture; without
  // it on the CPU, and no texture is made.
  WindowFrame(SDL_Window* window, AtlasTexture* atlas) : window_(window), atlas_(atlas) {
    start_ = std::chrono::steady_clock::now();
  }

  // FrameContext
  double input_time() override { return input_time_; }
  std::vector<std::string> dropped_files() override { return dropped_; }
  void request_repaint() override { repaint_at_ = now(); }
  void request_repaint_after(double seconds) override {
    repaint_at_ = std::min(repaint_at_, now() + seconds);
  }
  std::int64_t monotonic_ns() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  // UiFrame
  FrameInput& input() override { return input_; }
  bool text_field_focused() override {
    // The field active at the end of last frame; the toolkit's own flag
    // follows it a frame later.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    return (g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId) || ImGui::GetIO().WantTextInput;
  }
  void begin_panels() override {
    FrameInput released = defer_quick_releases(input_);
    later_.events = std::move(input_.held);
    input_.held.clear();
    later_.events.insert(later_.events.end(), std::make_move_iterator(released.events.begin()),
                         std::make_move_iterator(released.events.end()));
    ImGuiIO& io = ImGui::GetIO();
    for (const InputEvent& e : input_.events) {
      if (e.kind == InputKind::Text) {
        type_text(e.text);
        continue;
      }
      if (e.kind == InputKind::PointerMove || e.kind == InputKind::PointerDown ||
          e.kind == InputKind::PointerUp) {
        const bool down = e.kind == InputKind::PointerMove
                              ? scripted_pointer_ && scripted_pointer_->down
                              : e.kind == InputKind::PointerDown;
        scripted_pointer_ = ScriptedPointer{e.x, e.y, down};
        continue;
      }
      SDL_Event ev{};
      ev.type = e.kind == InputKind::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
      ev.key.state = e.kind == InputKind::KeyDown ? SDL_PRESSED : SDL_RELEASED;
      ev.key.keysym.sym = e.key;
      ev.key.keysym.scancode = e.scancode
                                   ? static_cast<SDL_Scancode>(e.scancode)
                                   : SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(e.key));
      ImGui_ImplSDL2_ProcessEvent(&ev);
    }
    // A character the document shows for the first time: a new atlas, and
    // its texture, before the frame that draws it.
    const bool new_atlas = ui_fonts_out_of_date();
    if (new_atlas) install_window_fonts();
    if (atlas_) {
      ImGui_ImplOpenGL3_NewFrame();  // the first one makes the renderer's objects
      if (new_atlas || !atlas_->made()) atlas_->upload();
    }
    ImGui_ImplSDL2_NewFrame();
    if (scripted_pointer_) {
      io.MousePos = ImVec2(scripted_pointer_->x, scripted_pointer_->y);
      io.MouseDown[0] = scripted_pointer_->down;
    } else if (event_pointer_ && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS)) {
      // The toolkit's back end reads the pointer only while the window has
      // the keyboard: a click on a window that has not (yet) lands where
      // its event says.
      io.MousePos = *event_pointer_;
    }
    ImGui::NewFrame();
    began_ = true;
  }
  void request_close() override { close_ = true; }
  void open_url(const std::string& url) override { spawn_detached({"xdg-open", url}); }
  void request_screenshot() override { screenshot_wanted_ = true; }
  std::optional<RgbaImage> take_screenshot() override {
    std::optional<RgbaImage> image = std::move(screenshot_);
    screenshot_.reset();
    return image;
  }
  std::pair<float, float> window_size() override {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
  }
  void fail_run(std::string message) override { failure_ = std::move(message); }

  // The loop's side.
  double now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  void stamp_input_time() { input_time_ = now(); }
  void start_frame() {
    repaint_at_ = input_time_ + 3600;
    input_ = std::move(later_);
    later_ = {};
    began_ = false;
    dropped_.clear();
  }
  FrameInput& pending_input() { return input_; }
  bool input_waiting() const { return !later_.events.empty() || !input_.held.empty(); }
  // The person's pointer takes over from the script's.
  void real_pointer_used() { scripted_pointer_.reset(); }
  void real_pointer_at(float x, float y) {
    real_pointer_used();
    event_pointer_ = ImVec2(x, y);
  }
  void real_pointer_left() { event_pointer_.reset(); }
  std::vector<std::string>& dropped() { return dropped_; }
  bool began() const { return began_; }
  bool close_requested() const { return close_; }
  void close() { close_ = true; }
  bool screenshot_wanted() const { return screenshot_wanted_; }
  void deliver_screenshot(RgbaImage image) {
    screenshot_wanted_ = false;
    screenshot_ = std::move(image);
  }
  double repaint_at() const { return repaint_at_; }
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  SDL_Window* window_;
  AtlasTexture* atlas_;
  std::chrono::steady_clock::time_point start_;
  double input_time_ = 0;
  double repaint_at_ = 0;
  FrameInput input_, later_;
  struct ScriptedPointer {
    float x = 0, y = 0;
    bool down = false;
  };
  std::optional<ScriptedPointer> scripted_pointer_;
  std::optional<ImVec2> event_pointer_;
  std::vector<std::string> dropped_;
  bool began_ = false;
  bool close_ = false;
  bool screenshot_wanted_ = false;
  std::optional<RgbaImage> screenshot_;
  std::optional<std::string> failure_;
};

constexpr std::size_t kHashedVertices = 1 << 16;

// What a frame draws, to tell whether the next one would differ.
std::size_t draw_data_hash(const ImDrawData& data) {
  std::size_t h = 0;
  const auto mix = [&h](const void* bytes, std::size_t size) {
    const std::size_t part =
        std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(bytes), size));
    h ^= part + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  };
  for (int i = 0; i < data.CmdListsCount; ++i) {
    const ImDrawList& list = *data.CmdLists[i];
    // A large mesh (a zoomed outline) is sampled: what settles is the
    // interface around it.
    const std::size_t n = static_cast<std::size_t>(list.VtxBuffer.Size);
    if (n <= kHashedVertices) {
      mix(list.VtxBuffer.Data, n * sizeof(ImDrawVert));
      mix(list.IdxBuffer.Data, static_cast<std::size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
    } else {
      for (std::size_t k = 0; k < n; k += n / kHashedVertices + 1)
        mix(&list.VtxBuffer.Data[k], sizeof(ImDrawVert));
      mix(&n, sizeof n);
    }
    for (const ImDrawCmd& c : list.CmdBuffer) {
      const float clip[4] = {c.ClipRect.x, c.ClipRect.y, c.ClipRect.z, c.ClipRect.w};
      const std::uintptr_t texture = reinterpret_cast<std::uintptr_t>(c.TextureId);
      const unsigned counts[3] = {c.ElemCount, c.IdxOffset, c.VtxOffset};
      mix(clip, sizeof clip);
      mix(&texture, sizeof texture);
      mix(counts, sizeof counts);
    }
  }
  return h;
}

// Whether a window of the toolkit is still hidden or sizing itself to its
// content: a popup's first frame draws nothing new.
bool toolkit_laying_out() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  for (const ImGuiWindow* w : g.Windows) {
    if (!w->Active && !w->WasActive) continue;
    if (w->HiddenFramesCanSkipItems > 0 || w->HiddenFramesCannotSkipItems > 0 ||
        w->AutoFitFramesX > 0 || w->AutoFitFramesY > 0)
      return true;
  }
  return g.NavWindowingTarget != nullptr;
}

// Enough for a menu to fit its content and a field to take the focus; a
// picture that changes every frame (a cursor, a progress bar) is left to
// its own repaint requests.
constexpr int kMaxSettlingFrames = 12;

// A box drawn in the window itself, for desktops where neither the
// toolkit's box nor a dialog tool opens. It runs in a toolkit context of its
// own, so that it can be asked from the middle of a frame.
std::optional<int> window_message_box(SDL_Window* window, SDL_GLContext gl, const char* glsl,
                                      bool light, const MessageBox& box) {
  if (box.buttons.empty()) return std::nullopt;
  ImGuiContext* outer = ImGui::GetCurrentContext();
  // The window's fonts, shared: the interface's font table points into them.
  ImFontAtlas* fonts = ImGui::GetIO().Fonts;
  const ImTextureID texture = fonts->TexID;
  ImGuiContext* inner = ImGui::CreateContext(fonts);
  ImGui::SetCurrentContext(inner);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
  ImGui_ImplSDL2_InitForOpenGL(window, gl);
  ImGui_ImplOpenGL3_Init(glsl);
  io.FontDefault = font_for(UiFamily::Proportional, 12.5f);
  apply_theme(light);
  const Palette palette = theme_palette(light);

  std::optional<int> answer;
  bool quit = false;
  while (!answer) {
    SDL_Event event;
    bool got = SDL_WaitEventTimeout(&event, 250);
    while (got) {
      if (event.type == SDL_QUIT ||
          (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
        quit = true;
        answer = box.cancel_button;
      } else if (event.type == SDL_KEYDOWN) {
        const SDL_Keycode key = event.key.keysym.sym;
        if (key == SDLK_ESCAPE) answer = box.cancel_button;
        if (key == SDLK_RETURN || key == SDLK_KP_ENTER) answer = box.default_button;
      } else if (event.type != SDL_TEXTINPUT && event.type != SDL_KEYUP) {
        ImGui_ImplSDL2_ProcessEvent(&event);
      }
      got = SDL_PollEvent(&event);
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    const ImVec2 display = io.DisplaySize;
    const float width = std::min(460.0f, std::max(display.x - 40.0f, 200.0f));
    ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(width, 0));
    ImGui::Begin("##box", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::TextUnformatted(box.title.c_str());
    ImGui::Separator();
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted(box.text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0, 8));
    for (std::size_t i = 0; i < box.buttons.size(); ++i) {
      if (i > 0) ImGui::SameLine();
      const bool marked = static_cast<int>(i) == box.default_button;
      if (marked) ImGui::PushStyleColor(ImGuiCol_Button, u32(palette[kAccent]));
      if (marked) ImGui::PushStyleColor(ImGuiCol_Text, u32(palette[kOnAccent]));
      // The label shown as it is; the index keeps the buttons apart.
      const std::string label = box.buttons[i] + "###button" + std::to_string(i);
      if (ImGui::Button(label.c_str())) answer = static_cast<int>(i);
      if (marked) ImGui::PopStyleColor(2);
    }
    ImGui::End();
    ImGui::Render();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    glViewport(0, 0, w, h);
    const Rgba clear = palette[kCanvasBg];
    glClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(window);
  }
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(inner);
  ImGui::SetCurrentContext(outer);
  fonts->SetTexID(texture);  // the box's renderer dropped its own copy
  AtlasTexture::drop_rgba_copy();  // the box's renderer made it
  if (quit) {
    // The window's own loop ends on it too.
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
  }
  return answer;
}

void set_icon(SDL_Window* window) {
  Result<RgbaImage> icon = decode_png_rgba(asset_bytes(Asset::WindowIcon));
  if (!icon.ok()) return;  // no icon then
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      icon->pixels.data(), icon->width, icon->height, 32, icon->width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

struct GlWindow {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  const char* glsl = "#version 330 core";
};

// A window without OpenGL, drawn on the CPU.
Result<GlWindow> open_plain_window(int w, int h) {
  GlWindow g;
  g.window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                              SDL_WINDOW_RESIZABLE);
  if (!g.window) return Failure{SDL_GetError()};
  return g;
}

// An OpenGL 3.3 core context, else 3.0; the toolkit's error text when
// neither can be made.
Result<GlWindow> open_gl_window(int w, int h) {
  struct Attempt {
    int major, minor, profile;
    const char* glsl;
  };
  const Attempt attempts[] = {{3, 3, SDL_GL_CONTEXT_PROFILE_CORE, "#version 330 core"},
                              {3, 0, 0, "#version 130"}};
  std::string error;
  for (const Attempt& a : attempts) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
    if (a.profile) SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    GlWindow g;
    g.glsl = a.glsl;
    g.window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!g.window) {
      error = SDL_GetError();
      continue;
    }
    g.context = SDL_GL_CreateContext(g.window);
    if (!g.context) {
      error = SDL_GetError();
      SDL_DestroyWindow(g.window);
      continue;
    }
    return g;
  }
  return Failure{error};
}

}  // namespace

Status run_window(WindowStart start) {
  SDL_SetHint(SDL_HINT_APP_NAME, kWindowTitle);
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  setenv("SDL_VIDEO_X11_WMCLASS", kAppId, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", kAppId, 0);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) return Failure{SDL_GetError()};
  install_stop_signals(kStopGraceSeconds);
  // Nobody sees a screenshot run's window: its one picture is drawn on the
  // CPU, as OpenGL would draw it, without loading the driver.
  const bool gl = !start.options.screenshot_path || std::getenv("TARVENEL_SCREENSHOT_OPENGL");
  const int width = static_cast<int>(start.width), height = static_cast<int>(start.height);
  Result<GlWindow> opened = gl ? open_gl_window(width, height) : open_plain_window(width, height);
  if (!opened.ok()) {
    SDL_Quit();
    return opened.failure();
  }
  SDL_Window* window = opened->window;
  SDL_SetWindowMinimumSize(window, kMinWindowWidth, kMinWindowHeight);
  set_icon(window);
  if (gl) {
    SDL_GL_MakeCurrent(window, opened->context);
    SDL_GL_SetSwapInterval(1);
  }
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // No keyboard navigation: Space, Enter and the arrows are the review's.
  io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
  ImGui_ImplSDL2_InitForOpenGL(window, opened->context);
  map_clipboard_through_fields();
  if (gl) {
    ImGui_ImplOpenGL3_Init(opened->glsl);
  } else {
    // The CPU rasterizer reads each command's vertex offset, as OpenGL does:
    // a cell of more than 65,536 vertices is split, not refused.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  }

  WindowAppContext context(window);
  std::unique_ptr<App> app = create_app(context, start.options);
  App* state = app.get();
  if (DesktopDialogs* dialogs = context.dialogs()) {
    dialogs->set_notice_sink([state](const std::string& text) { set_notice(*state, text); });
    const SDL_GLContext gl_context = opened->context;
    const char* glsl = opened->glsl;
    dialogs->add_message_box_layer([window, gl_context, glsl, state](const MessageBox& box) {
      if (state->screenshot_path) return std::optional<int>();  // nobody to answer
      return window_message_box(window, gl_context, glsl, state->settings.theme == Theme::Light,
                                box);
    });
  }

  Multisample multisample(gl);
  std::optional<AtlasTexture> atlas;
  if (gl) atlas.emplace(std::string_view(opened->glsl) == "#version 330 core");
  WindowFrame frame(window, atlas ? &*atlas : nullptr);
  int quiet_frames = 0;  // frames still drawn after an event, for the toolkit's hover states
  std::size_t last_picture = 0;
  int settling_frames = 0;
  std::optional<bool> told_lang;  // what the stop signals and the terminal were told
  while (!frame.close_requested()) {
    // The joins are measured while the window waits: input or the next
    // frame due ends the slices.
    measure_joins_before_frame(*app, frame, [&](bool sliced) {
      SDL_PumpEvents();
      if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
      return sliced && (quiet_frames > 0 || frame.input_waiting() || frame.now() >= frame.repaint_at());
    });
    const double wait = std::max(0.0, frame.repaint_at() - frame.now());
    frame.start_frame();
    SDL_Event event;
    bool got = quiet_frames > 0 ? SDL_PollEvent(&event)
                                : SDL_WaitEventTimeout(&event, static_cast<int>(std::min(wait, 1.6) * 1000));
    while (got) {
      if (event.type == SDL_QUIT ||
          (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
        frame.close();
      } else if (event.type == SDL_DROPFILE) {
        if (event.drop.file) frame.dropped().emplace_back(event.drop.file);
        SDL_free(event.drop.file);
      } else if (!append_input_event(event, frame.pending_input())) {
        if (event.type == SDL_MOUSEMOTION)
          frame.real_pointer_at(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
        else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
          frame.real_pointer_at(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
        else if (event.type == SDL_MOUSEWHEEL)
          frame.real_pointer_used();
        else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_LEAVE)
          frame.real_pointer_left();
        ImGui_ImplSDL2_ProcessEvent(&event);
      }
      quiet_frames = std::max(quiet_frames, 2);
      settling_frames = 0;
      // A press or release of a button gets a frame of its own: what is
      // typed after a click that opens a field waits for that field.
      if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) break;
      got = SDL_PollEvent(&event);
    }
    if (frame.close_requested()) break;
    if (quiet_frames > 0) --quiet_frames;
    frame.stamp_input_time();

    filter_raw_input(*app, frame.pending_input());
    if (DesktopDialogs* dialogs = context.dialogs()) dialogs->set_english(app->lang);
    if (told_lang != app->lang) {  // at the start and when the language changes
      set_stop_signals_english(app->lang);
      set_terminal_language(app->lang);
      told_lang = app->lang;
    }
    update_frame(*app, frame);
    if (!frame.began()) frame.begin_panels();
    ImGui::Render();
    // Frames go on while the picture still changes (a popup fitting its
    // content, a field taking the focus, a hover state), then the loop
    // sleeps until the next event.
    const std::size_t picture = draw_data_hash(*ImGui::GetDrawData());
    if ((picture != last_picture || toolkit_laying_out()) && settling_frames < kMaxSettlingFrames) {
      quiet_frames = std::max(quiet_frames, 1);
      ++settling_frames;
    } else if (picture == last_picture) {
      settling_frames = 0;
    }
    last_picture = picture;
    // A start-up script plays in frames, with or without a person's input.
    if (frame.input_waiting() || field_requested(*app) || !app->key_script.empty())
      quiet_frames = std::max(quiet_frames, 1);
    // Nobody sees the frames of a screenshot run but the one captured, and
    // painting them in software costs more than the background build.
    if (app->screenshot_path && !frame.screenshot_wanted()) continue;

    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    if (!gl) {
      AlphaTexture alpha;
      unsigned char* pixels = nullptr;
      io.Fonts->GetTexDataAsAlpha8(&pixels, &alpha.width, &alpha.height);
      alpha.pixels = pixels;
      frame.deliver_screenshot(
          rasterize_frame(*ImGui::GetDrawData(), alpha, w, h, (*app->palette)[kCanvasBg], true));
      continue;
    }
    multisample.begin(w, h);
    glViewport(0, 0, w, h);
    const Rgba clear = (*app->palette)[kCanvasBg];
    glClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    multisample.end();
    if (frame.screenshot_wanted()) frame.deliver_screenshot(read_back_buffer(w, h));
    SDL_GL_SwapWindow(window);
  }

  on_window_close(*app);
  // The detached builds may still run, each in a temporary folder that the
  // end of the process would leave behind; so may the copy of a pass.
  remove_build_folders_in_use();
  remove_copies_aside();
  abandon_version_job(*app);
  const std::optional<std::string> failure = frame.failure();
  app.reset();
  atlas.reset();
  if (gl) ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  if (opened->context) SDL_GL_DeleteContext(opened->context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  if (const int sig = stop_signal_received()) {
    // Asked to stop: the review went its way in on_window_close. The
    // detached builds may still run: no static destructors under them.
    std::fflush(nullptr);
    std::_Exit(128 + sig);
  }
  if (failure) {
    // A screenshot run that wrote nothing must not look like a success. The
    // detached builds may still run: no static destructors under them.
    std::cerr << *failure << '\n';
    std::fflush(nullptr);
    std::_Exit(1);
  }
  return ok_status();
}

std::unique_ptr<Dialogs> desktop_dialogs() { return std::make_unique<DesktopDialogs>(); }

}  // namespace tv
