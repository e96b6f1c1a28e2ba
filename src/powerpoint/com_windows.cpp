// PowerPoint automation on Windows: late-bound IDispatch through ole32/oleaut32.
#include "powerpoint.hpp"
#include "sentence.hpp"
#include "wide_text.hpp"

#include <windows.h>

#include <oleauto.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace velmora::powerpoint {
namespace {

// Owns one BSTR from construction to destruction. Copying is deleted because two owners would free
// the same string twice.
struct bstr
{
    BSTR value = nullptr;
    explicit bstr(const std::string& utf8) : value(SysAllocString(utf8_to_wide(utf8).c_str())) {}
    ~bstr() { SysFreeString(value); }
    bstr(const bstr&) = delete;
    bstr& operator=(const bstr&) = delete;
};

// Owns what a call writes into the VARIANT: VariantClear releases an object or frees a string by
// its type tag. Anything meant to outlive this wrapper needs its own reference or copy first, as
// dispatch_result and text_form take.
struct variant
{
    VARIANT value;
    variant() { VariantInit(&value); }
    ~variant() { VariantClear(&value); }
    variant(const variant&) = delete;
    variant& operator=(const variant&) = delete;
};

// An automation object shared as `object`; the last holder releases it, with no other call.
object hold(IDispatch* dispatch)
{
    // The shared_ptr holds a plain void pointer, so the deleter casts back to IDispatch; the
    // pointer stored must therefore be exactly an IDispatch pointer. It takes over one reference
    // the caller already has, without AddRef, and the deleter would run for null too, so null must
    // not come in here.
    return object(dispatch, [](void* pointer) { static_cast<IDispatch*>(pointer)->Release(); });
}

// Borrows the pointer without adding a reference, so the object must stay held for as long as the
// result is used.
IDispatch* dispatch_of(const object& held)
{
    return static_cast<IDispatch*>(held.get());
}

std::string hex(HRESULT code)
{
    // Ten characters and the terminator need 11 of the 16 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
    return text;
}

// Builds the one kind of exception this layer throws. The server's own description comes first,
// then a text for two known codes; if there is neither, the message has just the name and the
// number, as in "Open failed (0x80004005)".
[[noreturn]] void fail(const std::string& operation, HRESULT code, const EXCEPINFO* exception = nullptr)
{
    std::string why;
    if (exception && exception->bstrDescription)
        why = wide_to_utf8(exception->bstrDescription, SysStringLen(exception->bstrDescription));
    else if (code == static_cast<HRESULT>(0x800401F3))
        why = sentence(VELMORA_TR("powerpoint", "PowerPoint is not installed (no automation server is registered)"));
    else if (code == static_cast<HRESULT>(0x80040154))
        why = sentence(VELMORA_TR("powerpoint", "the automation server is registered but cannot be found"));
    // An empty description from the server ends up here as well, so the message does not trail off
    // after a colon.
    if (why.empty())
        throw powerpoint_error(sentence(VELMORA_TR("powerpoint", "%1 failed (%2)"), {operation, hex(code)}));
    throw powerpoint_error(sentence(VELMORA_TR("powerpoint", "%1 failed (%2): %3"), {operation, hex(code), why}));
}

// The single-threaded apartment for this thread; Qt may already have made it one, which is fine.
void enter_apartment()
{
    // A local static, so the constructor runs on the first call and not again; if it throws, the
    // static stays unmade and the next call tries once more.
    static const struct apartment
    {
        bool entered = false;
        apartment()
        {
            const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            // The thread already has another threading model and keeps it. This call took no
            // reference on COM, so entered stays false and the destructor does not uninitialise.
            if (result == RPC_E_CHANGED_MODE)
                return;
            if (FAILED(result))
                fail(sentence(VELMORA_TR("powerpoint", "COM initialisation")), result);
            // Also reached when COM was already initialised in this mode: that success counts too
            // and must be balanced by CoUninitialize.
            entered = true;
        }
        ~apartment()
        {
            if (entered)
                CoUninitialize();
        }
    } once;
}

// Calls a member by name (or DISPID_VALUE when name is empty) with the given arguments, last first.
void invoke(IDispatch* target, const std::string& name, WORD kind, std::vector<VARIANT>& arguments, VARIANT* result)
{
    // Stays at the default member unless a name is given and looked up below.
    DISPID member = DISPID_VALUE;
    const std::string operation = name.empty() ? sentence(VELMORA_TR("powerpoint", "default member")) : name;
    if (!name.empty()) {
        // GetIDsOfNames takes non-const strings, hence a writable copy that lives through the
        // lookup.
        std::wstring wide = utf8_to_wide(name);
        LPOLESTR names[] = {wide.data()};
        const HRESULT looked_up = target->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &member);
        if (FAILED(looked_up))
            fail(operation, looked_up);
    }
    // The argument array is lent to the call: invoke does not clear it, so whoever filled it still
    // owns its strings.
    DISPPARAMS parameters{};
    parameters.cArgs = static_cast<UINT>(arguments.size());
    parameters.rgvarg = arguments.empty() ? nullptr : arguments.data();
    // Automation wants the new value of a property put labelled with this reserved id; without the
    // label servers reject the put. The variable must live until Invoke returns, as only its
    // address is passed.
    DISPID put = DISPID_PROPERTYPUT;
    if (kind == DISPATCH_PROPERTYPUT) {
        parameters.cNamedArgs = 1;
        parameters.rgdispidNamedArgs = &put;
    }
    EXCEPINFO exception{};
    UINT wrong_argument = 0;
    const HRESULT called =
        target->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters, result, &exception, &wrong_argument);
    if (FAILED(called)) {
        fail(operation, called, &exception);
    }
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
}

object dispatch_result(VARIANT& result, const std::string& operation)
{
    // Both the type tag and the pointer are tested, since a VARIANT can be tagged as an object and
    // still hold null, which hold must not get.
    if (result.vt != VT_DISPATCH || !result.pdispVal)
        throw powerpoint_error(sentence(VELMORA_TR("powerpoint", "%1 did not give an object"), {operation}));
    IDispatch* dispatch = result.pdispVal;
    // The VARIANT keeps its own reference and drops it when the caller's wrapper is cleared. With
    // one reference at the start, the count goes to two here and back to one then, which the
    // returned object holds.
    dispatch->AddRef();
    return hold(dispatch);
}

// Gives the application object for a program id, attached to a running instance or newly started.
// COM must be entered before the first lookup, so this call comes before the others.
object obtain(const std::string& prog_id)
{
    enter_apartment();
    CLSID id;
    const std::wstring wide = utf8_to_wide(prog_id);
    HRESULT result = CLSIDFromProgID(wide.c_str(), &id);
    if (FAILED(result))
        fail(sentence(VELMORA_TR("powerpoint", "obtaining %1"), {prog_id}), result);
    // Attach to a running instance first, as the user may have PowerPoint open.
    IUnknown* running = nullptr;
    // Failure here just means that no instance is registered as running, so it is not reported.
    if (SUCCEEDED(GetActiveObject(id, nullptr, &running)) && running) {
        IDispatch* dispatch = nullptr;
        result = running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
        // The IUnknown reference is given back whether or not the query worked; the dispatch
        // pointer has its own.
        running->Release();
        if (SUCCEEDED(result) && dispatch)
            return hold(dispatch);
    }
    IDispatch* dispatch = nullptr;
    // Reached as well when a running instance gave no IDispatch. The server is asked for as a
    // separate process, not as a library loaded into this one.
    result = CoCreateInstance(id, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    if (FAILED(result))
        fail(sentence(VELMORA_TR("powerpoint", "obtaining %1"), {prog_id}), result);
    return hold(dispatch);
}

// Reads the application's default member and turns it into text; check_powerpoint compares that
// text to tell which program answered.
std::string text_form(const object& application)
{
    std::vector<VARIANT> none;
    variant result;
    invoke(dispatch_of(application), "", DISPATCH_PROPERTYGET, none, &result.value);
    variant text;
    // Converted into a second VARIANT, so that both the original value and the new string are
    // cleared by their own wrappers.
    const HRESULT changed = VariantChangeType(&text.value, &result.value, 0, VT_BSTR);
    if (FAILED(changed))
        fail(sentence(VELMORA_TR("powerpoint", "text form of the application")), changed);
    return wide_to_utf8(text.value.bstrVal, SysStringLen(text.value.bstrVal));
}

void set_visible(const object& application, int value)
{
    std::vector<VARIANT> arguments(1);
    VariantInit(&arguments[0]);
    // A plain integer owns nothing, so this argument needs no clearing afterwards.
    arguments[0].vt = VT_I4;
    arguments[0].lVal = value;
    invoke(dispatch_of(application), "Visible", DISPATCH_PROPERTYPUT, arguments, nullptr);
}

// Calls a method whose one argument is a path, passed as a BSTR.
void call_with_path(IDispatch* target, const std::string& method, const std::string& path, VARIANT* result)
{
    bstr wide_path(path);
    std::vector<VARIANT> arguments(1);
    VariantInit(&arguments[0]);
    arguments[0].vt = VT_BSTR;
    // The VARIANT only borrows the string. wide_path frees it after the call, and clearing the
    // argument as well would free it twice.
    arguments[0].bstrVal = wide_path.value;
    invoke(target, method, DISPATCH_METHOD, arguments, result);
}

object open_presentation(const object& application, const std::string& path)
{
    std::vector<VARIANT> none;
    variant collection;
    invoke(dispatch_of(application), "Presentations", DISPATCH_PROPERTYGET, none, &collection.value);
    // Holds the collection on its own reference while Open is called on it.
    object presentations = dispatch_result(collection.value, "Presentations");
    variant opened;
    call_with_path(dispatch_of(presentations), "Open", path, &opened.value);
    return dispatch_result(opened.value, "Open");
}

void save_as(const object& presentation, const std::string& path)
{
    // Whatever SaveAs returns is still received, so that the wrapper can release it.
    variant ignored;
    call_with_path(dispatch_of(presentation), "SaveAs", path, &ignored.value);
}

void run_command(const std::string& command_line)
{
    // Text still in our buffer would otherwise appear after the output of the command, which
    // writes to the same console by itself.
    std::fflush(stdout);
    // Through the command interpreter, its output on our console; the exit status is not looked at.
    const std::wstring wide = utf8_to_wide(command_line);
    (void)_wsystem(wide.c_str());
    std::fflush(stdout);
}

bool powerpoint_running()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // Without a process list the answer is "not running", so the wait then depends on the file
    // test alone.
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, L"POWERPNT.EXE") == 0)
            found = true;
    }
    CloseHandle(snapshot);
    return found;
}

bool can_open_alone(const std::string& path)
{
    // Share mode 0 asks for the file with nobody else having it open, so the call fails while
    // another process still holds the copy. A missing file gives false too.
    HANDLE file = CreateFileW(utf8_to_wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// The close command only posts a message: wait, at most 30 s, until PowerPoint is gone and the copy is free,
// so the next step or the next job does not reach a dying server.
void wait_until_closed(const std::string& copy_path)
{
    // 300 rounds of 100 ms make the 30 s, plus the time the tests take. Running out of rounds is
    // not an error: the function returns just as it does on success.
    for (int waited = 0; waited < 300; ++waited) {
        if (!powerpoint_running() && can_open_alone(copy_path))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace

// Fills the table with the functions above, so that the conversion code calls through it and never
// touches COM types.
automation system_automation()
{
    automation com;
    com.obtain = obtain;
    com.text_form = text_form;
    com.set_visible = set_visible;
    com.open_presentation = open_presentation;
    com.save_as = save_as;
    com.run_command = run_command;
    com.wait_until_closed = wait_until_closed;
    return com;
}

bool has_com()
{
    return true;
}

// Defined because the header declares it for both systems; convert_legacy does not come here while
// has_com returns true.
conversion convert_with_libreoffice(const std::string& legacy_path, std::chrono::seconds)
{
    throw powerpoint_error(
        sentence(VELMORA_TR("powerpoint", "convert \"%1\": this system converts through PowerPoint"), {legacy_path}));
}

} // namespace velmora::powerpoint
