// Enumerating the Chinese faces and checking glyphs, with the system's font links.
#include "Project/platform/fonts.h"

#include <algorithm>
#include <cwchar>
#include <exception>
#include <utility>

#include "Project/platform/handles.h"

namespace platform {

namespace {

struct face_list {
    std::vector<installed_face> faces;
    std::exception_ptr failure;
};

// What this throws stops the enumeration and is thrown again past it: the system's frames lie between.
int CALLBACK add_face(const LOGFONTW* logfont, const TEXTMETRICW*, DWORD, LPARAM data) noexcept {
    auto& list = *reinterpret_cast<face_list*>(data);
    try {
        const std::wstring name = logfont->lfFaceName;
        if (name.empty() || name.front() == L'@') return 1;
        if (std::none_of(list.faces.begin(), list.faces.end(),
                         [&](const installed_face& f) { return f.name == name; }))
            list.faces.push_back({name, logfont->lfCharSet});
        return 1;
    } catch (...) {
        list.failure = std::current_exception();
        return 0;
    }
}

bool same_face(const wchar_t* a, const wchar_t* b) {
    return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

// The faces linked to face: each entry of its SystemLink value is "file,face[,scaling...]"; entries
// that name only a file cannot be asked for by face and are skipped.
std::vector<std::wstring> linked_faces(const wchar_t* face) {
    std::vector<std::wstring> faces;
    unique_reg_key owned;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                      L"Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink", 0,
                      KEY_QUERY_VALUE, owned.put()) != ERROR_SUCCESS)
        return faces;
    const HKEY key = owned.get();
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, face, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_MULTI_SZ) {
        std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
        if (RegQueryValueExW(key, face, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) ==
            ERROR_SUCCESS) {
            for (const wchar_t* entry = data.c_str(); *entry != L'\0'; entry += wcslen(entry) + 1) {
                const std::wstring_view line(entry);
                const std::size_t first = line.find(L',');
                if (first == std::wstring_view::npos) continue;
                const std::size_t second = line.find(L',', first + 1);
                const std::wstring_view name =
                    line.substr(first + 1, second == std::wstring_view::npos ? std::wstring_view::npos
                                                                             : second - first - 1);
                if (!name.empty()) faces.emplace_back(name);
            }
        }
    }
    return faces;
}

// Marks in missing the characters that the font selected into dc has no glyph for.
void mark_missing(HDC dc, std::wstring_view text, std::vector<bool>& missing) {
    std::vector<WORD> glyphs(text.size());
    if (GetGlyphIndicesW(dc, text.data(), static_cast<int>(text.size()), glyphs.data(),
                         GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) {
        std::fill(missing.begin(), missing.end(), true);
        return;
    }
    for (std::size_t i = 0; i < text.size(); ++i)
        missing[i] = text[i] >= L' ' && glyphs[i] == 0xFFFF;
}

} // namespace

std::vector<installed_face> chinese_faces() {
    face_list list;
    window_dc screen(nullptr);
    if (!screen) return list.faces;
    for (const BYTE charset : {BYTE{GB2312_CHARSET}, BYTE{CHINESEBIG5_CHARSET}}) {
        LOGFONTW wanted{};
        wanted.lfCharSet = charset;
        EnumFontFamiliesExW(screen.get(), &wanted, add_face, reinterpret_cast<LPARAM>(&list), 0);
        if (list.failure) std::rethrow_exception(list.failure);
    }
    return std::move(list.faces);
}

bool font_shows(const LOGFONTW& logfont, std::wstring_view text) {
    if (text.empty()) return true;
    window_dc screen(nullptr);
    if (!screen) return false;
    unique_font font(CreateFontIndirectW(&logfont));
    if (!font) return false;
    std::vector<bool> missing(text.size(), false);
    wchar_t face[LF_FACESIZE] = {};
    {
        select_object selected(screen.get(), font.get());
        GetTextFaceW(screen.get(), LF_FACESIZE, face);
        mark_missing(screen.get(), text, missing);
    }
    // Font linking fills a character from the first linked face that has it, as GDI draws it; a
    // linked face that is not installed is replaced by some other face, which draws nothing for it.
    for (const std::wstring& linked : linked_faces(face)) {
        if (std::none_of(missing.begin(), missing.end(), [](bool m) { return m; })) break;
        LOGFONTW other = logfont;
        other.lfCharSet = DEFAULT_CHARSET;
        wcsncpy(other.lfFaceName, linked.c_str(), LF_FACESIZE - 1);
        other.lfFaceName[LF_FACESIZE - 1] = L'\0';
        unique_font linked_font(CreateFontIndirectW(&other));
        if (!linked_font) continue;
        select_object selected(screen.get(), linked_font.get());
        wchar_t got[LF_FACESIZE] = {};
        GetTextFaceW(screen.get(), LF_FACESIZE, got);
        if (!same_face(got, other.lfFaceName)) continue;
        std::vector<bool> still(text.size(), false);
        mark_missing(screen.get(), text, still);
        for (std::size_t i = 0; i < text.size(); ++i)
            missing[i] = missing[i] && still[i];
    }
    return std::none_of(missing.begin(), missing.end(), [](bool m) { return m; });
}

} // namespace platform
