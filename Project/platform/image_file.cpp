// PNG and other pictures through the Windows Imaging Component.
#include "Project/platform/image_file.h"

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <string>

#include "Project/logic/utf8.h"
#include "Project/platform/error.h"

using Microsoft::WRL::ComPtr;

namespace platform {
namespace {

// One WIC factory per thread, with COM initialised for as long as the thread keeps it.
class wic {
  public:
    wic() {
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        uninitialize_ = SUCCEEDED(hr);
        check_hresult(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_PPV_ARGS(factory_.GetAddressOf())),
                      "CoCreateInstance(WICImagingFactory)");
    }
    wic(const wic&) = delete;
    wic& operator=(const wic&) = delete;
    ~wic() {
        factory_.Reset();
        if (uninitialize_) CoUninitialize();
    }
    IWICImagingFactory* factory() const { return factory_.Get(); }

  private:
    bool uninitialize_ = false;
    ComPtr<IWICImagingFactory> factory_;
};

IWICImagingFactory* factory() {
    thread_local wic instance;
    return instance.factory();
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

Pixels copy_out(IWICBitmapSource* source, const std::wstring& path) {
    UINT width = 0, height = 0;
    check_file(source->GetSize(&width, &height), "IWICBitmapSource::GetSize", path);
    Pixels out;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.bgra.resize(static_cast<std::size_t>(width) * height * 4);
    check_file(source->CopyPixels(nullptr, width * 4, static_cast<UINT>(out.bgra.size()), out.bgra.data()),
               "IWICBitmapSource::CopyPixels", path);
    return out;
}

// A WIC bitmap holding a copy of the pixels.
ComPtr<IWICBitmap> wrap(IWICImagingFactory* wic, const Pixels& pixels, const std::wstring& what) {
    ComPtr<IWICBitmap> bitmap;
    check_file(wic->CreateBitmapFromMemory(static_cast<UINT>(pixels.width), static_cast<UINT>(pixels.height),
                                           GUID_WICPixelFormat32bppBGRA, static_cast<UINT>(pixels.width) * 4,
                                           static_cast<UINT>(pixels.bgra.size()),
                                           const_cast<BYTE*>(pixels.bgra.data()), bitmap.GetAddressOf()),
               "IWICImagingFactory::CreateBitmapFromMemory", what);
    return bitmap;
}

} // namespace

Pixels read_image_file(const std::wstring& path) {
    IWICImagingFactory* wic = factory();
    ComPtr<IWICBitmapDecoder> decoder;
    check_file(wic->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                              WICDecodeMetadataCacheOnDemand, decoder.GetAddressOf()),
               "IWICImagingFactory::CreateDecoderFromFilename", path);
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

void write_png(const std::wstring& path, const Pixels& pixels, bool alpha) {
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.bgra.size() != static_cast<std::size_t>(pixels.width) * pixels.height * 4)
        throw error("write_png (pixel buffer of the wrong size)", ERROR_INVALID_PARAMETER);
    IWICImagingFactory* wic = factory();

    ComPtr<IWICBitmap> bitmap = wrap(wic, pixels, path);

    ComPtr<IWICStream> stream;
    check_file(wic->CreateStream(stream.GetAddressOf()), "IWICImagingFactory::CreateStream", path);
    check_file(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE),
               "IWICStream::InitializeFromFilename", path);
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
    WICPixelFormatGUID format = alpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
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
}

Pixels resize(const Pixels& pixels, int width, int height) {
    const std::wstring what = L"(resize)";
    if (width <= 0 || height <= 0) throw error("resize (size not positive)", ERROR_INVALID_PARAMETER);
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
