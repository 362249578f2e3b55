// The background-click panel "后台点击": click type, interval, hotkey, the start and stop buttons and the
// two error tips, published into Store for the click engine and the hotkey watcher, and the view through
// which the click engine shows them. Every place in the panel is in this file.
#include "Project/src/module/background_click_group.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Project/gui/gui.h"
#include "Project/logic/key_names.h"
#include "Project/logic/run_status.h"
#include "Project/logic/value_text.h"
#include "Project/method/click_engine.h"
#include "Project/method/click_type.h"
#include "Project/method/hotkey.h"
#include "Project/platform/debug_output.h"
#include "Project/platform/keyboard_hook.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/panels.h"

namespace module {
namespace {

// A point of the panel in layout units, relative to the group; the builder and the view scale it.
struct layout_point {
    int x, y;
};

// The places that the click engine's requests show: the two buttons share one, so that exactly one of
// them stands there; the interval's tip stands under the interval field, the no-target tip right of the
// buttons. The tips have no place in the label table: unseen and taking no space until shown.
constexpr layout_point start_stop_at{16, 160};
constexpr layout_point time_tip_at{120, 88};
constexpr layout_point hwnd_tip_at{96, 164};

// Shown when the system refused a click to the target for a window that exists: on Windows, its program
// runs with higher rights than Kestrova, and messages from a program of lower rights do not reach it.
constexpr const wchar_t* refused_text =
    L"目标窗口所属的程序以更高权限运行，\nWindows 不允许向它发送点击。\n请以管理员身份运行 Kestrova。";

// Below the start and stop buttons, in the part of the group the tables above leave empty: where the
// clicks land, how many pairs a run sends, and what a run is doing. All of it keeps the program as the
// tables above make it until the user touches it: the corner, no count, and a line shown only while a
// run or its last wait lasts.
constexpr layout_point click_position_label_at{16, 208};
constexpr layout_point corner_radio_at{80, 208};
constexpr layout_point pick_point_radio_at{80, 232};
constexpr layout_point pick_point_at{176, 234};
constexpr layout_point pick_point_size{60, 20};
constexpr layout_point count_label_at{16, 272};
constexpr layout_point count_field_at{124, 268};
constexpr layout_point count_tip_at{120, 296};
constexpr layout_point status_at{16, 328};
constexpr layout_point status_size{216, 72};

// The status line looks at the worker's progress this often while a run or its last wait lasts, and
// not at all otherwise.
constexpr std::chrono::milliseconds status_period{100};

// What the click engine shows, made with this panel's widgets; registered for as long as it lives.
class click_panel_view final : public method::click_view {
  public:
    explicit click_panel_view(GUI& builder)
        : rate_(builder.screen_scale_rate), time_tip_(*builder.get_label_name().at(L"time_tip")),
          hwnd_tip_(*builder.get_label_name().at(L"hwnd_tip")),
          refused_tip_(*builder.get_label_name().at(L"refused_tip")),
          start_(*builder.get_button_value().at(L"start")), stop_(*builder.get_button_value().at(L"stop")),
          interval_(*builder.entry_value.at(L"entry_var_time")),
          hotkey_(*builder.entry_value.at(L"entry_var_hotkey")),
          count_(*builder.entry_value.at(L"entry_var_count")),
          count_tip_(*builder.get_label_name().at(L"count_tip")),
          status_(*builder.get_label_name().at(L"status_line")) {
        method::set_click_view(this);
    }
    ~click_panel_view() override { method::unset_click_view(this); }
    click_panel_view(const click_panel_view&) = delete;
    click_panel_view& operator=(const click_panel_view&) = delete;

    void show_time_tip(bool shown) override { show(time_tip_, shown, time_tip_at); }
    void show_hwnd_tip(bool shown) override { show(hwnd_tip_, shown, hwnd_tip_at); }
    // In the status line's place, which it takes while it shows: a run the system refused has ended, and
    // the line says nothing at rest.
    void show_refused_tip(bool shown) override {
        show(refused_tip_, shown, status_at);
        if (shown)
            status_.hide();
        else
            status_.place(status_at.x * rate_, status_at.y * rate_, status_size.x * rate_,
                          status_size.y * rate_);
    }
    void show_running(bool running) override {
        toolkit::Button& coming = running ? stop_ : start_;
        toolkit::Button& going = running ? start_ : stop_;
        // The button that comes is shown before the other goes, so the place is never empty. A user
        // who pressed the one that goes by keyboard finds the focus on the one that comes, so that a
        // second Space undoes the first; a focus elsewhere, or in another program, stays where it is.
        const bool focus_goes_along = going.has_focus();
        show(coming, true, start_stop_at);
        if (focus_goes_along) coming.focus();
        show(going, false, start_stop_at);
        follow_run();
    }
    std::wstring interval_text() const override { return interval_.text(); }
    std::wstring hotkey_text() const override { return hotkey_.text(); }
    std::wstring count_text() const override { return count_.text(); }
    void show_count_tip(bool shown) override { show(count_tip_, shown, count_tip_at); }

  private:
    // Every start and stop begins the status line's looks, which end by themselves once the worker is
    // idle and clicking stopped.
    void follow_run() {
        show_status();
        if (!status_timer_.running()) status_timer_.start(status_period, [this] { show_status(); });
    }
    void show_status() {
        const logic::run_report report = method::run_report_now();
        const std::wstring text = logic::run_status_text(report);
        // Set only when it changes: a label set anew redraws, and flickers.
        if (status_.text() != text) status_.set_text(text);
        if (report.what == logic::run_report::state::rest) status_timer_.stop();
    }

    // A widget is placed at its natural size with its top-left corner at the point; hiding takes it out
    // of the layout.
    void show(toolkit::Widget& widget, bool shown, layout_point at) {
        if (shown)
            widget.place(at.x * rate_, at.y * rate_);
        else
            widget.hide();
    }

    double rate_;
    toolkit::Label& time_tip_;
    toolkit::Label& hwnd_tip_;
    toolkit::Label& refused_tip_;
    toolkit::Button& start_;
    toolkit::Button& stop_;
    toolkit::Entry& interval_;
    toolkit::Entry& hotkey_;
    toolkit::Entry& count_;
    toolkit::Label& count_tip_;
    toolkit::Label& status_;
    toolkit::Timer status_timer_;
};

// The controls beyond the start and stop buttons, made after them so that the keyboard reaches them
// after the rest: the "点击位置" choice with the picked point beside it, the "点击次数" field with its
// tip, and the status line. The field takes the hotkey as the interval field does.
void click_extras(GUI& builder, const std::function<bool(const toolkit::KeyPress&)>& refuse_hotkey) {
    builder.set_label({
        {L"点击位置",
         {{"x", click_position_label_at.x}, {"y", click_position_label_at.y}, {"label_style", L"primary"}}},
        {L"点击次数", {{"x", count_label_at.x}, {"y", count_label_at.y}, {"label_style", L"primary"}}},
        {L"请输入 0 或正整数", {{"label_style", L"danger"}, {"name", L"count_tip"}}},
    });
    // Empty, at a size of their own: the point before a pick, the line at rest.
    builder.set_label({{L"", {{"label_style", L"primary"}, {"name", L"pick_point"}}}});
    builder.set_label({{L"", {{"label_style", L"primary"}, {"name", L"status_line"}}}});
    const double rate = builder.screen_scale_rate;
    builder.get_label_name()
        .at(L"pick_point")
        ->place(pick_point_at.x * rate, pick_point_at.y * rate, pick_point_size.x * rate,
                pick_point_size.y * rate);
    builder.get_label_name()
        .at(L"status_line")
        ->place(status_at.x * rate, status_at.y * rate, status_size.x * rate, status_size.y * rate);

    panels.click_position_var = std::make_unique<toolkit::TextVar>();
    panels.click_position_var->set(1);
    method::click_position_value(L"1");
    builder.set_radiobutton(*panels.click_position_var, {
                                                            {L"窗口左上角",
                                                             {{"x", corner_radio_at.x},
                                                              {"y", corner_radio_at.y},
                                                              {"value", 1},
                                                              {"callback", L"click_position_value"},
                                                              {"btn_style", L"primary"}}},
                                                            {L"拾取时的位置",
                                                             {{"x", pick_point_radio_at.x},
                                                              {"y", pick_point_radio_at.y},
                                                              {"value", 2},
                                                              {"callback", L"click_position_value"},
                                                              {"btn_style", L"primary"}}},
                                                        });

    builder.set_entry({{{"x", count_field_at.x},
                        {"y", count_field_at.y},
                        {"width", 80},
                        {"var", L"var_count"},
                        {"state", nullptr},
                        {"entry_style", L"primary"}}});
    builder.entry_value.at(L"entry_var_count")->refuse_keys(refuse_hotkey);
}

} // namespace

void show_pick_point(platform::point client) noexcept {
    try {
        if (!panels.background_click_labelframe) return;
        const toolkit::Registry<toolkit::Label>& labels =
            panels.background_click_labelframe->get_label_name();
        const auto found = labels.find(L"pick_point");
        if (found == labels.end()) return;
        found->second->set_text(logic::integer_text(client.x) + L", " + logic::integer_text(client.y));
    } catch (const std::exception&) {
        platform::debug_failure(L"show_pick_point");
    }
}

void background_click_group_module() {
    end_key_capture();
    toolkit::Group& group = Store::root->set_init_labelframe(L"后台点击", 660, 216, 248, 420);
    panels.background_click_labelframe = std::make_unique<GUI>(group, *Store::root);
    GUI& builder = *panels.background_click_labelframe;

    // The tips have a name and no position: registered, but unseen until the click engine shows them.
    builder.set_label({
        {L"点击类型", {{"x", 16}, {"y", 24}, {"label_style", L"primary"}}},
        {L"每次点击间隔时间", {{"x", 16}, {"y", 64}, {"label_style", L"primary"}}},
        {L"秒", {{"x", 208}, {"y", 64}, {"label_style", L"primary"}}},
        {L"启动和停止和热键", {{"x", 16}, {"y", 112}, {"label_style", L"primary"}}},
        {L"请输入正确的值", {{"label_style", L"danger"}, {"name", L"time_tip"}}},
        {L"未获取到指定的窗口", {{"label_style", L"danger"}, {"name", L"hwnd_tip"}}},
        // One sentence to a line: the panel is too narrow for the whole on one.
        {refused_text, {{"label_style", L"danger"}, {"name", L"refused_tip"}}},
    });
    Store::time_tip = builder.get_label_name().at(L"time_tip");
    Store::hwnd_tip = builder.get_label_name().at(L"hwnd_tip");

    // A state key with a null value makes the interval field editable; the hotkey field keeps the
    // builder's default, read-only.
    builder.set_entry({
        {{"x", 124},
         {"y", 60},
         {"width", 80},
         {"var", L"var_time"},
         {"state", nullptr},
         {"entry_style", L"primary"}},
        {{"x", 124}, {"y", 108}, {"width", 80}, {"var", L"var_hotkey"}, {"entry_style", L"primary"}},
    });

    // Set before the radio buttons exist, so that "鼠标左键" shows chosen from the start.
    panels.click_type_var = std::make_unique<toolkit::TextVar>();
    toolkit::TextVar* click_type_var = panels.click_type_var.get();
    click_type_var->set(1);
    builder.set_radiobutton(*click_type_var, {
                                                 {L"鼠标左键",
                                                  {{"x", 80},
                                                   {"y", 25},
                                                   {"value", 1},
                                                   {"callback", L"radiobutton_value"},
                                                   {"btn_style", L"primary"}}},
                                                 {L"鼠标右键",
                                                  {{"x", 160},
                                                   {"y", 25},
                                                   {"value", 2},
                                                   {"callback", L"radiobutton_value"},
                                                   {"btn_style", L"primary"}}},
                                             });

    // The watcher reads the hotkey field's text in every cycle; it is handed over as it changes, so
    // that a cycle costs the window's thread nothing.
    toolkit::TextVar& var_hotkey = *builder.get_local_vars().at(L"var_hotkey");
    var_hotkey.on_change([](const std::wstring& text) { method::set_hotkey_field_text(text); });
    builder.get_local_vars().at(L"var_time")->set(1);
    var_hotkey.set(L"X");
    method::set_hotkey_field_text(var_hotkey.get());

    toolkit::Entry* entry_var_hotkey = builder.entry_value.at(L"entry_var_hotkey");
    entry_var_hotkey->on_key_press(
        [&builder](const toolkit::KeyPress& key) { module::get_key_value(builder, key); });

    // The hotkey works while the interval field has the focus too. A hotkey that cannot edit an
    // interval (X, F8) types nothing there; one that can (a digit, the point, Backspace) still edits
    // it, or the interval could not be typed at all. Either way its release starts or stops clicking.
    toolkit::Entry* entry_var_time = builder.entry_value.at(L"entry_var_time");
    const auto refuse_hotkey = [](const toolkit::KeyPress& key) noexcept {
        try {
            if (logic::edits_a_number(platform::message_key(key.virtual_key, key.scan_code, key.extended)))
                return false;
            const std::optional<std::wstring> hotkey = method::hotkey_in_force();
            return hotkey && !hotkey->empty() &&
                   platform::key_event_name(key.virtual_key, key.scan_code, key.extended) == *hotkey;
        } catch (const std::exception&) {
            // Out of memory while naming the key: it types as any key does.
            platform::debug_failure(L"the interval field's refusal of the hotkey");
            return false;
        }
    };
    entry_var_time->refuse_keys(refuse_hotkey);

    Store::background_click_entry_var_time = entry_var_time;
    Store::background_click_entry_var_hotkey = entry_var_hotkey;

    // One place for both; the click engine keeps exactly one of them shown.
    builder.set_button({
        {L"启动脚本",
         {{"x", start_stop_at.x},
          {"y", start_stop_at.y},
          {"name", L"start"},
          {"btn_style", L"primary"},
          {"callback", L"cycle_click"}}},
        {L"停止脚本",
         {{"x", start_stop_at.x},
          {"y", start_stop_at.y},
          {"name", L"stop"},
          {"btn_style", L"danger"},
          {"callback", L"clear_cycle_click"}}},
    });
    builder.get_button_value().at(L"stop")->hide();

    click_extras(builder, refuse_hotkey);

    Store::background_click_labelframe_get_button_value = &builder.get_button_value();
    panels.click_view = std::make_unique<click_panel_view>(builder);
}

} // namespace module
