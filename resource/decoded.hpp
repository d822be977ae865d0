// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a reader of a file from outside gives: the value, or the reason there is none.

#include <optional>
#include <string>
#include <utility>

namespace pixva {

template <typename T> struct Decoded {
    std::optional<T> value;
    std::string error; // English, for a message; empty when there is a value

    explicit operator bool() const { return value.has_value(); }
    const T& operator*() const { return *value; }
    T& operator*() { return *value; }
    const T* operator->() const { return &*value; }
    T* operator->() { return &*value; }
};

/// The value of a reader that reports through `error`, as one Decoded.
template <typename T> Decoded<T> decoded(std::optional<T> value, std::string error) {
    Decoded<T> result{std::move(value), {}};
    if (!result.value)
        result.error = std::move(error);
    return result;
}

} // namespace pixva
