// ShellExecuteExW on a folder with the "open" verb and no error UI.
#include "Project/platform/shell_open.h"

#include <windows.h>
#include <shellapi.h>

#include "Project/logic/replaceable.h"
#include "Project/platform/handles.h"

namespace platform {
namespace {

bool shell_open_as_opener(const std::wstring& folder) {
    return shell_open_folder(folder);
}

logic::replaceable<folder_opener> current_opener{&shell_open_as_opener};

} // namespace

bool shell_open_folder(const std::wstring& folder) noexcept {
    // The verb may be served by a shell extension, which needs COM on this thread; the thread's own
    // initialisation, if it has one, is only counted up and down again.
    const com_initialization com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    // No error box from the shell: a folder that cannot be opened is not reported.
    request.fMask = SEE_MASK_FLAG_NO_UI;
    request.lpVerb = L"open";
    request.lpFile = folder.c_str();
    request.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&request) != FALSE;
}

folder_opener replace_folder_opener(folder_opener opener) noexcept {
    return current_opener.replace(opener);
}

bool open_folder(const std::wstring& folder) {
    return current_opener(folder);
}

} // namespace platform
