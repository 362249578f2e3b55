// PNG and other pictures through the Windows Imaging Component.
#include "Project/platform/image_file.h"

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Project/logic/scope_exit.h"
#include "Project/logic/utf8.h"
#include "Project/platform/error.h"
#include "Project/platform/handles.h"

using Microsoft::WRL::ComPtr;

namespace platform {
namespace {

// One WIC factory per thread, with COM initialised for as long as the thread keeps it.
class picture_factory {
  public:
    picture_factory() {
        check_hresult(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_PPV_ARGS(factory_.GetAddressOf())),
                      "CoCreateInstance(WICImagingFactory)");
    }
    picture_factory(const picture_factory&) = delete;
    picture_factory& operator=(const picture_factory&) = delete;
    IWICImagingFactory* factory() const { return factory_.Get(); }

  private:
    // In this order: the factory is released while COM is still initialised.
    com_initialization com_{COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE};
    ComPtr<IWICImagingFactory> factory_;
};

// Whether the process is ending: its other threads are gone, and whatever they held (a lock of COM's
// own, say) stays held.
bool process_ending() noexcept {
    using query = BOOLEAN(NTAPI*)();
    static const auto in_progress = reinterpret_cast<query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlDllShutdownInProgress")));
    return in_progress != nullptr && in_progress() != 0;
}

// A thread's factory goes when the thread ends. At the end of the process the system takes it back
// with everything else: releasing it then could wait on a thread that is gone.
void NTAPI release_thread_factory(void* factory) {
    if (factory != nullptr && !process_ending()) delete static_cast<picture_factory*>(factory);
}

// Kept in the thread's fiber-local slot, whose callback the system runs as the thread ends, and not
// in a thread_local object: this MinGW runtime may free thread-local storage before it runs the
// destructors of what lives there, and a thread that ended would fault. Making a factory for every
// step instead costs a picker run about a millisecond (COM and the codecs set up and torn down).
IWICImagingFactory* factory() {
    static const DWORD slot = FlsAlloc(release_thread_factory);
    if (slot == FLS_OUT_OF_INDEXES) throw_last_error("FlsAlloc");
    if (auto* kept = static_cast<picture_factory*>(FlsGetValue(slot))) return kept->factory();
    auto made = std::make_unique<picture_factory>();
    if (!FlsSetValue(slot, made.get())) throw_last_error("FlsSetValue");
    return made.release()->factory();
}

void check_file(HRESULT hr, const char* call, const std::wstring& path) {
    if (FAILED(hr)) {
        std::string what = call;
        what += " \"";
        what += logic::to_utf8(path);
        what += "\"";
        throw error(what, static_cast<unsigned long>(hr), true);
    }
}

// A file call that failed, named with the file.
[[noreturn]] void throw_file_error(const char* call, const std::wstring& path, DWORD code) {
    std::string what = call;
    what += " \"";
    what += logic::to_utf8(path);
    what += "\"";
    throw error(what, code);
}

// Another copy of the tool holds the file for a moment: reading it whole, or moving its own over it.
bool held_by_another(DWORD code) {
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_ACCESS_DENIED;
}

// Runs attempt until it succeeds, fails for a reason that waiting does not mend, or patience has
// passed; returns its last error code, 0 for success. attempt(again) returns 0 or an error code, and
// clears again when it knows that waiting cannot help. No pause runs past the patience.
template <class Attempt> DWORD retry_while_held(std::chrono::milliseconds patience, Attempt attempt) {
    using clock = std::chrono::steady_clock;
    const clock::time_point deadline = clock::now() + patience;
    for (std::chrono::milliseconds pause{1};; pause = std::min(pause * 2, std::chrono::milliseconds(16))) {
        bool again = true;
        const DWORD code = attempt(again);
        if (code == 0 || !again || !held_by_another(code)) return code;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now());
        if (left.count() <= 0) return code;
        Sleep(static_cast<DWORD>(std::min(pause, left).count()));
    }
}

// A folder where a picture is expected is refused as access denied, like a file held by another copy,
// but no waiting makes it go.
bool is_folder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

unique_file create_file(const std::wstring& path, DWORD access, DWORD share, DWORD disposition) {
    return unique_file(
        CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::vector<std::uint8_t> read_whole_file(const std::wstring& path, std::chrono::milliseconds patience) {
    unique_file file;
    // Every sharing is allowed: a copy that moves its new file over this one is not refused.
    const DWORD code = retry_while_held(patience, [&](bool& again) {
        file = create_file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           OPEN_EXISTING);
        if (file) return DWORD{0};
        const DWORD failed = GetLastError();
        again = !is_folder(path);
        return failed;
    });
    if (code != 0) throw_file_error("CreateFileW", path, code);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) throw_file_error("GetFileSizeEx", path, GetLastError());
    constexpr LONGLONG largest = 256LL << 20; // far beyond any picture the tool reads
    if (size.QuadPart > largest)
        throw error("read \"" + logic::to_utf8(path) + "\"", "larger than any picture the tool reads");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        if (!ReadFile(file.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got,
                      nullptr))
            throw_file_error("ReadFile", path, GetLastError());
        if (got == 0) break;
        done += got;
    }
    bytes.resize(done);
    return bytes;
}

// A name beside path that no other copy of the tool, and no other thread of this one, uses.
std::wstring own_name_beside(const std::wstring& path) {
    static std::atomic<unsigned> counter{0};
    return path + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter) + L".tmp";
}

// Writes data to a file of this copy's own beside path, then moves it over path in one step.
void replace_file(const std::wstring& path, const void* data, std::size_t size,
                  std::chrono::milliseconds patience) {
    const std::wstring own = own_name_beside(path);
    unique_file file = create_file(own, GENERIC_WRITE, 0, CREATE_NEW);
    if (!file) throw_file_error("CreateFileW", path, GetLastError());
    // A file of this copy's own that does not become the picture is not left beside it; it is closed
    // first, as nobody may delete it while it is open.
    logic::scope_exit remove_own([&]() noexcept {
        file.reset();
        DeleteFileW(own.c_str());
    });
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        DWORD wrote = 0;
        if (!WriteFile(file.get(), bytes + done, static_cast<DWORD>(size - done), &wrote, nullptr) ||
            wrote == 0)
            throw_file_error("WriteFile", path, GetLastError());
        done += wrote;
    }
    file.reset();
    const DWORD code = retry_while_held(patience, [&](bool& again) {
        // Windows refuses to replace a read-only file, as access denied, and no waiting mends that;
        // Wine would replace it all the same. The user who made it read-only wants it kept, on either.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            again = false;
            return DWORD{ERROR_ACCESS_DENIED};
        }
        if (MoveFileExW(own.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return DWORD{0};
        const DWORD failed = GetLastError();
        again = !is_folder(path);
        return failed;
    });
    if (code != 0) throw_file_error("MoveFileExW", path, code);
    remove_own.release();
}

logic::pixel_buffer copy_out(IWICBitmapSource* source, const std::wstring& path) {
    UINT width = 0, height = 0;
    check_file(source->GetSize(&width, &height), "IWICBitmapSource::GetSize", path);
    logic::pixel_buffer out;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.bgra.resize(static_cast<std::size_t>(width) * height * 4);
    check_file(source->CopyPixels(nullptr, width * 4, static_cast<UINT>(out.bgra.size()), out.bgra.data()),
               "IWICBitmapSource::CopyPixels", path);
    return out;
}

// A WIC bitmap holding a copy of the pixels.
ComPtr<IWICBitmap> wrap(IWICImagingFactory* wic, const logic::pixel_buffer& pixels,
                        const std::wstring& what) {
    ComPtr<IWICBitmap> bitmap;
    check_file(wic->CreateBitmapFromMemory(static_cast<UINT>(pixels.width), static_cast<UINT>(pixels.height),
                                           GUID_WICPixelFormat32bppBGRA, static_cast<UINT>(pixels.width) * 4,
                                           static_cast<UINT>(pixels.bgra.size()),
                                           const_cast<BYTE*>(pixels.bgra.data()), bitmap.GetAddressOf()),
               "IWICImagingFactory::CreateBitmapFromMemory", what);
    return bitmap;
}

} // namespace

logic::pixel_buffer read_image_file(const std::wstring& path, std::chrono::milliseconds patience) {
    IWICImagingFactory* wic = factory();
    // Decoded from a copy in memory: the file is open only while it is read, so another copy of the
    // tool can replace it at any moment but that one.
    std::vector<std::uint8_t> bytes = read_whole_file(path, patience);
    ComPtr<IWICStream> stream;
    check_file(wic->CreateStream(stream.GetAddressOf()), "IWICImagingFactory::CreateStream", path);
    check_file(stream->InitializeFromMemory(bytes.data(), static_cast<DWORD>(bytes.size())),
               "IWICStream::InitializeFromMemory", path);
    ComPtr<IWICBitmapDecoder> decoder;
    check_file(wic->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnLoad,
                                            decoder.GetAddressOf()),
               "IWICImagingFactory::CreateDecoderFromStream", path);
    ComPtr<IWICBitmapFrameDecode> frame;
    check_file(decoder->GetFrame(0, frame.GetAddressOf()), "IWICBitmapDecoder::GetFrame", path);
    ComPtr<IWICFormatConverter> converter;
    check_file(wic->CreateFormatConverter(converter.GetAddressOf()),
               "IWICImagingFactory::CreateFormatConverter", path);
    check_file(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                     nullptr, 0.0, WICBitmapPaletteTypeCustom),
               "IWICFormatConverter::Initialize", path);
    return copy_out(converter.Get(), path);
}

void write_png(const std::wstring& path, const logic::pixel_buffer& pixels, Alpha alpha,
               std::chrono::milliseconds patience) {
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.bgra.size() != static_cast<std::size_t>(pixels.width) * pixels.height * 4)
        throw std::invalid_argument("write_png: the pixel buffer is not width x height x 4 bytes");
    IWICImagingFactory* wic = factory();

    ComPtr<IWICBitmap> bitmap = wrap(wic, pixels, path);

    // Encoded into memory and written to a file of this copy's own, then moved over the old file in
    // one step: a reader never sees half a picture, and two copies writing the same file at the same
    // moment each leave a whole one.
    ComPtr<IStream> stream;
    check_file(CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf()), "CreateStreamOnHGlobal", path);
    ComPtr<IWICBitmapEncoder> encoder;
    check_file(wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.GetAddressOf()),
               "IWICImagingFactory::CreateEncoder", path);
    check_file(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache), "IWICBitmapEncoder::Initialize",
               path);
    ComPtr<IWICBitmapFrameEncode> frame;
    check_file(encoder->CreateNewFrame(frame.GetAddressOf(), nullptr), "IWICBitmapEncoder::CreateNewFrame",
               path);
    check_file(frame->Initialize(nullptr), "IWICBitmapFrameEncode::Initialize", path);
    check_file(frame->SetSize(static_cast<UINT>(pixels.width), static_cast<UINT>(pixels.height)),
               "IWICBitmapFrameEncode::SetSize", path);
    WICPixelFormatGUID format =
        alpha == Alpha::kept ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    check_file(frame->SetPixelFormat(&format), "IWICBitmapFrameEncode::SetPixelFormat", path);

    ComPtr<IWICBitmapSource> source = bitmap;
    if (format != GUID_WICPixelFormat32bppBGRA) {
        ComPtr<IWICFormatConverter> converter;
        check_file(wic->CreateFormatConverter(converter.GetAddressOf()),
                   "IWICImagingFactory::CreateFormatConverter", path);
        check_file(converter->Initialize(bitmap.Get(), format, WICBitmapDitherTypeNone, nullptr, 0.0,
                                         WICBitmapPaletteTypeCustom),
                   "IWICFormatConverter::Initialize", path);
        source = converter;
    }
    check_file(frame->WriteSource(source.Get(), nullptr), "IWICBitmapFrameEncode::WriteSource", path);
    check_file(frame->Commit(), "IWICBitmapFrameEncode::Commit", path);
    check_file(encoder->Commit(), "IWICBitmapEncoder::Commit", path);

    HGLOBAL memory = nullptr;
    check_file(GetHGlobalFromStream(stream.Get(), &memory), "GetHGlobalFromStream", path);
    STATSTG status{};
    check_file(stream->Stat(&status, STATFLAG_NONAME), "IStream::Stat", path);
    const global_lock encoded(memory);
    if (!encoded) throw_file_error("GlobalLock", path, GetLastError());
    replace_file(path, encoded.get(), static_cast<std::size_t>(status.cbSize.QuadPart), patience);
}

logic::pixel_buffer resize(const logic::pixel_buffer& pixels, int width, int height) {
    const std::wstring what = L"(resize)";
    if (width <= 0 || height <= 0) throw std::invalid_argument("resize: the size is not positive");
    IWICImagingFactory* wic = factory();
    ComPtr<IWICBitmap> bitmap = wrap(wic, pixels, what);
    ComPtr<IWICBitmapScaler> scaler;
    check_file(wic->CreateBitmapScaler(scaler.GetAddressOf()), "IWICImagingFactory::CreateBitmapScaler",
               what);
    check_file(scaler->Initialize(bitmap.Get(), static_cast<UINT>(width), static_cast<UINT>(height),
                                  WICBitmapInterpolationModeFant),
               "IWICBitmapScaler::Initialize", what);
    return copy_out(scaler.Get(), what);
}

} // namespace platform
