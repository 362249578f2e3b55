// Scratch folders, child processes and waiting with a deadline.
#include <atomic>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "Project/logic/command_line.h"
#include "Project/logic/utf8.h"
#include "Project/platform/error.h"
#include "Project/toolkit/toolkit.h"
#include "tests/win/support/support.h"

namespace support {

bool running_under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// --- ScratchDir -----------------------------------------------------------------------------------

std::filesystem::path assets_dir() {
    return std::filesystem::path(KESTROVA_STATIC_DIR);
}

void copy_shipped_assets(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::create_directories(to);
    for (const wchar_t* name : shipped_assets)
        std::filesystem::copy_file(from / name, to / name, std::filesystem::copy_options::overwrite_existing);
}

ScratchDir::ScratchDir(Assets assets) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(static_cast<DWORD>(std::size(temp)), temp);
    if (length == 0 || length >= std::size(temp)) platform::throw_last_error("GetTempPathW");
    static std::atomic<unsigned> counter{0};
    for (;;) {
        std::filesystem::path candidate =
            std::filesystem::path(temp) /
            (L"kestrova-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter) +
             L"-" + std::to_wstring(GetTickCount64()));
        // CreateDirectoryW fails on an existing folder, so a folder we get is ours alone.
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = std::move(candidate);
            break;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) platform::throw_last_error("CreateDirectoryW");
    }
    if (assets == Assets::copy) copy_shipped_assets(assets_dir(), static_dir());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

// --- Process --------------------------------------------------------------------------------------

std::wstring fixture_path(std::wstring_view name) {
    return std::wstring(KESTROVA_TEST_BIN_DIR) + L"/" + std::wstring(name) + L".exe";
}

std::wstring program_path() {
    return KESTROVA_EXE;
}

std::wstring unix_path(const std::filesystem::path& path) {
    using to_unix_fn = char*(CDECL*)(const wchar_t*);
    auto to_unix = reinterpret_cast<to_unix_fn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (to_unix == nullptr) return {};
    char* name = to_unix(path.wstring().c_str());
    if (name == nullptr) return {};
    std::wstring result = logic::from_utf8(name);
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

namespace {

// The caller's environment with the given variables added or replaced (names compare without case,
// as Windows does), as a CreateProcessW environment block.
std::wstring environment_block(const std::vector<std::pair<std::wstring, std::wstring>>& extra) {
    std::vector<std::wstring> entries;
    wchar_t* strings = GetEnvironmentStringsW();
    if (strings == nullptr) platform::throw_last_error("GetEnvironmentStringsW");
    for (const wchar_t* p = strings; *p != L'\0'; p += wcslen(p) + 1)
        entries.emplace_back(p);
    FreeEnvironmentStringsW(strings);

    auto same_name = [](const std::wstring& entry, const std::wstring& name) {
        // Entries like "=C:=C:\" name drive folders; their name starts after the first character.
        const std::size_t equals = entry.find(L'=', 1);
        return equals == name.size() &&
               CompareStringOrdinal(entry.c_str(), static_cast<int>(equals), name.c_str(),
                                    static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
    };
    for (const auto& [name, value] : extra) {
        // A lambda names the binding through a reference of its own: clang 14 cannot capture a
        // structured binding.
        const std::wstring& named = name;
        std::erase_if(entries, [&](const std::wstring& entry) { return same_name(entry, named); });
        entries.push_back(name + L"=" + value);
    }
    std::wstring block;
    for (const auto& entry : entries) {
        block += entry;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

struct Pipe {
    platform::unique_kernel_handle read, write;
};

Pipe make_pipe() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Pipe pipe;
    if (!CreatePipe(pipe.read.put(), pipe.write.put(), &inherit, 0)) platform::throw_last_error("CreatePipe");
    // Only the child's end is inherited.
    SetHandleInformation(pipe.read.get(), HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

} // namespace

void start_unix_program(const std::wstring& program, const std::vector<std::wstring>& arguments) {
    std::wstring line = logic::build_command_line(program, arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION unset{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &unset))
        platform::throw_last_error("CreateProcessW");
    // Wine forks and executes the program and reports success without filling in its own record of
    // the new process, so what it copies here is whatever its stack held: values that may be handles
    // this process uses for something else. They are neither waited on nor closed.
}

struct Process::Capture {
    std::mutex mutex;
    std::string output, errors;
    std::thread output_reader, errors_reader;

    static void drain(platform::unique_kernel_handle pipe, std::mutex& mutex, std::string& text) {
        char buffer[4096];
        DWORD read = 0;
        // Ends when every writer has closed its end: the child, and anything it passed the handle on to.
        while (ReadFile(pipe.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) {
            std::lock_guard lock(mutex);
            text.append(buffer, read);
        }
    }
};

Process::Process(const std::wstring& program, ProcessOptions options) {
    // Quoted as the program quotes the command lines it starts.
    std::wstring line = logic::build_command_line(program, options.arguments);
    std::wstring environment =
        options.environment.empty() ? std::wstring() : environment_block(options.environment);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    Pipe output, errors;
    platform::unique_kernel_handle input;
    std::vector<char> attributes_storage;
    DWORD flags = CREATE_UNICODE_ENVIRONMENT;
    HANDLE inherited[3]{};
    if (options.capture_output) {
        output = make_pipe();
        errors = make_pipe();
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        input.reset(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                OPEN_EXISTING, 0, nullptr));
        if (input.get() == INVALID_HANDLE_VALUE) {
            input.release();
            platform::throw_last_error("CreateFileW(NUL)");
        }
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = input.get();
        startup.StartupInfo.hStdOutput = output.write.get();
        startup.StartupInfo.hStdError = errors.write.get();

        // Hand the child these three handles only: a pipe end that leaked into another child started
        // at the same time by another thread would keep this child's pipe open after it exits.
        inherited[0] = input.get();
        inherited[1] = output.write.get();
        inherited[2] = errors.write.get();
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attributes_storage.resize(size);
        auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes_storage.data());
        if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size))
            platform::throw_last_error("InitializeProcThreadAttributeList");
        if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                       sizeof inherited, nullptr, nullptr)) {
            DeleteProcThreadAttributeList(attributes);
            platform::throw_last_error("UpdateProcThreadAttribute");
        }
        startup.lpAttributeList = attributes;
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    } else if (options.no_standard_handles) {
        // Without the flag the system may hand the child this process's own standard handles.
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    }

    PROCESS_INFORMATION info{};
    BOOL started = FALSE;
    DWORD error = 0;
    // Under Wine, process creation fails now and then with ERROR_INTERNAL_ERROR while many processes
    // start at once; that failure says nothing about the program, so the start is tried again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::wstring writable = line; // CreateProcessW may write into its command line
        started = CreateProcessW(
            program.c_str(), writable.data(), nullptr, nullptr, options.capture_output ? TRUE : FALSE, flags,
            environment.empty() ? nullptr : environment.data(),
            options.working_directory.empty() ? nullptr : options.working_directory.c_str(),
            &startup.StartupInfo, &info);
        error = GetLastError();
        if (started || error != ERROR_INTERNAL_ERROR) break;
        Sleep(50 << attempt);
    }
    if (startup.lpAttributeList != nullptr) DeleteProcThreadAttributeList(startup.lpAttributeList);
    if (!started) throw platform::error("CreateProcessW", error);
    CloseHandle(info.hThread);
    process_.reset(info.hProcess);
    pid_ = info.dwProcessId;

    if (options.capture_output) {
        // Our copies of the child's ends must go, or the readers would never see the end of the data.
        output.write.reset();
        errors.write.reset();
        capture_ = std::make_unique<Capture>();
        capture_->output_reader = std::thread(Capture::drain, std::move(output.read),
                                              std::ref(capture_->mutex), std::ref(capture_->output));
        capture_->errors_reader = std::thread(Capture::drain, std::move(errors.read),
                                              std::ref(capture_->mutex), std::ref(capture_->errors));
    }
}

Process::~Process() {
    if (running()) terminate();
    finish_capture();
}

bool Process::running() const {
    return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> Process::wait(milliseconds timeout) {
    const HANDLE process = process_.get();
    const bool ended =
        wait_until([process] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, timeout);
    if (!ended) return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code)) platform::throw_last_error("GetExitCodeProcess");
    finish_capture();
    return code;
}

void Process::terminate(UINT exit_code) {
    if (running() && !TerminateProcess(process_.get(), exit_code) && running())
        platform::throw_last_error("TerminateProcess");
    {
        Deadline deadline("the end of the terminated process " + std::to_string(pid_), process_end_bound);
        WaitForSingleObject(process_.get(), static_cast<DWORD>(process_end_bound.count()) * 2);
    }
    finish_capture();
}

void Process::finish_capture() {
    if (capture_ == nullptr) return;
    // The readers end when every writer has closed its end; a process the child started and handed
    // its output to would keep them reading after the child's end.
    Deadline deadline("the end of the output of process " + std::to_string(pid_), process_end_bound);
    if (capture_->output_reader.joinable()) capture_->output_reader.join();
    if (capture_->errors_reader.joinable()) capture_->errors_reader.join();
}

std::string Process::output() const {
    if (capture_ == nullptr) return {};
    std::lock_guard lock(capture_->mutex);
    return capture_->output;
}

std::string Process::errors() const {
    if (capture_ == nullptr) return {};
    std::lock_guard lock(capture_->mutex);
    return capture_->errors;
}

// --- Waiting --------------------------------------------------------------------------------------

void pump_messages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void run_messages_until_quit() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
}

void register_window_class(const wchar_t* name, WNDPROC procedure) {
    WNDCLASSW c{};
    c.lpfnWndProc = procedure;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = name;
    RegisterClassW(&c);
}

namespace {

bool wait_pumping(const std::function<bool()>& predicate, milliseconds timeout, void (*pump)()) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + timeout;
    for (;;) {
        pump();
        if (predicate()) return true;
        const auto now = clock::now();
        if (now >= deadline) return false;
        // Wake for our own messages at once, otherwise look again after a millisecond.
        MsgWaitForMultipleObjectsEx(0, nullptr, 1, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

} // namespace

bool wait_until(const std::function<bool()>& predicate, milliseconds timeout) {
    return wait_pumping(predicate, timeout, &pump_messages);
}

bool wait_in_event_loop(const std::function<bool()>& predicate, milliseconds timeout) {
    return wait_pumping(predicate, timeout, [] { toolkit::run_waiting_messages(); });
}

} // namespace support
