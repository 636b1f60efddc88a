#pragma once
// A callback bound to an object, in the manner of an object-method pointer:
// it knows the object it belongs to, so a service can drop every callback of
// an object that goes away, and two callbacks compare equal when they call
// the same method on the same object.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

namespace foundation {

template <class Signature>
class ObjectMethod;

template <class R, class... Args>
class ObjectMethod<R(Args...)> {
public:
    ObjectMethod() = default;

    template <class T>
    ObjectMethod(T* object, R (T::*method)(Args...))
        : m_object(object),
          m_call([object, method](Args... args) { return (object->*method)(std::forward<Args>(args)...); })
    {
        setCode(method, true);
    }

    template <class T>
    ObjectMethod(const T* object, R (T::*method)(Args...) const)
        : m_object(object),
          m_call([object, method](Args... args) { return (object->*method)(std::forward<Args>(args)...); })
    {
        setCode(method, true);
    }

    // A plain callable that belongs to object (may be null). It compares equal
    // only to copies of itself.
    ObjectMethod(const void* object, std::function<R(Args...)> call) : m_object(object), m_call(std::move(call))
    {
        static std::atomic<std::uint64_t> nextId{1};
        setCode(nextId.fetch_add(1), false);
    }

    bool isAssigned() const { return static_cast<bool>(m_call); }
    const void* object() const { return m_object; }

    R operator()(Args... args) const { return m_call(std::forward<Args>(args)...); }

    friend bool operator==(const ObjectMethod& a, const ObjectMethod& b)
    {
        return a.isAssigned() && b.isAssigned() && a.m_object == b.m_object && a.m_isMethod == b.m_isMethod &&
               a.m_code == b.m_code;
    }

private:
    template <class Code>
    void setCode(const Code& code, bool isMethod)
    {
        static_assert(sizeof(Code) <= sizeof(m_code), "member pointer larger than expected");
        std::memcpy(m_code.data(), &code, sizeof(Code));
        m_isMethod = isMethod;
    }

    const void* m_object = nullptr;
    std::function<R(Args...)> m_call;
    std::array<std::byte, 2 * sizeof(void*)> m_code{};
    bool m_isMethod = false;
};

}  // namespace foundation
