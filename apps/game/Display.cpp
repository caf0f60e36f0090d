/*
 * Opens an SDL window with an OpenGL 3.3 context, turns SDL events into engine input, and draws
 * each frame into an offscreen framebuffer that is then copied to the window. Open must succeed
 * before anything else; after that PumpEvents moves input and window state into the engine, and
 * Draw renders scene, post effects and widgets, then tops up the audio. Screenshot reads the
 * framebuffer Draw filled, so it needs a drawn frame. The SDL, GL and ImGui state sits in Impl,
 * whose flags let its destructor undo a start that stopped halfway.
 */
#include "apps/game/Display.h"

#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <stb/stb_image_write.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <system_error>
#include <vector>

#include "apps/game/render/AudioMixer.h"
#include "apps/game/render/Gl.h"
#include "apps/game/render/SceneRenderer.h"
#include "apps/game/render/WidgetPainter.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"
#include "engine/services/ServiceHooks.h"
#include "engine/services/Weather.h"
#include "engine/ui/Input.h"
#include "engine/ui/UiSystem.h"

namespace app {

using namespace engine;

namespace {

// Fonts that cover "₹" and the arrows and shapes the widgets use.
constexpr const char* kFontRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kFontBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kWidgetFontPixels = 40;  // atlas size; texts are scaled from it
// Equals the size 18 the F3 overlay draws at, so that text is not rescaled; the built-in fallback
// font is made at this size too.
constexpr float kSmallFontPixels = 18;

// The ranges work by offset, so they need the KeyCode letters, digits, F keys and keypad digits to
// be consecutive: SDLK_c is SDLK_a + 2 and becomes A + 2. Keypad 0 is separate because SDL numbers
// it after keypad 9. A key without a match becomes None, which Impl::Key drops.
KeyCode KeyOf(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return KeyCode(int(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return KeyCode(int(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return KeyCode(int(KeyCode::F1) + (k - SDLK_F1));
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return KeyCode(int(KeyCode::Keypad1) + (k - SDLK_KP_1));
    switch (k) {
        case SDLK_KP_0:
            return KeyCode::Keypad0;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_RETURN:
            return KeyCode::Return;
        case SDLK_ESCAPE:
            return KeyCode::Escape;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_DELETE:
            return KeyCode::Delete;
        case SDLK_INSERT:
            return KeyCode::Insert;
        case SDLK_HOME:
            return KeyCode::Home;
        case SDLK_END:
            return KeyCode::End;
        case SDLK_PAGEUP:
            return KeyCode::PageUp;
        case SDLK_PAGEDOWN:
            return KeyCode::PageDown;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_RSHIFT:
            return KeyCode::RightShift;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        case SDLK_RCTRL:
            return KeyCode::RightControl;
        case SDLK_LALT:
            return KeyCode::LeftAlt;
        case SDLK_RALT:
            return KeyCode::RightAlt;
        case SDLK_MINUS:
            return KeyCode::Minus;
        case SDLK_EQUALS:
            return KeyCode::Equals;
        case SDLK_COMMA:
            return KeyCode::Comma;
        case SDLK_PERIOD:
            return KeyCode::Period;
        case SDLK_SLASH:
            return KeyCode::Slash;
        case SDLK_SEMICOLON:
            return KeyCode::Semicolon;
        case SDLK_QUOTE:
            return KeyCode::Quote;
        case SDLK_LEFTBRACKET:
            return KeyCode::LeftBracket;
        case SDLK_RIGHTBRACKET:
            return KeyCode::RightBracket;
        case SDLK_BACKSLASH:
            return KeyCode::Backslash;
        case SDLK_BACKQUOTE:
            return KeyCode::BackQuote;
        case SDLK_KP_PLUS:
            return KeyCode::KeypadPlus;
        case SDLK_KP_MINUS:
            return KeyCode::KeypadMinus;
        case SDLK_KP_ENTER:
            return KeyCode::KeypadEnter;
        default:
            return KeyCode::None;
    }
}

// SDL counts left, middle, right as 1, 2, 3, while the engine side uses 0 for left, 1 for right
// and 2 for middle, so the numbers cannot simply be shifted. Extra buttons give -1, and PumpEvents
// then only updates the pointer position.
int MouseButtonOf(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

// Copies the channels unchanged and adds alpha 1; no gamma conversion takes place.
Color Linear(const SkyColor& c) {
    return {c.r, c.g, c.b, 1};
}

// The error_code overload does not throw, so an unreadable or missing path simply counts as no
// file.
bool FileExists(const char* path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// Owns the window's resources. Each flag or handle is set as soon as its step has succeeded, and
// the destructor tests them one by one, so Open can return early at any point without its own
// cleanup.
struct Display::Impl {
    DisplayOptions options;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool sdlVideo = false;
    bool imgui = false;
    bool imguiGl = false;
    std::unique_ptr<SceneRenderer> scene;
    WidgetPainter painter;
    AudioMixer mixer;
    // ImGui keeps the pointer to these ranges and reads it when the font atlas is built, so they
    // must live as long as the fonts and cannot be a local of SetupImGui.
    ImVector<ImWchar> glyphRanges;
    // Everything is drawn here first, so a screenshot reads a frame that is still whole.
    GLuint fbo = 0, color = 0, depth = 0;
    // Size of the allocated surface, which Screenshot uses instead of the current window size.
    int fbWidth = 0, fbHeight = 0;
    // True once the surface holds a finished frame; a reallocation clears it because the new
    // storage has undefined content.
    bool drawn = false;
    bool paused = false;  // minimised: the application is paused
    bool debug = false;
    // The keys last reported to the input service as down, kept so that focus loss can release
    // exactly those.
    bool keyHeld[size_t(KeyCode::Count)] = {};
    // Maps SDL's finger ids, which can be any 64-bit value, to the small ids given to the input
    // service. An entry exists only between finger down and finger up.
    std::map<SDL_FingerID, int> fingers;
    int nextFinger = 1;  // 0 is the mouse acting as a finger in touch mode
    bool mouseFinger = false;
    // The last cursor state handed to SDL. PumpEvents compares against it so that SDL is called
    // only when the game changes something.
    CursorLockMode appliedLock = CursorLockMode::None;
    bool appliedVisible = true;
    Uint64 lastTicks = 0;
    double seconds = 0;
    float lastFrameSeconds = 1.0f / 60;

    // Order matters: the ImGui backend goes before the ImGui context it lives in, and everything
    // that may release GL objects goes before the GL context. The window outlives its context, and
    // the SDL subsystems are left last.
    ~Impl() {
        if (imguiGl) ImGui_ImplOpenGL3_Shutdown();
        if (imgui) ImGui::DestroyContext();
        scene.reset();
        if (context) {
            if (fbo) glDeleteFramebuffers(1, &fbo);
            if (color) glDeleteTextures(1, &color);
            if (depth) glDeleteRenderbuffers(1, &depth);
            SDL_GL_DeleteContext(context);
        }
        if (window) SDL_DestroyWindow(window);
        if (sdlVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    // Creates the surface on first use and gives the same three GL objects new storage when the
    // size changes. With an unchanged size it returns at once, so Draw can call it each frame. It
    // leaves framebuffer 0 bound after a reallocation, so the caller has to bind fbo afterwards.
    void EnsureFramebuffer(int w, int h) {
        if (fbo && w == fbWidth && h == fbHeight) return;
        if (!fbo) {
            glGenFramebuffers(1, &fbo);
            glGenTextures(1, &color);
            glGenRenderbuffers(1, &depth);
        }
        fbWidth = w;
        fbHeight = h;
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The texture has one level only, while GL's default minifying filter expects mipmaps and
        // would make it incomplete for sampling.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        // One renderbuffer serves as both depth and stencil, matching its packed 24 + 8 bit
        // format.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depth);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        drawn = false;
    }

    // Falls back to the requested size when SDL reports an empty window. Open has checked that
    // size, so the result is at least 1x1 and can be used to allocate the surface.
    void WindowSize(int& w, int& h) const {
        SDL_GetWindowSize(window, &w, &h);
        if (w < 1 || h < 1) w = options.width, h = options.height;
    }

    // Needs the GL context to be current. Fills the painter's three font slots and starts the
    // ImGui GL backend; on failure the ImGui context stays for ~Impl to destroy.
    bool SetupImGui(std::string& error) {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        imgui = true;
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;  // nothing written into the working folder
        io.LogFilename = nullptr;
        ImFontGlyphRangesBuilder ranges;
        ranges.AddRanges(io.Fonts->GetGlyphRangesDefault());
        static const ImWchar kExtra[] = {
            0x0100, 0x024F,  // Latin extended
            0x2000, 0x206F,  // punctuation
            0x20A0, 0x20CF,  // currency signs, ₹ among them
            0x2190, 0x21FF,  // arrows
            0x2500, 0x25FF,  // box drawing and shapes
            0x2600, 0x27BF,  // symbols and dingbats
            0,
        };
        ranges.AddRanges(kExtra);
        ranges.BuildRanges(&glyphRanges);
        if (FileExists(kFontRegular)) {
            painter.fonts.regular = io.Fonts->AddFontFromFileTTF(kFontRegular, kWidgetFontPixels,
                                                                 nullptr, glyphRanges.Data);
            // A missing bold file is not an error: bold text is then drawn with the regular font.
            painter.fonts.bold = FileExists(kFontBold)
                                     ? io.Fonts->AddFontFromFileTTF(kFontBold, kWidgetFontPixels,
                                                                    nullptr, glyphRanges.Data)
                                     : painter.fonts.regular;
            painter.fonts.small = io.Fonts->AddFontFromFileTTF(kFontRegular, kSmallFontPixels,
                                                               nullptr, glyphRanges.Data);
        }
        if (!painter.fonts.regular) {
            Log::Warning(std::string("font ") + kFontRegular +
                         " not found (package fonts-dejavu-core): using the built-in font, which "
                         "has no \xE2\x82\xB9");
            ImFontConfig cfg;
            cfg.SizePixels = kSmallFontPixels;
            // All three slots share the built-in font, so drawing code need not handle a missing
            // one.
            painter.fonts.regular = painter.fonts.bold = painter.fonts.small =
                io.Fonts->AddFontDefault(&cfg);
        }
        // The shader version has to fit the 3.3 core context that Open asks for.
        if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
            error = "the widget renderer cannot start on this OpenGL";
            return false;
        }
        imguiGl = true;
        return true;
    }

    // Holds and releases keys from the window's point of view (focus loss releases them all).
    void Key(InputDevices& dev, KeyCode k, bool down) {
        // Unmapped keys stop here, so None never enters keyHeld or reaches the input service.
        if (k == KeyCode::None) return;
        keyHeld[size_t(k)] = down;
        dev.SetKey(k, down);
    }

    // Expects window pixels with y counted from the bottom; id 0 is the mouse and real fingers
    // start at 1.
    void Finger(InputDevices& dev, int id, TouchPhase phase, float x, float y) {
        dev.TouchEvent(id, phase, {x, y});
    }
};

Display::Display() : impl_(std::make_unique<Impl>()) {}
// Defined here because the header only declares Impl, and unique_ptr needs the full type to delete
// it.
Display::~Display() = default;

// Runs the steps in the order they depend on each other: hints, SDL video, GL attributes, window,
// context, then the renderers. Each early return destroys d, and ~Impl undoes the steps done so
// far. Only audio may fail without failing the whole call.
std::unique_ptr<Display> Display::Open(const DisplayOptions& options, std::string& error) {
    std::unique_ptr<Display> d(new Display());
    Impl& m = *d->impl_;
    m.options = options;
    if (options.width < 1 || options.height < 1 || options.width > 16384 ||
        options.height > 16384) {
        error = "window size " + std::to_string(options.width) + "x" +
                std::to_string(options.height) + " is not usable";
        return nullptr;
    }
    // SDL reads this hint when it starts its video subsystem, so it must be set before the init
    // call below.
    if (options.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // Real touches stay touches; the mouse becomes a finger only in touch mode (below).
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot open a window (") + SDL_GetError() +
                "); without a display, run with --headless";
        return nullptr;
    }
    m.sdlVideo = true;
    // Without a display server SDL quietly falls back to an invisible window; a player asking
    // for a window should hear that there is none (unless the driver was chosen on purpose).
    const char* driver = SDL_GetCurrentVideoDriver();
    // The driver name can be null, which a std::string must not be built from.
    const std::string drv = driver ? driver : "";
    if (!options.offscreen && (drv == "offscreen" || drv == "dummy") &&
        !SDL_getenv("SDL_VIDEODRIVER")) {
        error =
            "no display to open a window on (is DISPLAY or WAYLAND_DISPLAY set?); without a "
            "display, run with --headless";
        return nullptr;
    }
    // GL attributes apply to windows and contexts created after this, so they must come before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (!options.offscreen) flags |= SDL_WINDOW_RESIZABLE;
    m.window = SDL_CreateWindow("Game", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                options.width, options.height, flags);
    if (!m.window) {
        error = std::string("cannot open a window (") + SDL_GetError() +
                "); without a display, run with --headless";
        return nullptr;
    }
    m.context = SDL_GL_CreateContext(m.window);
    if (!m.context) {
        error = std::string("no OpenGL 3.3 core context (") + SDL_GetError() + ")";
        return nullptr;
    }
    SDL_GL_MakeCurrent(m.window, m.context);
    // 1 makes the swap wait for the screen refresh, which paces a windowed run; offscreen has no
    // screen to wait for and runs unthrottled.
    SDL_GL_SetSwapInterval(options.offscreen ? 0 : 1);

    m.scene = std::make_unique<SceneRenderer>();
    // Both setups issue GL calls and therefore come after the context is current.
    if (!m.scene->Init(error)) return nullptr;
    if (!m.SetupImGui(error)) return nullptr;
    SceneRenderer* scene = m.scene.get();
    // The callback holds a bare pointer into m.scene, so the scene must not be replaced while the
    // painter can still be asked to paint.
    m.painter.textureOf = [scene](std::string_view name) { return scene->TextureOf(name); };
    m.painter.touchControls = options.touch;

    std::string audioError;
    if (!m.mixer.Open(options.offscreen, audioError))
        Log::Warning("the game runs without sound: " + audioError);
    // Starting the clock after the slow setup keeps loading time out of the first frame's
    // duration.
    m.lastTicks = SDL_GetTicks64();
    return d;
}

// Empties the SDL event queue into the input devices, then applies what the game asked of the
// window and reports the resulting size back. Closing only sets the return value; the remaining
// events are still handled.
bool Display::PumpEvents(Engine& engine) {
    Impl& m = *impl_;
    engine.MakeCurrent();
    InputSystem& input = engine.GetSubsystem<InputSystem>();
    InputDevices& dev = input.devices();
    int w = 0, h = 0;
    m.WindowSize(w, h);
    // SDL counts y down from the top and the input service gets y up from the bottom. In a 720
    // high window, mouse y 100 becomes 620.
    const float fh = float(h);
    bool open = true;

    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
                // The key-up may go to another window once focus is gone, which would leave a held
                // key stuck, so the release is sent from here.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    for (size_t k = 0; k < size_t(KeyCode::Count); ++k)
                        if (m.keyHeld[k]) m.Key(dev, KeyCode(k), false);
                // A phone app pauses when it leaves the screen: the game saves then.
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                    e.window.event == SDL_WINDOWEVENT_RESTORED) {
                    const bool paused = e.window.event == SDL_WINDOWEVENT_MINIMIZED;
                    // SDL also sends RESTORED when a maximised window returns to normal. Comparing
                    // first keeps that from reporting a resume that had no pause.
                    if (paused != m.paused) {
                        m.paused = paused;
                        engine::ApplicationPaused(engine, paused);
                    }
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // Auto-repeat is not a new press. Repeated characters still arrive through
                // SDL_TEXTINPUT.
                if (e.key.repeat) break;
                const bool down = e.type == SDL_KEYDOWN;
                // F3 toggles the overlay and is still passed on to the game below.
                if (down && e.key.keysym.sym == SDLK_F3) m.debug = !m.debug;
                m.Key(dev, KeyOf(e.key.keysym.sym), down);
                break;
            }
            case SDL_TEXTINPUT:
                dev.AddText(e.text.text);
                break;
            case SDL_MOUSEMOTION: {
                // Skips mouse events that SDL makes up from touches, which would count the same
                // touch twice.
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                const Vector2 p{float(e.motion.x), fh - float(e.motion.y)};
                dev.SetMousePosition(p);
                // The y step is negated to match the flipped position: moving 5 pixels down gives
                // -5.
                dev.AddMouseDelta({float(e.motion.xrel), -float(e.motion.yrel)});
                // The mouse counts as a finger only between its Began and Ended, so hovering sends
                // no touch.
                if (m.mouseFinger) m.Finger(dev, 0, TouchPhase::Moved, p.x, p.y);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                const int b = MouseButtonOf(e.button.button);
                const Vector2 p{float(e.button.x), fh - float(e.button.y)};
                dev.SetMousePosition(p);
                if (m.options.touch && b == 0) {
                    // In touch mode the left button is a finger on the on-screen controls.
                    if (down == m.mouseFinger) break;
                    // Reached only when the state really changes, so each Ended has a Began before
                    // it; a release whose press was never seen is dropped.
                    m.mouseFinger = down;
                    m.Finger(dev, 0, down ? TouchPhase::Began : TouchPhase::Ended, p.x, p.y);
                } else if (b >= 0) {
                    // Right and middle buttons come here in touch mode as well; only the left one
                    // turns into a finger.
                    dev.SetMouseButton(b, down);
                }
                break;
            }
            case SDL_MOUSEWHEEL: {
                // With "natural" scrolling SDL reports reversed values, and the sign is turned
                // back here.
                const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                dev.AddScroll({float(e.wheel.x) * flip, float(e.wheel.y) * flip});
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Finger positions are fractions of the window. At 1280x720, (0.5, 0.25) becomes x
                // = 640 and y = 720 - 180 = 540.
                const float x = e.tfinger.x * float(w), y = fh - e.tfinger.y * fh;
                if (e.type == SDL_FINGERDOWN) {
                    // Each touch gets a new number, even when SDL reuses its own id, so two
                    // touches in a row are not taken for one.
                    m.fingers[e.tfinger.fingerId] = m.nextFinger++;
                    m.Finger(dev, m.fingers[e.tfinger.fingerId], TouchPhase::Began, x, y);
                    break;
                }
                auto it = m.fingers.find(e.tfinger.fingerId);
                // A move or release of a finger whose press was not seen has no id to report
                // under.
                if (it == m.fingers.end()) break;
                const bool up = e.type == SDL_FINGERUP;
                m.Finger(dev, it->second, up ? TouchPhase::Ended : TouchPhase::Moved, x, y);
                if (up) m.fingers.erase(it);
                break;
            }
            default:
                break;
        }
    }

    // The game asked for another window size.
    int rw = 0, rh = 0;
    bool full = false;
    // The request is fetched before the offscreen test, so the call is made there too and its
    // answer ignored.
    if (Screen::TakeResolutionRequest(rw, rh, full) && !m.options.offscreen) {
        // Desktop fullscreen keeps the monitor's current mode, so rw and rh matter only for a
        // windowed request.
        SDL_SetWindowFullscreen(m.window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        if (!full) SDL_SetWindowSize(m.window, rw, rh);
    }
    // Read again because the events or the request above may have changed the size since the start
    // of the call.
    m.WindowSize(w, h);
    // Stays 0 when the density is unknown: offscreen, without a display index, or when SDL cannot
    // tell.
    float dpi = 0;
    if (!m.options.offscreen) {
        const int index = SDL_GetWindowDisplayIndex(m.window);
        if (index >= 0) SDL_GetDisplayDPI(index, &dpi, nullptr, nullptr);
    }
    Screen::SetPlatformSize(w, h, dpi);
    // Taken from the window itself, so it also shows when a requested switch did not happen. The
    // desktop fullscreen flag contains this bit, so one test covers both modes.
    Screen::State().fullScreen = (SDL_GetWindowFlags(m.window) & SDL_WINDOW_FULLSCREEN) != 0;

    if (!m.options.offscreen) {
        // Both modes are set on each change, so going from Locked to Confined ends relative mode
        // as well as starting the grab.
        if (input.cursorLockState != m.appliedLock) {
            m.appliedLock = input.cursorLockState;
            SDL_SetRelativeMouseMode(m.appliedLock == CursorLockMode::Locked ? SDL_TRUE
                                                                             : SDL_FALSE);
            SDL_SetWindowGrab(m.window,
                              m.appliedLock == CursorLockMode::Confined ? SDL_TRUE : SDL_FALSE);
        }
        if (input.cursorVisible != m.appliedVisible) {
            m.appliedVisible = input.cursorVisible;
            SDL_ShowCursor(m.appliedVisible ? SDL_ENABLE : SDL_DISABLE);
        }
    }
    return open;
}

// Draws one frame in a fixed order: scene, post effects, widgets, debug overlay, copy to the
// window, swap, audio. Post effects run before the widgets are drawn, so they do not alter them.
void Display::Draw(Engine& engine) {
    Impl& m = *impl_;
    engine.MakeCurrent();
    SDL_GL_MakeCurrent(m.window, m.context);
    const Uint64 now = SDL_GetTicks64();
    // Two frames within the same millisecond would give 0, which ImGui rejects and the fps figure
    // divides by, so the minimum is 0.1 ms. A 3 second stall counts as 0.5 s, which keeps widget
    // animation from jumping.
    m.lastFrameSeconds = Mathf::Clamp(float(now - m.lastTicks) / 1000.0f, 1e-4f, 0.5f);
    m.lastTicks = now;
    m.seconds += m.lastFrameSeconds;
    int w = 0, h = 0;
    m.WindowSize(w, h);
    m.EnsureFramebuffer(w, h);
    // Layout and cameras follow the drawn surface, also when nobody pumps events (headless).
    if (Screen::width() != w || Screen::height() != h) Screen::SetPlatformSize(w, h);
    // Must follow EnsureFramebuffer, which leaves the default framebuffer bound after a resize.
    glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);

    // Sky, fog and ambient from the weather; the sun from the first directional light.
    const WeatherPreset& weather = WeatherSystem::Current().current();
    SceneLighting light;
    light.sky = Linear(weather.skyColor);
    light.fog = Linear(weather.fogColor);
    light.fogDensity = weather.fogDensity;
    light.ambient = Linear(weather.ambientColor);
    // Used as it stands when the scene has no sun; the direction then keeps SceneLighting's
    // default.
    Color sun = Color::white * weather.sunIntensity;
    if (const Light* l = engine.GetSubsystem<RenderSystem>().sun()) {
        light.sunDirection = l->direction();
        // Light and weather multiply: intensity 1.2 under a weather value of 0.5 gives 0.6 times
        // the light's colour.
        sun = l->color * (l->intensity * weather.sunIntensity);
    }
    light.sunColor = sun;
    m.scene->showTriggers = m.debug;
    m.scene->Render(engine, light, w, h);
    m.scene->ApplyPostEffects(engine, w, h);

    ImGuiIO& io = ImGui::GetIO();
    // No ImGui platform backend is used, so the size and frame time have to be supplied by hand
    // before NewFrame.
    io.DisplaySize = ImVec2(float(w), float(h));
    io.DeltaTime = m.lastFrameSeconds;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    // The background list lies beneath all ImGui windows, while the debug texts below use the
    // foreground list and end up on top.
    m.painter.Paint(engine, *ImGui::GetBackgroundDrawList(), w, h, m.seconds);
    if (m.debug) {
        char line[160];
        const TimeState& t = engine.time();
        std::snprintf(line, sizeof line,
                      "F3 debug | frame %lld | %.0f fps | %d drawn | triggers shown",
                      static_cast<long long>(t.frameCount()), 1.0 / double(m.lastFrameSeconds),
                      m.scene->lastDrawn());
        ImDrawList* fg = ImGui::GetForegroundDrawList();
        for (const SceneRenderer::TriggerLabel& l : m.scene->triggerLabels()) {
            // Label positions count y from the bottom and ImGui from the top: y 700 in a 720 high
            // frame is drawn at 20.
            const ImVec2 at(l.x, float(h) - l.y);
            // A dark copy one pixel down and right keeps the label readable on bright scenery.
            fg->AddText(m.painter.fonts.small, 18, ImVec2(at.x + 1, at.y + 1),
                        IM_COL32(0, 0, 0, 200), l.name.c_str());
            fg->AddText(m.painter.fonts.small, 18, at, IM_COL32(255, 80, 230, 255), l.name.c_str());
        }
        // The box width is an estimate of 9.5 pixels per character rather than a measured text: 60
        // characters end at x = 578.
        fg->AddRectFilled(ImVec2(4, 4), ImVec2(8 + float(std::strlen(line)) * 9.5f, 28),
                          IM_COL32(0, 0, 0, 160), 3);
        fg->AddText(m.painter.fonts.small, 18, ImVec2(8, 6), IM_COL32(255, 255, 255, 255), line);
    }
    ImGui::Render();
    glViewport(0, 0, w, h);
    // ImGui draws into whichever framebuffer is bound now, so m.fbo must still be bound after the
    // post effects for the widgets to appear in the copy and in screenshots.
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    m.drawn = true;

    // Copies at the same size, pixel for pixel. The source stays intact, whereas the window's back
    // buffer is undefined after the swap.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(m.window);

    // Sound is queued only from here, so a pause between Draw calls longer than the queued audio
    // is heard as a gap.
    m.mixer.Update(engine);
}

// Reads back the surface of the last Draw, widgets and overlay included, and writes it as an RGBA
// PNG. It fails before the first frame; an existing file is overwritten.
bool Display::Screenshot(const std::filesystem::path& png, std::string& error) {
    Impl& m = *impl_;
    if (!m.drawn) {
        error = "screenshot " + png.string() + ": nothing has been drawn yet";
        return false;
    }
    SDL_GL_MakeCurrent(m.window, m.context);
    const int w = m.fbWidth, h = m.fbHeight;
    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.fbo);
    // Rows are read without padding, which is the w * 4 stride passed to the PNG writer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Blending can leave alpha below 255 in the surface; every fourth byte from index 3 is alpha.
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;  // an opaque picture

    std::error_code ec;
    // A folder that already exists is no error, and a bare file name goes to the working folder.
    if (png.has_parent_path()) std::filesystem::create_directories(png.parent_path(), ec);
    if (ec) {
        error = "screenshot " + png.string() + ": cannot create its folder (" + ec.message() + ")";
        return false;
    }
    // GL rows start at the bottom.
    stbi_flip_vertically_on_write(1);
    if (!stbi_write_png(png.string().c_str(), w, h, 4, pixels.data(), w * 4)) {
        error = "screenshot " + png.string() + ": cannot write the file";
        return false;
    }
    return true;
}

}  // namespace app
