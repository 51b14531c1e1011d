// The EPUB format plug-in: a tail plug-in for ".epub". The reader loads it
// to learn what it is each time it looks for its plug-ins, at every start;
// the conversion itself is in a library beside it (EpubWorker.cpp), loaded
// only when a book is offered. libzip and libxml2 come with that library,
// and with libzip OpenSSL's libcrypto, which once loaded stays for the rest
// of the process: a reader that opens no EPUB book never carries them.

#include "QuilloryPlugin.h"

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

using ReadFn = const char16_t* (*)(const char16_t*);
using ErrorFn = const char16_t* (*)();

// The worker library, loaded on first use and freed with the plug-in.
class Worker {
public:
    ~Worker() {
        if (handle_)
            close();
    }

    bool load() {
        if (handle_)
            return true;
        handle_ = open();
        if (!handle_)
            return false;
        read = reinterpret_cast<ReadFn>(symbol("EpubReadFile"));
        error = reinterpret_cast<ErrorFn>(symbol("EpubReadError"));
        if (read && error)
            return true;
        close();
        handle_ = nullptr;
        read = nullptr;
        error = nullptr;
        return false;
    }

    ReadFn read = nullptr;
    ErrorFn error = nullptr;

private:
#ifdef _WIN32
    // The worker in the folder of this plug-in.
    void* open() {
        HMODULE self = nullptr;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                    GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR>(&PluginType), &self))
            return nullptr;
        std::wstring path(32768, L'\0');
        const DWORD n = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0 || n >= path.size())
            return nullptr;
        path.resize(path.find_last_of(L"\\/") + 1);
        const std::string name = QUILLORY_EPUB_WORKER;
        path.append(name.begin(), name.end());
        // Its own dependencies are looked for beside it too.
        return LoadLibraryExW(path.c_str(), nullptr,
                              LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    }
    void* symbol(const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
    }
    void close() {
        FreeLibrary(static_cast<HMODULE>(handle_));
    }
#else
    // The worker in the folder of this plug-in.
    void* open() {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&PluginType), &info) || !info.dli_fname)
            return nullptr;
        std::string path = info.dli_fname;
        path.resize(path.find_last_of('/') + 1);
        path += QUILLORY_EPUB_WORKER;
        return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    void* symbol(const char* name) {
        return dlsym(handle_, name);
    }
    void close() {
        dlclose(handle_);
    }
#endif

    void* handle_ = nullptr;
};

Worker worker;

} // namespace

extern "C" {

QUILLORY_PLUGIN_EXPORT const char16_t* PluginType(int) {
    return u"FileOpen";
}

QUILLORY_PLUGIN_EXPORT const char16_t* UrlPosition(int) {
    return u"tail";
}

QUILLORY_PLUGIN_EXPORT const char16_t* UrlKeyWord(int) {
    return u".epub";
}

QUILLORY_PLUGIN_EXPORT const char16_t* ReadExtFile(const char16_t* fileName) {
    return worker.load() ? worker.read(fileName) : nullptr;
}

QUILLORY_PLUGIN_EXPORT const char16_t* ReadExtFileError(int) {
    // Asked after ReadExtFile, which loaded the worker if it could.
    return worker.error ? worker.error() : nullptr;
}

} // extern "C"
