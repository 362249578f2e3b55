// What the user actually sees and what a failed read says: the colour a tip's text is drawn in, where
// a canvas puts its picture, and the error of a picture file that cannot be opened.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Project/platform/error.h"
#include "Project/platform/image_file.h"
#include "Project/src/globals/store.h"
#include "Project/toolkit/toolkit.h"
#include "tests/win/support/program.h"
#include "tests/win/support/support.h"

namespace {

// The text colour that a label's parent chooses for it when the label paints: what WM_CTLCOLORSTATIC
// leaves in the label's device context.
COLORREF text_colour_of(const toolkit::Label& label) {
    HWND window = label.handle();
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    SetTextColor(dc, RGB(1, 2, 3)); // a colour no style has
    SendMessageW(GetParent(window), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(window));
    const COLORREF colour = GetTextColor(dc);
    DeleteDC(dc);
    return colour;
}

TEST(Look, TheTwoTipsAreDrawnInTheDangerColourAndOrdinaryLabelsInThePrimaryOne) {
    support::Program program(1.0, {module::panel::background_click}, support::shipped_icon());
    const COLORREF danger = toolkit::style_colour(toolkit::Style::danger);
    const COLORREF primary = toolkit::style_colour(toolkit::Style::primary);
    ASSERT_NE(danger, primary);
    EXPECT_EQ(text_colour_of(*Store::time_tip), danger);
    EXPECT_EQ(text_colour_of(*Store::hwnd_tip), danger);

    // An unnamed label of the same panel: the primary style.
    const toolkit::Label* ordinary = Store::time_tip->parent()->find<toolkit::Label>(
        [](const toolkit::Label& label) { return &label != Store::time_tip && &label != Store::hwnd_tip; });
    ASSERT_NE(ordinary, nullptr);
    EXPECT_EQ(text_colour_of(*ordinary), primary);
}

// A picture whose top-left quarter is black and the rest white: drawn around its centre, the canvas
// shows white at that centre; drawn from the point instead, it would show the black corner there.
TEST(Look, ACanvasDrawsItsPictureAroundTheGivenCentre) {
    support::ScratchDir scratch(support::ScratchDir::Assets::none);
    logic::pixel_buffer picture;
    picture.width = picture.height = 20;
    picture.bgra.assign(20 * 20 * 4, 0xFF);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            for (int c = 0; c < 3; ++c)
                picture.bgra[(y * 20 + x) * 4 + c] = 0;
    const std::wstring file = (scratch.path() / L"quarters.png").wstring();
    platform::write_png(file, picture, platform::Alpha::dropped);

    toolkit::MainWindow window;
    window.show();
    toolkit::Image image(file);
    auto& canvas = window.add_canvas(65, 65, toolkit::Cursor::arrow);
    canvas.place(10, 10);
    canvas.add_image(image, 29, 29);
    HWND h = canvas.handle();
    UpdateWindow(h);

    HDC dc = GetDC(h);
    const COLORREF at_centre = GetPixel(dc, 29 + 5, 29 + 5);
    const COLORREF in_black_quarter = GetPixel(dc, 29 - 5, 29 - 5);
    ReleaseDC(h, dc);
    EXPECT_EQ(at_centre, RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(in_black_quarter, RGB(0, 0, 0));
}

// A file that cannot be opened is named by the call that refused it, with the system's code; a
// handle owner that took the failure value for an open file would go on and name a later call.
TEST(PictureFile, AMissingFileAndAFolderAreRefusedByCreateFileWithTheSystemsCode) {
    support::ScratchDir scratch(support::ScratchDir::Assets::none);
    std::filesystem::create_directory(scratch.path() / L"folder.png");
    const struct {
        const wchar_t* name;
        unsigned long code;
    } cases[] = {{L"missing.png", ERROR_FILE_NOT_FOUND}, {L"folder.png", ERROR_ACCESS_DENIED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::filesystem::path(c.name).string());
        try {
            platform::read_image_file((scratch.path() / c.name).wstring());
            ADD_FAILURE() << "the read did not fail";
        } catch (const platform::error& failure) {
            EXPECT_EQ(failure.code(), c.code) << failure.what();
            EXPECT_EQ(std::string(failure.what()).find("CreateFileW"), 0u) << failure.what();
        }
    }
}

} // namespace
