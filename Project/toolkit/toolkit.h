// The widget layer: real Win32 windows of the standard classes, placed at absolute pixel positions.
//
// Everything here runs on the GUI thread (the thread that made the main window), except
// run_on_gui_thread, which any thread may call. Positions and sizes are pixels as doubles; they are
// rounded to whole pixels only where they reach Windows, and the requested values stay readable.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Project/platform/handle_types.h"
#include "Project/platform/image_file.h"
#include "Project/platform/owner.h"
#include "Project/platform/types.h"

namespace toolkit {

// The theme's named styles: an accent blue and a warning red.
enum class Style { primary, danger };

// "primary" or "danger"; throws std::invalid_argument for any other name.
Style style_from_name(std::wstring_view name);

// A colour as 0x00BBGGRR (the Windows COLORREF layout).
using colour = std::uint32_t;
colour style_colour(Style style);

// Named colours that the tables use ("grey", ...); throws std::invalid_argument for an unknown name.
colour colour_from_name(std::wstring_view name);

// Pointer shapes for a canvas.
enum class Cursor { arrow, target };

// The two fonts of the theme: the system's message font, for every control and group caption, and
// the label font ("微软雅黑", 9 points).
enum class FontRole { message, label };

// Whether the user can change an entry's text.
enum class EntryState { read_only, editable };

// The types of widget a container makes. Each widget says which it is, so that a container's
// children are found by type without run-time type information.
enum class WidgetKind { label, entry, button, radio_button, canvas, group };

// Widgets by name, as the builder's registries keep them.
template <class W> using Registry = std::map<std::wstring, W*>;

struct Geometry {
    double x = 0, y = 0, width = 0, height = 0;
};

class Container;
class TextVar;

namespace detail {
struct window_access;
}

// The object behind every window the toolkit makes: each control, and each window of the toolkit's
// own classes (main window, group, canvas, the dispatcher of work). The toolkit keeps the windows it
// made with their objects, so a window always finds its object the same way, and a window it did not
// make finds none, whatever that window's user data holds.
class Window {
  public:
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    // Null until the window exists and again once it is destroyed.
    HWND handle() const noexcept { return window_; }

  protected:
    Window() = default;
    // A message to a window of the toolkit's own classes; the system's default handling unless
    // overridden.
    virtual std::intptr_t on_message(unsigned message, std::uintptr_t wparam, std::intptr_t lparam);
    HWND window_ = nullptr;

  private:
    friend struct detail::window_access;
    // What the parent's window hands back to the control that notified it. Each returns whether the
    // control took the notification; a control that does not leaves it to the system.
    // WM_COMMAND with its notification code.
    virtual bool on_command(unsigned /*code*/) { return false; }
    // WM_DRAWITEM.
    virtual bool on_draw_item(const tagDRAWITEMSTRUCT& /*item*/) { return false; }
    // WM_CTLCOLOR*: the brush for the background, null for the system's colours.
    virtual HBRUSH on_colour(HDC /*device*/) { return nullptr; }
};

// One child window, made by its container: a control, a canvas or a labelled group. The widget object
// lives as long as its container; its window as long as the main window.
class Widget : public Window {
  public:
    Container* parent() const noexcept { return parent_; }

    // Shows the widget with its top-left corner at (x, y) of the parent's content area, at its natural size.
    void place(double x, double y);
    // Shows it at (x, y) with the given size.
    void place(double x, double y, double width, double height);
    // Takes it out of view; place shows it again.
    void hide();
    bool visible() const;
    // The geometry last asked for, before rounding; natural size filled in.
    const Geometry& requested() const noexcept { return requested_; }
    // The window text (the visible text of labels, buttons, radio buttons, entries).
    std::wstring text() const;
    // The size the widget takes when placed without one, in pixels.
    virtual Geometry natural_size() const;
    // Gives the widget the keyboard focus.
    void focus();
    bool has_focus() const;
    // Which type of widget it is.
    virtual WidgetKind kind() const noexcept = 0;

  protected:
    explicit Widget(Container* parent) : parent_(parent) {}

  private:
    // Shows the window at pixels, the place asked for in the parent's client area.
    virtual void show_at(const platform::rect& pixels);
    Container* parent_;
    Geometry requested_;
};

// The widget as a W (Label, Entry, Button, RadioButton, Canvas or Group) when it is one, else null.
template <class W> W* as(Widget* widget) noexcept {
    return widget != nullptr && widget->kind() == W::widget_kind ? static_cast<W*>(widget) : nullptr;
}
template <class W> const W* as(const Widget* widget) noexcept {
    return widget != nullptr && widget->kind() == W::widget_kind ? static_cast<const W*>(widget) : nullptr;
}

// A label (STATIC) with a font of its own.
class Label : public Widget {
  public:
    static constexpr WidgetKind widget_kind = WidgetKind::label;
    WidgetKind kind() const noexcept override { return widget_kind; }
    Style style() const noexcept { return style_; }
    void set_text(std::wstring_view text);
    Geometry natural_size() const override;

  private:
    friend class Container;
    Label(Container* parent, Style style) : Widget(parent), style_(style) {}
    HBRUSH on_colour(HDC device) override;
    Style style_;
};

// A key press as a field receives it: the codes of its key-down message.
struct KeyPress {
    std::uint32_t virtual_key = 0;
    std::uint32_t scan_code = 0; // 0 where the sender gave none
    bool extended = false;
    bool repeat = false; // the key was down already: the keyboard repeats a held key
};

// A single-line EDIT; read-only or editable; optionally bound to a text variable.
class Entry : public Widget {
  public:
    static constexpr WidgetKind widget_kind = WidgetKind::entry;
    WidgetKind kind() const noexcept override { return widget_kind; }
    ~Entry() override;
    Style style() const noexcept { return style_; }
    bool read_only() const;
    TextVar* variable() const noexcept { return variable_; }
    // Runs before the control's own handling of each key press (WM_KEYDOWN and WM_SYSKEYDOWN). A
    // field with a handler is a key field, not a text field: it takes no input-method composition
    // (it has no input context), and it takes every key but Tab and Shift+Tab, which move the focus
    // on as in any dialog.
    void on_key_press(std::function<void(const KeyPress&)> handler);
    void on_key_press(std::function<void()> handler);
    // Keys for which refused returns true do not type: neither their presses nor the characters they
    // make reach the field.
    void refuse_keys(std::function<bool(const KeyPress&)> refused);

  private:
    friend class Container;
    friend class TextVar;
    friend struct detail::window_access;
    Entry(Container* parent, Style style, TextVar* variable);
    bool on_command(unsigned code) override;
    // Shows the variable's value; the field's own change notice is not taken for typing.
    void show_variable();
    // Subclasses the control, once, for the key handler and the refused keys.
    void watch_keys();
    Style style_;
    TextVar* variable_;
    std::function<void(const KeyPress&)> key_press_;
    std::function<bool(const KeyPress&)> refused_;
    std::uint32_t refused_key_ = 0; // the key whose press was refused, until its release
    bool key_hook_ = false;         // the key presses are watched (the control is subclassed)
};

// A push button (BUTTON, drawn in its style's colour).
class Button : public Widget {
  public:
    static constexpr WidgetKind widget_kind = WidgetKind::button;
    WidgetKind kind() const noexcept override { return widget_kind; }
    Style style() const noexcept { return style_; }
    // What a click does; the same as a user's click.
    void press();
    Geometry natural_size() const override;

  private:
    friend class Container;
    Button(Container* parent, Style style, std::function<void()> on_press)
        : Widget(parent), style_(style), on_press_(std::move(on_press)) {}
    bool on_command(unsigned code) override;
    bool on_draw_item(const tagDRAWITEMSTRUCT& item) override;
    // Enter presses the button as Space does (the control is subclassed for it).
    void take_enter();
    Style style_;
    std::function<void()> on_press_;
};

// A radio button (BUTTON with BS_AUTORADIOBUTTON), tied to a shared text variable and a value.
class RadioButton : public Widget {
  public:
    static constexpr WidgetKind widget_kind = WidgetKind::radio_button;
    WidgetKind kind() const noexcept override { return widget_kind; }
    ~RadioButton() override;
    Style style() const noexcept { return style_; }
    bool checked() const;
    const std::wstring& value() const noexcept { return value_; }
    // What a user's choice does: the variable takes the value, then the action runs.
    void choose();
    Geometry natural_size() const override;

  private:
    friend class Container;
    friend class TextVar;
    RadioButton(Container* parent, Style style, TextVar* variable, std::wstring value,
                std::function<void()> on_choose);
    bool on_command(unsigned code) override;
    void sync();
    Style style_;
    TextVar* variable_;
    std::wstring value_;
    std::function<void()> on_choose_;
};

// A picture loaded from a PNG file, shown by canvases by reference and reloadable while shown.
class Image {
  public:
    // Throws platform::error when the file cannot be read or decoded.
    explicit Image(const std::wstring& path);
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image();
    // Replaces the picture with the one in path; every canvas showing it repaints. On failure the
    // previous picture stays and the failure is thrown. A file another program holds is waited for
    // as long as patience (platform::read_image_file).
    void load(const std::wstring& path, std::chrono::milliseconds patience = platform::start_up_patience);
    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    const std::wstring& path() const noexcept { return path_; }
    // The picture as 32-bit BGRA pixels, top row first.
    const std::vector<std::uint8_t>& pixels() const noexcept { return pixels_; }

  private:
    friend class Canvas;
    platform::unique_bitmap bitmap_; // a 32-bit DIB section
    int width_ = 0, height_ = 0;
    std::wstring path_;
    std::vector<std::uint8_t> pixels_;
    std::vector<class Canvas*> shown_by_;
};

// A drawing surface with rectangles and images, in drawing order (a window of the toolkit's own class).
// It has no border.
class Canvas : public Widget {
  public:
    static constexpr WidgetKind widget_kind = WidgetKind::canvas;
    WidgetKind kind() const noexcept override { return widget_kind; }
    ~Canvas() override;
    // The two kinds of item: a rectangle by its corners, an image by its centre.
    struct RectangleItem {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        colour outline = 0;
    };
    struct ImageItem {
        Image* image = nullptr; // never null: an image takes itself off the canvas as it goes
        double centre_x = 0, centre_y = 0;
    };
    using Item = std::variant<RectangleItem, ImageItem>;
    // A rectangle outline from (x1, y1) to (x2, y2), no fill.
    void add_rectangle(double x1, double y1, double x2, double y2, colour outline);
    // An image centred at (x, y); the canvas shows whatever the image holds from then on.
    void add_image(Image& image, double x, double y);
    const std::vector<Item>& items() const noexcept { return items_; }
    Cursor cursor() const noexcept { return cursor_; }
    Geometry natural_size() const override { return {0, 0, width_, height_}; }
    // Pointer motion while the left button, pressed over the canvas, is held: the mouse is captured at
    // the press, so motion keeps arriving over other windows and processes until the release.
    void on_drag_motion(std::function<void()> handler);
    // The beginning of that drag: the press of the button over the canvas.
    void on_drag_start(std::function<void()> handler);
    // The end of that drag: the release of the button, or the loss of the mouse to another window.
    void on_drag_end(std::function<void()> handler);
    void repaint();

  private:
    friend class Container;
    friend class Image;
    Canvas(Container* parent, double width, double height, Cursor cursor)
        : Widget(parent), width_(width), height_(height), cursor_(cursor) {}
    std::intptr_t on_message(unsigned message, std::uintptr_t wparam, std::intptr_t lparam) override;
    void paint(HDC device);
    void end_drag();
    bool dragging_ = false;
    unsigned long last_motion_ = 0;
    double width_, height_;
    Cursor cursor_;
    std::vector<Item> items_;
    std::function<void()> drag_start_;
    std::function<void()> drag_motion_;
    std::function<void()> drag_end_;
};

// A frame on the screen around a rectangle, over every window, of a few pixels' border and nothing
// inside it. It takes no mouse input (the system's hit testing passes through it, WindowFromPoint
// included, at its border too), never takes the focus or activates, and moves no other window in the
// stacking order. Its window belongs to a thread of its own, made at the first show, which moves it
// to the latest rectangle it was given: a move costs the caller no round trip to the display, and
// moves given faster than the display takes them are passed over. Window and thread end with the
// object.
class ScreenFrame {
  public:
    ScreenFrame();
    ~ScreenFrame();
    ScreenFrame(const ScreenFrame&) = delete;
    ScreenFrame& operator=(const ScreenFrame&) = delete;

    // Has the frame shown with its outer edge on the screen rectangle around, thickness pixels wide:
    // the part of it on the screen, and a pixel short at the right and bottom where it would cover a
    // whole monitor; hidden for a rectangle with nothing on the screen. Returns at once; the frame's
    // thread shows it a moment later. Throws platform::error when the frame's thread or window
    // cannot be made (at the first show).
    void show_around(platform::rect around, int thickness);
    // Has the frame hidden, a moment later.
    void hide() noexcept;
    // Null until the first show.
    HWND handle() const noexcept;

  private:
    struct Mover;
    std::unique_ptr<Mover> mover_;
};

class Group;

// What holds widgets: the main window and each labelled group. Positions of its children are relative
// to its content area. It makes its widgets and owns them; its window hands each notification of a
// child back to that child.
class Container {
  public:
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;
    virtual ~Container();

    // Where the content area starts, in the container's client coordinates.
    virtual platform::point content_origin() const { return {0, 0}; }
    // The scale rate of the layout inside: fonts of the widgets made from now on are sized for
    // 96 x rate DPI, whatever DPI the display reports. A group takes its parent's rate.
    void set_layout_rate(double rate) noexcept { layout_rate_ = rate; }
    double layout_rate() const noexcept { return layout_rate_; }

    Label& add_label(std::wstring_view text, Style style, FontRole font);
    Entry& add_entry(TextVar* variable, EntryState state, Style style);
    Button& add_button(std::wstring_view text, Style style, std::function<void()> on_press);
    RadioButton& add_radio(std::wstring_view text, Style style, TextVar& variable, std::wstring value,
                           std::function<void()> on_choose);
    Canvas& add_canvas(double width, double height, Cursor cursor);
    // A labelled group; the caller places it.
    Group& add_group(std::wstring_view text, Style style);

    // Every widget made in it, labelled groups included, in the order they were made.
    const std::vector<std::unique_ptr<Widget>>& children() const noexcept { return children_; }
    // The labelled groups among them.
    const std::vector<Group*>& groups() const noexcept { return groups_; }
    // The children of type W, in the order they were made.
    template <class W> std::vector<W*> children_of() const {
        std::vector<W*> found;
        for (const auto& child : children_)
            if (W* widget = as<W>(child.get())) found.push_back(widget);
        return found;
    }
    // The first child of type W for which matches(const W&) is true; null when there is none.
    template <class W, class Matches> W* find(Matches matches) const {
        for (const auto& child : children_)
            if (W* widget = as<W>(child.get()); widget != nullptr && matches(std::as_const(*widget)))
                return widget;
        return nullptr;
    }

    // Puts the widgets that take the focus in reading order for the keyboard (Tab): row by row from
    // the top, each row from left to right, by the places asked for. Nothing moves on the screen.
    void order_focus_by_rows();

  protected:
    // window: the container's own, the parent of the windows of its children.
    explicit Container(const Window& window) noexcept : self_(window) {}
    // Called after each new child; a group keeps its frame below its children.
    virtual void child_added() {}
    double layout_rate_ = 1.0;

  private:
    friend class Group; // a group's window is a child of its container's
    // The window of a new child: its class, text, style bits and font.
    struct ChildWindow {
        const wchar_t* window_class;
        std::wstring_view text;
        unsigned long style;
        HFONT font;
    };
    // Makes a W of this container from args, with its window, and keeps it.
    template <class W, class... Args> W& make(const ChildWindow& window, Args&&... args) {
        std::unique_ptr<W> child(new W(this, std::forward<Args>(args)...));
        W& made = *child;
        adopt(std::move(child), window);
        return made;
    }
    // Makes the window of a new child and keeps the child.
    void adopt(std::unique_ptr<Widget> child, const ChildWindow& child_window);
    // Keeps a child whose window exists.
    void keep(std::unique_ptr<Widget> child);
    const Window& self_;
    std::vector<std::unique_ptr<Widget>> children_;
    std::vector<Group*> groups_;
};

// A labelled group: a container window with a group-box frame and caption (BUTTON, BS_GROUPBOX),
// placed with its top-left corner and size in the parent's content area.
class Group : public Widget, public Container {
  public:
    static constexpr WidgetKind widget_kind = WidgetKind::group;
    WidgetKind kind() const noexcept override { return widget_kind; }
    Style style() const noexcept { return style_; }
    platform::point content_origin() const override;
    HWND frame_handle() const noexcept { return frame_; }

  protected:
    void child_added() override;

  private:
    friend class Container;
    Group(Container* parent, std::wstring_view text, Style style);
    void show_at(const platform::rect& pixels) override;
    Style style_;
    HWND frame_ = nullptr; // the BS_GROUPBOX child that draws frame and caption
};

// The top-level window. Its content area is the client area.
class MainWindow : public Window, public Container {
  public:
    MainWindow();
    ~MainWindow() override;

    void set_title(std::wstring_view title);
    std::wstring title() const;
    // Client area of width x height pixels; the frame is computed around it.
    void set_client_size(int width, int height);
    // Top-left corner of the outer frame on the screen.
    void move_to(int x, int y);
    // Fixed size: no sizing border, no maximise box.
    void set_resizable(bool resizable);
    // Window icon from an .ico file; throws platform::error naming the file when it is missing or no icon.
    void set_icon_from_file(const std::wstring& path);
    void set_topmost(bool topmost);
    bool topmost() const;
    // Gives the keyboard focus to the main window itself.
    void focus();
    void show();
    // Destroys the window; the event loop then returns.
    void close();

  private:
    std::intptr_t on_message(unsigned message, std::uintptr_t wparam, std::intptr_t lparam) override;
    platform::unique_icon big_icon_;
    platform::unique_icon small_icon_;
    HWND focus_ = nullptr; // where the focus was when the window last lost it
    // Declared after the icons, so it goes first: the window shows them until it is destroyed. Empty
    // once the window is destroyed, by whoever destroys it.
    platform::unique_window owned_;
};

// Puts sibling windows (groups, widgets) in this order for the keyboard's focus, ahead of their other
// siblings; nothing moves on the screen.
void set_focus_order(const std::vector<const Window*>& in_order);

// An observable text value. Bound entries show it; bound radio buttons are checked when it equals
// their value.
class TextVar {
  public:
    TextVar() = default;
    TextVar(const TextVar&) = delete;
    TextVar& operator=(const TextVar&) = delete;
    ~TextVar();

    const std::wstring& get() const noexcept { return value_; }
    void set(std::wstring_view value);
    void set(const wchar_t* value) { set(std::wstring_view(value)); }
    void set(long long value);
    void set(int value) { set(static_cast<long long>(value)); }
    void set(unsigned long long value);
    void set(double value);
    void set(platform::point value);
    // Runs changed with the new value after every change, whether set here or typed into a bound
    // field; one observer, replaced by the next call.
    void on_change(std::function<void(const std::wstring&)> changed) { changed_ = std::move(changed); }

  private:
    friend class Entry;
    friend class RadioButton;
    void notify() const {
        if (changed_) changed_(value_);
    }
    std::function<void(const std::wstring&)> changed_;
    std::wstring value_;
    std::vector<Entry*> entries_;
    std::vector<RadioButton*> radios_;
};

// A timer of the GUI thread: tick runs there, from the event loop, every period from start() until
// stop() or the timer's end. Made, started and stopped on the GUI thread. A tick may stop or restart
// its own timer.
class Timer {
  public:
    Timer() = default;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer();
    void start(std::chrono::milliseconds period, std::function<void()> tick);
    void stop() noexcept;
    bool running() const noexcept { return id_ != 0; }

  private:
    friend struct detail::window_access;
    std::uintptr_t id_ = 0;
    HWND window_ = nullptr; // the dispatcher that sends its ticks
    std::function<void()> tick_;
};

// Runs the event loop until the main window is destroyed; returns the loop's exit code.
int run_event_loop();

// Runs the messages waiting for the calling thread as the event loop runs them, and returns when
// none is left; false when it met the quit message, which it leaves waiting.
bool run_waiting_messages();

// Runs work on the GUI thread and waits until it has run. Returns false, without running it, once
// the event loop has ended. Called on the GUI thread, it runs work at once.
bool run_on_gui_thread(const std::function<void()>& work);

// What a question asks about: a warning comes before something that cannot be undone, so it shows
// the warning icon and no is the answer that Enter alone gives.
enum class Question { plain, warning };

// A modal question with yes and no; true for yes. Throws platform::error when the box cannot be shown.
// detail, when given, is a line of its own under the message, in the same face.
bool ask_yes_no(std::wstring_view title, std::wstring_view message, Question kind = Question::plain,
                std::wstring_view detail = {});

// A modal notice of a failure, with the error icon and an OK button; returns when it is closed.
// Throws platform::error when the box cannot be shown.
void show_error(std::wstring_view title, std::wstring_view message);

// The face, point size and LOGFONT height of a widget's font; points at the DPI of its layout
// (96 x the rate of its container).
struct FontInfo {
    std::wstring face;
    int point_size = 0;
    long height = 0; // LOGFONT lfHeight
};
FontInfo font_of(const Widget& widget);

} // namespace toolkit
