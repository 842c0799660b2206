#pragma once
// A message's fields declared once, written and read by one template, so the two directions cannot drift.
// A message names its members in wire order with VORN_IPC_FIELDS; encode_fields and decode_fields walk them.
//
//   struct KeyRequest {
//       std::uint64_t doc = 0;
//       std::int64_t key_code = 0;
//       VORN_IPC_FIELDS(doc, key_code);
//   };
//   Bytes wire = vorn_ipc::encode_fields(KeyRequest{7, -1});
//   auto back = vorn_ipc::decode_fields<KeyRequest>(wire);
//
// A field's wire form follows from its type (payload.hpp): std::uint64_t, std::int64_t (sign-extended) and
// bool are numbers; std::string is a text, checked as UTF-8 when read; Bytes is a byte string; std::vector<T>
// is a count and the items; a type with its own fields is those fields in order; `rest(bytes)` is the bytes
// up to the payload's end with no length, and only the last field can be one. Other types do not compile.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-ipc/io.hpp"
#include "vorn-ipc/payload.hpp"

namespace vorn_ipc {

// The unread rest of a payload as a field (`B` is Bytes or const Bytes).
template <class B>
struct Rest {
    B& bytes;
};
template <class B>
Rest<B> rest(B& bytes) {
    return {bytes};
}

// The fields as a tuple: references to members, wrappers such as Rest by value.
template <class... F>
std::tuple<F...> fields(F&&... f) {
    return std::tuple<F...>(std::forward<F>(f)...);
}

#define VORN_IPC_FIELDS(...)                                        \
    auto fields() { return ::vorn_ipc::fields(__VA_ARGS__); }       \
    auto fields() const { return ::vorn_ipc::fields(__VA_ARGS__); } \
    static_assert(true, "a semicolon after the macro")

namespace detail {

template <class T>
inline constexpr bool is_rest = false;
template <class B>
inline constexpr bool is_rest<Rest<B>> = true;

template <class T>
inline constexpr bool is_list = false;
template <class T>
inline constexpr bool is_list<std::vector<T>> = !std::is_same_v<T, std::uint8_t>;

template <class T>
concept HasFields = requires(const T& t) {
    t.fields();
};

template <class T>
inline constexpr bool no_wire_form = false;

// Whether a rest stands anywhere but last, where it would swallow the fields after it.
template <class T>
constexpr bool misplaced_rest() {
    return []<class... F>(std::type_identity<std::tuple<F...>>) {
        constexpr bool rests[] = {is_rest<std::remove_cvref_t<F>>..., false};
        for (std::size_t i = 0; i + 1 < sizeof...(F); ++i)
            if (rests[i]) return true;
        return false;
    }(std::type_identity<decltype(std::declval<const T&>().fields())>{});
}

// The least bytes a value of the type takes on the wire: what caps the room reserved for a huge count.
template <class T>
constexpr std::size_t min_size() {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::uint64_t> ||
                  std::is_same_v<T, std::int64_t> || is_list<T>)
        return 8;
    else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, Bytes>)
        return 4;
    else if constexpr (is_rest<T>)
        return 0;
    else if constexpr (HasFields<T>)
        return []<class... F>(std::type_identity<std::tuple<F...>>) {
            return (std::size_t{0} + ... + min_size<std::remove_cvref_t<F>>());
        }(std::type_identity<decltype(std::declval<const T&>().fields())>{});
    else
        static_assert(no_wire_form<T>, "a field type with no wire form");
}

// The bytes a value takes on the wire, for one reservation before writing.
template <class T>
std::size_t wire_size(const T& v) {
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, Bytes>)
        return 4 + v.size();
    else if constexpr (is_rest<T>)
        return v.bytes.size();
    else if constexpr (is_list<T>) {
        std::size_t n = 8;
        for (const auto& item : v) n += wire_size(item);
        return n;
    } else if constexpr (HasFields<T>)
        return std::apply([](const auto&... f) { return (std::size_t{0} + ... + wire_size(f)); }, v.fields());
    else
        return min_size<T>();
}

template <class T>
void put_field(PayloadBuilder& b, const T& v) {
    if constexpr (HasFields<T>) static_assert(!misplaced_rest<T>(), "rest(...) must be the last field");
    if constexpr (std::is_same_v<T, bool>)
        b.put_bool(v);
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        b.put_u64(v);
    else if constexpr (std::is_same_v<T, std::int64_t>)
        b.put_u64(static_cast<std::uint64_t>(v));
    else if constexpr (std::is_same_v<T, std::string>)
        b.put_text(v);
    else if constexpr (std::is_same_v<T, Bytes>)
        b.put_bytes(v);
    else if constexpr (is_rest<T>)
        b.put_raw(v.bytes);
    else if constexpr (is_list<T>) {
        b.put_u64(v.size());
        for (const auto& item : v) put_field(b, item);
    } else if constexpr (HasFields<T>)
        std::apply([&](const auto&... f) { (put_field(b, f), ...); }, v.fields());
    else
        static_assert(no_wire_form<T>, "a field type with no wire form");
}

template <class T>
void read_field(FieldReader& r, T& v) {
    if constexpr (std::is_same_v<T, bool>)
        v = r.flag();
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        v = r.u64();
    else if constexpr (std::is_same_v<T, std::int64_t>)
        v = r.i64();
    else if constexpr (std::is_same_v<T, std::string>)
        v = r.text();
    else if constexpr (std::is_same_v<T, Bytes>)
        v = r.bytes();
    else if constexpr (is_rest<T>)
        v.bytes = r.rest();
    else if constexpr (is_list<T>) {
        using Item = typename T::value_type;
        std::uint64_t n = r.u64();
        v.clear();
        v.reserve(r.reserve_hint(n, min_size<Item>()));
        for (std::uint64_t i = 0; i < n && r.ok(); ++i) {
            Item item{};
            read_field(r, item);
            v.push_back(std::move(item));
        }
    } else if constexpr (HasFields<T>) {
        auto f = v.fields();  // an lvalue, so that wrappers held by value bind as references
        std::apply([&](auto&... field) { (read_field(r, field), ...); }, f);
    } else
        static_assert(no_wire_form<T>, "a field type with no wire form");
}

}  // namespace detail

template <detail::HasFields T>
Bytes encode_fields(const T& message) {
    PayloadBuilder b;
    b.reserve(detail::wire_size(message));
    detail::put_field(b, message);
    return b.take();
}

// Reads the fields in order; the first that is missing or malformed fails the whole message with the
// codec's error. Bytes after the last field are ignored.
template <detail::HasFields T>
vorn::Result<T> decode_fields(std::span<const std::uint8_t> payload) {
    FieldReader r(payload);
    T message{};
    detail::read_field(r, message);
    return r.finish(std::move(message));
}

}  // namespace vorn_ipc
