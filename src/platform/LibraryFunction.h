#pragma once

#include <QLibrary>

// Looks up `name` in `library` as a function of `target`'s type; false when
// the library has no such symbol. For C libraries loaded when first needed,
// whose headers still give the types.
template <typename F> bool resolveFunction(QLibrary& library, const char* name, F& target) {
    target = reinterpret_cast<F>(library.resolve(name));
    return target != nullptr;
}
