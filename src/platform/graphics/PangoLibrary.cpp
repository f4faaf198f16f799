#include "platform/graphics/PangoLibrary.h"

#include <dlfcn.h>

#include <memory>
#include <stdexcept>
#include <string>

#ifndef TRELVO_PANGOCAIRO_LIBRARY
#define TRELVO_PANGOCAIRO_LIBRARY "libpangocairo-1.0.so.0"
#endif

namespace graphics {

namespace {

struct LibraryClose {
    void operator()(void* handle) const { dlclose(handle); }
};
using LibraryHandle = std::unique_ptr<void, LibraryClose>;

std::string lastError() {
    const char* error = dlerror();
    return error ? error : "unknown error";
}

class LoadedPango {
public:
    // Pango's Cairo library brings Pango, its fontconfig backend, HarfBuzz, GObject and GLib, and a symbol looked up
    // in it is found in any of them. Never unloaded (GLib's type system does not survive it): closing the handle at
    // exit only drops the reference.
    LoadedPango() : handle_(dlopen(TRELVO_PANGOCAIRO_LIBRARY, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE)) {
        if (!handle_) throw std::runtime_error("cannot load Pango (" TRELVO_PANGOCAIRO_LIBRARY "): " + lastError());
#define TRELVO_PANGO_RESOLVE(name) resolve(functions_.name, #name);
        TRELVO_PANGO_FUNCTIONS(TRELVO_PANGO_RESOLVE)
#undef TRELVO_PANGO_RESOLVE
    }

    const PangoLibrary& functions() const { return functions_; }

private:
    template <class Function>
    void resolve(Function& function, const char* name) {
        void* address = dlsym(handle_.get(), name);
        if (!address) throw std::runtime_error(std::string("Pango has no ") + name + ": " + lastError());
        // POSIX guarantees that a function's address from dlsym converts to a pointer to that function.
        function = reinterpret_cast<Function>(address);
    }

    LibraryHandle handle_;
    PangoLibrary functions_;
};

}  // namespace

const PangoLibrary& pango() {
    static const LoadedPango loaded;
    return loaded.functions();
}

}  // namespace graphics
