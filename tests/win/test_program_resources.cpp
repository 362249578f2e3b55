// kestrova.exe describes itself as a Windows program does: its version in Chinese and in English, a
// manifest that never asks for elevation, and an icon for every size Explorer shows it at.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Project/logic/utf8.h"
#include "Project/platform/handles.h"
#include "tests/win/support/support.h"

namespace {

// The program's resources, read without running it.
class ProgramImage {
  public:
    // The two flags map the file as data with its resources laid out as in an image: no entry
    // point runs and no imports are resolved. A load that fails leaves module_ null, so each test
    // checks get() before it asks for a resource.
    ProgramImage()
        : module_(LoadLibraryExW(support::program_path().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~ProgramImage() {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    // Copies are ruled out because two objects holding one module handle would both free it.
    ProgramImage(const ProgramImage&) = delete;
    ProgramImage& operator=(const ProgramImage&) = delete;

    HMODULE get() const noexcept { return module_; }

    // The bytes of a resource, empty when there is none.
    std::vector<std::uint8_t> resource(const wchar_t* type, const wchar_t* name) const {
        // FindResourceW takes the name before the type, the reverse of this method's own order.
        HRSRC found = FindResourceW(module_, name, type);
        if (found == nullptr) return {};
        HGLOBAL loaded = LoadResource(module_, found);
        const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
        if (data == nullptr) return {};
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // LockResource points into the mapped module, so the bytes are copied out here and stay
        // valid after the ProgramImage has freed it.
        return {bytes, bytes + SizeofResource(module_, found)};
    }

  private:
    HMODULE module_;
};

// The block is fetched in two steps, its size first and then its bytes into a buffer of that size.
// A failure of either step gives an empty vector, which the caller must rule out before it queries
// the block.
std::vector<std::uint8_t> version_info() {
    const std::wstring path = support::program_path();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<std::uint8_t> info(size);
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, info.data())) return {};
    return info;
}

// A string of the version resource; nullopt when the block has no such value.
std::optional<std::wstring> version_string(const std::vector<std::uint8_t>& info, const std::wstring& block,
                                           const std::wstring& name) {
    // VerQueryValueW copies nothing: value ends up pointing inside info, so the text is built as a
    // string of its own before returning. For string values the length is in characters, not
    // bytes.
    void* value = nullptr;
    UINT length = 0;
    const std::wstring key = L"\\StringFileInfo\\" + block + L"\\" + name;
    if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || value == nullptr) return std::nullopt;
    // The length counts the terminating null, where there is one.
    std::wstring text(static_cast<const wchar_t*>(value), length);
    // A value that is present but holds only nulls comes out as an empty string, which stays
    // distinct from nullopt.
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

TEST(ProgramResources, TheVersionSpeaksChineseFirstThenEnglishWithTheProjectVersion) {
    const std::vector<std::uint8_t> info = version_info();
    ASSERT_FALSE(info.empty()) << GetLastError();

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &value, &length));
    const auto* pairs = static_cast<const WORD*>(value);
    // The length is in bytes here: two translations, each a language and a code page of two bytes,
    // make 8. The check stands before the reads because a shorter list would put pairs[2] and
    // pairs[3] past its end.
    ASSERT_EQ(length, 8u);
    EXPECT_EQ(pairs[0], 0x0804); // 中文(简体)
    EXPECT_EQ(pairs[1], 1200);   // UTF-16
    EXPECT_EQ(pairs[2], 0x0409); // English (United States)
    EXPECT_EQ(pairs[3], 1200);

    const std::wstring version = KESTROVA_VERSION;
    struct Block {
        const wchar_t* name;
        const wchar_t* description;
    };
    // A string block is named by its language and code page in hexadecimal, so each name has to
    // agree with a translation pair checked above: 0x0804 with 1200, which is 0x04B0, gives
    // 080404B0.
    for (const Block& block : {Block{L"080404B0", L"Kestrova 窗口查看与后台点击工具"},
                               Block{L"040904B0", L"Kestrova window inspector and background clicker"}}) {
        const std::pair<const wchar_t*, std::wstring> values[] = {
            {L"FileDescription", block.description},
            {L"ProductName", L"Kestrova"},
            {L"FileVersion", version},
            {L"ProductVersion", version},
            {L"LegalCopyright", L"© The Kestrova authors, MIT licence"},
            {L"OriginalFilename", L"kestrova.exe"},
        };
        for (const auto& [name, expected] : values) {
            SCOPED_TRACE(logic::to_utf8(std::wstring(block.name) + L"\\" + name));
            const auto text = version_string(info, block.name, name);
            ASSERT_TRUE(text.has_value());
            // Both sides are turned into UTF-8 so that a failure prints readable text, Chinese
            // included.
            EXPECT_EQ(logic::to_utf8(*text), logic::to_utf8(expected));
        }
    }

    // The path of a single backslash selects the binary part of the version, which is stored apart
    // from the strings and could disagree with them.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Each DWORD packs two 16-bit parts, the higher one first. A version 1.2.3 would give
    // 0x00010002 here and 0x00030000 in the low half below, its fourth part being zero.
    EXPECT_EQ(fixed->dwFileVersionMS,
              static_cast<DWORD>(KESTROVA_VERSION_MAJOR << 16 | KESTROVA_VERSION_MINOR));
    EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(KESTROVA_VERSION_PATCH << 16));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST(ProgramResources, TheManifestRunsAsInvokerOnWindows7To11WithCommonControls6AndNoDpiAwareness) {
    const ProgramImage program;
    ASSERT_NE(program.get(), nullptr) << GetLastError();
    // Windows takes the manifest of a program from resource number 1, so finding it under another
    // number would not do.
    const std::vector<std::uint8_t> bytes = program.resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(bytes.empty());
    const std::string manifest(bytes.begin(), bytes.end());

    std::smatch match;
    // The whole tag is cut out first and its attributes are then looked for inside it. That way
    // their order does not matter, and an attribute of another element cannot satisfy the checks.
    ASSERT_TRUE(std::regex_search(manifest, match, std::regex(R"(<requestedExecutionLevel\s[^>]*>)")))
        << manifest;
    EXPECT_TRUE(std::regex_search(match.str(), std::regex(R"(\slevel="asInvoker")"))) << match.str();
    EXPECT_TRUE(std::regex_search(match.str(), std::regex(R"(\suiAccess="false")"))) << match.str();

    // Comparing sets makes order and repeats irrelevant, while one system too many fails just as
    // one too few does. The pattern accepts hex digits of either case, but the comparison is
    // exact, so the manifest must use lower case.
    std::set<std::string> supported;
    const std::regex os(R"re(<supportedOS\s+Id="(\{[0-9a-fA-F-]+\})")re");
    for (auto it = std::sregex_iterator(manifest.begin(), manifest.end(), os); it != std::sregex_iterator();
         ++it)
        supported.insert((*it)[1].str());
    const std::set<std::string> windows_7_to_11{
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", // Windows 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", // Windows 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", // Windows 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", // Windows 10 and 11
    };
    EXPECT_EQ(supported, windows_7_to_11);

    // Unlike the search for the execution level, this pattern wants name before version. The [^>]*
    // parts keep both within one tag.
    EXPECT_TRUE(std::regex_search(
        manifest,
        std::regex(
            R"(<assemblyIdentity\s[^>]*name="Microsoft\.Windows\.Common-Controls"\s[^>]*version="6\.0\.0\.0")")))
        << manifest;
    // The dots of the version are escaped so that they match only dots, and a fourth part of zero
    // is appended: 1.2.3 becomes a pattern for 1.2.3.0.
    EXPECT_TRUE(std::regex_search(
        manifest,
        std::regex(R"(<assemblyIdentity\s[^>]*name="Kestrova"\s[^>]*version=")" +
                   std::regex_replace(std::string(KESTROVA_VERSION_TEXT), std::regex(R"(\.)"), R"(\.)") +
                   R"(\.0")")))
        << manifest;
    // The scale rate is read while the process is still unaware of DPI: awareness is declared in code.
    EXPECT_EQ(manifest.find("<dpiAware"), std::string::npos);
    // This second search catches the element written with a namespace prefix. Both searches also
    // match dpiAwareness, which begins with the same letters.
    EXPECT_EQ(manifest.find(":dpiAware"), std::string::npos);
}

// The machine the program's own file is built for, as its PE header names it.
WORD program_machine() {
    std::ifstream file(std::filesystem::path(support::program_path()), std::ios::binary);
    IMAGE_DOS_HEADER dos{};
    file.read(reinterpret_cast<char*>(&dos), sizeof dos);
    // A short read puts the stream in a failed state. Zero stands for a file that cannot be read
    // as a program and matches no row of the table in the test below.
    if (!file || dos.e_magic != IMAGE_DOS_SIGNATURE) return 0;
    // The DOS header gives the offset of the PE signature, which the file header follows directly.
    file.seekg(dos.e_lfanew);
    DWORD signature = 0;
    IMAGE_FILE_HEADER header{};
    file.read(reinterpret_cast<char*>(&signature), sizeof signature);
    file.read(reinterpret_cast<char*>(&header), sizeof header);
    // Stream failures persist, so this one look at file covers the seek and both reads.
    return file && signature == IMAGE_NT_SIGNATURE ? header.Machine : 0;
}

// Windows refuses to start a program whose manifest names another machine than the one its file is
// built for (a side-by-side configuration error); Wine starts it all the same.
TEST(ProgramResources, TheManifestNamesTheMachineTheProgramIsBuiltFor) {
    const struct {
        WORD machine;
        const char* architecture;
    } machines[] = {{IMAGE_FILE_MACHINE_AMD64, "amd64"},
                    {IMAGE_FILE_MACHINE_I386, "x86"},
                    {IMAGE_FILE_MACHINE_ARM64, "arm64"}};
    const WORD machine = program_machine();
    const char* expected = nullptr;
    for (const auto& m : machines)
        if (m.machine == machine) expected = m.architecture;
    // The machine prints in decimal: 0x8664 for AMD64 would show as 34404.
    ASSERT_NE(expected, nullptr) << "kestrova.exe is built for machine " << machine;
#if defined(_M_X64) || defined(__x86_64__)
    // The macros describe the test's own build, so a 64-bit test accepts only a 64-bit program.
    EXPECT_STREQ(expected, "amd64") << "the 64-bit build";
#endif

    const ProgramImage program;
    ASSERT_NE(program.get(), nullptr) << GetLastError();
    const std::vector<std::uint8_t> bytes = program.resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    const std::string manifest(bytes.begin(), bytes.end());
    std::smatch identity;
    // Asking for the program's own name keeps the Common-Controls identity, which the manifest
    // also holds, from being taken for it.
    ASSERT_TRUE(std::regex_search(manifest, identity,
                                  std::regex(R"re(<assemblyIdentity\s[^>]*name="Kestrova"[^>]*>)re")))
        << manifest;
    // The match results keep iterators into the searched string, so the text needs a named
    // variable that outlives them.
    const std::string identity_text = identity.str();
    std::smatch architecture;
    ASSERT_TRUE(std::regex_search(identity_text, architecture,
                                  std::regex(R"re(\sprocessorArchitecture="([^"]*)")re")))
        << identity.str();
    EXPECT_EQ(architecture[1].str(), expected) << identity.str();
}

TEST(ProgramResources, TheIconHoldsEverySizeExplorerShowsUpTo256Pixels) {
    const ProgramImage program;
    ASSERT_NE(program.get(), nullptr) << GetLastError();
    const std::vector<std::uint8_t> group = program.resource(RT_GROUP_ICON, MAKEINTRESOURCEW(1));
    // GRPICONDIR: reserved, type 1, count, then 14-byte entries whose first byte is the width (0 is 256).
    ASSERT_GE(group.size(), 6u);
    WORD type = 0, count = 0;
    std::memcpy(&type, group.data() + 2, sizeof type);
    std::memcpy(&count, group.data() + 4, sizeof count);
    EXPECT_EQ(type, 1);
    // The count must account for the exact size, for example 6 + 14 * 8 = 118 bytes for eight
    // images. The loop relies on this to stay inside the group.
    ASSERT_EQ(group.size(), 6u + 14u * count);
    std::vector<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        const std::uint8_t* entry = group.data() + 6 + 14 * i;
        WORD bits = 0;
        // The bit depth sits at offset 6 of an entry, after four single bytes and the 16-bit plane
        // count. For entry 2, which starts at 6 + 28 = 34, that is byte 40.
        std::memcpy(&bits, entry + 6, sizeof bits);
        EXPECT_EQ(bits, 32) << "entry " << i;
        EXPECT_EQ(entry[0], entry[1]) << "entry " << i << " is square";
        sizes.push_back(entry[0] == 0 ? 256 : entry[0]);
    }
    // Comparing vectors fixes the order of the entries as well as the sizes.
    EXPECT_EQ(sizes, (std::vector<int>{16, 20, 24, 32, 40, 48, 64, 256}));

    // The largest image loads as itself, not scaled from a smaller one.
    platform::unique_icon large(static_cast<HICON>(
        LoadImageW(program.get(), MAKEINTRESOURCEW(1), IMAGE_ICON, 256, 256, LR_DEFAULTCOLOR)));
    ASSERT_TRUE(large) << GetLastError();
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(large.get(), &info));
    // GetIconInfo hands over two new bitmaps that the caller must delete. Both get their owners
    // before the next assertion, which could leave the test early.
    platform::unique_bitmap colour(info.hbmColor);
    platform::unique_bitmap mask(info.hbmMask);
    BITMAP bitmap{};
    ASSERT_TRUE(colour);
    ASSERT_NE(GetObjectW(colour.get(), sizeof bitmap, &bitmap), 0);
    EXPECT_EQ(bitmap.bmWidth, 256);
    EXPECT_EQ(bitmap.bmHeight, 256);
}

} // namespace
