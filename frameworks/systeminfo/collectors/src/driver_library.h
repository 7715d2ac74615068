#pragma once
// What the OpenCL and CUDA loaders share: a table of entry points resolved from a driver library,
// and the opening of the library, kept only once its required entry points resolve.

#include <dlfcn.h>

#include <ostream>
#include <string>

namespace sysinf::driver_library {

template <class Functions>
struct EntryPoint {
    const char* name;
    void (*assign)(Functions&, void*);
    bool (*isPresent)(const Functions&);
};

using Lookup = void* (*)(void* library, const char* name);

// Resolves the entries [first, end); whether all of them were found.
template <class Functions>
bool resolve(const EntryPoint<Functions>* entries, void* library, Functions& functions, int first,
             int end, Lookup lookup) {
    bool complete = true;
    for (int i = first; i < end; ++i) {
        void* address = lookup(library, entries[i].name);
        entries[i].assign(functions, address);
        complete = complete && address;
    }
    return complete;
}

template <class Functions>
bool allPresent(const EntryPoint<Functions>* entries, const Functions& functions, int first,
                int end) {
    for (int i = first; i < end; ++i)
        if (!entries[i].isPresent(functions))
            return false;
    return true;
}

// How one loader accepts and completes its library.
template <class State>
struct Loader {
    const char* defaultLibrary;
    const char* loadedText;  // followed by the library's path
    const char* failedText;
    int failureCode;
    // Resolves the entry points the library must have; whether they all are there.
    bool (*accept)(void* library, State& state);
    // Resolves the rest of the entry points and reports what the library offers.
    void (*complete)(void* library, State& state, std::ostream& out);
};

// Loads the library at `path` (or the loader's default) into `state`, once: 0 on success.
template <class State>
int load(const Loader<State>& loader, State& state, const char* path, std::string* loadedPath,
         std::ostream& out) {
    if (state.library)
        return 0;
    const char* candidate = path ? path : loader.defaultLibrary;
    if (void* library = dlopen(candidate, RTLD_NOW | RTLD_LOCAL)) {
        *state.functions = {};
        if (loader.accept(library, state)) {
            state.library = library;
            out << loader.loadedText << candidate << '\n';
            if (loadedPath)
                *loadedPath = candidate;
            loader.complete(library, state, out);
            return 0;
        }
        *state.functions = {};
        dlclose(library);
    }
    out << loader.failedText << '\n';
    return loader.failureCode;
}

} // namespace sysinf::driver_library
