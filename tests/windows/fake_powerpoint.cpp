// A stand-in for PowerPoint's automation server, for the Windows tests under Wine: an out-of-process
// POWERPNT.EXE that answers to "PowerPoint.Application" with plain IDispatch objects.
// Its settings live in HKCU\Software\VelmoraFakePowerPoint: Name (the application's text form), Fail (a member
// that fails), Log (a file that gets one line per call), Template (the .pptx that SaveAs writes).
// Started by hand with /attach it registers itself as the running instance.
#include <windows.h>

#include <oleauto.h>

#include <string>

namespace {

const CLSID fake_clsid = {0x6c1b8f2e, 0x5a3d, 0x4e7b, {0x9c, 0x1a, 0x2f, 0x4d, 0x6e, 0x8a, 0x0b, 0x11}};

// Reads the registry on each call, so a test can change a setting while the server is running. A
// missing value, one of another type, or one too long for the buffer gives an empty string.
std::wstring setting(const wchar_t* name)
{
    wchar_t value[1024] = L"";
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\VelmoraFakePowerPoint", name, RRF_RT_REG_SZ, nullptr, value,
                     &size) != ERROR_SUCCESS)
        return {};
    return value;
}

void log_line(const std::wstring& line)
{
    const std::wstring path = setting(L"Log");
    if (path.empty())
        return;
    // FILE_APPEND_DATA puts each write at the end of the file, and the sharing flags let a test
    // read the log meanwhile. A log that cannot be opened is skipped without disturbing the call
    // being logged.
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::wstring text = line + L"\n";
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), bytes, nullptr, nullptr);
    DWORD written = 0;
    // The converted length includes the terminating null, which must stay out of the log: "create"
    // and its newline convert to 8 bytes, of which 7 are written.
    WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size() - 1), &written, nullptr);
    CloseHandle(file);
}

enum class kind
{
    application,
    presentations,
    presentation
};
enum member : DISPID
{
    // DISPID_VALUE marks the default member, the one Automation reads when an object is converted
    // to text, so the application object converts to its Name.
    name = DISPID_VALUE,
    visible = 1,
    presentations_member = 2,
    open = 3,
    save_as = 4
};

LONG live_objects = 0;

// One class plays all three objects, and kind_ decides which members Invoke accepts. A new object
// starts with one reference, which belongs to whoever receives the pointer, and the last Release
// deletes it.
class fake_object : public IDispatch
{
public:
    explicit fake_object(kind k) : kind_(k) { InterlockedIncrement(&live_objects); }
    virtual ~fake_object() { InterlockedDecrement(&live_objects); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override
    {
        if (id == IID_IUnknown || id == IID_IDispatch) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Names match without regard to case, so "saveas" gives 4. The table is the same for every
    // kind: a presentation resolves "Open" as well, and it is Invoke that refuses it. The first
    // unknown name ends the lookup with an error.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        static const struct
        {
            const wchar_t* text;
            DISPID id;
        } known[] = {{L"Name", name},
                     {L"Visible", visible},
                     {L"Presentations", presentations_member},
                     {L"Open", open},
                     {L"SaveAs", save_as}};
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            for (const auto& entry : known) {
                if (_wcsicmp(names[i], entry.text) == 0)
                    ids[i] = entry.id;
            }
            if (ids[i] == DISPID_UNKNOWN)
                return DISP_E_UNKNOWNNAME;
        }
        return S_OK;
    }
    // Works in a fixed order: log the call, apply the Fail setting, then act on the member. A call
    // that is made to fail, or that the object does not support, therefore still shows up in the
    // log.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                                     EXCEPINFO* exception, UINT*) override
    {
        const wchar_t* member_name = id == name                   ? L"Name"
                                     : id == visible              ? L"Visible"
                                     : id == presentations_member ? L"Presentations"
                                     : id == open                 ? L"Open"
                                                                  : L"SaveAs";
        std::wstring line = member_name;
        line += (flags & DISPATCH_PROPERTYPUT) ? L" put" : (flags & DISPATCH_METHOD) ? L" call" : L" get";
        // Automation passes arguments last first, so counting down logs them in the order the
        // caller wrote them: with two, rgvarg[1] comes before rgvarg[0]. The text goes into a
        // separate variant to leave the caller's argument unchanged, and an argument with no text
        // form is left out.
        for (UINT i = parameters ? parameters->cArgs : 0; i > 0; --i) {
            VARIANT text;
            VariantInit(&text);
            if (SUCCEEDED(VariantChangeType(&text, &parameters->rgvarg[i - 1], 0, VT_BSTR))) {
                line += L" ";
                line += text.bstrVal;
            }
            VariantClear(&text);
        }
        log_line(line);
        if (_wcsicmp(setting(L"Fail").c_str(), member_name) == 0) {
            if (exception) {
                ZeroMemory(exception, sizeof *exception);
                // The caller takes over this string and has to free it. DISP_E_EXCEPTION is what
                // tells it to look in the exception record.
                exception->bstrDescription = SysAllocString((std::wstring(L"fake failure in ") + member_name).c_str());
            }
            return DISP_E_EXCEPTION;
        }
        switch (id) {
        case name:
            if (kind_ != kind::application || !result)
                return DISP_E_MEMBERNOTFOUND;
            result->vt = VT_BSTR;
            result->bstrVal = SysAllocString(setting(L"Name").c_str());
            return S_OK;
        case visible:
            // Visible is accepted but not stored, so the log is the only trace of a put.
            return kind_ == kind::application ? S_OK : DISP_E_MEMBERNOTFOUND;
        case presentations_member:
        case open:
            if (!result || (id == presentations_member && kind_ != kind::application) ||
                (id == open && kind_ != kind::presentations))
                return DISP_E_MEMBERNOTFOUND;
            result->vt = VT_DISPATCH;
            // The new object's initial reference passes to the caller, so no AddRef is needed
            // here. Open does not look at its arguments; the path it was given appears only in the
            // log.
            result->pdispVal = new fake_object(id == open ? kind::presentation : kind::presentations);
            return S_OK;
        case save_as: {
            // Exactly one argument is taken, and it must be a plain string; a second argument or a
            // string passed by reference is refused.
            if (kind_ != kind::presentation || !parameters || parameters->cArgs != 1 ||
                parameters->rgvarg[0].vt != VT_BSTR)
                return DISP_E_BADPARAMCOUNT;
            // The saved file is a copy of Template, whatever was opened, and replaces an existing
            // file. A failed copy returns the Windows error as an HRESULT, for example 0x80070002
            // when the template is not found.
            if (!CopyFileW(setting(L"Template").c_str(), parameters->rgvarg[0].bstrVal, FALSE))
                return HRESULT_FROM_WIN32(GetLastError());
            return S_OK;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    kind kind_;
    LONG references_ = 1;
};

// Lives on the stack of wWinMain for the whole run, so it needs no real count: AddRef and Release
// return constants and nothing deletes it.
class factory : public IClassFactory
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override
    {
        if (id == IID_IUnknown || id == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID id, void** out) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        log_line(L"create");
        // Every client gets the same application object. QueryInterface adds a reference for each,
        // on top of the one the factory holds, so clients releasing theirs do not destroy it.
        HRESULT result = application->QueryInterface(id, out);
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

    fake_object* application = new fake_object(kind::application);
};

// Closing runs in steps: WM_CLOSE is logged and destroys the window, WM_DESTROY posts the quit
// message, and that ends the loop in wWinMain.
LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_CLOSE) {
        log_line(L"close");
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int)
{
    const bool by_hand = wcsstr(command_line, L"/attach") != nullptr;
    log_line(by_hand ? L"started by hand" : L"started by COM");
    // In a single-threaded apartment, calls from other processes arrive as messages on this
    // thread, so they are served only while the loop below runs, one thread handling them all.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    factory classes;
    DWORD class_cookie = 0;
    CoRegisterClassObject(fake_clsid, &classes, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &class_cookie);
    DWORD active_cookie = 0;
    // Puts the application in the running object table, where GetActiveObject finds it. The strong
    // registration holds a reference until it is revoked.
    if (by_hand)
        RegisterActiveObject(classes.application, fake_clsid, ACTIVEOBJECT_STRONG, &active_cookie);

    WNDCLASSW window_class{};
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.lpszClassName = L"VelmoraFakePowerPoint";
    RegisterClassW(&window_class);
    // The window is never shown. It exists so that the server can be found by its title and asked
    // to close, which is what ends the loop; clients letting go of their objects does not.
    CreateWindowW(L"VelmoraFakePowerPoint", L"PowerPoint", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                  instance, nullptr);
    MSG message;
    // GetMessageW returns 0 for the quit message and -1 on an error, so testing for more than 0
    // stops on both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Both registrations are withdrawn while COM is still initialised on this thread, so
    // CoUninitialize has to come after them.
    if (by_hand)
        RevokeActiveObject(active_cookie, nullptr);
    CoRevokeClassObject(class_cookie);
    CoUninitialize();
    log_line(L"ended");
    return 0;
}
